#pragma once
// A check of one channel at several points against a reference brought to each in turn (a dry
// block, a calibrator): no setting is changed; each point's settled reading is judged against
// the reference's reading by the tolerance, the instrument's U and the decision rule.

#include <QJsonObject>
#include <optional>
#include <vector>

#include "Calibration.h"
#include "ModuleValues.h"
#include "Record.h"
#include "Settle.h"
#include "Trim.h"
#include "Work.h"

namespace kx72::commission {

class ModuleLink;

struct CheckOptions {
    SettleOptions settle = [] {
        SettleOptions s;
        s.limitS = 1800;  // per point: a dry block may take many minutes to move 50 °C
        return s;
    }();
    double tolerance = 0.2;
    DecisionRule rule = DecisionRule::Simple;
    std::optional<Instrument> instrument;
};

struct CheckPointResult {
    double nominal = 0;
    double reference = 0;
    SettleResult settle;
    std::optional<double> reading;  // the settled mean, to 0.01
    std::optional<double> error;    // reading - reference, to 0.01
    // The verdict; a point that did not settle (or ended by a fault, no answer, an interrupt)
    // has a judgement of fail with its reason in detail.
    PointJudgement judgement;
    QString detail;
    bool passed() const { return judgement.verdict == PointVerdict::Pass; }
    // "nominal", "reference", "reading", "error", PointJudgement's keys, "settle" (Settle's
    // json), "detail".
    QJsonObject json() const;
};

// A quarter of the smallest step between the nominal points: how near its nominal a scripted
// point's settled reading must lie to be taken. None for a single point.
std::optional<double> NearNominal(const std::vector<double>& nominals);

// Settles the channel's reading and judges it against reference. With near, a reading that
// settles farther than near from nominal is not taken: the sampling goes on until it settles
// near it (a block still on its way) or the limit gives up. The options are taken by value: the
// work may begin after the caller's copy has gone.
Work<CheckPointResult> CheckPointAt(ModuleLink& link, Item channel, double nominal,
                                    double reference, CheckOptions options,
                                    std::optional<double> near = std::nullopt,
                                    SampledFn sampled = {});

// The warning of a span error, in the program's language.
QString SpanErrorWarning();

// Whether the errors of the points differ by more than the tolerance: a span error that no
// offset corrects.
bool HasSpanError(const std::vector<CheckPointResult>& points, double tolerance);

// Takes the points into a check record: "kind" check, the channel, the points, the span error
// and its warning, the TUR warning, the warning of no instrument (options' instrument), the
// tolerance, rule and settling criteria; passed only when
// every point passed and the work was not interrupted. The rest (time, operator, tag, serial,
// instrument, port, device, as found, after_trim) is the caller's.
void TakeCheck(ModuleRecord& record, Item channel, const std::vector<CheckPointResult>& points,
               const CheckOptions& options, bool interrupted);

}  // namespace kx72::commission
