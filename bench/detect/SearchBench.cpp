// How long a search takes, from the click on the search button to "检测完成!", in three
// settings: no port at all; one port that opens with nothing answering; a module at 9600 bit/s
// on COM3 behind two absent ports.
//
// On virtual time the counter search_ms is what the operator would wait and the time column
// is what simulating it costs. In real time (the window offscreen, Qt timers, the real port
// library, kx72sim on a pseudo-terminal) the time column is the wall-clock search itself.
//
// Run: build/bench/detect/kx72_bench_detect   (offscreen is chosen when nothing is set)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "FakeSerialLibrary.h"
#include "FrameCodec.h"
#include "PortMap.h"
#include "QtSerialLibrary.h"
#include "RecordingQtHost.h"
#include "SimProcess.h"
#include "TempSettings.h"
#include "VirtualTime.h"
#include "frmMain.h"

namespace kx72 {
namespace {

const ByteArray kProbe = {0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x84, 0x18};
const ByteArray kReply = {0x00, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00,
                          0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00};

enum class Setting { NoPort, OpenPortNothingAttached, ModuleAt9600OnCom3 };

// ---- virtual time ---------------------------------------------------------------------

void VirtualSearch(benchmark::State& state, Setting setting) {
    std::uint64_t searchMs = 0;
    for (auto _ : state) {
        test::VirtualTime time;
        test::FakeSerialLibrary lib{time};
        test::TempSettings settings;
        if (setting == Setting::OpenPortNothingAttached)
            lib.setOpenable(1);
        if (setting == Setting::ModuleAt9600OnCom3) {
            lib.setOpenable(3);
            ByteArray reply = kReply;
            GetCRC(reply, 13, reply[13], reply[14]);
            lib.addResponder({3, kProbe, {9600}, 10, {reply}});
        }
        frmMain window(time, lib);
        window.show();
        const std::uint64_t start = time.now();
        window.Command1->click();
        while (window.oAC && time.now() - start < 600000) time.advance(1);
        searchMs = time.now() - start;
        if (window.oAC)
            state.SkipWithError("the search did not end");
    }
    state.counters["search_ms"] = static_cast<double>(searchMs);
}

// ---- real time ------------------------------------------------------------------------

QString Absent(int port) {
    return QStringLiteral("/nonexistent/kx72-bench/tty%1").arg(port);
}

void RealSearch(benchmark::State& state, Setting setting) {
    for (auto _ : state) {
        std::unique_ptr<test::SimProcess> sim;
        int simPort = 0;
        if (setting == Setting::OpenPortNothingAttached) {
            sim = std::make_unique<test::SimProcess>(
                std::vector<std::string>{"--baud", "9600", "--silent-every", "1"});
            simPort = 1;
        } else if (setting == Setting::ModuleAt9600OnCom3) {
            sim = std::make_unique<test::SimProcess>(std::vector<std::string>{"--baud", "9600"});
            simPort = 3;
        }
        std::string error;
        if (sim && !sim->start(&error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Every number the search tries is pinned, so no device of this machine takes part.
        test::TempSettings settings;
        std::map<int, QString> pins;
        for (int port = 1; port <= 16; ++port) pins[port] = Absent(port);
        if (sim)
            pins[simPort] = QString::fromStdString(sim->link());
        settings.pin(pins);

        test::RecordingQtHost host;
        QtSerialLibrary lib(PortMap::fromSystem());
        frmMain window(host, lib);
        window.show();
        QElapsedTimer clock;
        clock.start();
        window.Command1->click();
        const bool ended = QTest::qWaitFor([&] { return !window.oAC; }, 120000);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        window.close();
        if (!ended) {
            state.SkipWithError("the search did not end within 120 s");
            break;
        }
    }
}

BENCHMARK_CAPTURE(VirtualSearch, NoPort, Setting::NoPort)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VirtualSearch, OpenPortNothingAttached, Setting::OpenPortNothingAttached)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VirtualSearch, ModuleAt9600OnCom3, Setting::ModuleAt9600OnCom3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RealSearch, NoPort, Setting::NoPort)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RealSearch, OpenPortNothingAttached, Setting::OpenPortNothingAttached)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RealSearch, ModuleAt9600OnCom3, Setting::ModuleAt9600OnCom3)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx72

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
