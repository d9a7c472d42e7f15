#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Host.h"
#include "RecordingDialogs.h"

namespace kx72::test {

class VirtualTimer;

// Virtual timers and tick count for tests. advance(ms) fires due ticks in time order (ties in
// the order the timers became due); handlers may start and stop timers while it runs.
// yieldToPendingEvents() runs what is due now. The tick count can start anywhere, for
// instance just below the 32-bit wrap.
class VirtualTime : public Host, public TickCounter, public EventPump {
public:
    explicit VirtualTime(std::uint32_t startTick = 0);
    ~VirtualTime() override;

    // Host
    std::unique_ptr<Timer> createTimer() override;
    TickCounter& ticks() override { return *this; }
    EventPump& events() override { return *this; }
    Dialogs& dialogs() override { return dialogs_; }
    Shell& shell() override { return shell_; }

    std::uint32_t GetTickCount() const override;
    void yieldToPendingEvents() override;

    void advance(std::uint64_t ms);
    // Milliseconds since the start (never wraps).
    std::uint64_t now() const { return now_; }
    // Called by every yield, after the due ticks ran (tests hook the operator's input here).
    std::function<void()> onYield;
    std::uint64_t yieldCount() const { return yields_; }

    RecordingDialogs& recordedDialogs() { return dialogs_; }
    RecordingShell& recordedShell() { return shell_; }

private:
    friend class VirtualTimer;
    void runDue(std::uint64_t upTo);
    std::uint32_t start_;
    std::uint64_t now_ = 0;
    std::uint64_t yields_ = 0;
    std::uint64_t sequence_ = 0;
    std::vector<VirtualTimer*> timers_;
    RecordingDialogs dialogs_;
    RecordingShell shell_;
};

}  // namespace kx72::test
