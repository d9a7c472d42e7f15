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

// The detector does not look at what comes back: a reply, an echo and noise all end it.
struct AnswerCase {
    const char* name;
    ByteArray bytes;
};

class AnswerOfAnyKind : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerOfAnyKind, EndsTheSearchAtThePortAndRateOfItsTrial) {
    DetectorRig rig;
    rig.lib.setOpenable(1);
    rig.lib.addResponder({1, ProbeBytes(), {}, 10, {GetParam().bytes}});
    rig.start();
    rig.vt.advance(5000);

    // Trial at 300 ms; bytes at 310, taken by the poll at 350, reported at 500 (more than
    // 100 ms quiet), handled 300 ms later.
    const std::string hex = GetHEXString(GetParam().bytes);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"300 Start 1 300", "800 Recv " + hex,
                                                    "800 End 1 300 ok", "800 AllOK"}));
    EXPECT_EQ(rig.det, nullptr);
    EXPECT_FALSE(rig.lib.isOpen(1));
    EXPECT_FALSE(rig.comm->PortOpen());
    EXPECT_FALSE(rig.pace->Enabled());
    EXPECT_EQ(rig.pace->Interval(), 300);
}

INSTANTIATE_TEST_SUITE_P(Detector, AnswerOfAnyKind,
                         ::testing::Values(AnswerCase{"ModuleReply", ProbeReply()},
                                           AnswerCase{"EchoOfTheProbe", ProbeBytes()},
                                           AnswerCase{"OneNoiseByte", {0xFF}}),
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

// A module too slow for its trial: the port object still reports the block after the close,
// and the search takes it where it stands then.
struct LateCase {
    const char* name;
    std::uint64_t replyDelayMs;
    std::vector<std::string> expected;
};

class LateReport : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateReport, IsTakenWithThePortAndRateInForceAtTheReport) {
    DetectorRig rig;
    rig.lib.setOpenable(1);
    rig.lib.addResponder({1, ProbeBytes(), {300}, GetParam().replyDelayMs, {ProbeReply()}});
    rig.start();
    rig.vt.advance(10000);
    EXPECT_EQ(rig.events, GetParam().expected);
}

const std::string kReplyHex = GetHEXString(ProbeReply());

INSTANTIATE_TEST_SUITE_P(
    Detector, LateReport,
    ::testing::Values(
        // Taken by the poll at 1650, reported at 1800 just after the wait ran out (the pacing
        // timer was armed first): the ended trial's port and rate, in the 10 ms pause.
        LateCase{"InThePauseAfterItsTrial",
                 1310,
                 {"300 Start 1 300", "1800 End 1 300 fail", "2100 Recv " + kReplyHex,
                  "2100 End 1 300 ok", "2100 AllOK"}},
        // Taken at 1750; the next trial reopens at 1810 and its first poll (1860) reports it:
        // the block is laid at the door of the 600 bit/s trial.
        LateCase{"DuringTheNextTrial",
                 1410,
                 {"300 Start 1 300", "1800 End 1 300 fail", "1810 Start 1 600",
                  "2160 Recv " + kReplyHex, "2160 End 1 600 ok", "2160 AllOK"}}),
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
