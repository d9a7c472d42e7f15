// kx72ctl and the commissioning link against kx72sim on a pseudo-terminal, each beside a
// peer, in one run:
//
//   read    kx72ctl read ch1 as a whole process (spawn to exit) beside mbpoll reading the
//           same register, at 9600 and 115200 bit/s; and the start-up of both on a port that
//           does not exist
//   link    ModuleLink::exchange of a one-register read in process, beside its floor: the
//           reply's line time plus the simulator's reply delay (a pseudo-terminal carries the
//           request at once)
//   apply   kx72ctl apply of a profile that changes every key, as found and as left included,
//           beside the same work pressed in the real window (offscreen)
//   search  kx72ctl search --ports 1-3 beside the window's search: the module at 115200 on
//           COM3, COM1 and COM2 pinned to devices that do not exist, one settings file
//   trim    kx72ctl trim ch1=25.0 against a module that warms up (5 s time constant), a fresh
//           sim per run, phase by phase from its traffic log, beside the least time the
//           settling rule allows on its own and on the drift
//   series  kx72ctl apply --series 3, three sims put on one after the other at one place:
//           each module from its third answered probe to its object, and the waits between
//   flood   kx72ctl read all against a module that floods the line for 3 s at its first
//           request: the run's time and peak resident memory beside a quiet read's, and the
//           read after it
//
// Every program started here is stopped by its own process id; the settings and the records
// live in temporary folders (XDG_CONFIG_HOME, XDG_DATA_HOME) for the whole run.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/commission/kx72_bench_commission
//        [--only read,link,apply,search,trim,series,flood] [--reads N] [--exchanges N]
//        [--apply-runs N] [--window-runs N] [--search-runs N] [--trim-runs N] [--ctl PATH]
//        [--mbpoll PATH] [--sim PATH]

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CtlWork.h"
#include "LiveWindow.h"
#include "ModuleLink.h"
#include "PortMap.h"
#include "QtRuntime.h"
#include "QtSerialLibrary.h"
#include "RecordingQtHost.h"
#include "Registers.h"
#include "RequestQueue.h"
#include "SimProcess.h"
#include "TempSettings.h"
#include "TimedRun.h"
#include "Timer.h"
#include "WindowWork.h"
#include "cComm.h"
#include "frmMain.h"

namespace kx72::bench {
namespace {

constexpr int kReadReplyBytes = 7;  // 00 03 02 HH LL + CRC
constexpr int kBitsPerByte = 10;    // 8N1
const std::vector<int> kRates = {9600, 115200};
// The simulator's defaults, as the reads must show them.
const char* const kCh1Text = "25.3";
constexpr int kCh1Tenths = 253;

struct Options {
    std::set<std::string> only;
    int reads = 20;
    int exchanges = 200;
    int applyRuns = 5;
    int windowRuns = 3;
    int searchRuns = 3;
    int trimRuns = 3;
    std::string ctl = KX72CTL_DEFAULT;
    std::string mbpoll = "/usr/bin/mbpoll";
    bool wants(const char* part) const { return only.empty() || only.count(part) > 0; }
};

bool StartSim(test::SimProcess& sim) {
    std::string error;
    if (sim.start(&error))
        return true;
    std::fprintf(stderr, "kx72_bench_commission: kx72sim: %s\n", error.c_str());
    return false;
}

// Lines of the simulator's frame log that start with one of heads.
int CountLog(const test::SimProcess& sim, const std::vector<std::string>& heads) {
    int n = 0;
    for (const std::string& line : sim.logLines())
        for (const std::string& head : heads)
            if (line.rfind(head + " ", 0) == 0)
                ++n;
    return n;
}

// The distinct requests the simulator received from its log's line from on.
std::string RequestsSince(const test::SimProcess& sim, std::size_t from) {
    const std::vector<std::string> lines = sim.logLines();
    std::vector<std::string> frames;
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind("RX ", 0) == 0 &&
            std::find(frames.begin(), frames.end(), lines[i].substr(3)) == frames.end())
            frames.push_back(lines[i].substr(3));
    std::string text;
    for (const std::string& f : frames) text += (text.empty() ? "" : ", ") + f;
    return text;
}

// Lines of text that start with head.
int CountLines(const std::string& text, const std::string& head) {
    int n = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, head.size(), head) == 0)
            ++n;
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return n;
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.size() > 300 ? text.substr(0, 300) + "..." : text;
}

void PrintSpread(const char* rate, const char* what, const Spread& s, const char* tail = "") {
    std::printf("  %-7s %-52s %8.1f %8.1f %8.1f  %s\n", rate, what, s.median, s.min, s.max, tail);
}

// ---- one read as a whole process -----------------------------------------------------------

// A run that must end with status and print expect; false (and why) otherwise.
bool Check(const TimedRun& run, int status, const std::string& expect, const char* what) {
    if (run.status == status && run.output.find(expect) != std::string::npos)
        return true;
    std::fprintf(stderr, "kx72_bench_commission: %s: status %s, expected %d and \"%s\": %s %s\n",
                 what, run.status ? std::to_string(*run.status).c_str() : "none", status,
                 expect.c_str(), run.error.c_str(), OneLine(run.output).c_str());
    return false;
}

std::vector<std::string> MbpollRead(const Options& o, int rate, const std::string& device) {
    // Reference 41 in mbpoll's one-based numbering is register 40 (0x28); -1: one poll only.
    return {o.mbpoll,
            "-m",
            "rtu",
            "-a",
            std::to_string(kStation),
            "-b",
            std::to_string(rate),
            "-P",
            "none",
            "-t",
            "4",
            "-r",
            "41",
            "-c",
            "1",
            "-1",
            device};
}

int ReadPart(const Options& o) {
    std::printf(
        "== One read of channel 1, whole process, spawn to exit (ms), %d runs each, the two "
        "programs alternating ==\n"
        "kx72sim --address %d --reply-delay-ms %d; register 40 (channel 1, 25.3 degrees = 253)\n",
        o.reads, kStation, kReplyDelayMs);
    std::printf("  %-7s %-52s %8s %8s %8s\n", "rate", "program", "median", "min", "max");
    for (int rate : kRates) {
        test::SimProcess sim(SimOptions(rate));
        if (!StartSim(sim))
            return 2;
        const std::vector<std::string> ctl = {
            o.ctl, "--port", sim.link(), "--baud", std::to_string(rate), "read", "ch1"};
        const std::vector<std::string> mbpoll = MbpollRead(o, rate, sim.link());
        const std::string ctlExpect = std::string("ch1\t") + kCh1Text;
        const std::string mbpollExpect = "[41]: \t" + std::to_string(kCh1Tenths);
        // One of each first, not counted: the libraries come into the page cache.
        if (!Check(RunTimed(ctl, 10000), 0, ctlExpect, "kx72ctl read ch1") ||
            !Check(RunTimed(mbpoll, 10000), 0, mbpollExpect, "mbpoll"))
            return 1;
        const std::size_t logFrom = sim.logLines().size();
        std::vector<double> ctlMs, mbpollMs;
        for (int i = 0; i < o.reads; ++i) {
            for (int k = 0; k < 2; ++k) {
                const bool ctlTurn = (k == 0) == (i % 2 == 0);
                const TimedRun run = RunTimed(ctlTurn ? ctl : mbpoll, 10000);
                if (!Check(run, 0, ctlTurn ? ctlExpect : mbpollExpect,
                           ctlTurn ? "kx72ctl read ch1" : "mbpoll"))
                    return 1;
                (ctlTurn ? ctlMs : mbpollMs).push_back(run.ms);
            }
        }
        const std::string r = std::to_string(rate);
        const Spread c = SpreadOf(ctlMs), m = SpreadOf(mbpollMs);
        PrintSpread(r.c_str(), "kx72ctl --port LINK --baud R read ch1", c);
        PrintSpread(r.c_str(), "mbpoll -m rtu -a 1 -b R -P none -t 4 -r 41 -c 1 -1 LINK", m);
        std::printf("  %-7s %-52s %+8.1f   (goal: not above 0)\n", "", "kx72ctl - mbpoll, medians",
                    c.median - m.median);
        std::printf("  %-7s requests the module got: %s\n", "",
                    RequestsSince(sim, logFrom).c_str());
        sim.stop();
    }

    std::printf("\nStart-up, no line work (ms), %d runs each:\n", o.reads);
    const std::string absent = "/nonexistent/kx72-bench/ttyNONE";
    struct Startup {
        const char* what;
        std::vector<std::string> argv;
        int status;
        std::string expect;
        const char* note;
    };
    const std::vector<Startup> startups = {
        {"kx72ctl --help", {o.ctl, "--help"}, 0, "kx72ctl", ""},
        {"kx72ctl --port /nonexistent/... read ch1 (exit 4)",
         {o.ctl, "--port", absent, "--baud", "9600", "read", "ch1"},
         4,
         "kx72ctl:",
         "<- the start-up figure"},
        {"mbpoll ... /nonexistent/... (exit 1)", MbpollRead(o, 9600, absent), 1, "", ""},
    };
    std::vector<std::vector<double>> ms(startups.size());
    for (const Startup& s : startups)
        if (!Check(RunTimed(s.argv, 10000), s.status, s.expect, s.what))
            return 1;
    for (int i = 0; i < o.reads; ++i) {
        for (std::size_t k = 0; k < startups.size(); ++k) {
            const TimedRun run = RunTimed(startups[k].argv, 10000);
            if (!Check(run, startups[k].status, startups[k].expect, startups[k].what))
                return 1;
            ms[k].push_back(run.ms);
        }
    }
    for (std::size_t k = 0; k < startups.size(); ++k)
        PrintSpread("", startups[k].what, SpreadOf(ms[k]), startups[k].note);
    std::printf(
        "  (the read against a missing port does everything a read does before its first byte:\n"
        "   Qt start, options, the settings file and the port map, the open attempt)\n\n");
    return 0;
}

// ---- the link's own time for one exchange ---------------------------------------------------

double FloorMs(int rate) {
    return kReplyDelayMs + kReadReplyBytes * kBitsPerByte * 1000.0 / rate;
}

int LinkPart(const Options& o) {
    std::printf(
        "== ModuleLink::exchange(ReadRegistersFrame(40, 1)) in process, %d exchanges per rate "
        "(ms) ==\n"
        "floor = the reply's line time (7 bytes x 10 bits) + the reply delay (%d ms); a pseudo-\n"
        "terminal does not spend the request's line time. Goal: median within floor + 3 ms.\n",
        o.exchanges, kReplyDelayMs);
    std::printf("  %-7s %7s %8s %8s %8s %9s %9s  %s\n", "rate", "floor", "median", "min", "max",
                "over med", "over max", "of the median: to the last bytes' notice / after it");
    for (int rate : kRates) {
        test::SimProcess sim(SimOptions(rate));
        if (!StartSim(sim))
            return 2;
        QtRuntime runtime;
        QtSerialLibrary library(PortMap({{kPort, QString::fromStdString(sim.link())}}, {}));
        auto poll = runtime.createTimer();
        cComm comm(library, runtime.ticks());
        comm.InitObject(*poll);
        // Connected before the link, so it runs before the link's own handler: the moment the
        // port says bytes have come, before the link reads and judges them.
        QElapsedTimer clock;
        qint64 lastNotice = -1;
        QObject::connect(&comm, &cComm::BytesWaiting, &comm,
                         [&] { lastNotice = clock.nsecsElapsed(); });
        commission::ModuleLink link(comm, runtime);
        if (comm.OpenComm(kPort, rate) != 0) {
            std::fprintf(stderr, "kx72_bench_commission: %s did not open: %s\n", sim.link().c_str(),
                         library.lastOpenError(kPort).c_str());
            return 2;
        }
        const ByteArray frame = ReadRegistersFrame(Register::Channel1Temperature, 1);
        std::vector<double> total, toNotice, afterNotice;
        for (int i = -5; i < o.exchanges; ++i) {  // five first, not counted
            lastNotice = -1;
            clock.start();
            const RequestResult r = RunToEnd(runtime, link.exchange(frame));
            const qint64 ns = clock.nsecsElapsed();
            const auto words = r.end == RequestEnd::Answered ? RegisterValues(r.reply)
                                                             : std::vector<std::uint16_t>{};
            if (words.size() != 1 || words[0] != kCh1Tenths || lastNotice < 0) {
                std::fprintf(stderr,
                             "kx72_bench_commission: exchange %d at %d: no answer of %d "
                             "(end %d)\n",
                             i, rate, kCh1Tenths, static_cast<int>(r.end));
                return 1;
            }
            if (i < 0)
                continue;
            total.push_back(ns / 1e6);
            toNotice.push_back(lastNotice / 1e6);
            afterNotice.push_back((ns - lastNotice) / 1e6);
        }
        comm.CloseComm();
        const Spread t = SpreadOf(total);
        const double floor = FloorMs(rate);
        std::printf("  %-7d %7.2f %8.2f %8.2f %8.2f %+9.2f %+9.2f  %.2f / %.2f\n", rate, floor,
                    t.median, t.min, t.max, t.median - floor, t.max - floor,
                    SpreadOf(toNotice).median, SpreadOf(afterNotice).median);
        sim.stop();
    }
    std::printf("\n");
    return 0;
}

// ---- a full profile -------------------------------------------------------------------------

int ApplyPart(const Options& o, const QString& tempDir) {
    const QString profile = tempDir + "/every-key.ini";
    const QString records = tempDir + "/records/records.csv";
    QDir().mkpath(tempDir + "/records");
    {
        QFile f(profile);
        if (!f.open(QIODevice::WriteOnly) || f.write(kProfile) < 0)
            return 2;
    }
    std::printf(
        "== A full profile at %d bit/s: every key changed (types PT1000, offsets 1.5 / -0.7,\n"
        "   address 17, rate %d), as found and as left included; a fresh kx72sim per run ==\n",
        kStartRate, kProfileRate);

    std::vector<double> ctlMs;
    Requests ctlRequests;
    for (int i = 0; i < o.applyRuns; ++i) {
        test::SimProcess sim(SimOptions(kStartRate));
        if (!StartSim(sim))
            return 2;
        const TimedRun run =
            RunTimed({o.ctl, "--port", sim.link(), "--baud", std::to_string(kStartRate), "apply",
                      profile.toStdString(), "--record", records.toStdString()},
                     20000);
        if (!Check(run, 0, "结果\tpass", "kx72ctl apply") ||
            !Check(run, 0, "模块波特率\t" + std::to_string(kProfileRate), "kx72ctl apply"))
            return 1;
        ctlMs.push_back(run.ms);
        ctlRequests = RequestsOf(sim);
        sim.stop();
    }

    std::vector<double> windowMs;
    Requests windowRequests;
    int presses = 0, entries = 0;
    {
        LiveWindow live(test::SimProcess::executable());
        for (int i = 0; i < o.windowRuns; ++i) {
            std::string error;
            if (!live.startSim(SimOptions(kStartRate), &error)) {
                std::fprintf(stderr, "kx72_bench_commission: %s\n", error.c_str());
                return 2;
            }
            const WindowRun run = RunWindowApply(live);
            if (!run.ok) {
                std::fprintf(stderr, "kx72_bench_commission: the window, run %d: %s\n", i + 1,
                             run.error.c_str());
                return 1;
            }
            if (!live.host().dialogs_.messages.empty()) {
                std::fprintf(stderr, "kx72_bench_commission: the window showed a message box\n");
                return 1;
            }
            windowMs.push_back(run.ms);
            windowRequests = run.requests;
            presses = run.presses;
            entries = run.entries;
            live.closePort();
        }
    }

    std::printf("  %-7s %-52s %8s %8s %8s\n", "", "per run (ms)", "median", "min", "max");
    PrintSpread("", ("kx72ctl apply PROFILE (" + std::to_string(o.applyRuns) + " runs)").c_str(),
                SpreadOf(ctlMs), "(goal: under 1000)");
    PrintSpread("", ("the window, pressed (" + std::to_string(o.windowRuns) + " runs)").c_str(),
                SpreadOf(windowMs));
    std::printf("  each run: ");
    for (double ms : ctlMs) std::printf("%.0f ", ms);
    std::printf("(kx72ctl); ");
    for (double ms : windowMs) std::printf("%.0f ", ms);
    std::printf("(window)\n");
    std::printf(
        "  kx72ctl: 1 command. Requests the module took per run: %s.\n"
        "           Process start, port open and the record included.\n",
        ctlRequests.text().c_str());
    std::printf(
        "  window:  %d button presses, %d entries changed (typed or chosen). Requests the\n"
        "           module took per run: %s.\n"
        "           Open at %d; 6 reads (Command12, 25, 20, 7, 22, 11); 4 writes (Command15\n"
        "           both types, Command19 both offsets, Command21, Command6); close; open at\n"
        "           %d; the 6 reads again. Each press waits for its request to end, a read\n"
        "           for its values to show; timed from the first press to the last value.\n\n",
        presses, entries, windowRequests.text().c_str(), kStartRate, kProfileRate);
    return 0;
}

// ---- a search -------------------------------------------------------------------------------

constexpr int kSearchRate = 115200;

// Empty when the window's monitor shows the module found on COM3 at 115200, else what it shows.
std::string WindowFound(frmMain& window) {
    QStringList lines = window.MonitorText().split(QStringLiteral("\r\n"));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QString expected =
        QString::fromUtf8("完成检测: COM-%1, 波特率 = %2, 通讯正常").arg(kPort).arg(kSearchRate);
    if (lines.size() < 2 || lines.last() != QString::fromUtf8("检测完成!") ||
        lines[lines.size() - 2] != expected)
        return "the monitor ends with: " +
               lines.mid(std::max(0, static_cast<int>(lines.size()) - 2)).join(" | ").toStdString();
    return {};
}

int SearchPart(const Options& o) {
    test::SimProcess sim(SimOptions(kSearchRate));
    if (!StartSim(sim))
        return 2;
    // One settings file for both: the window reads it through QSettings' path, kx72ctl through
    // XDG_CONFIG_HOME.
    test::TempSettings settings;
    const QString absent1 = "/nonexistent/kx72-bench/ttyCOM1";
    const QString absent2 = "/nonexistent/kx72-bench/ttyCOM2";
    settings.pin({{1, absent1}, {2, absent2}, {kPort, QString::fromStdString(sim.link())}});
    ::setenv("XDG_CONFIG_HOME", settings.dir().toLocal8Bit().constData(), 1);
    std::printf(
        "== A search: kx72sim at %d on COM3, COM1 and COM2 pinned to paths that do not exist\n"
        "   (%s: [Ports] COM1, COM2, COM3), the same file for both ==\n",
        kSearchRate, settings.iniPath().toStdString().c_str());

    const std::vector<std::string> ctl = {o.ctl, "search", "--ports", "1-3"};
    std::vector<double> ctlMs, windowMs;
    int ctlTrials = 0, ctlProbes = 0, windowProbes = 0;
    for (int i = 0; i < o.searchRuns; ++i) {
        // kx72ctl
        int before = CountLog(sim, {"RX", "IGNORED"});
        const TimedRun run = RunTimed(ctl, 60000);
        if (!Check(run, 0, "COM3\t" + sim.link() + "\t" + std::to_string(kSearchRate),
                   "kx72ctl search"))
            return 1;
        ctlMs.push_back(run.ms);
        ctlProbes = CountLog(sim, {"RX", "IGNORED"}) - before;
        ctlTrials = CountLines(run.output, "COM1 ") + CountLines(run.output, "COM2 ") +
                    CountLines(run.output, "COM3 ");

        // The window, fresh as at a start, its rate list moved off the module's rate.
        before = CountLog(sim, {"RX", "IGNORED"});
        test::RecordingQtHost host;
        QtSerialLibrary library(PortMap::fromSystem());
        frmMain window(host, library);
        window.show();
        window.control<QComboBox>("Combt")->setCurrentIndex(0);
        QElapsedTimer clock;
        clock.start();
        window.control<QPushButton>("Command1")->click();
        const bool ended = RunEventsUntil([&] { return !window.searching(); }, 120000);
        const double ms = clock.nsecsElapsed() / 1e6;
        const std::string wrong = ended ? WindowFound(window) : "did not end within 120 s";
        window.close();
        if (!wrong.empty()) {
            std::fprintf(stderr, "kx72_bench_commission: the window's search: %s\n", wrong.c_str());
            return 1;
        }
        windowMs.push_back(ms);
        windowProbes = CountLog(sim, {"RX", "IGNORED"}) - before;
    }
    std::printf("  %-7s %-52s %8s %8s %8s\n", "", "per search (ms)", "median", "min", "max");
    PrintSpread("",
                ("kx72ctl search --ports 1-3 (" + std::to_string(o.searchRuns) + " runs)").c_str(),
                SpreadOf(ctlMs));
    PrintSpread(
        "", ("the window's search, Command1 (" + std::to_string(o.searchRuns) + " runs)").c_str(),
        SpreadOf(windowMs));
    std::printf(
        "  probes that reached COM3 per search: kx72ctl %d (trial lines: %d), window %d\n\n",
        ctlProbes, ctlTrials, windowProbes);
    sim.stop();
    return 0;
}

// The 1, 5 and 15 minute load averages, as the kernel gives them.
std::string LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() < 3 ? "unknown"
                             : (fields[0] + ' ' + fields[1] + ' ' + fields[2]).toStdString();
}

// ---- a flood -------------------------------------------------------------------------------

int FloodPart(const Options& o) {
    constexpr int kFloodMs = 3000;
    std::printf(
        "== kx72ctl read all against kx72sim --flood %d (a flood at the first request), then "
        "read ch1 ==\n",
        kFloodMs);
    std::printf("  %-44s %8s %8s %10s\n", "run", "status", "ms", "peak kB");
    const auto print = [](const char* what, const TimedRun& run) {
        std::printf("  %-44s %8s %8.1f %10ld\n", what,
                    run.status ? std::to_string(*run.status).c_str() : "none", run.ms,
                    run.maxRssKb);
    };
    {
        test::SimProcess quiet(SimOptions(9600));
        if (!StartSim(quiet))
            return 2;
        print("read all, no flood (the idle figure)",
              RunTimed({o.ctl, "--port", quiet.link(), "read", "all"}, 120000));
    }
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> args = SimOptions(9600);
        args.push_back("--flood");
        args.push_back(std::to_string(kFloodMs));
        test::SimProcess sim(args);
        if (!StartSim(sim))
            return 2;
        const TimedRun all = RunTimed({o.ctl, "--port", sim.link(), "read", "all"}, 120000);
        const TimedRun next = RunTimed({o.ctl, "--port", sim.link(), "read", "ch1"}, 120000);
        print("read all, flooded", all);
        print("  then read ch1", next);
        if (next.status != 0 ||
            next.output.find(std::string("ch1\t") + kCh1Text) == std::string::npos)
            std::printf("  the read after the flood was not answered: %s\n",
                        OneLine(next.output).c_str());
        sim.stop();
    }
    return 0;
}

int Usage(int status) {
    std::fprintf(stderr,
                 "Usage: kx72_bench_commission [--only read,link,apply,search,trim,series,flood]\n"
                 "         [--reads N] [--exchanges N] [--apply-runs N] [--window-runs N]\n"
                 "         [--search-runs N] [--trim-runs N] [--ctl PATH] [--mbpoll PATH]\n"
                 "         [--sim PATH]\n");
    return status;
}

}  // namespace
}  // namespace kx72::bench

int main(int argc, char** argv) {
    using namespace kx72::bench;
    Options o;
    // The options that take a count above 0.
    const std::map<std::string, int*> counts = {{"--reads", &o.reads},
                                                {"--exchanges", &o.exchanges},
                                                {"--apply-runs", &o.applyRuns},
                                                {"--window-runs", &o.windowRuns},
                                                {"--search-runs", &o.searchRuns},
                                                {"--trim-runs", &o.trimRuns}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--only" && hasValue) {
            const QStringList parts = QString::fromLocal8Bit(argv[++i]).split(',');
            for (const QString& p : parts) o.only.insert(p.trimmed().toStdString());
            static const std::set<std::string> known = {"read", "link",   "apply", "search",
                                                        "trim", "series", "flood"};
            for (const std::string& part : o.only)
                if (!known.count(part))
                    return Usage(2);
        } else if (const auto c = counts.find(arg); c != counts.end()) {
            if (!hasValue || std::atoi(argv[i + 1]) <= 0)
                return Usage(2);
            *c->second = std::atoi(argv[++i]);
        } else if (arg == "--ctl" && hasValue) {
            o.ctl = argv[++i];
        } else if (arg == "--mbpoll" && hasValue) {
            o.mbpoll = argv[++i];
        } else if (arg == "--sim" && hasValue) {
            ::setenv("KX72SIM", argv[++i], 1);
        } else {
            return Usage(arg == "--help" || arg == "-h" ? 0 : 2);
        }
    }
    // Settings and records of this run only.
    QTemporaryDir home;
    PrepareRun(home);

    QApplication app(argc, argv);
    std::printf("kx72_bench_commission: kx72ctl %s, kx72sim %s, %s\n", o.ctl.c_str(),
                std::getenv("KX72SIM"), o.mbpoll.c_str());
    std::printf("load average at the start: %s\n\n", LoadAverage().c_str());
    int status = 0;
    if (status == 0 && o.wants("read"))
        status = ReadPart(o);
    if (status == 0 && o.wants("link"))
        status = LinkPart(o);
    if (status == 0 && o.wants("apply"))
        status = ApplyPart(o, home.path());
    if (status == 0 && o.wants("search"))
        status = SearchPart(o);
    // The search pointed the settings at a folder of its own, gone with it.
    PrepareRun(home);
    if (status == 0 && o.wants("trim"))
        status = TrimPart(o.ctl, o.trimRuns, home.path());
    if (status == 0 && o.wants("series"))
        status = SeriesPart(o.ctl, home.path());
    if (status == 0 && o.wants("flood"))
        status = FloodPart(o);
    // Figures taken beside other work are worth less: say how busy the machine was.
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return status;
}
