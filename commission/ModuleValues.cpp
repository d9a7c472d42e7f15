/*
 * Turns item values into display text and JSON, and parses names and typed settings back into
 * values. Which form a number takes hangs on the kind that Row(item) gives the item, so the same
 * stored number can come out as a type name, a decimal or a plain integer. Snapshot and
 * SettingResult build their objects from JsonValue, which itself leans on ValueText for types and
 * tenths, so a change to the text changes the JSON too. Apart from the rate list, built once, the
 * functions here keep no state between calls.
 */
#include "ModuleValues.h"

#include <QJsonArray>
#include <algorithm>

#include "FrameCodec.h"
#include "Registers.h"

namespace kx72::commission {

// Everything but PT1000 comes out as PT100, so a raw code has to be checked before it is cast and
// passed in.
QString SensorTypeName(SensorType type) {
    return type == SensorType::PT1000 ? QStringLiteral("PT1000") : QStringLiteral("PT100");
}

std::optional<SensorType> SensorTypeFromName(const QString& name) {
    if (name == QLatin1String("PT100"))
        return SensorType::PT100;
    if (name == QLatin1String("PT1000"))
        return SensorType::PT1000;
    return std::nullopt;
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// order is that of ModuleBaudRates().
const std::vector<std::int32_t>& UsableRates() {
    static const std::vector<std::int32_t> rates = [] {
        std::vector<std::int32_t> out;
        for (std::int32_t rate : ModuleBaudRates())
            if (rate != 43000 && rate != 56000)
                out.push_back(rate);
        return out;
    }();
    return rates;
}

bool IsUsableRate(std::int32_t rate) {
    const auto& rates = UsableRates();
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

QString UnreadName(const Value& value) {
    switch (value.kind) {
        case Value::Kind::Invalid:
            return QStringLiteral("invalid");
        case Value::Kind::NoAnswer:
            return QStringLiteral("no_answer");
        case Value::Kind::Exception:
            return QStringLiteral("exception");
        case Value::Kind::None:
        case Value::Kind::Fault:
        case Value::Kind::Number:
            break;
    }
    return {};
}

// Tries each unread value against UnreadName, so the two directions cannot drift apart. The
// module's word is not in the name: "invalid" comes back with word 0, which still compares equal
// to any other invalid value.
std::optional<Value> UnreadFromName(const QString& name) {
    for (const Value v : {Value::invalid(0), Value::noAnswer(), Value::exception()})
        if (UnreadName(v) == name)
            return v;
    return std::nullopt;
}

QString ValueText(Item item, const Value& value) {
    if (value.kind == Value::Kind::Fault)
        return QStringLiteral("fault");
    // Fault and invalid must be handled before the known() test, which holds for numbers alone and
    // would turn both into empty text.
    if (value.kind == Value::Kind::Invalid)
        return QStringLiteral("invalid");
    if (!value.known())
        return {};
    switch (Row(item).kind) {
        case ItemKind::Type:
            // Without this check a code such as 7 would be shown as PT100; instead it gives "7".
            if (value.number == 0 || value.number == 1)
                return SensorTypeName(static_cast<SensorType>(value.number));
            // A wanted code that is no type, as a person wrote it.
            return QString::number(value.number);
        case ItemKind::Offset:
        case ItemKind::Reading:
            return QString::fromStdString(ReadingText(static_cast<float>(value.number)));
        case ItemKind::Address:
        case ItemKind::Rate:
            break;
    }
    return QString::number(value.number);
}

// A fault is null here although ValueText has a word for it; Snapshot::json() names it under
// "faults".
QJsonValue JsonValue(Item item, const Value& value) {
    if (!value.known())
        return QJsonValue::Null;
    switch (Row(item).kind) {
        case ItemKind::Type:
            return ValueText(item, value);
        case ItemKind::Offset:
        case ItemKind::Reading:
            // Tenths as the shortest decimal: 25.3, not 25.299999.
            return ValueText(item, value).toDouble();
        case ItemKind::Address:
        case ItemKind::Rate:
            break;
    }
    return value.number;
}

QJsonObject Snapshot::json(const std::vector<Item>& items) const {
    QJsonObject out;
    for (Item item : items) out.insert(ItemName(item), JsonValue(item, (*this)[item]));
    QJsonArray faulty;
    // faults() looks at the whole snapshot, so channels that were not requested are filtered out
    // here.
    for (Item item : faults())
        if (std::find(items.begin(), items.end(), item) != items.end())
            faulty.append(ItemName(item));
    out.insert(QStringLiteral("faults"), faulty);
    QJsonObject unread;
    // An empty reason leaves the item out, so a requested item that is still None shows as null
    // with no entry here.
    for (Item item : items)
        if (const QString why = UnreadName((*this)[item]); !why.isEmpty())
            unread.insert(ItemName(item), why);
    out.insert(QStringLiteral("unread"), unread);
    return out;
}

// Looks at every slot, so asking for None is true as soon as one item was never filled in.
bool Snapshot::holds(Value::Kind kind) const {
    return std::any_of(values.begin(), values.end(),
                       [kind](const Value& v) { return v.kind == kind; });
}

QJsonObject SettingResult::json() const {
    QJsonObject out;
    out.insert(QStringLiteral("name"), ItemName(item));
    out.insert(QStringLiteral("result"), OutcomeName(outcome));
    out.insert(QStringLiteral("found"), JsonValue(item, found));
    out.insert(QStringLiteral("wanted"), JsonValue(item, wanted));
    out.insert(QStringLiteral("left"), JsonValue(item, left));
    // ReasonName gives an empty string for None; the JSON has null instead.
    out.insert(QStringLiteral("reason"), reason == Reason::None ? QJsonValue(QJsonValue::Null)
                                                                : QJsonValue(ReasonName(reason)));
    return out;
}

std::optional<Value> ParseSettingValue(Item item, const QString& text) {
    const QString t = text.trimmed();
    switch (Row(item).kind) {
        case ItemKind::Type:
            if (const auto type = SensorTypeFromName(t.toUpper()))
                return Value::of(static_cast<std::int32_t>(*type));
            return std::nullopt;
        case ItemKind::Offset: {
            // Counted in tenths: "2.5" becomes 25.
            const auto tenths = RoundDecimal(t.toStdString(), 1);
            if (!tenths)
                return std::nullopt;
            // Far outside any offset: kept as a number the work refuses.
            return Value::of(
                static_cast<std::int32_t>(std::clamp<long long>(*tenths, -100000, 100000)));
        }
        case ItemKind::Address:
        case ItemKind::Rate: {
            bool ok = false;
            // Text such as "9600.0", or a number too big for an int, is no value at all, while
            // 43000 parses and is left for the work to refuse.
            const int n = t.toInt(&ok);
            if (!ok)
                return std::nullopt;
            return Value::of(n);
        }
        // Readings cannot be set, so no text is a value for them.
        case ItemKind::Reading:
            break;
    }
    return std::nullopt;
}

// The order is that of kReadings, and a fault held by any other item is not listed.
std::vector<Item> Snapshot::faults() const {
    std::vector<Item> out;
    for (Item item : kReadings)
        if ((*this)[item].kind == Value::Kind::Fault)
            out.push_back(item);
    return out;
}

QString OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Unchanged:
            return QStringLiteral("unchanged");
        case Outcome::Written:
            return QStringLiteral("written");
        case Outcome::Verified:
            return QStringLiteral("verified");
        case Outcome::Failed:
            return QStringLiteral("failed");
        case Outcome::Skipped:
            break;
    }
    return QStringLiteral("skipped");
}

QString ReasonName(Reason reason) {
    switch (reason) {
        case Reason::None:
            return {};
        case Reason::NoAnswer:
            return QStringLiteral("no_answer");
        case Reason::Exception:
            return QStringLiteral("exception");
        case Reason::Mismatch:
            return QStringLiteral("mismatch");
        case Reason::Skipped:
            return QStringLiteral("skipped");
        case Reason::OutOfRange:
            return QStringLiteral("out_of_range");
    }
    return {};
}

}  // namespace kx72::commission
