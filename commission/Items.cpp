/*
 * Answers questions about items from kItemTable: names to items and back, captions, help lines and
 * CSV column names. The functions keep no state, and apart from the forms chosen by kind in
 * DomainText and ItemCsvColumns, what they return comes from an item's row.
 */
#include "Items.h"

#include <QCoreApplication>

#include "ModuleValues.h"

namespace kx72::commission {
namespace {

// What a setting may be set to, as a person writes it.
QString DomainText(const ItemRow& row) {
    // There is no default, so a compiler that checks enum switches can point out a kind added
    // later without a case.
    switch (row.kind) {
        case ItemKind::Offset:
        case ItemKind::Address:
            return ValueText(row.item, Value::of(row.domain.lowest)) + QStringLiteral("..") +
                   ValueText(row.item, Value::of(row.domain.highest));
        case ItemKind::Type: {
            QStringList names;
            for (std::int32_t code = row.domain.lowest; code <= row.domain.highest; ++code)
                names << ValueText(row.item, Value::of(code));
            return names.join(QLatin1Char('/'));
        }
        case ItemKind::Rate: {
            QStringList rates;
            // The row's domain gives only the span of the rates, 300 to 115200, and not each
            // number between them is a rate, so the usable ones are listed one by one.
            for (std::int32_t rate : UsableRates()) rates << QString::number(rate);
            return rates.join(QStringLiteral(", "));
        }
        case ItemKind::Reading:
            break;
    }
    return {};
}

}  // namespace

QString ItemName(Item item) {
    return QString::fromLatin1(Row(item).name);
}

std::optional<Item> ItemFromName(const QString& name) {
    for (const ItemRow& row : kItemTable)
        if (name == QLatin1String(row.name))
            return row.item;
    return std::nullopt;
}

// On an unknown name the items before it have already been appended, so a caller that goes on
// after a failure must not take the list as untouched. Repeated names are kept.
std::optional<QString> ItemsFromNames(const QStringList& names, std::vector<Item>& items) {
    for (const QString& name : names) {
        const auto item = ItemFromName(name);
        if (!item)
            return name;
        items.push_back(*item);
    }
    return std::nullopt;
}

// Not each pair exists: Offset with 2 gives Offset2 and Reading with 0 gives Ntc, but Type with 0
// gives nothing.
std::optional<Item> ChannelItem(ItemKind kind, int channel) {
    for (const ItemRow& row : kItemTable)
        if (row.kind == kind && row.channel == channel)
            return row.item;
    return std::nullopt;
}

QString ItemCaption(Item item) {
    // The table holds source texts marked for the context "Items"; the lookup happens here at run
    // time and must name the same context to find them.
    return QCoreApplication::translate("Items", Row(item).caption);
}

QString ItemHelp(Item item) {
    const ItemRow& row = Row(item);
    const QString line = QStringLiteral("%1 %2")
                             .arg(ItemName(item), -8)
                             .arg(QCoreApplication::translate("Items", row.help));
    if (!IsSettingRow(row))
        return line;
    return line + QCoreApplication::translate("Items", "; 可设为 %1").arg(DomainText(row));
}

QStringList ItemCsvColumns(Item item) {
    const QString name = ItemName(item);
    if (IsReading(item))
        return {name};
    QStringList columns;
    // The order of these parts is the order of the columns, so a row's cells must follow it:
    // offset1_found, offset1_wanted and so on.
    for (const char* part : {"_found", "_wanted", "_left", "_result", "_reason"})
        columns << name + QLatin1String(part);
    return columns;
}

}  // namespace kx72::commission
