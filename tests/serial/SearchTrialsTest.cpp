// The list of a search's trials: ports by rates in order, and the ports it leaves.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SearchTrials.h"

namespace kx72::test {
namespace {

using Trial = std::pair<int, std::int32_t>;

// Runs the list to its end; open(port, rate) says whether the trial's port opens.
template <typename Open>
std::vector<Trial> Walk(SearchTrials& trials, Open open) {
    std::vector<Trial> out;
    while (trials.next()) {
        out.emplace_back(trials.port(), trials.rate());
        if (!open(trials.port(), trials.rate()))
            trials.notOpened();
    }
    return out;
}

TEST(SearchTrials, EveryPortAtEveryRateInOrderCom1ToCom16WhenNoPortsAreGiven) {
    SearchTrials trials({}, {300, 9600});
    const auto walked = Walk(trials, [](int, std::int32_t) { return true; });
    ASSERT_EQ(walked.size(), 32u);
    EXPECT_EQ(walked.front(), Trial(1, 300));
    EXPECT_EQ(walked[1], Trial(1, 9600));
    EXPECT_EQ(walked[2], Trial(2, 300));
    EXPECT_EQ(walked.back(), Trial(SearchTrials::kLastPort, 9600));

    SearchTrials given({7, 3}, {1200});
    EXPECT_EQ(Walk(given, [](int, std::int32_t) { return true; }),
              (std::vector<Trial>{{7, 1200}, {3, 1200}}));
}

// A port that does not open at a rate the port object supports is left; 56000, which it does
// not support, says nothing about the port.
TEST(SearchTrials, APortThatDoesNotOpenAtASupportedRateIsLeft) {
    struct Case {
        const char* name;
        std::vector<int> ports;
        std::vector<std::int32_t> rates;
        std::vector<Trial> closed;  // these trials' ports do not open
        std::vector<Trial> walked;
    } cases[] = {
        {"AtItsFirstRate", {1, 2}, {300, 600}, {{1, 300}}, {{1, 300}, {2, 300}, {2, 600}}},
        {"Midway",
         {1, 2},
         {300, 600, 1200},
         {{1, 600}},
         {{1, 300}, {1, 600}, {2, 300}, {2, 600}, {2, 1200}}},
        {"NotAtAnUnsupportedRate",
         {1, 2},
         {38400, 56000, 57600},
         {{1, 56000}},
         {{1, 38400}, {1, 56000}, {1, 57600}, {2, 38400}, {2, 56000}, {2, 57600}}},
        {"TheLastPortAtItsFirstRate",
         {1, 2},
         {300, 600},
         {{2, 300}},
         {{1, 300}, {1, 600}, {2, 300}}},
        {"EveryPort",
         {4, 5, 6},
         {9600, 19200},
         {{4, 9600}, {5, 9600}, {6, 9600}},
         {{4, 9600}, {5, 9600}, {6, 9600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchTrials trials(c.ports, c.rates);
        const auto walked = Walk(trials, [&](int port, std::int32_t rate) {
            for (const Trial& t : c.closed)
                if (t == Trial(port, rate))
                    return false;
            return true;
        });
        EXPECT_EQ(walked, c.walked);
    }
}

TEST(SearchTrials, NoTrialIsUnderWayBeforeTheFirstOrAfterTheLast) {
    SearchTrials trials({2}, {300});
    EXPECT_EQ(trials.port(), 0);
    EXPECT_EQ(trials.rate(), 0);
    ASSERT_TRUE(trials.next());
    EXPECT_EQ(Trial(trials.port(), trials.rate()), Trial(2, 300));
    EXPECT_FALSE(trials.next());
    EXPECT_EQ(trials.port(), 0);
    EXPECT_EQ(trials.rate(), 0);
    EXPECT_FALSE(trials.next());
    trials.notOpened();  // with no trial under way, nothing
    EXPECT_FALSE(trials.next());

    // From the first again, the port left before tried anew.
    trials.restart();
    EXPECT_EQ(trials.port(), 0);
    ASSERT_TRUE(trials.next());
    EXPECT_EQ(Trial(trials.port(), trials.rate()), Trial(2, 300));

    SearchTrials noRates({1, 2}, {});
    EXPECT_FALSE(noRates.next());
    EXPECT_EQ(noRates.port(), 0);
}

TEST(SearchTrials, ARestartForgetsAPortLeftMidway) {
    SearchTrials trials({1, 2}, {300, 600});
    ASSERT_TRUE(trials.next());
    trials.notOpened();
    trials.restart();
    EXPECT_EQ(Walk(trials, [](int, std::int32_t) { return true; }),
              (std::vector<Trial>{{1, 300}, {1, 600}, {2, 300}, {2, 600}}));
}

}  // namespace
}  // namespace kx72::test
