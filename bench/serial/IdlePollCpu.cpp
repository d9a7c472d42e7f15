// Measures the CPU time the tool's poll takes with an open, idle port: cComm on the real port
// library against kx72sim, the Qt event loop running, for a number of seconds (default 60).
// Prints the CPU time of this process and its share of one core.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "PortMap.h"
#include "QtHost.h"
#include "QtSerialLibrary.h"
#include "SimProcess.h"
#include "TempSettings.h"
#include "cComm.h"

namespace {
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds > 0]\n", argv[0]);
        return 2;
    }
    kx72::test::TempSettings settings;
    kx72::test::SimProcess sim({"--baud", "9600"});
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "kx72sim: %s\n", error.c_str());
        return 1;
    }
    settings.pin({{7, QString::fromStdString(sim.link())}});
    kx72::QtSerialLibrary lib(kx72::PortMap::fromSystem());
    kx72::QtHost host;
    auto timer = host.createTimer();
    kx72::cComm comm(lib, host.ticks());
    comm.InitObject(*timer);
    if (comm.OpenComm(7, 9600) != 0) {
        std::fprintf(stderr, "open: %s\n", lib.lastOpenError(7).c_str());
        return 1;
    }
    long ticks = 0;
    QObject::connect(timer.get(), &kx72::Timer::Tick, [&] { ++ticks; });

    const double cpu0 = cpuSeconds();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("%d s, %ld poll ticks, CPU %.3f s = %.3f %% of one core, %.1f us per tick\n",
                seconds, ticks, cpu, 100.0 * cpu / seconds, ticks ? 1e6 * cpu / ticks : 0.0);
    comm.CloseComm();
    return 0;
}
