#pragma once
// Samples of readings over time, in the CSV form that kx72ctl watch and the window's live
// readings both write: the time in ms since the epoch, then one column per name.

#include <QString>
#include <cstdint>
#include <vector>

#include "ModuleValues.h"

namespace kx72::commission {

// "time,ch1,ch2"
QString WatchCsvHeader(const std::vector<Item>& items);
// "1735640000123,25.3,fault" (a value without an answer stays empty, one outside its
// item's domain is "invalid")
QString WatchCsvRow(std::int64_t epochMs, const Snapshot& sample, const std::vector<Item>& items);

}  // namespace kx72::commission
