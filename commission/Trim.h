#pragma once
// The offset trim of one channel against a reference (a reference thermometer, a
// calibrator's setting): a settled reading, the offset that brings it onto the reference,
// written and read back, and a second settled reading for the error after.

#include <QJsonObject>
#include <optional>

#include "ModuleValues.h"
#include "Settle.h"

namespace kx72::commission {

class ModuleLink;

struct TrimOptions {
    SettleOptions settle;
    double tolerance = 0.2;  // degrees: the error after must lie within it
};

enum class TrimEnd { Pass, Fail, Unsettled, Fault, OutOfRange, NoAnswer, WriteFailed, Interrupted };
QString TrimEndName(TrimEnd end);  // "pass", "fail", "unsettled", "fault", "out_of_range", ...

struct TrimResult {
    Item channel = Item::Ch1;  // Ch1 or Ch2
    double reference = 0;
    TrimEnd end = TrimEnd::Fail;
    SettleResult before, after;
    Value offsetOld, offsetNew;         // tenths
    std::optional<double> errorBefore;  // degrees, reading minus reference
    std::optional<double> errorAfter;
    bool written = false;  // the new offset was written (and stays, even when the trim fails)
    QString detail;
    bool passed() const { return end == TrimEnd::Pass; }
    // "channel", "reference", "reading", "offset_old", "offset_new", "error_before",
    // "error_after", "result", "written", "detail"
    QJsonObject json() const;
};

// The offset register of a channel's reading.
Item OffsetOf(Item channel);

// The new offset in tenths: the present offset plus the reference minus the settled reading,
// rounded as the window rounds (half to even).
int TrimmedOffsetTenths(int offsetTenths, double reference, double reading);

TrimResult Trim(ModuleLink& link, Item channel, double reference, const TrimOptions& options);

}  // namespace kx72::commission
