#pragma once
#include <memory>

#include "Dialogs.h"
#include "EventPump.h"
#include "Shell.h"
#include "TickCounter.h"
#include "Timer.h"

namespace kx72 {

// Hands out the host's seams: production uses Qt (QtHost), tests use virtual time.
class Host {
public:
    virtual ~Host() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    virtual TickCounter& ticks() = 0;
    virtual EventPump& events() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual Shell& shell() = 0;
};

}  // namespace kx72
