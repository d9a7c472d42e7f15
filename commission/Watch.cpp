#include "Watch.h"

#include <QStringList>

namespace kx72::commission {

QString WatchCsvHeader(const std::vector<Item>& items) {
    QStringList columns{QStringLiteral("time")};
    for (Item item : items) columns << ItemName(item);
    return columns.join(QLatin1Char(','));
}

QString WatchCsvRow(std::int64_t epochMs, const Snapshot& sample, const std::vector<Item>& items) {
    QStringList fields{QString::number(epochMs)};
    for (Item item : items) fields << ValueText(item, sample[item]);
    return fields.join(QLatin1Char(','));
}

}  // namespace kx72::commission
