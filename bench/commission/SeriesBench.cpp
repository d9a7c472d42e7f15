// kx72ctl apply PROFILE --series 3 against three kx72sims put on one after the other at the
// same place, as a tray of modules: each taken off once it is done (its sim stopped) and the
// next put on once kx72ctl's probes have missed twice. Timed per module from the third
// answered probe to its object on stdout, and the waits between, from kx72ctl's traffic log
// and the objects' arrival times.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CtlWork.h"
#include "SimProcess.h"
#include "TimedRun.h"
#include "TrafficLog.h"
#include "WatchedRun.h"

namespace kx72::bench {
namespace {

constexpr int kModules = 3;
constexpr int kFirstAddress = 40;
constexpr int kRate = 9600;
constexpr int kReplyDelayMs = 10;
// The series' probing, as kx72ctl does it.
constexpr int kProbeIntervalMs = 500;
constexpr int kMissesForGone = 2, kAnswersForNew = 3;
// Everything but the rate: the modules come in at 9600, kx72ctl's default, and stay there,
// so that the probes between them find the next one at the rate it comes in at.
const char* const kTrayProfile =
    "[profile]\n"
    "address = 40\n"
    "address_step = 1\n"
    "type1 = PT1000\n"
    "type2 = PT1000\n"
    "offset1 = 0.5\n"
    "offset2 = -0.4\n";
// The station address read: the probe between modules (and the address's read-back).
const char* const kProbe = "00 03 00 01 00 01";
const std::vector<std::string> kFactory = {"--baud",           std::to_string(kRate),
                                           "--address",        "1",
                                           "--reply-delay-ms", std::to_string(kReplyDelayMs)};

// The least an exchange takes on a pseudo-terminal, which carries the request at once: the
// reply delay and the reply's line time (10 bits a byte).
double LineFloorMs(const std::string& reply) {
    const double bytes = static_cast<double>((reply.size() + 1) / 3);
    return kReplyDelayMs + bytes * 10 * 1000.0 / kRate;
}

// What the bench did and saw between two modules (epoch ms on the wall clock).
struct Change {
    double objectAt = 0;  // the module's object read from stdout
    double stopped = 0;   // its sim stopped and reaped
    double missesSeen = 0;
    double putOnFrom = 0, putOnTo = 0;  // the next sim started, its link there
};

// One module as the traffic log tells it (ms on the wall clock, -1 when not there).
struct Module {
    std::int64_t firstProbe = -1;  // the first probe of its wait
    std::int64_t miss1 = -1, miss2 = -1;
    std::int64_t opened = -1;  // the port opened again after the misses
    std::int64_t firstAnswered = -1, third = -1;
    std::int64_t workEnd = -1;
    int answeredBeforeMiss = 0;  // probes the module just done still answered
    int openFails = 0, noAnswers = 0;
    int work = 0;       // exchanges of its own
    double lineMs = 0;  // their least time on the line
};

// The log split as RunSeries works: for each module after the first, probes until two miss
// in a row; for each, probes until three answer in a row; then the module's work, up to its
// last exchange that is not a probe (the as-left reads end it; the probes after belong to the
// next wait).
std::vector<Module> ModulesOf(const std::vector<LoggedEvent>& events, std::string* error) {
    const std::vector<Exchange> x = ExchangesOf(events);
    std::vector<Module> modules;
    std::size_t i = 0;
    for (int n = 1; n <= kModules; ++n) {
        Module m;
        if (i < x.size())
            m.firstProbe = x[i].openFailed ? x[i].endMs : x[i].sentMs;
        if (n > 1) {
            for (int inRow = 0; i < x.size() && inRow < 2; ++i) {
                if (!x[i].openFailed && !x[i].asks(kProbe)) {
                    *error =
                        "module " + std::to_string(n) + ": a request in the wait: " + x[i].request;
                    return modules;
                }
                if (x[i].answered) {
                    inRow = 0;
                    ++m.answeredBeforeMiss;
                    continue;
                }
                ++inRow;
                (x[i].openFailed ? m.openFails : m.noAnswers) += 1;
                (inRow == 1 ? m.miss1 : m.miss2) = x[i].endMs;
            }
        }
        for (int inRow = 0; i < x.size() && inRow < 3; ++i) {
            if (!x[i].openFailed && !x[i].asks(kProbe)) {
                *error = "module " + std::to_string(n) + ": a request in the wait: " + x[i].request;
                return modules;
            }
            if (!x[i].answered) {
                inRow = 0;
                (x[i].openFailed ? m.openFails : m.noAnswers) += 1;
                continue;
            }
            if (++inRow == 1)
                m.firstAnswered = x[i].endMs;
            if (inRow == 3)
                m.third = x[i].endMs;
        }
        if (m.third < 0) {
            *error = "module " + std::to_string(n) + ": never three answered probes in a row";
            return modules;
        }
        const std::int64_t from = m.miss2 >= 0 ? m.miss2 : m.firstProbe;
        for (const LoggedEvent& e : events)
            if (e.kind == "OPEN" && e.ms >= from && e.ms <= m.firstAnswered) {
                m.opened = e.ms;
                break;
            }
        // The work: up to the next miss (or the end), then back to its last own request.
        std::size_t end = i;
        while (end < x.size() && x[end].answered) ++end;
        std::size_t last = end;
        while (last > i && x[last - 1].asks(kProbe)) --last;
        if (last == i) {
            *error = "module " + std::to_string(n) + ": no work after its probes";
            return modules;
        }
        m.work = static_cast<int>(last - i);
        for (std::size_t k = i; k < last; ++k) m.lineMs += LineFloorMs(x[k].reply);
        m.workEnd = x[last - 1].endMs;
        i = last;
        modules.push_back(m);
    }
    return modules;
}

bool WriteFile(const QString& path, const char* text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) >= 0;
}

}  // namespace

int SeriesPart(const std::string& ctl, const QString& tempDir) {
    const QString dir = tempDir + "/series";
    QDir().mkpath(dir);
    const std::string place = (dir + "/ttyTRAY").toStdString();
    const QString profile = dir + "/tray.ini";
    const std::string records = (dir + "/records.csv").toStdString();
    const std::string traffic = (dir + "/traffic.log").toStdString();
    if (!WriteFile(profile, kTrayProfile))
        return 2;
    std::printf(
        "== kx72ctl --port PLACE --json --log FILE apply PROFILE --series %d --wait 60: three\n"
        "   kx72sims (--baud 9600 --address 1, as from the factory) one after the other at\n"
        "   PLACE; the profile: address %d, address_step 1, type1 and type2 PT1000, offset1 0.5,\n"
        "   offset2 -0.4. Each module is taken off (its sim stopped) when its object is on\n"
        "   stdout, the next put on when the traffic log shows two missed probes after that ==\n",
        kModules, kFirstAddress);

    std::vector<std::unique_ptr<test::SimProcess>> sims;
    std::vector<Change> changes;
    const auto putOn = [&](Change* change) {
        sims.push_back(std::make_unique<test::SimProcess>(kFactory, place));
        if (change)
            change->putOnFrom = EpochMsNow();
        std::string error;
        const bool ok = sims.back()->start(&error);
        if (change)
            change->putOnTo = EpochMsNow();
        if (!ok)
            std::fprintf(stderr, "kx72_bench_commission: kx72sim: %s\n", error.c_str());
        return ok;
    };
    if (!putOn(nullptr))
        return 2;
    WatchedRun run;
    std::string error;
    if (!run.start({ctl, "--port", place, "--json", "--log", traffic, "apply",
                    profile.toStdString(), "--series", std::to_string(kModules), "--wait", "60",
                    "--record", records, "--tag", "M{n}-{address}"},
                   &error)) {
        std::fprintf(stderr, "kx72_bench_commission: %s\n", error.c_str());
        return 2;
    }
    std::vector<OutputLine> objects;  // the modules' own objects, as they came
    std::vector<QJsonObject> results;
    std::size_t seen = 0;
    int missesBefore = -1;  // the misses in the log when a module was taken off; -1: none
    const double giveUp = EpochMsNow() + 180000;
    bool failed = false;
    // A short step: the bench reacts to an object and to the misses within a few ms, which
    // only the waits (never a module's own time) carry.
    while (run.step(5)) {
        for (; seen < run.lines().size(); ++seen) {
            const OutputLine& line = run.lines()[seen];
            const QJsonObject o =
                QJsonDocument::fromJson(QByteArray::fromStdString(line.text)).object();
            if (!o.contains(QStringLiteral("tag")))
                continue;
            objects.push_back(line);
            results.push_back(o);
            if (static_cast<int>(objects.size()) < kModules) {
                Change c;
                c.objectAt = line.epochMs;
                missesBefore = CountMisses(traffic);
                sims.back()->stop();  // taken off
                c.stopped = EpochMsNow();
                changes.push_back(c);
            }
        }
        if (missesBefore >= 0 && CountMisses(traffic) >= missesBefore + 2) {
            missesBefore = -1;
            changes.back().missesSeen = EpochMsNow();
            if (!putOn(&changes.back())) {
                failed = true;
                break;
            }
        }
        if (EpochMsNow() > giveUp) {
            std::fprintf(stderr, "kx72_bench_commission: the series did not end within 180 s\n");
            failed = true;
            break;
        }
    }
    if (failed) {
        run.kill();
        return 1;
    }
    for (auto& sim : sims) sim->stop();

    int status = 0;
    if (run.status() != 0 || static_cast<int>(objects.size()) != kModules) {
        std::fprintf(stderr, "kx72_bench_commission: the series: exit %s, %zu modules: %s\n",
                     run.status() ? std::to_string(*run.status()).c_str() : "none", objects.size(),
                     run.errors().c_str());
        status = 1;
    }
    for (std::size_t k = 0; k < results.size(); ++k) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "M%zu-%zu", k + 1, kFirstAddress + k);
        if (results[k].value("result").toString() != "pass" || results[k].value("tag") != tag) {
            std::fprintf(stderr, "kx72_bench_commission: module %zu: %s\n", k + 1,
                         QJsonDocument(results[k]).toJson(QJsonDocument::Compact).constData());
            status = 1;
        }
    }
    // Each module took its own address.
    for (std::size_t k = 0; k < sims.size(); ++k) {
        char write[32];
        std::snprintf(write, sizeof write, "RX 00 06 00 01 00 %02zX", kFirstAddress + k);
        bool written = false;
        for (const std::string& l : sims[k]->logLines())
            written = written || l.rfind(write, 0) == 0;
        if (!written) {
            std::fprintf(stderr, "kx72_bench_commission: module %zu got no \"%s\"\n", k + 1, write);
            status = 1;
        }
    }
    const std::vector<Module> modules = ModulesOf(ReadTrafficLog(traffic), &error);
    if (!error.empty() || static_cast<int>(modules.size()) != kModules ||
        static_cast<int>(changes.size()) != kModules - 1) {
        std::fprintf(stderr, "kx72_bench_commission: the series' traffic log: %s\n", error.c_str());
        return 1;
    }

    const double spawn = run.spawnEpochMs();
    std::printf(
        "\n  Each module, from its third answered probe (the traffic log's reply) (ms):\n"
        "  %-6s %-8s %8s %10s %10s %12s %14s %10s\n",
        "module", "tag", "result", "exchanges", "line", "to its last", "to its object",
        "record and");
    std::printf("  %-6s %-8s %8s %10s %10s %12s %14s %10s\n", "", "", "", "", "floor",
                "reply (log)", "(stdout)", "print");
    std::vector<double> perModule;
    for (int k = 0; k < kModules; ++k) {
        const Module& m = modules[k];
        const double third = static_cast<double>(m.third);
        perModule.push_back(objects[k].epochMs - third);
        std::printf("  %-6d %-8s %8s %10d %10.1f %12.0f %14.1f %10.1f\n", k + 1,
                    results[k].value("tag").toString().toUtf8().constData(),
                    results[k].value("result").toString().toUtf8().constData(), m.work, m.lineMs,
                    static_cast<double>(m.workEnd) - third, objects[k].epochMs - third,
                    objects[k].epochMs - static_cast<double>(m.workEnd));
    }
    const Spread per = SpreadOf(perModule);
    std::printf(
        "  per module, third answered probe to its object: median %.1f, min %.1f, max %.1f ms\n"
        "  exchanges: the module's own requests (as found, the writes and read-backs, as left);\n"
        "  line floor: their replies' line time at %d bit/s plus the reply delay (%d ms) each.\n"
        "  to its object: the object's arrival on the bench's pipe; record and print: from the\n"
        "  last reply to it. The log's times are whole ms.\n",
        per.median, per.min, per.max, kRate, kReplyDelayMs);

    std::printf(
        "\n  Module 1: spawn to its first probe %.0f ms, to its third answered probe %.0f ms\n"
        "  (probes every 500 ms: three in a row take at least 1000 ms).\n",
        static_cast<double>(modules[0].firstProbe) - spawn,
        static_cast<double>(modules[0].third) - spawn);
    // The probe's reply: address, function, count, two bytes, CRC.
    const double probe = LineFloorMs("00 03 02 00 28 00 00");
    const int grid = (kMissesForGone + kAnswersForNew - 1) * kProbeIntervalMs;
    std::printf(
        "\n  The waits between modules, from the last module's object on stdout (ms):\n"
        "  %-6s %8s %8s %8s %8s %8s %9s %8s %8s %9s  %s\n",
        "", "sim", "1st", "2nd", "misses", "next", "next on", "port", "1st", "3rd =", "probes");
    std::printf("  %-6s %8s %8s %8s %8s %8s %9s %8s %8s %9s  %s\n", "", "stopped", "miss", "miss",
                "seen", "started", "(link)", "opened", "answer", "the wait", "answered / missed");
    for (int k = 1; k < kModules; ++k) {
        const Module& m = modules[k];
        const Change& c = changes[k - 1];
        const double at = c.objectAt;
        const auto since = [&](std::int64_t ms) {
            return ms < 0 ? -1.0 : static_cast<double>(ms) - at;
        };
        char probes[80];
        std::snprintf(probes, sizeof probes, "%d still answered; %d no answer, %d open failed",
                      m.answeredBeforeMiss, m.noAnswers, m.openFails);
        std::printf("  %d -> %d %8.1f %8.0f %8.0f %8.1f %8.1f %9.1f %8.0f %8.0f %9.0f  %s\n", k,
                    k + 1, c.stopped - at, since(m.miss1), since(m.miss2), c.missesSeen - at,
                    c.putOnFrom - at, c.putOnTo - at, since(m.opened), since(m.firstAnswered),
                    since(m.third), probes);
    }
    std::printf(
        "  sim stopped: SIGTERM to its pid, reaped. misses: the log's NOANSWER / OPENFAIL times;\n"
        "  seen: when the bench read them there. next started / on: the next sim spawned, its\n"
        "  link in place. port opened: the log's OPEN. The answers: the probes' replies; the\n"
        "  third starts the next module, so it is the whole wait. The least wait the rule\n"
        "  allows, a module taken off at once: %d misses and %d answers on the %d ms grid, the\n"
        "  first at once, so %d ms, plus the last answer's exchange (%.1f ms on the line) =\n"
        "  %.1f ms. The whole series: %.0f ms, spawn to exit.\n\n",
        kMissesForGone, kAnswersForNew, kProbeIntervalMs, grid, probe, grid + probe, run.ms());
    return status;
}

}  // namespace kx72::bench
