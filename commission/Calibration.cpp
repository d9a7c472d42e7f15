/*
 * Judges a measured error against a tolerance and gives the figures that go with the verdict.
 * JudgePoint gathers the tolerance, the instrument's uncertainty and their ratio, and has Judge
 * choose the verdict; putInto then writes the result to JSON. Comparisons are made in whole
 * thousandths, so that binary rounding cannot tip a value lying on the limit.
 */
#include "Calibration.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <cmath>

namespace kx72::commission {

namespace {

// A figure in whole thousandths, for comparisons that floating noise cannot tip.
long long Milli(double value) { return std::llround(RoundTo(value, 3) * 1000.0); }

}  // namespace

// RoundTo(25.005, 2) goes by way of 2500.5 and 2501 to 25.01; -25.005 gives -25.01.
double RoundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // First to a millionth of the last place, which takes off the binary noise of a decimal
    // figure (25.005 * 100 is 2500.4999...), then half away from zero.
    const double scaled = std::round(value * scale * 1e6) / 1e6;
    return std::round(scaled) / scale;
}

QString DecisionRuleName(DecisionRule rule) {
    return rule == DecisionRule::Guarded ? QStringLiteral("guarded") : QStringLiteral("simple");
}

// Case and outer spaces are ignored, so " Guarded " is accepted. Other text gives nothing, and the
// caller decides what follows.
std::optional<DecisionRule> DecisionRuleFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("simple"))
        return DecisionRule::Simple;
    if (n == QLatin1String("guarded"))
        return DecisionRule::Guarded;
    return std::nullopt;
}

QString PointVerdictName(PointVerdict verdict) {
    switch (verdict) {
        case PointVerdict::Pass:
            return QStringLiteral("pass");
        case PointVerdict::Conditional:
            return QStringLiteral("conditional");
        case PointVerdict::Fail:
            break;
    }
    return QStringLiteral("fail");
}

std::optional<double> TestUncertaintyRatio(double tolerance,
                                           const std::optional<Instrument>& instrument) {
    // An uncertainty that rounds to 0.000, such as 0.0004, counts as none, which also keeps the
    // division away from zero.
    if (!instrument || Milli(instrument->uncertainty) <= 0)
        return std::nullopt;
    return RoundTo(tolerance / instrument->uncertainty, 2);
}

// With t = 200 and u = 50, e = 150 passes (200 <= 200), e = 200 is conditional (250 and 150), and
// e = 260 fails (210 > 200). Under the simple rule u is 0, so one of the first two tests holds and
// Conditional cannot come out.
PointVerdict Judge(double error, double uncertainty, double tolerance, DecisionRule rule) {
    const long long e = Milli(std::fabs(Hundredths(error)));
    const long long u = rule == DecisionRule::Guarded ? Milli(std::fabs(uncertainty)) : 0;
    const long long t = Milli(tolerance);
    if (e + u <= t)
        return PointVerdict::Pass;
    if (e - u > t)
        return PointVerdict::Fail;
    return PointVerdict::Conditional;
}

void PointJudgement::putInto(QJsonObject& object) const {
    object.insert(QStringLiteral("tolerance"), RoundTo(tolerance, 3));
    // Missing figures are written as null, so the keys are present in each judgement.
    object.insert(QStringLiteral("uncertainty"),
                  uncertainty ? QJsonValue(RoundTo(*uncertainty, 3)) : QJsonValue());
    object.insert(QStringLiteral("tur"), tur ? QJsonValue(*tur) : QJsonValue());
    object.insert(QStringLiteral("decision_rule"), DecisionRuleName(rule));
    object.insert(QStringLiteral("verdict"), PointVerdictName(verdict));
}

PointJudgement JudgePoint(double error, double tolerance, DecisionRule rule,
                          const std::optional<Instrument>& instrument) {
    PointJudgement j;
    j.tolerance = tolerance;
    if (instrument)
        j.uncertainty = instrument->uncertainty;
    j.tur = TestUncertaintyRatio(tolerance, instrument);
    j.rule = rule;
    // Without an instrument the uncertainty counts as 0 here, so guarded judges as simple does,
    // while the stored field stays empty.
    j.verdict = Judge(error, j.uncertainty.value_or(0), tolerance, rule);
    return j;
}

// Only builds the text; comparing the ratio with 4 is up to the caller.
QString TurWarning(double tur) {
    return QCoreApplication::translate(
               "Calibration", "TUR %1 < 4: 参考仪器的不确定度相对于公差过大, 判定的可信度不足")
        .arg(QString::number(tur, 'f', 2));
}

}  // namespace kx72::commission
