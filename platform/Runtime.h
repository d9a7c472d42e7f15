#pragma once
#include <QObject>
#include <functional>
#include <limits>
#include <memory>

#include "EventPump.h"
#include "TickCounter.h"
#include "Timer.h"
#include "Work.h"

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

// Runs a piece of work to its end in the event loop of a program that has nothing else to do
// meanwhile (kx72ctl, a test on virtual time): the loop is its own, no handler lies below it.
template <typename T>
T RunToEnd(Runtime& runtime, Work<T> work) {
    bool ended = false;
    work.start([&ended] { ended = true; });
    if (!ended)
        runtime.events().waitFor([&ended] { return ended; }, std::numeric_limits<int>::max());
    return work.take();
}

}  // namespace kx72
