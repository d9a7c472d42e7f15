#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "EventPump.h"
#include "TickCounter.h"
#include "Timer.h"

namespace kx72 {

// Timers, the tick count and the event pump: what the port object, the request queue and the
// commissioning work need of the host. Production uses Qt (QtRuntime), tests virtual time.
class Runtime {
public:
    virtual ~Runtime() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    virtual TickCounter& ticks() = 0;
    virtual EventPump& events() = 0;
};

// Lets ms pass in the event loop, on a timer of the runtime, so that the loop wakes when the
// time is up (a wait for the clock alone would sleep until something else happened); ends
// early when stop() holds. Says whether the time passed.
inline bool WaitMs(Runtime& runtime, int ms, const std::function<bool()>& stop = {}) {
    if (ms <= 0)
        return true;
    bool due = false;
    const std::unique_ptr<Timer> timer = runtime.createTimer();
    QObject::connect(timer.get(), &Timer::Tick, timer.get(), [&] {
        due = true;
        timer->setEnabled(false);
    });
    timer->setInterval(ms);
    timer->setEnabled(true);
    runtime.events().waitFor([&] { return due || (stop && stop()); }, ms + 10000);
    return due;
}

}  // namespace kx72
