/*
 * Checks the hand-driven clock that the other serial tests run on: when timers tick, in which
 * order, and what handlers may do to timers while a tick is being handled. Tests that compare a
 * sequence of ticks make named timers through one fixture, move time with advance and compare its
 * log. Time stands still between advances, so the expected logs are exact to the millisecond. A
 * due time that equals the end of an advance still counts as reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "VirtualTime.h"

namespace kx72::test {
namespace {

// Records "name@ms" for every tick of the timers it hands out.
struct Clock {
    VirtualTime vt;
    std::vector<std::string> log;
    std::unique_ptr<Timer> make(const std::string& name, int interval, bool on = true) {
        auto t = vt.createTimer();
        t->setInterval(interval);
        // Connected before any handler a test adds, so the log entry stands ahead of whatever that
        // handler does, even when it stops or destroys the timer.
        QObject::connect(t.get(), &Timer::Tick,
                         [this, name] { log.push_back(name + "@" + std::to_string(vt.now())); });
        // Enabled last, so the wait starts with the interval already set, and the order of make
        // calls is the arming order that decides ties.
        t->setEnabled(on);
        return t;
    }
    explicit Clock(std::uint32_t start = 0) : vt(start) {}
};

using Log = std::vector<std::string>;

TEST(VirtualTime, TicksComeInTimeOrderAndTiesInArmingOrder) {
    Clock c;
    auto a = c.make("A", 30);
    auto b = c.make("B", 20);
    auto d = c.make("C", 20);
    c.vt.advance(60);
    // At 60, A was re-armed at 30, before B and C were re-armed at 40.
    EXPECT_EQ(c.log, (Log{"B@20", "C@20", "A@30", "B@40", "C@40", "A@60", "B@60", "C@60"}));
    EXPECT_EQ(c.vt.now(), 60u);
}

TEST(VirtualTime, AdvanceInStepsGivesTheSameTicksAsOneStep) {
    Clock one, steps;
    auto a1 = one.make("A", 50);
    auto a2 = steps.make("A", 50);
    one.vt.advance(500);
    // Every tenth step ends exactly on a due time (50, 100, ... 500), so a tick lost or doubled at
    // a step's edge would show.
    for (int i = 0; i < 100; ++i) steps.vt.advance(5);
    EXPECT_EQ(one.log, steps.log);
    EXPECT_EQ(one.log.size(), 10u);
}

TEST(VirtualTime, AHandlerStoppingAnotherTimerOfTheSameInstantKeepsItFromFiring) {
    Clock c;
    auto a = c.make("A", 50);
    auto b = c.make("B", 50);
    // A was armed first and so runs first at 50, when B is already due; stopping B must cancel
    // that pending tick too.
    QObject::connect(a.get(), &Timer::Tick, [&] { b->setEnabled(false); });
    c.vt.advance(200);
    EXPECT_EQ(c.log, (Log{"A@50", "A@100", "A@150", "A@200"}));
}

TEST(VirtualTime, ATimerRestartedInAHandlerIsDueOneIntervalLater) {
    Clock c;
    auto a = c.make("A", 100);
    auto b = c.make("B", 30, false);
    // A one-shot used the way the windows use theirs: stop on the tick, start elsewhere.
    QObject::connect(b.get(), &Timer::Tick, [&] { b->setEnabled(false); });
    // Off before on, because enabling a running timer does not restart its wait. A's tick at 100
    // makes B due at 130, the one at 200 makes it 230.
    QObject::connect(a.get(), &Timer::Tick, [&] {
        b->setEnabled(false);
        b->setEnabled(true);
    });
    c.vt.advance(250);
    EXPECT_EQ(c.log, (Log{"A@100", "B@130", "A@200", "B@230"}));
}

TEST(VirtualTime, APeriodicTimerIsReArmedBeforeItsTickIsHandled) {
    Clock c;
    auto a = c.make("A", 100);
    int ticks = 0;
    // Stopping inside its own tick must end it (the re-arm came first and is undone).
    QObject::connect(a.get(), &Timer::Tick, [&] {
        if (++ticks == 2)
            a->setEnabled(false);
    });
    c.vt.advance(1000);
    EXPECT_EQ(c.log, (Log{"A@100", "A@200"}));
    EXPECT_FALSE(a->Enabled());
}

TEST(VirtualTime, ChangingTheIntervalWhileRunningRestartsTheWait) {
    Clock c;
    auto a = c.make("A", 100);
    c.vt.advance(70);
    a->setInterval(50);  // due at 120, not at 100 or 50
    c.vt.advance(100);
    EXPECT_EQ(c.log, (Log{"A@120", "A@170"}));
    EXPECT_EQ(a->Interval(), 50);
}

TEST(VirtualTime, EnablingARunningTimerChangesNothing) {
    Clock c;
    auto a = c.make("A", 100);
    c.vt.advance(70);
    a->setEnabled(true);
    // Reaches 100, the due time from the first arming; a restart at 70 would have moved it to 170
    // and left the log empty.
    c.vt.advance(30);
    EXPECT_EQ(c.log, (Log{"A@100"}));
}

TEST(VirtualTime, IntervalZeroNeverTicksAndDoesNotHang) {
    Clock c;
    auto z = c.make("Z", 0);
    // A timer re-armed zero milliseconds ahead would stay due at the same instant and keep this
    // call from returning.
    c.vt.advance(100);
    c.vt.yieldToPendingEvents();
    EXPECT_TRUE(c.log.empty());
    EXPECT_TRUE(z->Enabled());
}

TEST(VirtualTime, YieldInsideAHandlerRunsTheOtherTicksDueNowThenOnYield) {
    Clock c;
    auto a = c.make("A", 50);
    auto b = c.make("B", 50);
    c.vt.onYield = [&] { c.log.push_back("yield@" + std::to_string(c.vt.now())); };
    bool first = true;
    QObject::connect(a.get(), &Timer::Tick, [&] {
        if (!first)
            return;
        first = false;
        c.vt.yieldToPendingEvents();
        c.log.push_back("A-done");
    });
    c.vt.advance(50);
    // B ran inside A's yield; A was not re-entered; B did not run twice.
    EXPECT_EQ(c.log, (Log{"A@50", "B@50", "yield@50", "A-done"}));
    EXPECT_EQ(c.vt.yieldCount(), 1u);
}

TEST(VirtualTime, ATimerIsNotReEnteredWhileItsTickIsHandled) {
    Clock c;
    auto a = c.make("A", 50);
    bool first = true;
    QObject::connect(a.get(), &Timer::Tick, [&] {
        if (!first)
            return;
        first = false;
        // Moves the clock from 50 to 110, past A's next due time of 100, while A's handler is
        // still running.
        c.vt.advance(60);  // a handler that holds the thread past the next tick
    });
    c.vt.advance(50);
    EXPECT_EQ(c.log, (Log{"A@50"}));
    EXPECT_EQ(c.vt.now(), 110u);
    // The overdue tick fires before the clock moves on, hence A@110 and not A@111.
    c.vt.advance(1);  // the overdue tick comes once the handler has returned
    EXPECT_EQ(c.log, (Log{"A@50", "A@110"}));
}

TEST(VirtualTime, YieldWithNothingDueOnlyCallsOnYield) {
    Clock c;
    auto a = c.make("A", 50);
    int hooks = 0;
    c.vt.onYield = [&] { ++hooks; };
    c.vt.advance(20);
    c.vt.yieldToPendingEvents();
    c.vt.yieldToPendingEvents();
    EXPECT_TRUE(c.log.empty());
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(c.vt.now(), 20u);
}

TEST(VirtualTime, ATimerCanBeDestroyedByAHandlerEvenItsOwn) {
    Clock c;
    auto a = c.make("A", 50);
    auto b = c.make("B", 50);
    QObject::connect(a.get(), &Timer::Tick, [&] { b.reset(); });
    c.vt.advance(50);
    EXPECT_EQ(c.log, (Log{"A@50"}));
    // Joins the handlers already connected: at 100 the log entry comes first, then the timer is
    // destroyed during its own signal, and advance must still get to 150 without touching it.
    QObject::connect(a.get(), &Timer::Tick, [&] { a.reset(); });
    c.vt.advance(100);
    EXPECT_EQ(c.log, (Log{"A@50", "A@100"}));
    EXPECT_EQ(a, nullptr);
}

TEST(VirtualTime, TimersMayOutliveTheirVirtualTime) {
    std::unique_ptr<Timer> t;
    {
        VirtualTime vt;
        t = vt.createTimer();
        t->setInterval(10);
        t->setEnabled(true);
    }
    // These calls come after the clock is gone, so the timer must keep its interval and enabled
    // state itself.
    t->setEnabled(false);
    t->setInterval(20);
    t->setEnabled(true);
    EXPECT_TRUE(t->Enabled());
    EXPECT_EQ(t->Interval(), 20);
}

TEST(VirtualTime, TheTickCountWrapsAt32Bits) {
    VirtualTime vt(0xFFFFFF00u);
    EXPECT_EQ(vt.GetTickCount(), 0xFFFFFF00u);
    vt.advance(0xFF);
    EXPECT_EQ(vt.GetTickCount(), 0xFFFFFFFFu);
    vt.advance(1);
    EXPECT_EQ(vt.GetTickCount(), 0u);
    vt.advance(44);
    EXPECT_EQ(vt.GetTickCount(), 44u);
    // Elapsed time counts from zero whatever the start tick, and does not wrap with it: 256 ms to
    // the wrap and 44 after it make 300.
    EXPECT_EQ(vt.now(), 0x100u + 44u);
    // Unsigned subtraction stays right across the wrap: 6 ms from 0xFFFFFFFA to zero, then 44
    // more, give 50.
    EXPECT_EQ(static_cast<std::uint32_t>(vt.GetTickCount() - 0xFFFFFFFAu), 50u);
}

}  // namespace
}  // namespace kx72::test
