// One poll tick of cComm with an open, idle port, on the scripted library and on the real one
// against kx72sim; and GetComPortList over the 100 numbers on this machine. The counter
// "allocs" is the number of allocations per iteration, by operator new and malloc alike
// (Qt's containers use malloc).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "AllocationCounter.h"
#include "FakeSerialLibrary.h"
#include "PortMap.h"
#include "QtHost.h"
#include "QtSerialLibrary.h"
#include "SimProcess.h"
#include "TempSettings.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72 {
namespace {

void countAllocs(benchmark::State& state, long before) {
    state.counters["allocs"] = benchmark::Counter(
        static_cast<double>(test::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_PollTickFakeLibrary(benchmark::State& state) {
    test::VirtualTime vt;
    test::FakeSerialLibrary lib(vt);
    auto timer = vt.createTimer();
    cComm comm(lib, vt);
    comm.InitObject(*timer);
    lib.setOpenable(3);
    if (comm.OpenComm(3, 9600) != 0)
        state.SkipWithError("open failed");
    emit timer->Tick();
    const long before = test::AllocationCount();
    for (auto _ : state) emit timer->Tick();  // the poll, as the timer runs it
    countAllocs(state, before);
}
BENCHMARK(BM_PollTickFakeLibrary);

void BM_PollTickQtLibraryOnSim(benchmark::State& state) {
    test::TempSettings settings;
    test::SimProcess sim({"--baud", "9600"});
    std::string error;
    if (!sim.start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    settings.pin({{7, QString::fromStdString(sim.link())}});
    QtSerialLibrary lib(PortMap::fromSystem());
    QtHost host;
    auto timer = host.createTimer();
    cComm comm(lib, host.ticks());
    comm.InitObject(*timer);
    if (comm.OpenComm(7, 9600) != 0) {
        state.SkipWithError(lib.lastOpenError(7).c_str());
        return;
    }
    timer->setEnabled(false);  // only the benchmark's own ticks
    emit timer->Tick();
    const long before = test::AllocationCount();
    for (auto _ : state) emit timer->Tick();
    countAllocs(state, before);
}
BENCHMARK(BM_PollTickQtLibraryOnSim)->Unit(benchmark::kMicrosecond);

void BM_GetComPortListThisMachine(benchmark::State& state) {
    QtSerialLibrary lib(PortMap::fromSystem());
    QtHost host;
    cComm comm(lib, host.ticks());
    std::vector<std::int32_t> list;
    std::int32_t found = 0;
    for (auto _ : state) found = comm.GetComPortList(list);
    state.counters["openable"] = found;
    state.counters["devices"] = static_cast<double>(PortMap::listSerialDevices().size());
}
BENCHMARK(BM_GetComPortListThisMachine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx72

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
