// Termination signals go, in the event loop, to the newest handler scope still alive: never to
// one that has ended, even for a signal that came while it lived, and once the last scope has
// ended the signals have their actions from before again.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "TerminationSignals.h"

namespace kx72::test {
namespace {

constexpr int kLimitMs = 20000;

// What a handler refers to, marked gone when its scope ends: a call after that is the fault.
struct Target {
    std::vector<int> heard;
    bool gone = false;
    int callsWhenGone = 0;
    std::function<void(int)> handler() {
        return [this](int sig) {
            if (gone)
                ++callsWhenGone;
            heard.push_back(sig);
        };
    }
};

// A scope whose target is destroyed with it, as Program::search's link is.
struct Scoped {
    explicit Scoped(Target& t) : target(t), scope(t.handler()) {}
    ~Scoped() { target.gone = true; }
    Target& target;
    TerminationSignalScope scope;
};

bool Reached(const Target& t, std::size_t count) {
    return QTest::qWaitFor([&] { return t.heard.size() >= count; }, kLimitMs);
}

struct sigaction ActionOf(int sig) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return now;
}

TEST(TerminationSignals, ASignalAfterTheInnerScopeEndedReachesTheOuterOne) {
    Target outer, inner;
    auto outerScope = std::make_unique<Scoped>(outer);
    {
        Scoped innerScope(inner);
        ::raise(SIGINT);
        ASSERT_TRUE(Reached(inner, 1));
        EXPECT_EQ(inner.heard, std::vector<int>{SIGINT});
        EXPECT_TRUE(outer.heard.empty());
    }
    ::raise(SIGTERM);
    ASSERT_TRUE(Reached(outer, 1));
    EXPECT_EQ(outer.heard, std::vector<int>{SIGTERM});
    EXPECT_EQ(inner.heard.size(), 1u);
    EXPECT_EQ(inner.callsWhenGone, 0);
}

// The signal came while the inner scope lived, but the event loop reads it only after the
// scope ended (a search that returned before its signal was handled).
TEST(TerminationSignals, ASignalReadOnlyAfterItsScopeEndedGoesToTheHandlerInPlaceThen) {
    Target outer, inner;
    Scoped outerScope(outer);
    {
        Scoped innerScope(inner);
        ::raise(SIGINT);
        ::raise(SIGHUP);
    }
    ASSERT_TRUE(Reached(outer, 2));
    EXPECT_EQ(outer.heard, (std::vector<int>{SIGINT, SIGHUP}));
    EXPECT_TRUE(inner.heard.empty());
    EXPECT_EQ(inner.callsWhenGone, 0);
}

// Scopes that end out of turn: the newest one alive is the one in place.
TEST(TerminationSignals, AScopeEndingOutOfTurnLeavesTheNewerOneInPlace) {
    Target first, second, third;
    auto a = std::make_unique<Scoped>(first);
    auto b = std::make_unique<Scoped>(second);
    auto c = std::make_unique<Scoped>(third);
    b.reset();
    ::raise(SIGINT);
    ASSERT_TRUE(Reached(third, 1));
    c.reset();
    ::raise(SIGINT);
    ASSERT_TRUE(Reached(first, 1));
    EXPECT_TRUE(second.heard.empty());
    EXPECT_EQ(third.heard.size(), 1u);
    EXPECT_EQ(first.callsWhenGone + second.callsWhenGone + third.callsWhenGone, 0);
}

// With no handler left, a signal does what it did before any was installed: here, SIGHUP is
// ignored as the test set it, and no handler of an ended scope hears it.
TEST(TerminationSignals, WithoutAScopeTheActionsFromBeforeAreBack) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &saved), 0);
    const auto defaultInt = ActionOf(SIGINT).sa_handler;

    Target target;
    {
        Scoped scope(target);
        EXPECT_NE(ActionOf(SIGHUP).sa_handler, SIG_IGN);
        EXPECT_NE(ActionOf(SIGINT).sa_handler, defaultInt);
    }
    EXPECT_EQ(ActionOf(SIGHUP).sa_handler, SIG_IGN);
    EXPECT_EQ(ActionOf(SIGINT).sa_handler, defaultInt);
    ::raise(SIGHUP);
    QCoreApplication::processEvents();
    EXPECT_TRUE(target.heard.empty());

    // A new scope catches them again.
    Target again;
    {
        Scoped scope(again);
        ::raise(SIGHUP);
        ASSERT_TRUE(Reached(again, 1));
    }
    EXPECT_TRUE(target.heard.empty());
    ::sigaction(SIGHUP, &saved, nullptr);
}

}  // namespace
}  // namespace kx72::test
