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
// the order the timers were armed); handlers may start and stop timers and change intervals
// while it runs. A periodic timer re-arms itself before its tick is emitted; a timer stopped by
// an earlier handler of the same instant does not fire; a timer (re)started in a handler is
// due one interval later. A timer never fires again while its own tick is being handled (a
// handler that yields does not re-enter itself). An interval of 0 gives no ticks, as with the
// Qt host. yieldToPendingEvents() runs what is due now, each timer at most once, then onYield.
// The tick count can start anywhere, for instance just below the 32-bit wrap.
// Timers and this object may be destroyed in either order.
class VirtualTime : public Host, public TickCounter, public EventPump {
public:
    explicit VirtualTime(std::uint32_t startTick = 0);
    ~VirtualTime() override;
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    // Host
    std::unique_ptr<Timer> createTimer() override;
    TickCounter& ticks() override { return *this; }
    EventPump& events() override { return *this; }
    Dialogs& dialogs() override { return dialogs_; }
    Shell& shell() override { return shell_; }

    std::uint32_t GetTickCount() const override;
    void yieldToPendingEvents() override;
    // Advances virtual time until done() holds (as advanceUntil).
    bool waitFor(const std::function<bool()>& done, int limitMs) override {
        return advanceUntil(done, limitMs < 0 ? 0 : static_cast<std::uint64_t>(limitMs));
    }

    void advance(std::uint64_t ms);
    // Advances 1 ms at a time until done() holds; false when limitMs passed first.
    bool advanceUntil(const std::function<bool()>& done, std::uint64_t limitMs);
    // Milliseconds since the start (never wraps).
    std::uint64_t now() const { return now_; }
    // Called by every yield, after the due ticks ran (tests hook the operator's input here).
    std::function<void()> onYield;
    std::uint64_t yieldCount() const { return yields_; }
    // Ticks emitted so far, by every timer of this object.
    std::uint64_t tickCount() const { return ticksFired_; }

    RecordingDialogs& recordedDialogs() { return dialogs_; }
    RecordingShell& recordedShell() { return shell_; }

private:
    friend class VirtualTimer;
    void runDue(std::uint64_t upTo);
    // The armed timer due first at or before upTo (ties: armed first), skipping timers inside
    // their own tick and those in skip; nullptr when none.
    VirtualTimer* nextDue(std::uint64_t upTo, const std::vector<std::uint64_t>* skip) const;
    void fire(VirtualTimer* timer);
    std::uint32_t start_;
    std::uint64_t now_ = 0;
    std::uint64_t yields_ = 0;
    std::uint64_t sequence_ = 0;
    std::uint64_t ticksFired_ = 0;
    std::vector<VirtualTimer*> timers_;
    RecordingDialogs dialogs_;
    RecordingShell shell_;
};

}  // namespace kx72::test
