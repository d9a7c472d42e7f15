// The Qt host seams in real time: waits on conditions with generous limits, and lower bounds
// only where Qt promises them (a precise timer never fires early).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "QtHost.h"
#include "QtRuntime.h"

namespace kx72 {
namespace {

constexpr int kLimitMs = 10000;

// A host timer that notes when it first ticked, in ms on clock (-1 until then).
struct FirstTickTimer {
    explicit FirstTickTimer(Host& host) : timer(host.createTimer()) {
        QObject::connect(timer.get(), &Timer::Tick, [this] {
            if (tickAt < 0)
                tickAt = clock.elapsed();
        });
    }
    // Starts the clock and enables the timer.
    void start() {
        clock.start();
        timer->setEnabled(true);
    }
    bool waitForTick() {
        return QTest::qWaitFor([this] { return tickAt >= 0; }, kLimitMs);
    }

    QElapsedTimer clock;
    qint64 tickAt = -1;
    std::unique_ptr<Timer> timer;  // last: gone first, with its connection
};

TEST(QtHost, DisablingAndEnablingRestartsTheWait) {
    QtHost host;
    FirstTickTimer t(host);
    t.timer->setInterval(200);
    t.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.clock.elapsed() >= 120; }, kLimitMs));
    t.timer->setEnabled(false);
    t.timer->setEnabled(true);  // the wait starts again: no tick before 120 + 200
    const qint64 restartedAt = t.clock.elapsed();
    ASSERT_TRUE(t.waitForTick());
    EXPECT_GE(t.tickAt, restartedAt + 200);
}

TEST(QtHost, ANewIntervalWhileRunningRestartsWithIt) {
    QtHost host;
    FirstTickTimer t(host);
    t.timer->setInterval(5000);
    t.start();
    t.timer->setInterval(100);
    ASSERT_TRUE(t.waitForTick());
    EXPECT_GE(t.tickAt, 100);
    EXPECT_EQ(t.timer->Interval(), 100);
    EXPECT_TRUE(t.timer->Enabled());
}

TEST(QtHost, IntervalZeroGivesNoTicks) {
    QtHost host;
    auto t = host.createTimer();
    int ticks = 0;
    QObject::connect(t.get(), &Timer::Tick, [&] { ++ticks; });
    t->setInterval(0);
    t->setEnabled(true);
    // Let the event loop run for 100 ms, as a second timer measures them.
    FirstTickTimer meanwhile(host);
    meanwhile.timer->setInterval(100);
    meanwhile.start();
    ASSERT_TRUE(meanwhile.waitForTick());
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(t->Enabled());
    t->setInterval(20);  // and a real interval later starts it
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, kLimitMs));
}

TEST(QtHost, TheTickCountFollowsASteadyClock) {
    QtHost host;
    const std::uint32_t a = host.ticks().GetTickCount();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.elapsed() >= 60; }, kLimitMs));
    const std::uint32_t passed = host.ticks().GetTickCount() - a;  // unsigned: wrap-safe
    EXPECT_GE(passed, 59u);
    EXPECT_LT(passed, 5000u);
}

TEST(QtHost, AMessageBoxIsModalWithTextTitleIconAndOneOk) {
    QtHost host;
    struct Seen {
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = -1;
        bool modal = false;
    };
    for (auto icon : {Dialogs::Icon::Information, Dialogs::Icon::None}) {
        Seen seen;
        bool found = false;
        // The box runs its own loop; look at it from inside and press OK.
        QTimer poke;
        QObject::connect(&poke, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            found = true;
            seen = {box->text(), box->windowTitle(), box->icon(),
                    static_cast<int>(box->buttons().size()), box->isModal()};
            box->button(QMessageBox::Ok)->click();
        });
        poke.start(10);
        host.dialogs().MsgBox("设置成功", "KX72", icon);
        poke.stop();
        ASSERT_TRUE(found);
        EXPECT_EQ(seen.text, "设置成功");
        EXPECT_EQ(seen.title, "KX72");
        EXPECT_EQ(seen.icon, icon == Dialogs::Icon::Information ? QMessageBox::Information
                                                                : QMessageBox::NoIcon);
        EXPECT_EQ(seen.buttons, 1);
        EXPECT_TRUE(seen.modal);
    }
}

}  // namespace
}  // namespace kx72

namespace kx72 {
namespace {

// Work that goes step by step waits for its condition in the event loop: a timer's tick
// makes it true; a condition that never holds gives up at its limit, not before.
TEST(QtRuntime, WaitForRunsEventsUntilTheConditionHoldsOrTheLimit) {
    QtRuntime runtime;
    bool ticked = false;
    auto timer = runtime.createTimer();
    QObject::connect(timer.get(), &Timer::Tick, [&] {
        ticked = true;
        timer->setEnabled(false);
    });
    timer->setInterval(30);
    timer->setEnabled(true);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(runtime.events().waitFor([&] { return ticked; }, kLimitMs));
    EXPECT_GE(clock.elapsed(), 29);

    clock.restart();
    EXPECT_FALSE(runtime.events().waitFor([] { return false; }, 120));
    EXPECT_GE(clock.elapsed(), 119);
    EXPECT_LT(clock.elapsed(), kLimitMs);
    EXPECT_TRUE(runtime.events().waitFor([] { return true; }, 0));  // already true: at once
}

}  // namespace
}  // namespace kx72
