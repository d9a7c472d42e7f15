#pragma once
// Samples of readings over time, in the CSV form that kx72ctl watch and the window's live
// readings both write: the time (in ms since the epoch unless asked otherwise), then one
// column per name.

#include <QString>
#include <cstdint>
#include <vector>

#include "ModuleValues.h"

namespace kx72::commission {

// The form of the time column: ms since the epoch, or the local time as the records write it
// (ISO 8601 with milliseconds and the offset from UTC).
enum class WatchTime { Epoch, Iso };
// "1735640000123", or "2024-12-31T18:13:20.123+08:00" at UTC+8.
QString WatchTimeText(std::int64_t epochMs, WatchTime form);

// "time,ch1,ch2"
QString WatchCsvHeader(const std::vector<Item>& items);
// "1735640000123,25.3,fault" (a value without an answer stays empty, one outside its
// item's domain is "invalid")
QString WatchCsvRow(std::int64_t epochMs, const Snapshot& sample, const std::vector<Item>& items,
                    WatchTime form = WatchTime::Epoch);

}  // namespace kx72::commission
