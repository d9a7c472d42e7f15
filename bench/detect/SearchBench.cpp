// How long a search takes, from the click on the search button to "检测完成!", in three
// settings: no port at all; one port that opens with nothing answering; a module at 9600 bit/s
// on COM3 behind two absent ports.
//
// On virtual time the counter search_ms is what the operator would wait and the time column
// is what simulating it costs. In real time (the window offscreen, Qt timers, the real port
// library, kx72sim on a pseudo-terminal) the time column is the wall-clock search itself.
//
// Every run also checks what the search found, and fails the benchmark when it is wrong: the
// module's port and rate in the window's lists and as the one "通讯正常" of the monitor, or,
// where there is no module, no "通讯正常" at all.
//
// Run: build/bench/detect/kx72_bench_detect   (offscreen is chosen when nothing is set)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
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

ByteArray WithCRC(ByteArray frame) {
    AppendCRC(frame);
    return frame;
}

// The search's probe (registers 0000 to 0004) and a module's well-formed answer to it.
const ByteArray kProbe = WithCRC({0x00, 0x03, 0x00, 0x00, 0x00, 0x05});
const ByteArray kReply =
    WithCRC({0x00, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00});

enum class Setting { NoPort, OpenPortNothingAttached, ModuleAt9600OnCom3 };

constexpr int kModulePort = 3;
constexpr int kModuleRate = 9600;

// Puts the rate list on another rate than the module's, so that only the search can bring
// it back. (The port list cannot be moved the same way: COM3 may be its only entry; the
// monitor line checked below names the port on its own.)
void ChooseAnotherRate(frmMain& window) {
    const int module = window.control<QComboBox>("Combt")->findText(QString::number(kModuleRate));
    window.control<QComboBox>("Combt")->setCurrentIndex(module == 0 ? 1 : 0);
}

// What the window shows after the search, against what the setting should give: empty when
// it agrees, else what is wrong.
std::string CheckFound(frmMain& window, Setting setting) {
    QStringList lines = window.MonitorText().split(QStringLiteral("\r\n"));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QString ok = QString::fromUtf8("通讯正常");
    const int found = static_cast<int>(lines.filter(ok).size());
    if (lines.isEmpty() || lines.last() != QString::fromUtf8("检测完成!"))
        return "the monitor does not end with 检测完成!";
    if (setting != Setting::ModuleAt9600OnCom3) {
        if (found != 0)
            return "reported a module where there is none: " +
                   lines.filter(ok).first().toStdString();
        return {};
    }
    const QString expected = QString::fromUtf8("完成检测: COM-%1, 波特率 = %2, 通讯正常")
                                 .arg(kModulePort)
                                 .arg(kModuleRate);
    const QString result = lines.size() < 2 ? QString() : lines[lines.size() - 2];
    if (result != expected || found != 1)
        return "expected \"" + expected.toStdString() + "\" as the only success, before " +
               "检测完成!; the monitor has " + std::to_string(found) + " and ends with \"" +
               result.toStdString() + "\"";
    if (window.control<PortList>("ComboPort")->currentText() !=
        QStringLiteral("COM%1").arg(kModulePort))
        return "the port list shows " +
               window.control<PortList>("ComboPort")->currentText().toStdString();
    if (window.control<QComboBox>("Combt")->currentText() != QString::number(kModuleRate))
        return "the rate list shows " +
               window.control<QComboBox>("Combt")->currentText().toStdString();
    return {};
}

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
            lib.setOpenable(kModulePort);
            lib.addResponder({kModulePort, kProbe, {kModuleRate}, 10, {kReply}});
        }
        frmMain window(time, lib);
        window.show();
        ChooseAnotherRate(window);
        const std::uint64_t start = time.now();
        window.control<QPushButton>("Command1")->click();
        while (window.searching() && time.now() - start < 600000) time.advance(1);
        searchMs = time.now() - start;
        if (window.searching()) {
            state.SkipWithError("the search did not end");
            break;
        }
        const std::string wrong = CheckFound(window, setting);
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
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
            sim = std::make_unique<test::SimProcess>(
                std::vector<std::string>{"--baud", std::to_string(kModuleRate)});
            simPort = kModulePort;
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
        ChooseAnotherRate(window);
        QElapsedTimer clock;
        clock.start();
        window.control<QPushButton>("Command1")->click();
        const bool ended = QTest::qWaitFor([&] { return !window.searching(); }, 120000);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        const std::string wrong = ended ? CheckFound(window, setting) : std::string();
        window.close();
        if (!ended) {
            state.SkipWithError("the search did not end within 120 s");
            break;
        }
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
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
