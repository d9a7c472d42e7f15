#pragma once
// The offset trim of one channel against a reference (a reference thermometer, a
// calibrator's setting): a settled reading, the offset that brings it onto the reference,
// written and read back, and a second settled reading for the error after.

#include <QJsonObject>
#include <functional>
#include <optional>

#include "Calibration.h"
#include "ModuleValues.h"
#include "Settle.h"
#include "Work.h"

namespace kx72::commission {

class ModuleLink;

struct TrimOptions {
    SettleOptions settle;
    double tolerance = 0.2;  // degrees: the error after must lie within it
    DecisionRule rule = DecisionRule::Simple;
    std::optional<Instrument> instrument;  // the reference's; none: U is unknown
};

// Exception: a read of the trim (the offset, a settled reading) was refused with an exception
// reply; its text is the detail.
enum class TrimEnd {
    Pass,
    Fail,
    Unsettled,
    Fault,
    OutOfRange,
    NoAnswer,
    Exception,
    WriteFailed,
    Interrupted
};
// "pass", "fail", "unsettled", "fault", "out_of_range", "no_answer", "exception", "write_failed",
// "interrupted"
QString TrimEndName(TrimEnd end);

struct TrimResult {
    Item channel = Item::Ch1;  // Ch1 or Ch2
    double reference = 0;
    TrimEnd end = TrimEnd::Fail;
    SettleResult before, after;
    Value offsetOld, offsetNew;         // tenths
    std::optional<double> errorBefore;  // degrees, reading minus reference
    std::optional<double> errorAfter;
    // The new offset went out to the module and was taken (it stays, even when the trim fails);
    // false when it was the offset the module had already.
    bool written = false;
    // The verdict on the error after, by the tolerance, the instrument's U and the rule; none
    // when there was no error after. A conditional verdict is no pass.
    std::optional<PointJudgement> judgement;
    QString detail;
    bool passed() const { return end == TrimEnd::Pass; }
    // "channel", "reference", "reading", "offset_old", "offset_new", "error_before",
    // "error_after", "result", "written", "detail", and PointJudgement's "tolerance",
    // "uncertainty", "tur", "decision_rule", "verdict" (null without an error after)
    QJsonObject json() const;
};

// The offset register of a channel's reading.
Item OffsetOf(Item channel);

// The new offset in tenths: the present offset plus the reference minus the settled reading,
// rounded as the window rounds (half to even).
int TrimmedOffsetTenths(int offsetTenths, double reference, double reading);

// The error of a settled mean against a reference from both as written: the mean to 0.001,
// the reference to 0.01, the error to 0.01.
double SettledError(double mean, double reference);

// Which settled reading of a trim a sample belongs to: the module exactly as found (before
// a profile's settings), before the new offset is written, after it.
enum class SettlePhase { AsFound, BeforeTrim, AfterTrim };

// Told of each sample of a settled reading as it comes.
using SampledFn = std::function<void(const Sample&, const SettleWindow&)>;

Work<TrimResult> Trim(ModuleLink& link, Item channel, double reference, TrimOptions options,
                      SampledFn sampled = {});

// Trim() in two halves, for a person who confirms the new offset before it is written.
// The first: the present offset, a settled reading and the new offset. True when the new offset
// may be written (t.end is then for the second half to say); otherwise t ends as Trim() ends
// there: no answer, an exception, unsettled, a fault, out of range, interrupted. t must outlive
// the work.
Work<bool> MeasureTrim(ModuleLink& link, Item channel, double reference, TrimOptions options,
                       TrimResult& t, SampledFn sampled = {});
// The second: writes t.offsetNew and reads it back, then takes the second settled reading; t
// ends pass or fail by the tolerance, or where it stopped. Returns what became of the write;
// t.written holds only when the write went out and was taken. An offset that would not change
// is not written: the setting is unchanged, the first settled reading stands as the one after.
Work<SettingResult> WriteTrim(ModuleLink& link, TrimResult& t, TrimOptions options,
                              SampledFn sampled = {});

}  // namespace kx72::commission
