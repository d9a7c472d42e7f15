// kx72ctl trim ch1=REFERENCE against a kx72sim whose channel warms up with a time constant,
// timed as a whole and phase by phase from kx72ctl's own traffic log, beside the shortest
// time the settling rule allows: on its own (each settle spans the whole hold) and on the
// module's drift (the hold's samples must all lie within the band of their mean).

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CtlWork.h"
#include "Settle.h"
#include "SimProcess.h"
#include "TimedRun.h"
#include "TrafficLog.h"
#include "WatchedRun.h"

namespace kx72::bench {
namespace {

constexpr int kRate = 115200;
constexpr int kReplyDelayMs = 10;
constexpr double kReference = 25.0;
constexpr double kLimitS = 120;  // far beyond the drift's settling: the limit is never the end

// The module as it comes into the calibrator: from 20 toward 25.3 degrees, 5 s time constant.
struct Warming {
    double start = 20, target = 25.3, tauS = 5, noise = 0.03;
    std::string text() const {
        char t[64];
        std::snprintf(t, sizeof t, "%g:%g:%g:%g", start, target, tauS, noise);
        return t;
    }
    double at(double s) const { return target + (start - target) * std::exp(-s / tauS); }
};
const Warming kDrift;

// kx72ctl's settling defaults (interval, band, hold), which the trim below leaves as they are.
const commission::SettleOptions kRule = [] {
    commission::SettleOptions o;
    o.limitS = kLimitS;
    return o;
}();

// The channel-1 read of a settle, and the offset-1 write, as they go on the line.
const char* const kSampleRead = "00 03 00 28 00 01";
const char* const kOffsetWrite = "00 06 01 F4";

struct Phase {
    std::int64_t firstSent = -1, lastEnd = -1;
    std::vector<std::int64_t> sent, ended;
    std::vector<int> tenths;
    int taken() const { return static_cast<int>(tenths.size()); }
};

struct Timeline {
    Phase before, after;
    int between = 0;  // exchanges between the two settles (the write and its reads)
    std::int64_t lastEnd = -1;
    std::string error;
};

Timeline TimelineOf(const std::vector<Exchange>& exchanges) {
    Timeline t;
    bool written = false;
    for (const Exchange& x : exchanges) {
        t.lastEnd = std::max(t.lastEnd, x.endMs);
        if (x.asks(kOffsetWrite))
            written = true;
        if (!x.asks(kSampleRead)) {
            if (!t.before.sent.empty() && t.after.sent.empty())
                ++t.between;
            continue;
        }
        Phase& p = written ? t.after : t.before;
        const std::optional<int> v = SingleRegister(x.reply);
        if (!x.answered || !v) {
            t.error = "a sample without an answer at " + std::to_string(x.endMs);
            continue;
        }
        if (p.firstSent < 0)
            p.firstSent = x.sentMs;
        p.lastEnd = x.endMs;
        p.sent.push_back(x.sentMs);
        p.ended.push_back(x.endMs);
        p.tenths.push_back(*v);
    }
    if (t.before.sent.empty() || t.after.sent.empty())
        t.error = "the log holds no two settles around an offset write";
    return t;
}

// The first sample at which the rule holds for these samples (times since the settle began,
// as the settle takes them: after each read), with the hold given, or -1.
int FirstSettled(const std::vector<commission::Sample>& samples, double holdS) {
    commission::SettleOptions rule = kRule;
    rule.holdS = holdS;
    std::vector<commission::Sample> so_far;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        so_far.push_back(samples[i]);
        if (commission::JudgeSettling(so_far, rule).settled)
            return static_cast<int>(i);
    }
    return -1;
}

// The holds the logged samples are replayed with: the rule's, and a millisecond either side,
// for the sample just a hold old is in the window or out of it by as little as that.
const double kReplayHolds[] = {kRule.holdS - 0.001, kRule.holdS, kRule.holdS + 0.001};
constexpr int kReplays = 3;

// A settle's samples, when they were asked (wall clock, ms) and when the settle took them (ms
// since it began): the logged ones, then on the 500 ms grid with the median exchange time, up
// to the limit.
struct SampleTime {
    double sent = 0;
    std::uint64_t atMs = 0;
};
std::vector<SampleTime> SampleTimes(const Phase& p) {
    std::vector<double> exchangeMs;
    for (std::size_t i = 0; i < p.sent.size(); ++i)
        exchangeMs.push_back(static_cast<double>(p.ended[i] - p.sent[i]));
    const double exchange = SpreadOf(exchangeMs).median;
    std::vector<SampleTime> times;
    const auto limit = static_cast<std::size_t>(kLimitS * 1000 / kRule.intervalMs);
    for (std::size_t k = 0; k < limit; ++k) {
        const double sent = k < p.sent.size() ? static_cast<double>(p.sent[k])
                                              : static_cast<double>(p.firstSent) +
                                                    static_cast<double>(k * kRule.intervalMs);
        const double ended = k < p.sent.size() ? static_cast<double>(p.ended[k]) : sent + exchange;
        times.push_back({sent, static_cast<std::uint64_t>(
                                   std::max(0.0, ended - static_cast<double>(p.firstSent)))});
    }
    return times;
}

// The drift's reading in tenths at a time since the sim's start, with a noise added, rounded
// as the module rounds it.
int Tenths(double sinceSimMs, double noise) {
    return static_cast<int>(std::lround((kDrift.at(sinceSimMs / 1000.0) + noise) * 10));
}

// When (ms since the sim's start) the rule first holds on the drift without its noise, the
// readings taken to tenths as the module takes them, sampled when this run sampled.
std::optional<double> ModelSettleEnd(const Phase& p, double simStartEpochMs) {
    std::vector<commission::Sample> samples;
    for (const SampleTime& t : SampleTimes(p)) {
        samples.push_back({t.atMs, commission::Value::of(Tenths(t.sent - simStartEpochMs, 0))});
        if (commission::JudgeSettling(samples, kRule).settled)
            return static_cast<double>(p.firstSent + static_cast<std::int64_t>(t.atMs)) -
                   simStartEpochMs;
    }
    return std::nullopt;
}

// When (ms since the sim's start) the rule can first hold at these sample times with the
// noise at its most favourable: each reading may be any tenth from that of the drift minus
// the noise to that of the drift plus it. The rule holds when the window's tenths lie within
// two neighbouring tenths, or within three with their mean exactly on the middle one; the
// earliest sample at which some choice of readings does so is a floor for any noise.
std::optional<double> BestNoiseSettleEnd(const Phase& p, double simStartEpochMs) {
    const std::vector<SampleTime> times = SampleTimes(p);
    const auto holdMs = static_cast<std::uint64_t>(kRule.holdS * 1000.0 + 0.5);
    std::vector<int> lo, hi;
    for (std::size_t k = 0; k < times.size(); ++k) {
        lo.push_back(Tenths(times[k].sent - simStartEpochMs, -kDrift.noise));
        hi.push_back(Tenths(times[k].sent - simStartEpochMs, kDrift.noise));
        if (times[k].atMs - times[0].atMs < holdMs)
            continue;
        std::size_t first = k;
        while (first > 0 && times[k].atMs - times[first - 1].atMs <= holdMs) --first;
        const auto n = static_cast<long>(k - first + 1);
        const int low = *std::min_element(lo.begin() + first, lo.end());
        const int high = *std::max_element(hi.begin() + first, hi.end());
        for (int m = low - 2; m <= high; ++m) {
            bool two = true, three = true;
            long sumLo = 0, sumHi = 0;
            for (std::size_t j = first; j <= k; ++j) {
                two = two && lo[j] <= m + 1 && hi[j] >= m;
                three = three && lo[j] <= m + 2 && hi[j] >= m;
                sumLo += std::max(lo[j], m);
                sumHi += std::min(hi[j], m + 2);
            }
            three = three && sumLo <= n * (m + 1) && n * (m + 1) <= sumHi;
            if (two || three)
                return static_cast<double>(p.firstSent + static_cast<std::int64_t>(times[k].atMs)) -
                       simStartEpochMs;
        }
    }
    return std::nullopt;
}

// The same on a continuous drift without rounding: the hold's oldest sample lies A e^(-t/tau)
// e^(H/tau) below the target and the hold's mean A e^(-t/tau) (tau/H)(e^(H/tau) - 1) below it,
// so the oldest is within the band of the mean from t = tau ln(A (e^(H/tau) - (tau/H)(e^(H/tau)
// - 1)) / band); the newest, nearer the mean, is within it sooner.
double ClosedFormSettleS() {
    const double a = std::fabs(kDrift.target - kDrift.start), h = kRule.holdS, tau = kDrift.tauS;
    const double grow = std::exp(h / tau), meanFactor = tau / h * (grow - 1);
    const double oldest = tau * std::log(a * (grow - meanFactor) / kRule.band);
    const double newest = tau * std::log(a * (meanFactor - 1) / kRule.band);
    return std::max(oldest, newest);
}

struct TrimRun {
    int seed = 0;
    double simSpawn = 0, simReady = 0;  // epoch ms: before the sim was started, its link there
    double spawn = 0, end = 0, wall = 0;
    std::optional<int> status;
    Timeline t;
    QJsonObject json;
    int replayBefore[kReplays] = {-1, -1, -1}, replayAfter[kReplays] = {-1, -1, -1};
    std::optional<double> modelEnd, bestEnd;  // ms since the sim's start
    std::string error;
};

double S(double ms) {
    return ms / 1000.0;
}

std::string Seconds(const std::optional<double>& ms, const char* none) {
    if (!ms)
        return none;
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", *ms / 1000.0);
    return t;
}

}  // namespace

int TrimPart(const std::string& ctl, int runs, const QString& tempDir) {
    const QString dir = tempDir + "/trim";
    QDir().mkpath(dir);
    const std::string records = (dir + "/records.csv").toStdString();
    char reference[16];
    std::snprintf(reference, sizeof reference, "ch1=%.1f", kReference);
    std::printf(
        "== kx72ctl trim %s against a warming module: kx72sim --baud %d --drift1 %s (offset 0),\n"
        "   a fresh sim per run (--seed = the run's number); kx72ctl --baud %d --json --log FILE\n"
        "   trim %s --limit %g, band %g degrees and hold %g s left at their defaults, samples\n"
        "   every %d ms ==\n",
        reference, kRate, kDrift.text().c_str(), kRate, reference, kLimitS, kRule.band, kRule.holdS,
        kRule.intervalMs);

    std::vector<TrimRun> done;
    int status = 0;
    for (int i = 1; i <= runs; ++i) {
        TrimRun r;
        r.seed = i;
        test::SimProcess sim({"--baud", std::to_string(kRate), "--reply-delay-ms",
                              std::to_string(kReplyDelayMs), "--drift1", kDrift.text(), "--seed",
                              std::to_string(i)});
        r.simSpawn = EpochMsNow();
        std::string error;
        if (!sim.start(&error)) {
            std::fprintf(stderr, "kx72_bench_commission: kx72sim: %s\n", error.c_str());
            return 2;
        }
        r.simReady = EpochMsNow();
        const std::string traffic = (dir + QStringLiteral("/traffic-%1.log").arg(i)).toStdString();
        WatchedRun ctlRun;
        if (!ctlRun.start({ctl, "--port", sim.link(), "--baud", std::to_string(kRate), "--json",
                           "--log", traffic, "trim", reference, "--limit",
                           std::to_string(static_cast<int>(kLimitS)), "--record", records},
                          &error)) {
            std::fprintf(stderr, "kx72_bench_commission: %s\n", error.c_str());
            return 2;
        }
        const double giveUp = EpochMsNow() + (2 * kLimitS + 30) * 1000;
        while (ctlRun.step(1000))
            if (EpochMsNow() > giveUp) {
                ctlRun.kill();
                r.error = "kx72ctl trim did not end; killed";
                break;
            }
        sim.stop();
        r.spawn = ctlRun.spawnEpochMs();
        r.end = ctlRun.endEpochMs();
        r.wall = ctlRun.ms();
        r.status = ctlRun.status();
        for (const OutputLine& line : ctlRun.lines()) {
            const QJsonObject o =
                QJsonDocument::fromJson(QByteArray::fromStdString(line.text)).object();
            if (o.contains(QStringLiteral("channel")))
                r.json = o;
        }
        r.t = TimelineOf(ExchangesOf(ReadTrafficLog(traffic)));
        if (r.error.empty() && !r.t.error.empty())
            r.error = r.t.error;
        if (r.error.empty() && (r.status != 0 || r.json.value("result").toString() != "pass"))
            r.error = "kx72ctl trim: exit " + (r.status ? std::to_string(*r.status) : "none") +
                      ", " + QJsonDocument(r.json).toJson(QJsonDocument::Compact).toStdString() +
                      " " + ctlRun.errors();
        if (r.error.empty()) {
            for (Phase* p : {&r.t.before, &r.t.after}) {
                std::vector<commission::Sample> samples;
                for (std::size_t k = 0; k < p->sent.size(); ++k)
                    samples.push_back({static_cast<std::uint64_t>(p->ended[k] - p->firstSent),
                                       commission::Value::of(p->tenths[k])});
                for (int h = 0; h < kReplays; ++h)
                    (p == &r.t.before ? r.replayBefore : r.replayAfter)[h] =
                        FirstSettled(samples, kReplayHolds[h]);
            }
            r.modelEnd = ModelSettleEnd(r.t.before, r.simSpawn);
            r.bestEnd = BestNoiseSettleEnd(r.t.before, r.simSpawn);
        } else {
            std::fprintf(stderr, "kx72_bench_commission: trim run %d: %s\n", i, r.error.c_str());
            status = 1;
        }
        done.push_back(r);
    }

    std::printf(
        "\n  Each run, from kx72ctl's spawn (s) and from its traffic log (ms on the wall clock):\n"
        "  %-3s %8s %9s %-16s %9s %10s %-16s %8s  %s\n",
        "run", "wall", "to 1st", "settle 1", "1st end", "write", "settle 2", "after",
        "result, offset, error after");
    std::printf("  %-3s %8s %9s %-16s %9s %10s %-16s %8s\n", "", "(s)", "sample(s)",
                "s (taken/window)", "(s, sim)", "(ms, ex.)", "s (taken/window)", "(ms)");
    std::vector<double> walls, firstSettles, secondSettles;
    for (const TrimRun& r : done) {
        if (!r.error.empty()) {
            std::printf("  %-3d %s\n", r.seed, r.error.c_str());
            continue;
        }
        const Timeline& t = r.t;
        const auto window = [&](const char* key) {
            return r.json.value(QString::fromLatin1(key)).toObject().value("samples").toInt();
        };
        char s1[32], s2[32], wr[32];
        std::snprintf(s1, sizeof s1, "%.3f (%d/%d)", S(t.before.lastEnd - t.before.firstSent),
                      t.before.taken(), window("settle_before"));
        std::snprintf(s2, sizeof s2, "%.3f (%d/%d)", S(t.after.lastEnd - t.after.firstSent),
                      t.after.taken(), window("settle_after"));
        std::snprintf(wr, sizeof wr, "%lld (%d)",
                      static_cast<long long>(t.after.firstSent - t.before.lastEnd), t.between);
        std::printf("  %-3d %8.3f %9.3f %-16s %9.3f %10s %-16s %8.0f  %s, %+.1f -> %+.1f, %+.2f\n",
                    r.seed, S(r.wall), S(t.before.firstSent - r.spawn), s1,
                    S(t.before.lastEnd - r.simSpawn), wr, s2, r.end - t.after.lastEnd,
                    r.json.value("result").toString().toUtf8().constData(),
                    r.json.value("offset_old").toDouble(), r.json.value("offset_new").toDouble(),
                    r.json.value("error_after").toDouble());
        walls.push_back(r.wall);
        firstSettles.push_back(static_cast<double>(t.before.lastEnd - t.before.firstSent));
        secondSettles.push_back(static_cast<double>(t.after.lastEnd - t.after.firstSent));
    }
    std::printf(
        "  wall: spawn to exit. to 1st sample: spawn, port open and the as-found reads until the\n"
        "  first sample's request. settle: that request to the last sample's reply; taken: the\n"
        "  samples read (log), window: the samples the rule judged (the JSON's settle_before /\n"
        "  settle_after \"samples\"). 1st end: the first settle's last reply, since the sim was\n"
        "  started (its drift's time 0, within %.0f ms). write: the first settle's last reply to "
        "the\n"
        "  second's first request, with the exchanges in it. after: the second settle's last\n"
        "  reply to the exit (as left, the record).\n",
        done.empty() ? 0.0 : done.front().simReady - done.front().simSpawn);
    const Spread w = SpreadOf(walls), f = SpreadOf(firstSettles), g = SpreadOf(secondSettles);
    std::printf("  %-44s %8s %8s %8s\n", "(s)", "median", "min", "max");
    std::printf("  %-44s %8.3f %8.3f %8.3f\n", "the whole trim", S(w.median), S(w.min), S(w.max));
    std::printf("  %-44s %8.3f %8.3f %8.3f\n", "the first settle", S(f.median), S(f.min), S(f.max));
    std::printf("  %-44s %8.3f %8.3f %8.3f\n", "the second settle", S(g.median), S(g.min),
                S(g.max));

    // The shortest times the rule allows.
    const double toBand =
        kDrift.tauS * std::log(std::fabs(kDrift.target - kDrift.start) / kRule.band);
    const double closed = ClosedFormSettleS();
    std::printf(
        "\n  The shortest the settling rule allows (s):\n"
        "    rule only: a settle's samples must span the whole hold, %.0f s (%d samples %d ms\n"
        "      apart), so a trim takes at least 2 x %.0f s plus the write and its reads.\n"
        "    band: the drift comes within +-%g of its target at %g ln(%g / %g) = %.2f s after\n"
        "      the sim's start.\n"
        "    window: every sample of the hold within +-%g of their mean. For a continuous drift\n"
        "      without noise or rounding the hold's oldest sample is the farthest from the mean;\n"
        "      it comes within the band at t = tau ln(A (e^(H/tau) - (tau/H)(e^(H/tau) - 1)) /\n"
        "      band) = %.2f s (A = %g, tau = %g, H = %g).\n"
        "    model: kx72ctl's own rule (JudgeSettling) on the drift without its noise, taken to\n"
        "      tenths as the module takes them, at each run's logged sample times (then on its\n"
        "      grid).\n"
        "    best noise: the earliest sample at those times at which some noise within +-%g\n"
        "      lets the rule hold (the hold's tenths within two neighbours, or within three\n"
        "      with their mean on the middle one): a floor for any noise the sim can give.\n",
        kRule.holdS, static_cast<int>(kRule.holdS * 1000 / kRule.intervalMs) + 1, kRule.intervalMs,
        kRule.holdS, kRule.band, kDrift.tauS, std::fabs(kDrift.target - kDrift.start), kRule.band,
        toBand, kRule.band, closed, std::fabs(kDrift.target - kDrift.start), kDrift.tauS,
        kRule.holdS, kDrift.noise);
    std::printf("\n  %-3s %-29s | %s\n", "run", "   end of the 1st settle",
                "   the whole trim: measured, and its floor with the 1st settle at");
    std::printf("  %-3s %9s %9s %9s | %9s %9s %9s %9s %9s %9s\n", "", "measured", "model", "best",
                "measured", "rule only", "band", "window", "model", "best");
    std::printf("  %-3s %9s %9s %9s | %9s %9s %9s %9s %9s %9s\n", "", "(s, sim)", "(s, sim)",
                "(s, sim)", "(s)", "(s)", "(s)", "(s)", "(s)", "(s)");
    for (const TrimRun& r : done) {
        if (!r.error.empty())
            continue;
        const Timeline& t = r.t;
        const double write = static_cast<double>(t.after.firstSent - t.before.lastEnd);
        const double after = r.end - static_cast<double>(t.after.lastEnd);
        const double hold = kRule.holdS * 1000;
        const double firstSinceSim = static_cast<double>(t.before.firstSent) - r.simSpawn;
        const double spawnSinceSim = r.spawn - r.simSpawn;
        // The first settle ends no sooner than a hold after it began, nor before the drift
        // lets it; the rest as this run measured it.
        const auto floorWith = [&](const std::optional<double>& earliestSinceSim) {
            if (!earliestSinceSim)
                return std::optional<double>();
            return std::optional<double>(std::max(firstSinceSim + hold, *earliestSinceSim) -
                                         spawnSinceSim + write + hold + after);
        };
        std::printf("  %-3d %9.3f %9s %9s | %9.3f %9s %9s %9s %9s %9s\n", r.seed,
                    S(static_cast<double>(t.before.lastEnd) - r.simSpawn),
                    Seconds(r.modelEnd, "never").c_str(), Seconds(r.bestEnd, "never").c_str(),
                    S(r.wall), Seconds(floorWith(0.0), "-").c_str(),
                    Seconds(floorWith(toBand * 1000), "-").c_str(),
                    Seconds(floorWith(closed * 1000), "-").c_str(),
                    Seconds(floorWith(r.modelEnd), "-").c_str(),
                    Seconds(floorWith(r.bestEnd), "-").c_str());
    }
    std::printf(
        "  The floors: this run's own spawn-to-first-sample, write and after, the second settle\n"
        "  at the hold, the first at the hold or, if later, ending at the band's, the window's,\n"
        "  the model's or the best noise's time. Only rule only and best noise are floors for\n"
        "  any noise; band, window and model are what a module without noise would allow.\n");

    std::printf(
        "\n  The rule replayed on the logged samples (their reply times since the settle's first\n"
        "  request), with the hold at %.3f / %.3f / %.3f s: the sample it first holds at,\n"
        "  beside the samples kx72ctl took (it stops at the first sample the rule allows):\n",
        kReplayHolds[0], kReplayHolds[1], kReplayHolds[2]);
    std::printf("  %-3s %-26s %-26s\n", "run", "1st settle: replay | taken",
                "2nd settle: replay | taken");
    for (const TrimRun& r : done) {
        if (!r.error.empty())
            continue;
        char a1[48], a2[48];
        std::snprintf(a1, sizeof a1, "%d / %d / %d | %d", r.replayBefore[0] + 1,
                      r.replayBefore[1] + 1, r.replayBefore[2] + 1, r.t.before.taken());
        std::snprintf(a2, sizeof a2, "%d / %d / %d | %d", r.replayAfter[0] + 1,
                      r.replayAfter[1] + 1, r.replayAfter[2] + 1, r.t.after.taken());
        std::printf("  %-3d %-26s %-26s\n", r.seed, a1, a2);
    }
    std::printf(
        "  (0: not within the samples taken.) A replay that differs from what kx72ctl did, or\n"
        "  one that moves with a millisecond of the hold, is a settle decided by the sample just\n"
        "  a hold old being in the window or out of it.\n\n");
    return status;
}

}  // namespace kx72::bench
