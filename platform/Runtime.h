#pragma once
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

}  // namespace kx72
