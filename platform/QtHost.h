#pragma once
#include <memory>

#include "Host.h"

namespace kx72 {

// The program's host: QTimer, a steady clock, QCoreApplication::processEvents,
// QMessageBox and QDesktopServices.
class QtHost : public Host {
public:
    QtHost();
    ~QtHost() override;
    std::unique_ptr<Timer> createTimer() override;
    TickCounter& ticks() override;
    EventPump& events() override;
    Dialogs& dialogs() override;
    Shell& shell() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kx72
