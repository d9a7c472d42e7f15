/*
 * Keeps a clock that moves only when a test advances it, and fires the timers that fall due on the
 * way. advance() and yieldToPendingEvents() both pick a timer with nextDue() and hand it to
 * fire(), one at a time, because a handler may change the set of timers or advance the clock
 * itself. Clock and timers point at each other, and each side clears the other's pointer when it
 * is destroyed.
 */
#include "VirtualTime.h"

#include <QPointer>
#include <algorithm>

namespace kx72::test {

class VirtualTimer : public Timer {
public:
    explicit VirtualTimer(VirtualTime* time) : time_(time), id_(++time->sequence_) {
        time_->timers_.push_back(this);
    }
    ~VirtualTimer() override {
        if (!time_)
            return;
        auto& v = time_->timers_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }

    bool Enabled() const override { return enabled_; }
    void setEnabled(bool on) override {
        // Enabling a running timer again keeps its due time; to restart it, turn it off first or
        // set its interval.
        if (on == enabled_)
            return;
        enabled_ = on;
        if (on)
            arm();
    }
    int Interval() const override { return interval_; }
    void setInterval(int ms) override {
        interval_ = ms < 0 ? 0 : ms;
        if (enabled_)
            arm();
    }

    bool armed() const { return enabled_ && interval_ > 0; }
    void arm() {
        if (!time_)
            return;
        dueAt_ = time_->now_ + static_cast<std::uint64_t>(interval_);
        // One counter serves ids and arming order, so two timers due at the same ms have a
        // definite order.
        armSeq_ = ++time_->sequence_;
    }

    VirtualTime* time_;
    const std::uint64_t id_;
    bool enabled_ = false;
    int interval_ = 0;
    std::uint64_t dueAt_ = 0;
    std::uint64_t armSeq_ = 0;
    bool inTick_ = false;
};

VirtualTime::VirtualTime(std::uint32_t startTick) : start_(startTick) {}

VirtualTime::~VirtualTime() {
    for (VirtualTimer* t : timers_) t->time_ = nullptr;
}

std::unique_ptr<Timer> VirtualTime::createTimer() {
    return std::make_unique<VirtualTimer>(this);
}

std::uint32_t VirtualTime::GetTickCount() const {
    // From a start of 0xFFFFFFF0, 32 ms later the count reads 0x10.
    return static_cast<std::uint32_t>(start_ + now_);  // wraps like the real counter
}

VirtualTimer* VirtualTime::nextDue(std::uint64_t upTo,
                                   const std::vector<std::uint64_t>* skip) const {
    VirtualTimer* best = nullptr;
    for (VirtualTimer* t : timers_) {
        if (!t->armed() || t->inTick_ || t->dueAt_ > upTo)
            continue;
        if (skip && std::find(skip->begin(), skip->end(), t->id_) != skip->end())
            continue;
        if (!best || t->dueAt_ < best->dueAt_ ||
            (t->dueAt_ == best->dueAt_ && t->armSeq_ < best->armSeq_))
            best = t;
    }
    return best;
}

void VirtualTime::fire(VirtualTimer* t) {
    // A timer can be overdue if its own handler advanced the clock. With an interval of 10, a tick
    // at 10 whose handler advances 35 ms leaves 20 as the due time; that tick then comes at 45 or
    // later, and the missed ones are not made up.
    now_ = std::max(now_, t->dueAt_);
    t->arm();  // periodic: the next tick is one interval after this one
    ++ticksFired_;
    // A handler may destroy the timer; only touch it afterwards if it still exists.
    QPointer<VirtualTimer> alive(t);
    t->inTick_ = true;
    emit t->Tick();
    if (alive)
        alive->inTick_ = false;
}

void VirtualTime::runDue(std::uint64_t upTo) {
    while (VirtualTimer* t = nextDue(upTo, nullptr)) fire(t);
}

void VirtualTime::advance(std::uint64_t ms) {
    const std::uint64_t target = now_ + ms;
    runDue(target);
    now_ = std::max(now_, target);  // a nested advance may already have gone further
}

bool VirtualTime::advanceUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
    // The condition is checked before each step and once after the last, so a limit of 0 still
    // checks it.
    for (std::uint64_t i = 0; i < limitMs; ++i) {
        if (done())
            return true;
        advance(1);
    }
    return done();
}

void VirtualTime::yieldToPendingEvents() {
    ++yields_;
    std::vector<std::uint64_t> done;
    while (VirtualTimer* t = nextDue(now_, &done)) {
        // A later handler may advance the clock and make this timer due again within the same
        // yield. Ids are kept rather than pointers, since a new timer could get the address of a
        // destroyed one.
        done.push_back(t->id_);
        fire(t);
    }
    if (onYield)
        onYield();
}

}  // namespace kx72::test
