// cComm on the scripted port library and virtual time: library calls, results, and the timing
// of received blocks, to the millisecond.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "FakeSerialLibrary.h"
#include "SerialLibrary.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72::test {
namespace {

struct Rig {
    explicit Rig(std::uint32_t startTick = 0) : vt(startTick), lib(vt) {
        timer = vt.createTimer();
        comm = std::make_unique<cComm>(lib, vt);
        comm->InitObject(*timer);
        QObject::connect(comm.get(), &cComm::OnComm, [this] { onComm.push_back(vt.now()); });
        QObject::connect(comm.get(), &cComm::PortLost, [this] { lost.push_back(vt.now()); });
    }
    // Opens port 3 at the rate; the poll ticks from now on every 50 ms.
    void open(std::int32_t rate = 9600) {
        lib.setOpenable(3);
        ASSERT_EQ(comm->OpenComm(3, rate), 0);
        lib.calls.clear();
    }

    VirtualTime vt;
    FakeSerialLibrary lib;
    std::unique_ptr<Timer> timer;
    std::unique_ptr<cComm> comm;
    std::vector<std::uint64_t> onComm;  // virtual times of OnComm
    std::vector<std::uint64_t> lost;    // virtual times of PortLost
};

using Calls = std::vector<SioCall>;
const ByteArray kRequest = {0x00, 0x03, 0x00, 0x28, 0x00, 0x01, 0x05, 0xD3};
const ByteArray kPiece1 = {0x00, 0x03, 0x02};
const ByteArray kPiece2 = {0x00, 0xFD, 0x44, 0x05};
const ByteArray kReply = {0x00, 0x03, 0x02, 0x00, 0xFD, 0x44, 0x05};

TEST(cComm, InitObjectStopsTheTimerAndSetsFiftyMilliseconds) {
    VirtualTime vt;
    FakeSerialLibrary lib(vt);
    auto timer = vt.createTimer();
    timer->setInterval(300);
    timer->setEnabled(true);
    cComm comm(lib, vt);
    comm.InitObject(*timer);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 50);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(comm.CurPort(), 1);
    EXPECT_EQ(comm.BaudCode(), 12);
    EXPECT_TRUE(comm.RecvIdle());
    EXPECT_EQ(comm.DataLen(), 0);
}

// The same sequence at every rate: only the code changes, and the open's write timeout is 100
// ms even at 50 bit/s (three byte-times of 20 ms are 60).
TEST(cComm, OpenConfiguresThePortInOrder) {
    const struct { std::int32_t rate, code; } cases[] = {{9600, 12}, {300, 5}, {50, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Rig r;
        r.lib.setOpenable(3);
        EXPECT_EQ(r.comm->OpenComm(3, c.rate), 0);
        EXPECT_EQ(r.lib.calls, (Calls{{"sio_open", 3, {}},
                                      {"sio_ioctl", 3, {c.code, 3}},
                                      {"sio_flowctrl", 3, {0}},
                                      {"sio_DTR", 3, {1}},
                                      {"sio_RTS", 3, {1}},
                                      {"sio_getbaud", 3, {}},
                                      {"sio_SetWriteTimeouts", 3, {100}}}));
        EXPECT_TRUE(r.comm->PortOpen());
        EXPECT_TRUE(r.timer->Enabled());
        EXPECT_EQ(r.comm->CurPort(), 3);
        EXPECT_EQ(r.comm->BaudCode(), c.code);
        // The first poll comes one interval later.
        r.vt.advance(49);
        EXPECT_EQ(r.lib.readCount, 0u);
        r.vt.advance(1);
        EXPECT_EQ(r.lib.readCount, 1u);
        EXPECT_EQ(r.lib.lastReadPort, 3);
        EXPECT_EQ(r.lib.lastReadMax, 1024);
    }
}

// The write timeout of SendData by rate, and the open's own timeout, which is 100 for every
// rate of the table.
TEST(cComm, SendDataUsesATimeoutByRateAndPutsTheSavedOneBack) {
    const struct {
        std::int32_t rate, code, sendTimeout;
    } cases[] = {{50, 0, 10240}, {75, 1, 6827}, {110, 2, 4655}, {134, 3, 3821},  {150, 4, 3413},
                 {300, 5, 1707}, {600, 6, 853}, {1200, 7, 512}, {9600, 12, 512}, {921600, 19, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Rig r;
        r.lib.setOpenable(3);
        ASSERT_EQ(r.comm->OpenComm(3, c.rate), 0);
        EXPECT_EQ(r.lib.callsNamed("sio_ioctl"), (Calls{{"sio_ioctl", 3, {c.code, 3}}}));
        EXPECT_EQ(r.lib.writeTimeoutOf(3), 100);
        r.lib.calls.clear();

        ByteArray frame = kRequest;
        ByteArray* sent = nullptr;
        QObject::connect(r.comm.get(), &cComm::OnSend, [&](ByteArray& b) { sent = &b; });
        r.comm->SendData(frame);
        std::vector<long long> bytes(frame.begin(), frame.end());
        EXPECT_EQ(r.lib.calls, (Calls{{"sio_GetWriteTimeouts", 3, {}},
                                      {"sio_getbaud", 3, {}},
                                      {"sio_SetWriteTimeouts", 3, {c.sendTimeout}},
                                      {"sio_write", 3, bytes},
                                      {"sio_SetWriteTimeouts", 3, {100}}}));
        EXPECT_EQ(sent, &frame);  // the caller's own array, by reference
    }
}

// What the port reports as its rate when it is not a plain positive number, and the halves:
// 1000/16 = 62.5 rounds to 62 (even), so 186, where rounding half up would give 189.
TEST(cComm, OddRateReportsGiveTheLowerLimitsAndRoundHalfToEven) {
    const struct {
        int reported, setupTimeout, sendTimeout;
    } cases[] = {{0, 100, 512}, {-5, 100, 512}, {16, 186, 32000}, {3, 999, 170667}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        Rig r;
        r.lib.setOpenable(3);
        r.lib.setGetBaudResult(3, c.reported);
        ASSERT_EQ(r.comm->OpenComm(3, 9600), 0);
        EXPECT_EQ(r.lib.writeTimeoutOf(3), c.setupTimeout);
        r.lib.calls.clear();
        ByteArray frame = kRequest;
        r.comm->SendData(frame);
        EXPECT_EQ(r.lib.callsNamed("sio_SetWriteTimeouts"),
                  (Calls{{"sio_SetWriteTimeouts", 3, {c.sendTimeout}},
                         {"sio_SetWriteTimeouts", 3, {c.setupTimeout}}}));
    }
}

TEST(cComm, OpenWhileOpenReturnsTwoAndChangesNothing) {
    Rig r;
    r.open(9600);
    r.lib.setOpenable(5);
    EXPECT_EQ(r.comm->OpenComm(5, 300), 2);
    EXPECT_TRUE(r.lib.calls.empty());
    EXPECT_EQ(r.comm->CurPort(), 3);
    EXPECT_EQ(r.comm->BaudCode(), 12);
    EXPECT_TRUE(r.timer->Enabled());
    EXPECT_TRUE(r.comm->PortOpen());
}

TEST(cComm, ARateOutsideTheTableReturnsThreeWithoutALibraryCall) {
    for (std::int32_t rate : {56000, 43000}) {
        SCOPED_TRACE(rate);
        Rig r;
        r.open(9600);
        r.comm->CloseComm();
        r.lib.calls.clear();
        ASSERT_FALSE(r.timer->Enabled());  // a closed port polls nothing
        EXPECT_EQ(r.comm->OpenComm(7, rate), 3);
        EXPECT_TRUE(r.lib.calls.empty());
        EXPECT_EQ(r.comm->CurPort(), 7);
        EXPECT_EQ(r.comm->BaudCode(), -1);
        EXPECT_EQ(r.comm->Baudrate(), 0);
        EXPECT_FALSE(r.timer->Enabled());  // left as it was
        EXPECT_FALSE(r.comm->PortOpen());
        r.comm->CloseComm();
        EXPECT_EQ(r.lib.calls, (Calls{{"sio_close", 7, {}}}));
    }
}

TEST(cComm, AFailedOpenClosesTheNumberAndLeavesThePollStopped) {
    Rig r;
    r.open(9600);
    r.comm->CloseComm();
    r.lib.calls.clear();
    EXPECT_EQ(r.comm->OpenComm(9, 9600), 1);  // 9 does not open
    EXPECT_EQ(r.lib.calls, (Calls{{"sio_open", 9, {}}, {"sio_close", 9, {}}}));
    EXPECT_FALSE(r.comm->PortOpen());
    EXPECT_FALSE(r.timer->Enabled());
}

// SetupPort stops at the first call that fails; nothing after it is applied.
TEST(cComm, AFailedConfigurationCallEndsTheOpenAtThatStep) {
    const char* steps[] = {"sio_ioctl", "sio_flowctrl", "sio_DTR", "sio_RTS"};
    const Calls all = {{"sio_open", 3, {}},
                       {"sio_ioctl", 3, {12, 3}},
                       {"sio_flowctrl", 3, {0}},
                       {"sio_DTR", 3, {1}},
                       {"sio_RTS", 3, {1}}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i]);
        Rig r;
        r.lib.setOpenable(3);
        r.lib.failCall(steps[i]);
        r.timer->setEnabled(true);
        EXPECT_EQ(r.comm->OpenComm(3, 9600), 1);
        Calls expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        expected.push_back({"sio_close", 3, {}});
        EXPECT_EQ(r.lib.calls, expected);
        EXPECT_FALSE(r.comm->PortOpen());
        EXPECT_FALSE(r.lib.isOpen(3));
        EXPECT_FALSE(r.timer->Enabled());
    }
}

TEST(cComm, CloseBeforeAnyOpenClosesPortOne) {
    Rig r;
    r.comm->CloseComm();
    EXPECT_EQ(r.lib.calls, (Calls{{"sio_close", 1, {}}}));
    EXPECT_FALSE(r.comm->PortOpen());
}

// Pieces 70 ms apart are taken at the ticks of 100 and 150 ms: one block, reported on the
// third tick after the one that took the last bytes.
TEST(cComm, PiecesCloserThanTheSilenceGiveOneBlock) {
    Rig r;
    r.open();
    r.lib.deliver(3, 60, kPiece1);
    r.lib.deliver(3, 130, kPiece2);
    r.vt.advance(299);
    EXPECT_TRUE(r.onComm.empty());
    EXPECT_FALSE(r.comm->RecvIdle());
    r.vt.advance(1);
    EXPECT_EQ(r.onComm, (std::vector<std::uint64_t>{300}));
    EXPECT_TRUE(r.comm->RecvIdle());
    EXPECT_EQ(r.comm->DataLen(), 7);
    EXPECT_EQ(r.comm->GetData(), kReply);
    r.vt.advance(1000);
    EXPECT_EQ(r.onComm.size(), 1u);
}

// When the bytes of a block came, for the monitor's times: as the library told of their
// arrival, or, from a library that cannot tell, the poll that took them.
class SilentLibrary : public FakeSerialLibrary {
public:
    using FakeSerialLibrary::FakeSerialLibrary;
    void setArrivalNotice(int, std::function<void()>) override {}
};

TEST(cComm, TheTakenBlockTellsWhenEachPieceCame) {
    for (const bool notices : {true, false}) {
        VirtualTime vt;
        std::unique_ptr<FakeSerialLibrary> lib =
            notices ? std::make_unique<FakeSerialLibrary>(vt) : std::make_unique<SilentLibrary>(vt);
        auto timer = vt.createTimer();
        cComm comm(*lib, vt);
        comm.InitObject(*timer);
        lib->setOpenable(3);
        ASSERT_EQ(comm.OpenComm(3, 9600), 0);
        lib->deliver(3, 60, kPiece1);   // taken at 100
        lib->deliver(3, 130, kPiece2);  // taken at 150
        vt.advance(300);
        ASSERT_EQ(comm.GetData(), kReply);
        const std::uint32_t first = notices ? 60 : 100, second = notices ? 130 : 150;
        EXPECT_EQ(comm.ArrivalTickOfTaken(0), first) << notices;
        EXPECT_EQ(comm.ArrivalTickOfTaken(2), first) << notices;
        EXPECT_EQ(comm.ArrivalTickOfTaken(3), second) << notices;
        EXPECT_EQ(comm.ArrivalTickOfTaken(6), second) << notices;
        // The next block starts afresh.
        lib->deliver(3, 500, kReply);  // taken at 500
        vt.advance(400);
        ASSERT_EQ(comm.GetData(), kReply);
        EXPECT_EQ(comm.ArrivalTickOfTaken(0), 500u) << notices;
        EXPECT_EQ(comm.ArrivalTickOfTaken(3), 500u) << notices;
    }
}

TEST(cComm, AGapLongerThanTheSilenceGivesTwoBlocksThatAddUp) {
    Rig r;
    r.open();
    r.lib.deliver(3, 60, kPiece1);   // taken at 100, reported at 250
    r.lib.deliver(3, 380, kPiece2);  // taken at 400, reported at 550
    r.vt.advance(1000);
    EXPECT_EQ(r.onComm, (std::vector<std::uint64_t>{250, 550}));
    EXPECT_EQ(r.comm->GetData(), kReply);  // no GetData in between: appended
}

// With a 25 ms poll the tick exactly 100 ms after the bytes comes and must not end the block.
TEST(cComm, TheSilenceMustBeStrictlyLongerThanOneHundredMilliseconds) {
    Rig r;
    r.open();
    r.timer->setInterval(25);       // ticks at 25, 50, ...
    r.lib.deliver(3, 10, kPiece1);  // taken at 25
    r.vt.advance(125);
    EXPECT_TRUE(r.onComm.empty());  // the tick at 125 is exactly 100 ms later
    r.vt.advance(25);
    EXPECT_EQ(r.onComm, (std::vector<std::uint64_t>{150}));
}

TEST(cComm, GetDataWithNothingHeldGivesPositionZeroOfTheBuffer) {
    Rig r;
    EXPECT_EQ(r.comm->GetData(), (ByteArray{0}));
    r.open();
    r.lib.deliver(3, 10, kReply);
    r.vt.advance(300);
    EXPECT_EQ(r.comm->GetData(), kReply);
    EXPECT_EQ(r.comm->DataLen(), 0);
    EXPECT_EQ(r.comm->GetData(), (ByteArray{kReply[0]}));
    r.lib.deliver(3, r.vt.now() + 10, {0xAB});
    r.vt.advance(300);
    EXPECT_EQ(r.comm->GetData(), (ByteArray{0xAB}));
}

TEST(cComm, GetDataWhileABlockArrivesTakesWhatCameSoFar) {
    Rig r;
    r.open();
    r.lib.deliver(3, 60, kPiece1);   // taken at 100
    r.lib.deliver(3, 130, kPiece2);  // taken at 150
    r.vt.advance(120);
    EXPECT_EQ(r.comm->GetData(), kPiece1);
    EXPECT_FALSE(r.comm->RecvIdle());  // GetData leaves the block in progress
    r.vt.advance(180);
    EXPECT_EQ(r.onComm, (std::vector<std::uint64_t>{300}));
    EXPECT_EQ(r.comm->GetData(), kPiece2);  // gathered from position 0 again
}

// A close drops what was gathered and stops the poll: bytes held over a close would pass for
// the next open's first reply (or, in a search, for another port's answer).
TEST(cComm, CloseDropsABlockInProgressAndStopsThePoll) {
    Rig r;
    r.open();
    r.lib.deliver(3, 60, kPiece1);   // taken at 100
    r.lib.deliver(3, 130, kPiece2);  // never read: the port is closed by then
    r.vt.advance(120);
    ASSERT_EQ(r.comm->DataLen(), 3);
    const std::uint64_t readsBefore = r.lib.readCount;
    r.comm->CloseComm();
    EXPECT_FALSE(r.timer->Enabled());
    r.vt.advance(500);
    EXPECT_TRUE(r.onComm.empty());
    EXPECT_EQ(r.comm->DataLen(), 0);
    EXPECT_TRUE(r.comm->RecvIdle());
    EXPECT_EQ(r.lib.readCount, readsBefore);  // nothing polled while closed
    // After the next open only the new bytes make the block.
    ASSERT_EQ(r.comm->OpenComm(3, 9600), 0);  // at 620
    r.lib.deliver(3, 650, kPiece2);           // taken at 670
    r.vt.advance(400);
    EXPECT_EQ(r.onComm, (std::vector<std::uint64_t>{820}));
    EXPECT_EQ(r.comm->GetData(), kPiece2);
}

// The silence test across the wraps of the tick count, signed and unsigned: bytes taken at the
// tick of 250 ms and the block reported at 400, as anywhere else.
TEST(cComm, TheSilenceIsRightAcrossTheTickWrap) {
    for (std::uint32_t start : {0u, 0x7FFFFF00u, 0xFFFFFF00u}) {
        SCOPED_TRACE(start);
        Rig r(start);
        r.open();
        r.lib.deliver(3, 240, kReply);
        r.vt.advance(1000);
        EXPECT_EQ(r.onComm, (std::vector<std::uint64_t>{400}));
        EXPECT_EQ(r.comm->GetData(), kReply);
    }
}

// A device that sends faster than any line: each tick takes all that came, what does not fit
// is counted and dropped, and the next reply is heard as soon as the flood ends.
TEST(cComm, AFullBufferDropsTheRestCountsItAndGoesOn) {
    Rig r;
    r.open();
    ByteArray flood(cComm::kRecvBufSize + 3000);
    std::iota(flood.begin(), flood.end(), 0);  // 0, 1, ... 255, 0, ...
    r.lib.deliver(3, 10, flood);
    r.vt.advance(60);  // the first tick, at 50, takes it all
    EXPECT_EQ(r.lib.readableCount(3), 0u);
    EXPECT_EQ(r.comm->DataLen(), cComm::kRecvBufSize);
    r.vt.advance(200);
    EXPECT_EQ(r.onComm, (std::vector<std::uint64_t>{200}));
    EXPECT_EQ(r.comm->TakeDroppedCount(), 3000);
    EXPECT_EQ(r.comm->TakeDroppedCount(), 0);  // counted once
    const ByteArray got = r.comm->GetData();
    EXPECT_EQ(got, ByteArray(flood.begin(), flood.begin() + cComm::kRecvBufSize));
    r.lib.deliver(3, r.vt.now() + 10, kReply);
    r.vt.advance(300);
    EXPECT_EQ(r.onComm.size(), 2u);
    EXPECT_EQ(r.comm->GetData(), kReply);
}

// However fast a device sends, one tick takes at most its bound, and the poll comes back.
TEST(cComm, ATickTakesAtMostItsBound) {
    Rig r;
    r.open();
    r.lib.deliver(3, 10, ByteArray(3 * cComm::kMaxReadPerTick, 0xAA));
    r.vt.advance(50);
    EXPECT_EQ(r.lib.readableCount(3), 2u * cComm::kMaxReadPerTick);
    r.vt.advance(100);  // two ticks more drain it
    EXPECT_EQ(r.lib.readableCount(3), 0u);
    r.vt.advance(200);
    ASSERT_EQ(r.onComm.size(), 1u);
    EXPECT_EQ(r.comm->TakeDroppedCount(), 3 * cComm::kMaxReadPerTick - cComm::kRecvBufSize);
}

TEST(cComm, TheSilenceSinceTheLastBytes) {
    Rig r;
    r.open();
    EXPECT_EQ(r.comm->MsSinceLastReceive(), UINT32_MAX);  // nothing ever came
    EXPECT_EQ(r.comm->Baudrate(), 9600);
    r.lib.deliver(3, 60, kPiece1);  // taken at 100
    r.vt.advance(130);
    EXPECT_EQ(r.comm->MsSinceLastReceive(), 30u);
    r.vt.advance(470);
    EXPECT_EQ(r.comm->MsSinceLastReceive(), 500u);
}

TEST(cComm, GetComPortListProbesAllHundredNumbers) {
    const std::vector<std::vector<int>> openable = {{}, {2, 7, 100}, {}};
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        Rig r;
        std::vector<int> ports = openable[variant];
        if (variant == 2) {
            ports.resize(100);
            std::iota(ports.begin(), ports.end(), 1);
        }
        for (int p : ports) r.lib.setOpenable(p);
        std::vector<std::int32_t> list = {42};
        EXPECT_EQ(r.comm->GetComPortList(list), static_cast<std::int32_t>(ports.size()));
        ASSERT_EQ(list.size(), 100u);
        std::vector<std::int32_t> expected(100, 0);
        std::copy(ports.begin(), ports.end(), expected.begin());
        EXPECT_EQ(list, expected);
        Calls calls;
        for (int n = 1; n <= 100; ++n) {
            calls.push_back({"sio_open", n, {}});
            calls.push_back({"sio_close", n, {}});
        }
        EXPECT_EQ(r.lib.calls, calls);
        for (int p : ports) EXPECT_FALSE(r.lib.isOpen(p));
    }
}

TEST(cComm, ALostDeviceClosesThePortAndIsReportedOnce) {
    Rig r;
    r.open();
    r.lib.deliver(3, 60, kPiece1);  // taken at 100
    r.lib.setPortLostAt(3, 120);
    r.vt.advance(1000);
    EXPECT_EQ(r.lost, (std::vector<std::uint64_t>{150}));
    EXPECT_FALSE(r.comm->PortOpen());
    EXPECT_EQ(r.lib.callsNamed("sio_close"), (Calls{{"sio_close", 3, {}}}));
    // The block taken before the loss is reported at once and kept.
    EXPECT_EQ(r.onComm, (std::vector<std::uint64_t>{150}));
    EXPECT_EQ(r.comm->GetData(), kPiece1);
    EXPECT_FALSE(r.timer->Enabled());         // a closed port polls nothing
    EXPECT_EQ(r.comm->OpenComm(3, 9600), 1);  // the device is gone
}

TEST(cComm, TheEndStopsThePollAndClosesThePort) {
    Rig r;
    r.open();
    r.comm.reset();
    EXPECT_FALSE(r.timer->Enabled());
    EXPECT_EQ(r.lib.calls, (Calls{{"sio_close", 3, {}}}));

    // The timer belongs to the holder and may be gone first.
    Rig s;
    s.open();
    s.timer.reset();
    s.comm.reset();
    EXPECT_EQ(s.lib.calls, (Calls{{"sio_close", 3, {}}}));
}

}  // namespace
}  // namespace kx72::test

namespace kx72::test {
namespace {

// A reader of its own holds the port: the poll rests (through a new open too), the library's
// notice says when bytes came, and ReadWaiting takes them at once.
TEST(cComm, AReaderOfItsOwnIsToldOfBytesAndTakesThemWhileThePollRests) {
    Rig r;
    r.comm->PausePoll(true);
    r.open();
    EXPECT_FALSE(r.timer->Enabled());
    std::vector<std::uint64_t> told;
    QObject::connect(r.comm.get(), &cComm::BytesWaiting, [&] { told.push_back(r.vt.now()); });
    r.lib.deliver(3, 37, kPiece1);
    r.lib.deliver(3, 41, kPiece2);
    r.vt.advance(38);
    EXPECT_EQ(told, (std::vector<std::uint64_t>{37}));
    ByteArray got;
    EXPECT_EQ(r.comm->ReadWaiting(got), 3);
    EXPECT_EQ(got, kPiece1);
    r.vt.advance(10);
    EXPECT_EQ(r.comm->ReadWaiting(got), 4);
    EXPECT_EQ(got, kReply);
    EXPECT_EQ(r.comm->MsSinceLastReceive(), 0u);
    EXPECT_EQ(r.comm->ReadWaiting(got), 0);
    EXPECT_EQ(r.lib.readCount, 3u);  // only the reader's reads: the poll rested
    EXPECT_TRUE(r.onComm.empty());

    // Given back, the poll runs again; after a close no notice comes.
    r.comm->PausePoll(false);
    EXPECT_TRUE(r.timer->Enabled());
    r.comm->CloseComm();
    r.lib.deliver(3, r.vt.now() + 5, kPiece1);
    r.vt.advance(100);
    EXPECT_EQ(told.size(), 2u);
}

TEST(cComm, AReaderOfItsOwnHearsTheLoss) {
    Rig r;
    r.comm->PausePoll(true);
    r.open();
    r.lib.setPortLostAt(3, 20);
    r.vt.advance(30);
    ByteArray got;
    EXPECT_EQ(r.comm->ReadWaiting(got), -1);
    EXPECT_FALSE(r.comm->PortOpen());
    EXPECT_EQ(r.lost.size(), 1u);
}

}  // namespace
}  // namespace kx72::test
