#include "Settle.h"

#include <algorithm>

#include "Calibration.h"
#include "Commissioning.h"
#include "ModuleLink.h"
#include "Pace.h"

namespace kx72::commission {

QString SettleEndName(SettleEnd end) {
    switch (end) {
        case SettleEnd::Settled:
            return QStringLiteral("settled");
        case SettleEnd::Unsettled:
            return QStringLiteral("unsettled");
        case SettleEnd::Fault:
            return QStringLiteral("fault");
        case SettleEnd::NoAnswer:
            return QStringLiteral("no_answer");
        case SettleEnd::Exception:
            return QStringLiteral("exception");
        case SettleEnd::Interrupted:
            break;
    }
    return QStringLiteral("interrupted");
}

QJsonObject SettleResult::json() const {
    QJsonObject out;
    out.insert(QStringLiteral("result"), SettleEndName(end));
    // The mean an offset is computed from and the spread, both to 0.001.
    out.insert(QStringLiteral("mean"), samples > 0 ? QJsonValue(Thousandths(mean)) : QJsonValue());
    out.insert(QStringLiteral("spread"),
               samples > 0 ? QJsonValue(Thousandths(spread)) : QJsonValue());
    out.insert(QStringLiteral("samples"), samples);
    return out;
}

SettleWindow JudgeSettling(const std::vector<Sample>& samples, const SettleOptions& options) {
    SettleWindow w;
    if (samples.empty())
        return w;
    const std::uint64_t last = samples.back().atMs;
    const auto holdMs = static_cast<std::uint64_t>(options.holdS * 1000.0 + 0.5);
    // The window reaches back to the first sample at least a hold old, and that sample is
    // judged too: a window that spans the hold by a sample it does not judge would let a
    // millisecond of timing decide whether an old reading counts.
    bool spansHold = false;
    double sum = 0, lo = 0, hi = 0;
    for (auto s = samples.rbegin(); s != samples.rend(); ++s) {
        const double v = s->value.number / 10.0;
        spansHold = last - s->atMs >= holdMs;
        if (w.samples == 0)
            lo = hi = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
        ++w.samples;
        if (spansHold)
            break;
    }
    w.mean = sum / w.samples;
    w.spread = hi - lo;
    // Every sample within the band of the mean: the farthest of them decides. A hair of
    // slack for the tenths' binary representation.
    const double farthest = std::max(hi - w.mean, w.mean - lo);
    w.settled = spansHold && farthest <= options.band + 1e-9;
    return w;
}

Work<SettleResult> Settle(ModuleLink& link, Item item, SettleOptions options,
                          std::function<void(const Sample&, const SettleWindow&)> sampled,
                          AcceptFn accept) {
    SettleResult result;
    const auto limitMs = static_cast<std::uint64_t>(options.limitS * 1000.0 + 0.5);
    Pace pace(link, static_cast<std::uint64_t>(std::max(1, options.intervalMs)));
    std::vector<Sample> samples;
    for (;;) {
        if (!co_await pace.next()) {
            result.end = SettleEnd::Interrupted;
            break;
        }
        // Named, not braced in the call: g++ 12 cannot keep an initializer list over a wait.
        const std::vector<Item> items(1, item);
        QString refusal;
        const Value v = (co_await ReadItems(link, items, nullptr, &refusal))[item];
        ++result.taken;
        if (v.kind == Value::Kind::Fault) {
            result.end = SettleEnd::Fault;
            break;
        }
        // The module answered and refused: no silence, whatever else happens to the link.
        if (v.kind == Value::Kind::Exception) {
            result.end = SettleEnd::Exception;
            result.refusal = refusal;
            break;
        }
        if (!v.known()) {
            result.end = link.interrupted() ? SettleEnd::Interrupted : SettleEnd::NoAnswer;
            break;
        }
        samples.push_back({pace.elapsedMs(), v});
        const SettleWindow w = JudgeSettling(samples, options);
        result.mean = w.mean;
        result.spread = w.spread;
        result.samples = w.samples;
        if (sampled)
            sampled(samples.back(), w);
        if (w.settled && (!accept || accept(w))) {
            result.end = SettleEnd::Settled;
            break;
        }
        if (pace.nextBeyond(limitMs)) {
            result.end = SettleEnd::Unsettled;
            break;
        }
    }
    result.tookMs = pace.elapsedMs();
    co_return result;
}

}  // namespace kx72::commission
