// The time to commission one module with "批量调试", from "下一台" to its record, in the real
// window (offscreen) against kx72sim on a pseudo-terminal, beside the same work pressed with
// the main window's buttons (the work kx72_bench_commission presses), in one run:
//
//   series  the profile that changes every key (types PT1000, offsets 1.5 / -0.7, address 17,
//           rate 19200) opened in the dialog once; per module "下一台" (the port taken, the
//           module read as found and shown with its changes) and "应用" (as found again, the
//           writes with their read-backs, the new rate, as left, the record, the port given
//           back), each press waiting for its work to end
//   window  the same settings by the main window's buttons: the reads as found, four writes,
//           the port reopened at the new rate, the reads as left
//
// Each run has a fresh kx72sim (a module at 9600, address 1); the two kinds take turns. Every
// program started here is stopped by its own process id; the settings and the records live in
// temporary folders (XDG_CONFIG_HOME, XDG_DATA_HOME) for the whole run.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/commission/kx72_bench_series [--runs N] [--sim PATH]

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LiveWindow.h"
#include "Record.h"
#include "SeriesDialog.h"
#include "TimedRun.h"
#include "ToolPort.h"
#include "WindowWork.h"
#include "frmMain.h"

namespace kx72::bench {
namespace {

struct SeriesRun {
    double toShownMs = 0, toRecordMs = 0, totalMs = 0;
    Requests requests;
};

bool Fail(const std::string& why) {
    std::fprintf(stderr, "kx72_bench_series: %s\n", why.c_str());
    return false;
}

// One module in the dialog: the port open at 9600 as the operator leaves it, then "下一台" and
// "应用" pressed, each returning when its work has ended.
bool DialogRun(LiveWindow& live, SeriesDialog& dialog, std::size_t recordsBefore, SeriesRun& run) {
    std::string error;
    if (!live.openPort(&error))
        return Fail(error);
    auto* next = dialog.findChild<QPushButton*>("nextButton");
    auto* apply = dialog.findChild<QPushButton*>("applyButton");
    QElapsedTimer clock;
    clock.start();
    next->click();
    run.toShownMs = clock.nsecsElapsed() / 1e6;
    if (dialog.stage() != SeriesDialog::Stage::Previewed)
        return Fail("下一台 did not show the module: " +
                    dialog.findChild<QLabel*>("moduleStatus")->text().toStdString());
    QElapsedTimer applyClock;
    applyClock.start();
    apply->click();
    run.toRecordMs = applyClock.nsecsElapsed() / 1e6;
    run.totalMs = clock.nsecsElapsed() / 1e6;
    const QString status = dialog.findChild<QLabel*>("moduleStatus")->text();
    if (dialog.stage() != SeriesDialog::Stage::Idle || !status.startsWith("合格"))
        return Fail("应用 did not pass: " + status.toStdString());
    const auto rows = commission::ReadRecordRows(commission::DefaultRecordFile());
    if (!rows || rows->size() != recordsBefore + 1 || rows->back().at("result") != "pass" ||
        rows->back().at("baud_now") != std::to_string(kProfileRate).c_str() ||
        rows->back().at("address_left") != "17")
        return Fail("the record is not the module's as left at 17 and 19200");
    if (live.window().toolPort().held())
        return Fail("the port was not given back");
    run.requests = RequestsOf(live.sim());
    return true;
}

// what padded to 56 columns, a Chinese character taking two.
std::string Padded(const char* what) {
    const QString text = QString::fromUtf8(what);
    int columns = 0;
    for (const QChar c : text) columns += c.unicode() >= 0x2E80 ? 2 : 1;
    return std::string(what) +
           std::string(static_cast<std::size_t>(std::max(0, 56 - columns)), ' ');
}

void PrintSpread(const char* what, const Spread& s, const char* tail = "") {
    std::printf("  %s %8.1f %8.1f %8.1f  %s\n", Padded(what).c_str(), s.median, s.min, s.max, tail);
}

int Run(int runs, const QString& tempDir) {
    const QString profile = tempDir + "/every-key.ini";
    {
        QFile f(profile);
        if (!f.open(QIODevice::WriteOnly) || f.write(kProfile) < 0)
            return 2;
    }
    std::printf(
        "== One module at %d bit/s: every key changed (types PT1000, offsets 1.5 / -0.7,\n"
        "   address 17, rate %d), as found and as left included; a fresh kx72sim per run,\n"
        "   %d runs of each, taking turns ==\n",
        kStartRate, kProfileRate, runs);

    LiveWindow live(test::SimProcess::executable());
    std::string error;
    if (!live.startSim(SimOptions(kStartRate), &error)) {
        std::fprintf(stderr, "kx72_bench_series: %s\n", error.c_str());
        return 2;
    }
    live.window().findChild<QAction*>("actSeries")->trigger();
    auto* dialog = qobject_cast<SeriesDialog*>(live.window().toolWindow("actSeries"));
    if (!dialog || !dialog->openProfile(profile)) {
        std::fprintf(stderr, "kx72_bench_series: the dialog did not open the profile\n");
        return 2;
    }
    dialog->findChild<QLineEdit*>("operatorName")->setText("bench");
    dialog->findChild<QLineEdit*>("tagTemplate")->setText("B{n}");

    std::vector<double> shown, toRecord, total, windowMs;
    Requests seriesRequests, windowRequests;
    int presses = 0, entries = 0;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool seriesTurn = (k == 0) == (i % 2 == 0);
            if (!live.startSim(SimOptions(kStartRate), &error)) {
                std::fprintf(stderr, "kx72_bench_series: %s\n", error.c_str());
                return 2;
            }
            if (seriesTurn) {
                SeriesRun run;
                if (!DialogRun(live, *dialog, static_cast<std::size_t>(i), run))
                    return 1;
                shown.push_back(run.toShownMs);
                toRecord.push_back(run.toRecordMs);
                total.push_back(run.totalMs);
                seriesRequests = run.requests;
                continue;
            }
            const WindowRun run = RunWindowApply(live);
            if (!run.ok) {
                std::fprintf(stderr, "kx72_bench_series: the window, run %d: %s\n", i + 1,
                             run.error.c_str());
                return 1;
            }
            windowMs.push_back(run.ms);
            windowRequests = run.requests;
            presses = run.presses;
            entries = run.entries;
        }
    }
    if (!live.host().dialogs_.messages.empty() || !live.host().dialogs_.questions.empty()) {
        std::fprintf(stderr, "kx72_bench_series: a message box or a question came up: %s\n",
                     live.host().dialogs_.messages.empty()
                         ? live.host().dialogs_.questions[0].text.toStdString().c_str()
                         : live.host().dialogs_.messages[0].text.toStdString().c_str());
        return 1;
    }

    std::printf("  %-56s %8s %8s %8s\n", "per module (ms)", "median", "min", "max");
    PrintSpread("批量调试: 下一台 -> the module shown", SpreadOf(shown));
    PrintSpread("批量调试: 应用 -> the record filed, the port given back", SpreadOf(toRecord));
    PrintSpread("批量调试: 下一台 -> the record (both presses)", SpreadOf(total), "<- the figure");
    PrintSpread("the main window's buttons, pressed", SpreadOf(windowMs));
    std::printf("  each run: ");
    for (double ms : total) std::printf("%.0f ", ms);
    std::printf("(批量调试); ");
    for (double ms : windowMs) std::printf("%.0f ", ms);
    std::printf("(buttons)\n");
    std::printf(
        "  批量调试: 2 presses per module, no entry (the profile, the operator and the tag\n"
        "            template once per series). Requests the module took: %s.\n"
        "            The record (CSV row and JSON file) is written in the time.\n"
        "  buttons:  %d presses, %d entries changed (typed or chosen). Requests the module\n"
        "            took: %s. Nothing is recorded.\n",
        seriesRequests.text().c_str(), presses, entries, windowRequests.text().c_str());
    return 0;
}

int Usage(int status) {
    std::fprintf(stderr, "Usage: kx72_bench_series [--runs N] [--sim PATH]\n");
    return status;
}

}  // namespace
}  // namespace kx72::bench

int main(int argc, char** argv) {
    using namespace kx72::bench;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--sim" && i + 1 < argc) {
            ::setenv("KX72SIM", argv[++i], 1);
        } else {
            return Usage(arg == "--help" || arg == "-h" ? 0 : 2);
        }
    }
    // Settings and records of this run only.
    QTemporaryDir home;
    PrepareRun(home);

    QApplication app(argc, argv);
    std::printf("kx72_bench_series: kx72sim %s\n\n", std::getenv("KX72SIM"));
    return Run(runs, home.path());
}
