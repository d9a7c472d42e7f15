// 实时数据 in figures. First the real window offscreen, on Qt's timers and the real port
// library, against kx72sim at 115200 bit/s: the CPU time of this process over a run (60 s by
// default) with the port open and nothing sampling, then with the live window sampling at
// 500 ms and at 100 ms; samples taken against those the interval asks for. Then an hour at
// 100 ms on virtual time against the simulated module behind the scripted port library: the
// resident memory and the trend's points as the hour goes on, and the time one paint of the
// trend takes.
//
// With --flood: the real window against kx72sim --flood 3000 instead, sampling at 500 ms: the
// peak resident memory of this process before and after, and the time from the flood's end to
// the first sample with values.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/ui/kx72_bench_live [--seconds N] [--sim PATH]
//      [--virtual-only | --flood]

#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FakeSerialLibrary.h"
#include "LiveReadingsWindow.h"
#include "LiveWindow.h"
#include "SimulatedModule.h"
#include "TempSettings.h"
#include "ToolPort.h"
#include "TrendWidget.h"
#include "VirtualTime.h"
#include "cComm.h"
#include "frmMain.h"

namespace kx72::bench {
namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// VmRSS of this process in KiB.
long RssKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

LiveReadingsWindow* OpenLive(frmMain& window) {
    window.findChild<QAction*>("actLiveReadings")->trigger();
    return qobject_cast<LiveReadingsWindow*>(window.toolWindow(QStringLiteral("actLiveReadings")));
}

struct Counts {
    std::uint64_t samples = 0, silent = 0;
};

// Counts the samples and those without any value.
void CountSamples(LiveReadingsWindow& live, Counts& counts) {
    QObject::connect(&live, &LiveReadingsWindow::Sampled, &live, [&] {
        ++counts.samples;
        const commission::Snapshot& s = live.latest();
        if (!s[commission::Item::Ch1].known() && !s[commission::Item::Ntc].known())
            ++counts.silent;
    });
}

// Starts the simulator at 115200 bit/s with the options added, and opens COM3 at its rate in
// the window; false, said on stderr, when either failed.
bool StartAndOpen(LiveWindow& rig, std::vector<std::string> simOptions) {
    simOptions.insert(simOptions.begin(), {"--baud", "115200"});
    std::string error;
    if (!rig.startSim(simOptions, &error)) {
        std::fprintf(stderr, "kx72_bench_live: %s\n", error.c_str());
        return false;
    }
    frmMain& window = rig.window();
    window.control<PortList>("ComboPort")
        ->setCurrentIndex(window.control<PortList>("ComboPort")->findText(QStringLiteral("COM3")));
    window.control<QComboBox>("Combt")->setCurrentIndex(
        window.control<QComboBox>("Combt")->findText(QStringLiteral("115200")));
    window.control<QPushButton>("cmdOpenPort")->click();
    if (!window.control<QPushButton>("cmdClosePort")->isEnabled()) {
        std::fprintf(stderr, "kx72_bench_live: COM3 did not open at 115200\n");
        return false;
    }
    return true;
}

int RealTime(const std::string& simPath, int seconds) {
    LiveWindow rig(simPath);
    if (!StartAndOpen(rig, {}))
        return 1;
    frmMain& window = rig.window();
    LiveReadingsWindow* live = OpenLive(window);
    if (!live)
        return 1;
    live->resize(800, 600);
    Counts counts;
    CountSamples(*live, counts);

    std::printf("real time, kx72sim at 115200 bit/s, %d s each (shortest interval there %d ms)\n",
                seconds, LiveReadingsWindow::ShortestIntervalMs(115200));
    // due: the intervals that began in the run (the last sample may still have been out).
    std::printf("%-24s %10s %10s %9s %9s %8s %8s %9s\n", "", "CPU s", "of a core", "samples", "due",
                "skipped", "silent", "RSS KiB");
    const auto run = [&](const char* name, int interval) {
        counts = Counts{};
        if (interval > 0) {
            live->setIntervalMs(interval);
            if (!live->start()) {
                std::fprintf(stderr, "kx72_bench_live: the live window did not start\n");
                return false;
            }
        }
        const double cpu0 = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        RunEventsUntil([] { return false; }, seconds * 1000);
        const double cpu = CpuSeconds() - cpu0;
        const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
        const std::uint64_t skipped = interval > 0 ? live->skipped() : 0;
        if (interval > 0) {
            live->stop();
            // The port goes back once the request on the line has ended.
            RunEventsUntil([&] { return !live->releasing(); }, 5000);
        }
        const long expected = interval > 0 ? static_cast<long>(elapsed * 1000 / interval) + 1 : 0;
        std::printf("%-24s %10.3f %9.2f%% %9llu %9ld %8llu %8llu %9ld\n", name, cpu,
                    100.0 * cpu / elapsed, static_cast<unsigned long long>(counts.samples),
                    expected, static_cast<unsigned long long>(skipped),
                    static_cast<unsigned long long>(counts.silent), RssKiB());
        return true;
    };
    if (!run("port open, not sampling", 0) || !run("sampling at 500 ms", 500) ||
        !run("sampling at 100 ms", 100))
        return 1;
    rig.closePort();
    return 0;
}

long PeakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int Flood(const std::string& simPath) {
    constexpr int kFloodMs = 3000;
    LiveWindow rig(simPath);
    if (!StartAndOpen(rig, {"--flood", std::to_string(kFloodMs)}))
        return 1;
    LiveReadingsWindow* live = OpenLive(rig.window());
    if (!live)
        return 1;
    live->resize(800, 600);
    live->setIntervalMs(500);
    RunEventsUntil([] { return false; }, 500);
    const long peak0 = PeakRssKiB(), rss0 = RssKiB();
    QElapsedTimer wall;
    wall.start();
    qint64 answeredAt = -1;
    QObject::connect(live, &LiveReadingsWindow::Sampled, live, [&] {
        if (answeredAt < 0 && wall.elapsed() > kFloodMs &&
            live->latest()[commission::Item::Ch1].known())
            answeredAt = wall.elapsed();
    });
    // The flood begins at the first request, which the start sends.
    if (!live->start())
        return 1;
    RunEventsUntil([&] { return answeredAt >= 0; }, 60000);
    live->stop();
    RunEventsUntil([&] { return !live->releasing(); }, 5000);
    std::printf("the live window against kx72sim --flood %d at 115200 bit/s, sampling at 500 ms\n",
                kFloodMs);
    std::printf("  resident KiB before %ld, peak before %ld, peak after %ld, now %ld\n", rss0,
                peak0, PeakRssKiB(), RssKiB());
    if (answeredAt < 0)
        std::printf("  no sample with values within 60 s of the flood's end\n");
    else
        std::printf("  the flood's end to the first sample with values: %lld ms\n",
                    static_cast<long long>(answeredAt - kFloodMs));
    std::printf("  samples %llu, skipped %llu\n", static_cast<unsigned long long>(live->samples()),
                static_cast<unsigned long long>(live->skipped()));
    rig.closePort();
    return answeredAt < 0 ? 1 : 0;
}

// The median of n paints of the widget into an image of its size, in ms.
double PaintMs(QWidget& widget, int n) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        widget.render(&image);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int VirtualHour() {
    test::TempSettings settings;
    QTemporaryDir records;
    settings.set(QStringLiteral("Config/RecordsFolder"), records.path());
    test::VirtualTime time;
    test::FakeSerialLibrary lib{time};
    test::SimulatedModule module(lib, time, 1);
    // Readings that move, so that every column of the trend has something to draw.
    module.measured = [](int channel, std::uint64_t ms) {
        return 250 + 3 * channel + static_cast<int>(ms / 700 % 11) - 5;
    };
    lib.setOpenable(1);
    frmMain window(time, lib);
    window.show();
    window.control<QComboBox>("Combt")->setCurrentIndex(
        window.control<QComboBox>("Combt")->findText(QStringLiteral("9600")));
    window.control<QPushButton>("cmdOpenPort")->click();
    LiveReadingsWindow* live = OpenLive(window);
    if (!live || !window.lentPort()->PortOpen())
        return 1;
    live->resize(800, 600);
    live->setIntervalMs(100);
    QCoreApplication::processEvents();
    const long rss0 = RssKiB();
    if (!live->start())
        return 1;
    std::printf("\nvirtual time, 100 ms, the live window 800 x 600 (trend %d x %d)\n",
                live->trend().width(), live->trend().height());
    std::printf("%8s %9s %9s %8s %9s %15s %16s\n", "minutes", "samples", "skipped", "points",
                "RSS KiB", "trend paint ms", "window paint ms");
    std::printf("%8d %9s %9s %8s %9ld %15s %16s\n", 0, "-", "-", "-", rss0, "-", "-");
    for (int minute = 1; minute <= 60; ++minute) {
        time.advance(60000);
        // What the scripted library and the simulated module record of every call and frame
        // is the harness's, not the window's.
        lib.calls.clear();
        lib.calls.shrink_to_fit();
        module.heard.clear();
        module.heard.shrink_to_fit();
        QCoreApplication::processEvents();  // the repaints the samples asked for
        if (minute == 1 || minute == 5 || minute == 10 || minute == 20 || minute == 30 ||
            minute == 60)
            std::printf("%8d %9llu %9llu %8zu %9ld %15.3f %16.3f\n", minute,
                        static_cast<unsigned long long>(live->samples()),
                        static_cast<unsigned long long>(live->skipped()),
                        live->trend().pointCount(), RssKiB(), PaintMs(live->trend(), 50),
                        PaintMs(*live, 20));
    }
    live->stop();
    std::printf("trend capacity %zu points\n", TrendWidget::capacity());
    return 0;
}

}  // namespace
}  // namespace kx72::bench

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int seconds = 60;
    std::string simPath = kx72::bench::DefaultSimPath();
    bool realTime = true;
    bool flood = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--sim") == 0 && i + 1 < argc) {
            simPath = argv[++i];
        } else if (std::strcmp(argv[i], "--virtual-only") == 0) {
            realTime = false;
        } else if (std::strcmp(argv[i], "--flood") == 0) {
            flood = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seconds N] [--sim PATH] [--virtual-only | --flood]\n",
                         argv[0]);
            return 2;
        }
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "--seconds must be positive\n");
        return 2;
    }
    // The tool's traffic logs go to a records folder of this run's own.
    QTemporaryDir data;
    ::setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
    if (flood)
        return kx72::bench::Flood(simPath);
    if (realTime)
        if (const int failed = kx72::bench::RealTime(simPath, seconds))
            return failed;
    return kx72::bench::VirtualHour();
}
