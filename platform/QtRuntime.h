#pragma once
#include <memory>

#include "Runtime.h"

namespace kx72 {

// Qt's timers, a steady clock and QCoreApplication's event loop: all a program without a
// window (kx72ctl) needs, and what the window's host is built on.
class QtRuntime : public Runtime {
public:
    QtRuntime();
    ~QtRuntime() override;
    std::unique_ptr<Timer> createTimer() override;
    TickCounter& ticks() override;
    EventPump& events() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kx72
