#pragma once

namespace kx72 {

// Lets the events that are waiting (timer ticks, port events, the operator's input) run to
// their end, then returns.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void yieldToPendingEvents() = 0;
};

}  // namespace kx72
