// The detector on its own: a port object over the scripted library, a poll timer and a pacing
// timer on virtual time, and a holder that stops the pacing timer first on every tick and
// releases the detector inside AllOK, as the main window does.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DetectRig.h"
#include "FakeSerialLibrary.h"
#include "VirtualTime.h"
#include "cAutoComm.h"
#include "cComm.h"

namespace kx72::test {
namespace {

class DetectorRig {
public:
    DetectorRig() {
        comm = std::make_unique<cComm>(lib, vt);
        comm->InitObject(*poll);
        // The holder's own handler comes first and only stops the timer during a search.
        QObject::connect(pace.get(), &Timer::Tick, pace.get(), [this] { pace->setEnabled(false); });
        pace->setInterval(300);
    }

    void start() {
        det = std::make_unique<cAutoComm>(vt);
        QObject::connect(det.get(), &cAutoComm::StartDetect, [this](int port, int rate) {
            log("Start " + std::to_string(port) + " " + std::to_string(rate));
        });
        QObject::connect(det.get(), &cAutoComm::EndDetect, [this](int port, int rate, bool ok) {
            log("End " + std::to_string(port) + " " + std::to_string(rate) +
                (ok ? " ok" : " fail"));
        });
        QObject::connect(det.get(), &cAutoComm::RecvData, [this](ByteArray& data, bool& goOn) {
            log("Recv " + GetHEXString(data));
            goOn = continueOnAnswer;
        });
        QObject::connect(det.get(), &cAutoComm::EchoData,
                         [this](const ByteArray& echo) { log("Echo " + GetHEXString(echo)); });
        QObject::connect(det.get(), &cAutoComm::StrayData,
                         [this](const ByteArray& bytes) { log("Stray " + GetHEXString(bytes)); });
        QObject::connect(det.get(), &cAutoComm::AllOK, [this] {
            log("AllOK");
            det.reset();
        });
        det->InitComm(*comm, *pace, ProbeBytes());
        det->StartAutoDetect();
    }

    void log(const std::string& what) { events.push_back(std::to_string(vt.now()) + " " + what); }

    VirtualTime vt;
    FakeSerialLibrary lib{vt};
    std::unique_ptr<Timer> poll = vt.createTimer();
    std::unique_ptr<Timer> pace = vt.createTimer();
    std::unique_ptr<cComm> comm;
    std::unique_ptr<cAutoComm> det;
    std::vector<std::string> events;
    bool continueOnAnswer = false;
};

// Only a well-formed reply to the probe ends the search: a module's reply, or its exception
// reply (a module answered). Behind an echoing adapter the echo is taken off first.
struct AnswerCase {
    const char* name;
    ByteArray bytes;   // what comes back for the probe
    ByteArray answer;  // what RecvData gets
    bool echoed;
};

class AnswerEndsTheSearch : public ::testing::TestWithParam<AnswerCase> {};

ByteArray Joined(ByteArray a, const ByteArray& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(AnswerEndsTheSearch, AtThePortAndRateOfItsTrial) {
    const AnswerCase& c = GetParam();
    DetectorRig rig;
    rig.lib.setOpenable(1);
    rig.lib.addResponder({1, ProbeBytes(), {}, 10, {c.bytes}});
    rig.start();
    rig.vt.advance(5000);

    // Trial at 300 ms; bytes at 310, taken by the poll at 350, reported at 500 (more than
    // 100 ms quiet), handled 300 ms later.
    std::vector<std::string> expected = {"300 Start 1 300"};
    if (c.echoed)
        expected.push_back("800 Echo " + GetHEXString(ProbeBytes()));
    for (const char* e : {"Recv ", "End 1 300 ok", "AllOK"})
        expected.push_back(std::string("800 ") + e);
    expected[expected.size() - 3] += GetHEXString(c.answer);
    EXPECT_EQ(rig.events, expected);
    EXPECT_EQ(rig.det, nullptr);
    EXPECT_FALSE(rig.lib.isOpen(1));
    EXPECT_FALSE(rig.comm->PortOpen());
    EXPECT_FALSE(rig.pace->Enabled());
    EXPECT_EQ(rig.pace->Interval(), 300);
}

INSTANTIATE_TEST_SUITE_P(
    Detector, AnswerEndsTheSearch,
    ::testing::Values(AnswerCase{"ModuleReply", ProbeReply(), ProbeReply(), false},
                      AnswerCase{"ExceptionReply", WithCrc({0x00, 0x83, 0x04}),
                                 WithCrc({0x00, 0x83, 0x04}), false},
                      AnswerCase{"ReplyBehindTheEcho", Joined(ProbeBytes(), ProbeReply()),
                                 ProbeReply(), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that answer nothing are reported as such, when the trial has waited out its time (a
// reply may still follow them).
struct NoAnswerCase {
    const char* name;
    ByteArray bytes;
    std::string reported;  // the event they give
};

class NoAnswerLetsTheTrialWait : public ::testing::TestWithParam<NoAnswerCase> {};

TEST_P(NoAnswerLetsTheTrialWait, AndTheSearchGoesOn) {
    const NoAnswerCase& c = GetParam();
    DetectorRig rig;
    rig.lib.setOpenable(1);
    rig.lib.addResponder({1, ProbeBytes(), {300}, 10, {c.bytes}});
    rig.start();
    rig.vt.advance(60000);

    ASSERT_GE(rig.events.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(rig.events.begin(), rig.events.begin() + 4),
        (std::vector<std::string>{"300 Start 1 300", "1800 " + c.reported + GetHEXString(c.bytes),
                                  "1800 End 1 300 fail", "1810 Start 1 600"}));
    EXPECT_EQ(std::count_if(rig.events.begin(), rig.events.end(),
                            [](const std::string& e) {
                                return e.find("Recv") != std::string::npos ||
                                       e.find(" ok") != std::string::npos;
                            }),
              0);
    EXPECT_EQ(rig.events.back().substr(rig.events.back().find(' ') + 1), "AllOK");
    EXPECT_EQ(rig.det, nullptr);
}

// Noise, then the reply in a block of its own; a reply split by a pause into two blocks.
TEST(Detector, AReplyAfterNoiseOrInTwoBlocksIsStillTheAnswer) {
    const ByteArray reply = ProbeReply();
    const ByteArray head(reply.begin(), reply.begin() + 5), tail(reply.begin() + 5, reply.end());
    struct Case {
        const char* name;
        std::vector<ByteArray> pieces;
        std::vector<std::string> expected;
    } cases[] = {
        {"NoiseFirst",
         {{0xFF}, reply},
         {"300 Start 1 300", "700 Stray FF", "1000 Recv " + GetHEXString(reply),
          "1000 End 1 300 ok", "1000 AllOK"}},
        {"TwoBlocks",
         {head, tail},
         {"300 Start 1 300", "1000 Recv " + GetHEXString(reply), "1000 End 1 300 ok",
          "1000 AllOK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetectorRig rig;
        rig.lib.setOpenable(1);
        // Pieces 200 ms apart: the port object reports each as a block of its own.
        rig.lib.addResponder({1, ProbeBytes(), {300}, 10, c.pieces, 200});
        rig.start();
        rig.vt.advance(5000);
        EXPECT_EQ(rig.events, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Detector, NoAnswerLetsTheTrialWait,
    ::testing::Values(
        NoAnswerCase{"EchoOfTheProbe", ProbeBytes(), "Echo "},
        NoAnswerCase{"OneNoiseByte", {0xFF}, "Stray "},
        NoAnswerCase{"ReplyWithABadCrc",
                     [] {
                         ByteArray b = ProbeReply();
                         b.back() ^= 0xFF;
                         return b;
                     }(),
                     "Stray "},
        NoAnswerCase{"ReplyOfAnotherFunction", WithCrc({0x00, 0x04, 0x02, 0x00, 0x01}), "Stray "},
        NoAnswerCase{"ReplyOfAnotherLength", WithCrc({0x00, 0x03, 0x02, 0x00, 0x01}), "Stray "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Detector, ListenerThatAsksToGoOnGetsTheNextRateOfTheSamePort) {
    DetectorRig rig;
    rig.continueOnAnswer = true;
    rig.lib.setOpenable(1);
    rig.lib.addResponder({1, ProbeBytes(), {300}, 10, {ProbeReply()}});
    rig.start();
    rig.vt.advance(20000);

    ASSERT_GE(rig.events.size(), 6u);
    const std::string hex = GetHEXString(ProbeReply());
    EXPECT_EQ(
        std::vector<std::string>(rig.events.begin(), rig.events.begin() + 6),
        (std::vector<std::string>{"300 Start 1 300", "800 Recv " + hex, "800 End 1 300 ok",
                                  "810 Start 1 600", "1710 End 1 600 fail", "1720 Start 1 1200"}));
    // Nothing else answers: the search runs to its end.
    EXPECT_EQ(rig.events.back().substr(rig.events.back().find(' ') + 1), "AllOK");
    EXPECT_EQ(
        std::count_if(rig.events.begin(), rig.events.end(),
                      [](const std::string& e) { return e.find("Recv") != std::string::npos; }),
        1);
    EXPECT_EQ(rig.pace->Interval(), 10);
}

// A module too slow for its trial: what it sends goes with the close that ends the trial, and
// is never laid at the door of the next one.
struct LateCase {
    const char* name;
    std::uint64_t replyDelayMs;
};

class LateReply : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateReply, IsDroppedWithItsTrial) {
    DetectorRig rig;
    rig.lib.setOpenable(1);
    rig.lib.addResponder({1, ProbeBytes(), {300}, GetParam().replyDelayMs, {ProbeReply()}});
    rig.start();
    rig.vt.advance(60000);
    ASSERT_GE(rig.events.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rig.events.begin(), rig.events.begin() + 4),
              (std::vector<std::string>{"300 Start 1 300", "1800 End 1 300 fail",
                                        "1810 Start 1 600", "2710 End 1 600 fail"}));
    EXPECT_EQ(std::count_if(rig.events.begin(), rig.events.end(),
                            [](const std::string& e) {
                                return e.find("Recv") != std::string::npos ||
                                       e.find("Stray") != std::string::npos;
                            }),
              0);
    EXPECT_EQ(rig.events.back().substr(rig.events.back().find(' ') + 1), "AllOK");
}

INSTANTIATE_TEST_SUITE_P(Detector, LateReply,
                         ::testing::Values(
                             // Taken by the poll at 1650, not yet reported at the close (1800).
                             LateCase{"TakenButNotReportedAtTheClose", 1310},
                             // Still on its way at the close: the closed port reads nothing.
                             LateCase{"OnItsWayAtTheClose", 1510}),
                         [](const auto& info) { return std::string(info.param.name); });

// A port that stops opening in the middle of its rates. At a rate the port object supports the
// port is left at once; at 56000, which it does not support, its next rate is still tried.
struct GoneCase {
    const char* name;
    int goneAfterRate;  // the port no longer opens once the trial at this rate has ended
    std::vector<std::string> tail;  // the events from the first failed open on
};

class PortGoneMidway : public ::testing::TestWithParam<GoneCase> {};

TEST_P(PortGoneMidway, IsLeftAtItsFirstFailedOpenAtASupportedRate) {
    DetectorRig rig;
    rig.lib.setOpenable(1);
    rig.start();
    QObject::connect(rig.det.get(), &cAutoComm::EndDetect, [&](int port, int rate, bool) {
        if (port == 1 && rate == GetParam().goneAfterRate)
            rig.lib.setOpenable(1, false);
    });
    rig.vt.advance(30000);

    const auto first = std::find_if(rig.events.begin(), rig.events.end(), [&](const auto& e) {
        return e.find("End 1 " + std::to_string(GetParam().goneAfterRate) + " fail") !=
               std::string::npos;
    });
    ASSERT_NE(first, rig.events.end());
    const std::vector<std::string> tail(
        first + 1, first + 1 + static_cast<std::ptrdiff_t>(GetParam().tail.size()));
    EXPECT_EQ(tail, GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Detector, PortGoneMidway,
    ::testing::Values(
        // Trial at 300 from 300 ms, its wait 1500 ms; 600 fails at once, COM2 10 ms later.
        GoneCase{
            "AfterTheFirstRate",
            300,
            {"1810 Start 1 600", "1810 End 1 600 fail", "1820 Start 2 300", "1820 End 2 300 fail"}},
        // 56000 fails as always; 57600 is tried, fails, and only then is the port left.
        GoneCase{"Before56000",
                 38400,
                 {"5430 Start 1 56000", "5430 End 1 56000 fail", "5440 Start 1 57600",
                  "5440 End 1 57600 fail", "5450 Start 2 300", "5450 End 2 300 fail"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The holder lets go of the port object or the timer while the detector yields inside a
// trial: the detector must stop there without calling into either again.
struct ReleaseCase {
    const char* name;
    int yield;  // 1: after the close, 2: after the probe was written
    bool releasePort;
};

class ReleasedDuringYield : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleasedDuringYield, DetectorStopsWithoutTouchingWhatWasReleased) {
    DetectorRig rig;
    rig.lib.setOpenable(1);
    rig.start();
    const auto yieldsBefore = rig.vt.yieldCount();
    std::size_t callsAtRelease = 0;
    bool released = false;
    rig.vt.onYield = [&] {
        if (released || rig.vt.yieldCount() - yieldsBefore != std::uint64_t(GetParam().yield))
            return;
        released = true;
        if (GetParam().releasePort)
            rig.comm.reset();
        else
            rig.pace.reset();
        callsAtRelease = rig.lib.calls.size();
    };
    rig.vt.advance(400);
    ASSERT_TRUE(released);
    ASSERT_NE(rig.det, nullptr);
    const auto eventsAtRelease = rig.events.size();

    rig.vt.advance(20000);
    EXPECT_EQ(rig.lib.calls.size(), callsAtRelease);
    EXPECT_EQ(rig.events.size(), eventsAtRelease);
    if (!GetParam().releasePort) {
        EXPECT_EQ(rig.det->DetectStep(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Detector, ReleasedDuringYield,
                         ::testing::Values(ReleaseCase{"PortObjectAfterTheClose", 1, true},
                                           ReleaseCase{"PortObjectAfterTheWrite", 2, true},
                                           ReleaseCase{"TimerAfterTheClose", 1, false},
                                           ReleaseCase{"TimerAfterTheWrite", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx72::test
