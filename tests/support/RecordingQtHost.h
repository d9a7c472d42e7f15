#pragma once
// Qt's timers, clock and event pump, as the program has them, with message boxes and shell
// opens recorded instead of shown: for the real window in end-to-end tests and benchmarks,
// where a "no port" box at the load must not block.

#include <memory>

#include "Host.h"
#include "QtRuntime.h"
#include "RecordingDialogs.h"

namespace kx72::test {

class RecordingQtHost : public Host {
public:
    std::unique_ptr<Timer> createTimer() override { return qt_.createTimer(); }
    TickCounter& ticks() override { return qt_.ticks(); }
    EventPump& events() override { return qt_.events(); }
    Dialogs& dialogs() override { return dialogs_; }
    Shell& shell() override { return shell_; }
    RecordingDialogs dialogs_;
    RecordingShell shell_;

private:
    QtRuntime qt_;
};

}  // namespace kx72::test
