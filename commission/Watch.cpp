/*
 * Builds CSV text for readings over time, a header and one row per sample. Both follow the order
 * of items, so they need the same list for the columns to line up.
 */
#include "Watch.h"

#include <QDateTime>
#include <QStringList>

#include "Record.h"

namespace kx72::commission {

QString WatchCsvHeader(const std::vector<Item>& items) {
    QStringList columns{QStringLiteral("time")};
    for (Item item : items) columns << ItemName(item);
    return columns.join(QLatin1Char(','));
}

QString WatchTimeText(std::int64_t epochMs, WatchTime form) {
    if (form == WatchTime::Iso)
        return RecordTimeText(QDateTime::fromMSecsSinceEpoch(epochMs));
    return QString::number(epochMs);
}

// Adds no line end; an empty value keeps its comma.
QString WatchCsvRow(std::int64_t epochMs, const Snapshot& sample, const std::vector<Item>& items,
                    WatchTime form) {
    QStringList fields{WatchTimeText(epochMs, form)};
    for (Item item : items) fields << ValueText(item, sample[item]);
    return fields.join(QLatin1Char(','));
}

}  // namespace kx72::commission
