// AppendMonitor over a long session: the time per line must stay flat as the monitor fills
// up and reaches its bound, and the memory must stop growing once the bound is reached.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/ui/kx72_bench_ui

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "FakeSerialLibrary.h"
#include "Fonts.h"
#include "TempSettings.h"
#include "VirtualTime.h"
#include "frmMain.h"

namespace kx72 {
namespace {

// Resident memory of this process in MB (Linux), 0 where unknown.
double ResidentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// A shown window on virtual time with no ports: the load finds none and records its message.
struct Bench {
    test::VirtualTime time;
    test::FakeSerialLibrary lib{time};
    std::unique_ptr<frmMain> window;
    Bench() {
        window = std::make_unique<frmMain>(time, lib);
        window->show();
    }
};

const QString kLine = QStringLiteral("00 03 02 00 FD 44 05");

// 200,000 lines; the first and the last 10,000 timed on their own. Pending events are handled
// every 100 lines, as the running tool does between replies: the view's own deferred work
// (relayout, repaint) is part of the cost, and left unhandled it would pile up in memory.
void BM_AppendMonitor200k(benchmark::State& state) {
    constexpr int kLines = 200000;
    constexpr int kChunk = 10000;
    for (auto _ : state) {
        Bench b;
        const double rssStart = ResidentMB();
        double firstNs = 0, lastNs = 0, rssAtBound = 0, rssMid = 0;
        using Clock = std::chrono::steady_clock;
        auto chunkStart = Clock::now();
        for (int i = 0; i < kLines; ++i) {
            if (i % kChunk == 0)
                chunkStart = Clock::now();
            b.window->AppendMonitor(kLine);
            if (i % 100 == 99)
                QCoreApplication::processEvents();
            if (i % kChunk == kChunk - 1) {
                const double ns =
                    std::chrono::duration<double, std::nano>(Clock::now() - chunkStart).count();
                if (i < kChunk)
                    firstNs = ns;
                if (i >= kLines - kChunk)
                    lastNs = ns;
            }
            if (i == frmMain::kMonitorMaxLines)
                rssAtBound = ResidentMB();
            if (i == frmMain::kMonitorMaxLines * 3 / 2)
                rssMid = ResidentMB();
        }
        const double rssEnd = ResidentMB();
        state.counters["first10k_us_per_line"] = firstNs / kChunk / 1000;
        state.counters["last10k_us_per_line"] = lastNs / kChunk / 1000;
        state.counters["last_over_first"] = lastNs / firstNs;
        state.counters["lines_kept"] =
            b.window->control<QPlainTextEdit>("txtMonitor")->document()->blockCount();
        state.counters["rss_start_MB"] = rssStart;
        state.counters["rss_at_bound_MB"] = rssAtBound;
        state.counters["rss_150k_MB"] = rssMid;
        state.counters["rss_end_MB"] = rssEnd;
    }
}
BENCHMARK(BM_AppendMonitor200k)->Iterations(1)->Unit(benchmark::kMillisecond);

// One line appended to a monitor already at its bound (the steady state of a long session).
void BM_AppendMonitorAtBound(benchmark::State& state) {
    Bench b;
    for (int i = 0; i < frmMain::kMonitorMaxLines; ++i) {
        b.window->AppendMonitor(kLine);
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    int n = 0;
    for (auto _ : state) {
        b.window->AppendMonitor(kLine);
        if (++n % 100 == 0)
            QCoreApplication::processEvents();
    }
    state.counters["lines_kept"] =
        b.window->control<QPlainTextEdit>("txtMonitor")->document()->blockCount();
}
BENCHMARK(BM_AppendMonitorAtBound)->Unit(benchmark::kMicrosecond);

// The same with 显示时间 on: each line starts with its time and the time since the frame
// before it.
void BM_AppendFrameAtBoundTimed(benchmark::State& state) {
    Bench b;
    b.window->SetMonitorTimeShown(true);
    for (int i = 0; i < frmMain::kMonitorMaxLines; ++i) {
        b.window->AppendFrame(kLine, b.time.GetTickCount());
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    int n = 0;
    for (auto _ : state) {
        b.window->AppendFrame(kLine, b.time.GetTickCount());
        if (++n % 100 == 0)
            QCoreApplication::processEvents();
    }
    b.window->SetMonitorTimeShown(false);
    state.counters["lines_kept"] =
        b.window->control<QPlainTextEdit>("txtMonitor")->document()->blockCount();
}
BENCHMARK(BM_AppendFrameAtBoundTimed)->Unit(benchmark::kMicrosecond);

// One line appended to a nearly empty monitor.
void BM_AppendMonitorEmpty(benchmark::State& state) {
    Bench b;
    int n = 0;
    for (auto _ : state) {
        b.window->AppendMonitor(kLine);
        if (n % 100 == 99)
            QCoreApplication::processEvents();
        if (++n == 1000) {
            state.PauseTiming();
            b.window->control<QPlainTextEdit>("txtMonitor")->setPlainText(" ");
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_AppendMonitorEmpty)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx72

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window saves its settings: into a folder of the bench's own, not the user's.
    kx72::test::TempSettings settings;
    kx72::RegisterSongFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
