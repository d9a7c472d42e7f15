#pragma once
// How a trimmed or checked point is judged, so that a reader of the record can judge it again
// by hand: the figures rounded to what they mean, the tolerance, the reference instrument's
// uncertainty U, the test uncertainty ratio and the decision rule that gives the verdict.

#include <QJsonObject>
#include <QString>
#include <optional>

#include "Instruments.h"

namespace kx72::commission {

// The figures of a record as they are written: a settled mean an offset is computed from to
// 0.001 °C; references, errors and the other readings to 0.01 °C; spreads to 0.001 °C.
// Rounded half away from zero, from the figure's decimal text (25.005 is 25.01).
double RoundTo(double value, int decimals);
inline double Hundredths(double value) { return RoundTo(value, 2); }
inline double Thousandths(double value) { return RoundTo(value, 3); }

// simple: pass when |error| <= tolerance. guarded: pass when |error| + U <= tolerance, fail
// when |error| - U > tolerance, conditional between.
enum class DecisionRule { Simple, Guarded };
QString DecisionRuleName(DecisionRule rule);  // "simple", "guarded"
std::optional<DecisionRule> DecisionRuleFromName(const QString& name);

enum class PointVerdict { Pass, Fail, Conditional };
QString PointVerdictName(PointVerdict verdict);  // "pass", "fail", "conditional"

// Below this TUR the record, the window and stderr warn.
constexpr double kTurWarningBelow = 4.0;

// tolerance / U; none when U is 0 or there is no instrument.
std::optional<double> TestUncertaintyRatio(double tolerance,
                                           const std::optional<Instrument>& instrument);

// The verdict on a point from its error as written (Hundredths), by the rule. U is 0 without
// an instrument. Compared in hundredths, so that no floating noise tips a boundary.
PointVerdict Judge(double error, double uncertainty, double tolerance, DecisionRule rule);

// What every trimmed or checked point records beside its own figures.
struct PointJudgement {
    double tolerance = 0.2;
    std::optional<double> uncertainty;  // the instrument's U; none without an instrument
    std::optional<double> tur;
    DecisionRule rule = DecisionRule::Simple;
    PointVerdict verdict = PointVerdict::Fail;
    bool turLow() const { return tur && *tur < kTurWarningBelow; }
    // Adds "tolerance", "uncertainty", "tur" (null when none), "decision_rule", "verdict".
    void putInto(QJsonObject& object) const;
};

// Judges error (degrees; rounded here to hundredths first) against tolerance by the rule,
// with the instrument's U.
PointJudgement JudgePoint(double error, double tolerance, DecisionRule rule,
                          const std::optional<Instrument>& instrument);

// The warning for a low TUR, in the program's language: "TUR 2.5 < 4: ..."
QString TurWarning(double tur);

}  // namespace kx72::commission
