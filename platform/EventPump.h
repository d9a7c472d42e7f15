#pragma once
#include <functional>

namespace kx72 {

// Lets the events that are waiting (timer ticks, port events, the operator's input) run to
// their end, then returns.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void yieldToPendingEvents() = 0;
    // Runs events until done() holds or limitMs have passed; says whether done() holds. For
    // work that goes one step after another (commissioning) on the one thread.
    virtual bool waitFor(const std::function<bool()>& done, int limitMs) = 0;
};

}  // namespace kx72
