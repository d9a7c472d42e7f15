/*
 * Takes one channel through a check, point by point, and turns the results into a record.
 * CheckPointAt settles the channel through the link, rounds the figures and has them judged.
 * NearNominal works out beforehand, from the whole list of nominals, how far from its nominal a
 * settled reading may lie. TakeCheck then folds the finished points into a ModuleRecord, where
 * HasSpanError looks across them all. Distances and spreads are compared in whole thousandths, not
 * as doubles.
 */
#include "Check.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "ModuleLink.h"

namespace kx72::commission {

namespace {

// A figure in whole thousandths, so that a difference of errors written to 0.01 compares
// exactly against a tolerance.
long long Milli(double value) {
    // As doubles 0.3 - 0.1 falls just short of 0.2; here it is 300 - 100 = 200, exactly the
    // tolerance.
    return std::llround(Thousandths(value) * 1000.0);
}

QJsonValue Figure(const std::optional<double>& v) {
    // A default QJsonValue is null, so the key stays in the record even without a figure.
    return v ? QJsonValue(*v) : QJsonValue();
}

QString Degrees(double v) {
    return QString::number(Hundredths(v), 'f', 2);
}

// Why a point that was not taken has no verdict of its own.
QString NotTakenDetail(const SettleResult& s, const CheckOptions& options,
                       const std::optional<double>& farMean, double nominal, double near) {
    switch (s.end) {
        case SettleEnd::Fault:
            return QCoreApplication::translate("Check", "传感器故障");
        case SettleEnd::NoAnswer:
            return QCoreApplication::translate("Check", "模块无应答");
        case SettleEnd::Exception:
            return s.refusal;
        case SettleEnd::Interrupted:
            return QCoreApplication::translate("Check", "已中断");
        case SettleEnd::Unsettled:
        case SettleEnd::Settled:
            break;
    }
    const QString limit = QString::number(options.settle.limitS);
    // Set only when a window settled but was passed over as too far off; otherwise the reading
    // never settled at all.
    if (farMean)
        return QCoreApplication::translate(
                   "Check", "读数稳定在 %1 ℃, 与标称值 %2 ℃ 相差超过 %3 ℃, %4 s 内未到达标称值")
            .arg(Degrees(*farMean), Degrees(nominal), Degrees(near), limit);
    return QCoreApplication::translate("Check", "读数在 %1 s 内未稳定").arg(limit);
}

}  // namespace

QString SpanErrorWarning() {
    return QCoreApplication::translate("Check", "量程误差: 偏移无法修正, 模块或传感器需检修");
}

QJsonObject CheckPointResult::json() const {
    QJsonObject out;
    out.insert(QStringLiteral("nominal"), Hundredths(nominal));
    out.insert(QStringLiteral("reference"), Hundredths(reference));
    out.insert(QStringLiteral("reading"), Figure(reading));
    out.insert(QStringLiteral("error"), Figure(error));
    judgement.putInto(out);
    out.insert(QStringLiteral("settle"), settle.json());
    out.insert(QStringLiteral("detail"), detail);
    return out;
}

// Nominals 0, 50 and 100 have a smallest step of 50000 thousandths; dividing by 4000 takes the
// quarter and returns to degrees: 12.5. The windows of neighbouring points then cannot overlap.
std::optional<double> NearNominal(const std::vector<double>& nominals) {
    std::vector<long long> points;
    for (double n : nominals) points.push_back(Milli(n));
    std::sort(points.begin(), points.end());
    // A nominal listed twice would otherwise make the smallest step 0.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 2)
        return std::nullopt;
    long long step = points[1] - points[0];
    for (std::size_t i = 2; i < points.size(); ++i)
        step = std::min(step, points[i] - points[i - 1]);
    return static_cast<double>(step) / 4000.0;
}

// The link is held by reference across the wait, so it must outlive the work.
Work<CheckPointResult> CheckPointAt(ModuleLink& link, Item channel, double nominal,
                                    double reference, CheckOptions options,
                                    std::optional<double> near, SampledFn sampled) {
    CheckPointResult p;
    p.nominal = Hundredths(nominal);
    p.reference = Hundredths(reference);
    // The last settled window passed over for lying too far from the nominal, for the detail.
    std::optional<double> farMean;
    AcceptFn accept;
    if (near) {
        const long long nominalMilli = Milli(nominal);
        const long long nearMilli = Milli(*near);
        // farMean is captured by reference, which holds because Settle is awaited while this
        // body's locals live. With nominal 50 and near 12.5, a mean of 37.5 is taken and 37.499 is
        // passed over.
        accept = [&farMean, nominalMilli, nearMilli](const SettleWindow& w) {
            if (std::llabs(Milli(w.mean) - nominalMilli) <= nearMilli)
                return true;
            farMean = w.mean;
            return false;
        };
    }
    p.settle = co_await Settle(link, channel, options.settle, sampled, accept);

    // The judgement's tolerance, U, TUR and rule hold whether or not the point was taken.
    p.judgement = JudgePoint(0, options.tolerance, options.rule, options.instrument);
    if (!p.settle.settled()) {
        // The judgement above was made with an error of 0, which could pass, so the verdict is
        // overwritten.
        p.judgement.verdict = PointVerdict::Fail;
        p.detail = NotTakenDetail(p.settle, options, farMean, nominal, near.value_or(0));
        co_return p;
    }
    p.reading = Hundredths(p.settle.mean);
    // Computed from the rounded figures so that the record adds up by hand: mean 50.126 against
    // 50.004 is written 50.13 and 50.00, error 0.13.
    p.error = Hundredths(*p.reading - p.reference);
    p.judgement = JudgePoint(*p.error, options.tolerance, options.rule, options.instrument);
    if (p.judgement.verdict == PointVerdict::Conditional)
        p.detail = QCoreApplication::translate(
            "Check", "误差加参考仪器的不确定度超出允差: 有条件, 不算通过");
    co_return p;
}

// Errors of -0.10 and 0.15 each pass a tolerance of 0.2, yet lie 250 thousandths apart, more than
// 200. Points without an error are left out.
bool HasSpanError(const std::vector<CheckPointResult>& points, double tolerance) {
    std::optional<long long> lo, hi;
    for (const CheckPointResult& p : points) {
        if (!p.error)
            continue;
        const long long e = Milli(*p.error);
        lo = lo ? std::min(*lo, e) : e;
        hi = hi ? std::max(*hi, e) : e;
    }
    // lo and hi are set together, so testing one is enough; with no errors there is no span error.
    return lo && *hi - *lo > Milli(tolerance);
}

void TakeCheck(ModuleRecord& record, Item channel, const std::vector<CheckPointResult>& points,
               const CheckOptions& options, bool interrupted) {
    record.kind = QStringLiteral("check");
    record.channel = channel;
    record.tolerance = options.tolerance;
    record.decisionRule = options.rule;
    record.settling = options.settle;
    record.points = QJsonArray();
    // A check without points does not pass.
    bool allPassed = !points.empty();
    std::optional<double> lowTur;
    for (const CheckPointResult& p : points) {
        record.points.append(p.json());
        allPassed = allPassed && p.passed();
        if (p.judgement.turLow())
            lowTur = p.judgement.tur;
    }
    const auto warn = [&record](const QString& text) {
        // Taking the points into the same record again does not repeat a warning.
        if (!record.warnings.contains(text))
            record.warnings << text;
    };
    record.spanError = HasSpanError(points, options.tolerance);
    if (record.spanError)
        warn(SpanErrorWarning());
    if (lowTur)
        warn(TurWarning(*lowTur));
    if (!options.instrument)
        warn(NoInstrumentText());
    record.interrupted = interrupted;
    // A span error or a low TUR only warns; neither changes this result.
    record.passed = allPassed && !interrupted;
}

}  // namespace kx72::commission
