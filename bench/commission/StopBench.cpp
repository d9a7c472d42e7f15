// How soon a termination signal ends the work, in real time against kx72sim on a
// pseudo-terminal:
//
//   kx72ctl   trim settling, watch, apply --series waiting for its next module, search: SIGTERM
//             once the work is under way, to the process's exit (its status must be 130)
//   window    the real window offscreen with the program's own signal handling: the trim
//             wizard settling, the live readings sampling, the series dialog applying, the
//             window's search; SIGTERM to the window closed and its port given up
//
// The bound for both: one second, plus the answer time of the request on the line, plus the
// wait after an unanswered one (one more answer time and at most 2 s of waiting for quiet).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/commission/kx72_bench_stop [--ctl PATH]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LiveReadingsWindow.h"
#include "LiveWindow.h"
#include "QuitOnSignal.h"
#include "SeriesDialog.h"
#include "SimProcess.h"
#include "Spawn.h"
#include "TrimWizard.h"
#include "cComm.h"
#include "frmMain.h"

namespace kx72::bench {
namespace {

// Runs the event loop until done() or limitMs; the milliseconds it took, -1 on the limit.
double EventsUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

std::size_t Requests(const test::SimProcess& sim) {
    std::size_t n = 0;
    for (const std::string& line : sim.logLines()) n += line.rfind("RX ", 0) == 0;
    return n;
}

void Row(const char* what, double ms, const std::string& note) {
    if (ms < 0)
        std::printf("  %-52s %10s  %s\n", what, "over limit", note.c_str());
    else
        std::printf("  %-52s %10.0f  %s\n", what, ms, note.c_str());
    std::fflush(stdout);
}

// ---- kx72ctl --------------------------------------------------------------------------------

int CtlPart(const std::string& ctl, const QString& home) {
    std::printf("== kx72ctl: SIGTERM once the work is under way, to the exit (ms) ==\n");
    QFile profile(home + QStringLiteral("/stop.ini"));
    if (!profile.open(QIODevice::WriteOnly))
        return 2;
    profile.write("[profile]\ntype1 = PT1000\n");
    profile.close();
    const std::string p = profile.fileName().toStdString();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::size_t requests;  // under way once the module heard this many
        bool searchPin;        // the module pinned as COM1 at another rate than the first tried
    };
    const std::vector<Case> cases = {
        {"trim ch1=25 --hold 600 (settling)", {"trim", "ch1=25", "--hold", "600"}, 8, false},
        {"watch ch1 ch2 ntc --interval 500", {"watch", "ch1", "ch2", "ntc"}, 3, false},
        {"apply --series 3 (waiting for the next module)",
         {"apply", p, "--series", "3"},
         14,
         false},
        {"search --ports 1 (trials at 300 bit/s and up)", {"search", "--ports", "1"}, 1, true},
    };
    for (const Case& c : cases) {
        test::SimProcess sim({"--baud", c.searchPin ? "115200" : "9600"});
        std::string error;
        if (!sim.start(&error)) {
            std::fprintf(stderr, "kx72_bench_stop: kx72sim: %s\n", error.c_str());
            return 2;
        }
        if (c.searchPin) {
            QFile ini(home + QStringLiteral("/config/kx72/kx72.ini"));
            if (!ini.open(QIODevice::WriteOnly))
                return 2;
            ini.write(("[Ports]\nCOM1=" + sim.link() + "\n").c_str());
        }
        std::vector<std::string> argv = {ctl};
        if (!c.searchPin) {
            argv.push_back("--port");
            argv.push_back(sim.link());
        }
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const Spawned s = SpawnProgram(argv, devNull, devNull);
        ::close(devNull);
        if (s.pid < 0)
            return 2;
        const int pidfd = OpenPidFd(s.pid);
        // Under way: the module heard its requests (a search: the trial at the first rate went
        // out and got nothing, since the module listens at 115200).
        QElapsedTimer wait;
        wait.start();
        while (Requests(sim) < c.requests && wait.elapsed() < 30000) {
            if (c.searchPin && wait.elapsed() > 1500)
                break;
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 20);
        }
        const auto t0 = std::chrono::steady_clock::now();
        ::kill(s.pid, SIGTERM);
        pollfd pf{pidfd, POLLIN, 0};
        const bool ended = ::poll(&pf, 1, 30000) > 0;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        int st = 0;
        if (!ended)
            ::kill(s.pid, SIGKILL);
        ::waitpid(s.pid, &st, 0);
        ::close(pidfd);
        Row(c.what, ended ? ms : -1, "exit " + std::to_string(ExitStatus(st)));
        if (c.searchPin)
            QFile::remove(home + QStringLiteral("/config/kx72/kx72.ini"));
        sim.stop();
    }
    return 0;
}

// ---- the window -----------------------------------------------------------------------------

int WindowPart() {
    std::printf("\n== the window: SIGTERM with a tool at work, to the window closed (ms) ==\n");
    struct Case {
        const char* what;
        std::vector<std::string> sim;
        // Starts the work; true once it is under way.
        std::function<bool(frmMain&)> start;
    };
    const std::vector<Case> cases = {
        {"偏移校准 settling (hold 600 s)",
         {"--baud", "9600"},
         [](frmMain& w) {
             w.findChild<QAction*>("actTrim")->trigger();
             auto* wizard = qobject_cast<TrimWizard*>(w.toolWindow(QStringLiteral("actTrim")));
             if (!wizard)
                 return false;
             wizard->findChild<QLineEdit*>(QStringLiteral("txtReference1"))
                 ->setText(QStringLiteral("25"));
             wizard->findChild<QLineEdit*>(QStringLiteral("txtHold"))
                 ->setText(QStringLiteral("600"));
             wizard->findChild<QLineEdit*>(QStringLiteral("txtLimit"))
                 ->setText(QStringLiteral("900"));
             wizard->start();
             return EventsUntil([&] { return wizard->step() == TrimWizard::Step::Measuring; },
                                5000) >= 0 &&
                    EventsUntil([] { return false; }, 2000) < 0;  // two seconds of settling
         }},
        {"实时数据 sampling at 500 ms",
         {"--baud", "9600"},
         [](frmMain& w) {
             w.findChild<QAction*>("actLiveReadings")->trigger();
             auto* live =
                 qobject_cast<LiveReadingsWindow*>(w.toolWindow(QStringLiteral("actLiveReadings")));
             if (!live || !live->start())
                 return false;
             EventsUntil([] { return false; }, 1200);
             return true;
         }},
        {"窗口的查找 (search)",
         {"--baud", "115200"},
         [](frmMain& w) {
             w.control<QPushButton>("cmdClosePort")->click();
             w.control<QPushButton>("Command1")->click();
             EventsUntil([] { return false; }, 800);
             return true;
         }},
    };
    for (const Case& c : cases) {
        LiveWindow rig(DefaultSimPath());
        std::string error;
        if (!rig.startSim(c.sim, &error) || !rig.openPort(&error)) {
            std::fprintf(stderr, "kx72_bench_stop: %s\n", error.c_str());
            return 2;
        }
        frmMain& window = rig.window();
        QuitOnTerminationSignals([&window]() -> QWidget* { return &window; });
        if (!c.start(window)) {
            std::fprintf(stderr, "kx72_bench_stop: %s did not start\n", c.what);
            return 1;
        }
        ::raise(SIGTERM);
        const double ms = EventsUntil(
            [&] {
                return !window.isVisible() &&
                       (!window.lentPort() || !window.lentPort()->PortOpen());
            },
            30000);
        Row(c.what, ms, window.lentPort() ? "port closed" : "window unloaded");
        QuitOnTerminationSignals({});
    }
    return 0;
}

}  // namespace
}  // namespace kx72::bench

int main(int argc, char** argv) {
    std::string ctl = KX72CTL_DEFAULT;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ctl") == 0 && i + 1 < argc) {
            ctl = argv[++i];
        } else {
            std::fprintf(stderr, "usage: kx72_bench_stop [--ctl PATH]\n");
            return 2;
        }
    }
    QTemporaryDir home;
    ::setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit(), 1);
    QDir().mkpath(home.path() + QStringLiteral("/config/kx72"));
    QApplication app(argc, argv);
    // The window must not end the program when its last window closes: the next case follows.
    QApplication::setQuitOnLastWindowClosed(false);
    if (const int failed = kx72::bench::CtlPart(ctl, home.path()))
        return failed;
    return kx72::bench::WindowPart();
}
