// The link on virtual time, over the scripted port library with the simulated module behind
// it: replies end on their length or on silence, retries, no answer, echoes, the traffic log.

#include <gtest/gtest.h>

#include <QBuffer>
#include <algorithm>
#include <memory>

#include "FakeSerialLibrary.h"
#include "ModuleLink.h"
#include "ModuleRig.h"
#include "Registers.h"
#include "SimulatedModule.h"
#include "Timer.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72::test {
namespace {

using commission::ModuleLink;

// A module at the rate given.
sim::ModuleState AtRate(int rate) {
    sim::ModuleState state;
    state.baudCode = sim::BaudCodeOf(rate).value();
    return state;
}

struct LinkRig : ModuleRig {
    explicit LinkRig(int rate = 9600, sim::Faults faults = {})
        : ModuleRig(AtRate(rate), faults, rate) {
        link->setClock([this] { return static_cast<std::int64_t>(1000000 + vt.now()); });
    }
    // Runs one exchange and notes how long it took.
    RequestResult exchange(const ByteArray& frame) {
        const std::uint64_t start = vt.now();
        RequestResult r = RunToEnd(vt, link->exchange(frame));
        tookMs = vt.now() - start;
        return r;
    }

    std::uint64_t tookMs = 0;
};

const ByteArray kReadCh1 = ReadRegistersFrame(Register::Channel1Temperature, 1);

// A reply ends as soon as its length is in: the request's line time, the module's delay and
// the reply's line time, on no poll grid and with no reply delay.
TEST(ModuleLink, AReplyEndsWhenItsLengthIsIn) {
    struct Case {
        int rate;
        std::uint64_t expectedMs;  // 8 bytes out, 10 ms, 7 bytes back
    } cases[] = {{9600, 9 + 10 + 8}, {115200, 1 + 10 + 1}, {300, 267 + 10 + 234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        LinkRig rig(c.rate);
        const RequestResult r = rig.exchange(kReadCh1);
        EXPECT_EQ(r.end, RequestEnd::Answered);
        EXPECT_EQ(RegisterValues(r.reply), (std::vector<std::uint16_t>{253}));
        EXPECT_EQ(rig.tookMs, c.expectedMs);
        EXPECT_EQ(rig.link->sentCount(), 1);
    }
}

// Four registers in 13 bytes come in bursts of 16 at most: all in one, after its line time.
TEST(ModuleLink, ALongerReplyInBurstsIsOneAnswer) {
    LinkRig rig(9600);
    const RequestResult r = rig.exchange(ReadRegistersFrame(0, 6));  // 17 bytes back, two bursts
    ASSERT_EQ(r.end, RequestEnd::Answered);
    EXPECT_EQ(RegisterValues(r.reply), (std::vector<std::uint16_t>{0, 1, 0, 5, 0, 315}));
    EXPECT_EQ(rig.tookMs, 9u + 10u + 18u);
}

// A reply that comes a byte at a time, as on a slow line, is read when it can all have come,
// not at every byte's notice; and it is handed over as soon as its last byte is in.
TEST(ModuleLink, AReplyThatTricklesInIsReadInAFewReads) {
    LinkRig rig(9600);
    const ByteArray reply = {0x00, 0x03, 0x02, 0x00, 0xFD, 0x44, 0x05};
    std::vector<ByteArray> bytes;
    for (std::uint8_t b : reply) bytes.push_back({b});
    rig.lib.addResponder({1, kReadCh1, {}, 10, bytes, 1});
    const std::uint64_t reads = rig.lib.readCount;
    const RequestResult r = rig.exchange(kReadCh1);
    ASSERT_EQ(r.end, RequestEnd::Answered);
    EXPECT_EQ(RegisterValues(r.reply), (std::vector<std::uint16_t>{253}));
    EXPECT_LE(rig.lib.readCount - reads, 2u);  // the first byte, then the rest: not one a byte
    EXPECT_EQ(rig.tookMs, 10u + 6u);  // the module's delay and six gaps: the last byte's time
}

// A reply that stops short ends after 3.5 characters of silence, at least 20 ms, is refused,
// and the request is sent again.
TEST(ModuleLink, AReplyThatStopsShortEndsOnSilenceAndIsRetried) {
    LinkRig rig(9600);
    int writes = 0;
    rig.lib.setModule(1, [&](const ByteArray&, int) {
        ++writes;
        ByteArray reply = {0x00, 0x03, 0x02, 0x00, 0xFD};
        AppendCRC(reply);
        if (writes == 1)
            reply.resize(4);  // cut short
        return std::vector<FakeSerialLibrary::Arrival>{{20, reply}};
    });
    std::vector<std::pair<std::uint64_t, BlockKind>> judged;
    QObject::connect(&rig.link->queue(), &RequestQueue::BlockJudged,
                     [&](const ByteArray&, const BlockJudgement& j, const Request*) {
                         judged.push_back({rig.vt.now(), j.kind});
                     });
    const RequestResult r = rig.exchange(kReadCh1);
    EXPECT_EQ(r.end, RequestEnd::Answered);
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged[0].first, 20u + 20u);  // the 4 bytes, then 20 ms of silence
    EXPECT_EQ(judged[0].second, BlockKind::BadCrc);
    EXPECT_EQ(judged[1].second, BlockKind::Answer);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(ModuleLink::SilenceMs(300), 117);
    EXPECT_EQ(ModuleLink::SilenceMs(115200), 20);
}

TEST(ModuleLink, NoAnswerAfterItsRetries) {
    for (int retries : {0, 1, 3}) {
        SCOPED_TRACE(retries);
        LinkRig rig(9600);
        rig.module.present = false;
        rig.link->setRetries(retries);
        const int answerTime = rig.link->queue().answerTimeMs(Request{"", kReadCh1, 0});
        const RequestResult r = rig.exchange(kReadCh1);
        EXPECT_EQ(r.end, RequestEnd::NoAnswer);
        EXPECT_EQ(rig.link->sentCount(), retries + 1);
        // Each try waits its answer time; a retry waits one more, for a late answer to the
        // try before it, and then goes out at once on the quiet line.
        EXPECT_EQ(rig.tookMs, static_cast<std::uint64_t>((2 * retries + 1) * answerTime));
    }
}

TEST(ModuleLink, AnExceptionIsAnAnswerOfTheModuleAndNotRetried) {
    sim::Faults faults;
    faults.exceptions[Register::Channel1Temperature] = 0x04;
    LinkRig rig(9600, faults);
    const RequestResult r = rig.exchange(kReadCh1);
    EXPECT_EQ(r.end, RequestEnd::Exception);
    EXPECT_EQ(r.judgement.exceptionCode, 0x04);
    EXPECT_EQ(rig.link->sentCount(), 1);
}

TEST(ModuleLink, BehindAnEchoingAdapterTheEchoIsTakenOff) {
    sim::Faults faults;
    faults.echo = true;
    LinkRig rig(9600, faults);
    RequestResult r = rig.exchange(kReadCh1);
    ASSERT_EQ(r.end, RequestEnd::Answered);
    EXPECT_EQ(RegisterValues(r.reply), (std::vector<std::uint16_t>{253}));
    // A write's answer has its request's bytes: after the echo it still comes.
    r = rig.exchange(WriteRegisterFrame(Register::Channel1Offset, 15));
    EXPECT_EQ(r.end, RequestEnd::Answered);
    EXPECT_EQ(rig.module.state().channel1Offset, 15);
    EXPECT_TRUE(rig.link->queue().echoing());
}

TEST(ModuleLink, EveryFrameGoesToTheTrafficLogWithItsTime) {
    LinkRig rig(9600);
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    rig.link->setTrafficLog(&log);
    rig.link->setRetries(0);
    rig.exchange(kReadCh1);
    rig.module.present = false;
    rig.exchange(kReadCh1);
    EXPECT_EQ(log.data().toStdString(),
              "1000000 TX 00 03 00 28 00 01 05 D3\n"
              "1000027 RX 00 03 02 00 FD 44 05 (answer)\n"
              "1000027 TX 00 03 00 28 00 01 05 D3\n"
              "1000313 NOANSWER 00 03 00 28 00 01 05 D3\n");
}

// While the link holds the port the window's poll rests; the link gives it back.
TEST(ModuleLink, ThePollRestsWhileTheLinkHoldsThePort) {
    LinkRig rig(9600);
    EXPECT_FALSE(rig.poll->Enabled());
    const std::uint64_t reads = rig.lib.readCount;
    rig.vt.advance(1000);
    EXPECT_EQ(rig.lib.readCount, reads);
    rig.link.reset();
    EXPECT_TRUE(rig.poll->Enabled());
}

TEST(ModuleLink, AfterAnInterruptNothingNewGoesOut) {
    LinkRig rig(9600);
    rig.link->interrupt();
    const RequestResult r = rig.exchange(kReadCh1);
    EXPECT_EQ(r.end, RequestEnd::NoAnswer);
    EXPECT_EQ(rig.link->sentCount(), 0);
    EXPECT_TRUE(rig.lib.callsNamed("sio_write").empty());
}

// A request held behind the outstanding one when the interrupt came is dropped for good; once
// resumed, new requests go out and are answered.
TEST(ModuleLink, AfterAResumeRequestsGoOutAgain) {
    LinkRig rig(9600);
    std::vector<std::string> finished;
    QObject::connect(
        rig.link.get(), &ModuleLink::Finished,
        [&](const Request& request, const RequestResult& result) {
            finished.push_back(request.key +
                               (result.end == RequestEnd::Answered ? " answered" : " none"));
        });
    rig.link->submit(kReadCh1, "out");
    rig.link->submit(kReadCh1, "held");
    rig.link->interrupt();
    rig.link->resume();
    EXPECT_FALSE(rig.link->interrupted());
    EXPECT_EQ(rig.exchange(kReadCh1).end, RequestEnd::Answered);
    rig.vt.advance(2000);
    EXPECT_EQ(rig.link->sentCount(), 2);  // "out" and the exchange, never "held"
    ASSERT_GE(finished.size(), 2u);
    EXPECT_EQ(finished.front(), "out answered");
    EXPECT_EQ(std::count(finished.begin(), finished.end(), "held answered"), 0);
}

}  // namespace
// A device that floods the line: what the link keeps stays within the receive buffer's bound,
// the rest is counted as dropped and told; the request in flight ends without an answer, and
// the first request after the flood is answered.
TEST(ModuleLink, AFloodIsBoundedCountedAndTheNextRequestIsAnswered) {
    LinkRig rig(9600);
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    rig.link->setTrafficLog(&log);
    rig.link->setRetries(0);
    qint64 dropped = 0;
    QObject::connect(rig.link.get(), &ModuleLink::BytesDropped, [&](qint64 n) { dropped += n; });
    // 64 KiB every 10 ms for 3 s, from now on: far more than any serial line carries.
    const ByteArray chunk(64 * 1024, 0x5A);
    const std::uint64_t floodEnd = rig.vt.now() + 3000;
    qint64 flooded = 0;
    auto flood = rig.vt.createTimer();
    QObject::connect(flood.get(), &Timer::Tick, [&] {
        if (rig.vt.now() >= floodEnd) {
            flood->setEnabled(false);
            return;
        }
        rig.lib.deliver(1, rig.vt.now(), chunk);
        flooded += static_cast<qint64>(chunk.size());
    });
    flood->setInterval(10);
    flood->setEnabled(true);

    const RequestResult during = rig.exchange(kReadCh1);
    EXPECT_EQ(during.end, RequestEnd::NoAnswer);
    rig.vt.advance(floodEnd - rig.vt.now());
    const RequestResult after = rig.exchange(kReadCh1);
    ASSERT_EQ(after.end, RequestEnd::Answered);
    EXPECT_EQ(RegisterValues(after.reply), (std::vector<std::uint16_t>{253}));
    EXPECT_GE(rig.vt.now(), floodEnd);

    // Every byte that came, the flood and the answer drowned in it, was either kept in the one
    // block or counted as dropped.
    const std::string text = log.data().toStdString();
    EXPECT_NE(text.find("5A 5A ... (共 20480 字节) (length)"), std::string::npos) << text;
    EXPECT_NE(text.find(" DROPPED "), std::string::npos);
    EXPECT_EQ(dropped + cComm::kRecvBufSize, flooded + 7);
    // No block shows more than its head.
    for (const QByteArray& line : log.data().split('\n'))
        EXPECT_LT(line.size(), 200) << line.toStdString();
}

// RTU has no transaction id: an answer that comes after its request's answer time must not be
// taken for the next request's, within one run of the link or by the next program to open the
// port.
TEST(ModuleLink, ALateAnswerIsNotTakenForTheNextRequest) {
    LinkRig rig(9600);
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    rig.link->setTrafficLog(&log);
    rig.link->setRetries(0);
    const ByteArray readAddress = ReadRegistersFrame(Register::StationAddress, 1);
    const int answerTime = rig.link->queue().answerTimeMs(Request{"", readAddress, 0});
    // The address answers 400 ms late, past its answer time; the channel in time.
    rig.module.replyDelayMs = 400;
    std::uint64_t sentAt = rig.vt.now();
    EXPECT_EQ(rig.exchange(readAddress).end, RequestEnd::NoAnswer);
    rig.module.replyDelayMs = 10;
    const RequestResult ch1 = rig.exchange(kReadCh1);
    ASSERT_EQ(ch1.end, RequestEnd::Answered);
    EXPECT_EQ(RegisterValues(ch1.reply), (std::vector<std::uint16_t>{253}));
    // The late answer (8 + 400 + 8 ms after the request) was heard as asked for by nobody,
    // and the channel went out one more answer time later, once the line had been quiet.
    const std::string text = log.data().toStdString();
    EXPECT_NE(text.find("RX 00 03 02 00 01 44 44 (unasked)"), std::string::npos) << text;
    const auto& writes = rig.lib.callsNamed("sio_write");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_GE(rig.vt.now() - sentAt, static_cast<std::uint64_t>(2 * answerTime));

    // The same late answer, with nothing more to ask: the port is given back only after it.
    rig.module.replyDelayMs = 400;
    EXPECT_EQ(rig.exchange(readAddress).end, RequestEnd::NoAnswer);
    sentAt = rig.vt.now();
    RunToEnd(rig.vt, rig.link->settle());
    EXPECT_GE(rig.vt.now() - sentAt, static_cast<std::uint64_t>(answerTime));
    EXPECT_EQ(rig.lib.readableCount(1), 0u);
    std::size_t unasked = 0;
    for (std::size_t at = text.size();
         (at = log.data().toStdString().find("(unasked)", at)) != std::string::npos; ++at)
        ++unasked;
    EXPECT_EQ(unasked, 1u);
}

// Settling costs nothing while every request was answered.
TEST(ModuleLink, SettlingAfterAnsweredRequestsTakesNoTime) {
    LinkRig rig(9600);
    ASSERT_EQ(rig.exchange(kReadCh1).end, RequestEnd::Answered);
    const std::uint64_t before = rig.vt.now();
    RunToEnd(rig.vt, rig.link->settle());
    EXPECT_EQ(rig.vt.now(), before);
}

// What waits in the port when the link takes it was asked for by nobody: it is dropped and
// logged, and the first answer is the first request's own.
TEST(ModuleLink, WhatWaitsAtOpenIsDroppedAndLogged) {
    LinkRig rig(9600);
    rig.link.reset();
    ByteArray stale = {0x00, 0x03, 0x02, 0x00, 0x01};
    AppendCRC(stale);
    rig.lib.deliver(1, rig.vt.now(), stale);
    rig.vt.advance(5);
    rig.link = std::make_unique<ModuleLink>(rig.comm, rig.vt);
    EXPECT_EQ(rig.lib.readableCount(1), 0u);
    // The log, set once the link is there, still hears of it.
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    rig.link->setClock([] { return std::int64_t{7}; });
    rig.link->setTrafficLog(&log);
    const RequestResult r = rig.exchange(kReadCh1);
    ASSERT_EQ(r.end, RequestEnd::Answered);
    EXPECT_EQ(RegisterValues(r.reply), (std::vector<std::uint16_t>{253}));
    EXPECT_EQ(log.data().toStdString(),
              "7 RX 00 03 02 00 01 44 44 (unasked)\n"
              "7 TX 00 03 00 28 00 01 05 D3\n"
              "7 RX 00 03 02 00 FD 44 05 (answer)\n");
}

// The time the module is given to begin its answer is the link's to set.
TEST(ModuleLink, ASlowModuleIsAnsweredWithinALongerTimeout) {
    for (const int timeout : {250, 1000}) {
        SCOPED_TRACE(timeout);
        LinkRig rig(9600);
        rig.link->setRetries(0);
        rig.link->setAnswerTimeoutMs(timeout);
        rig.module.replyDelayMs = 600;
        EXPECT_EQ(rig.link->queue().answerTimeMs(Request{"", kReadCh1, 0}), 16 + 20 + timeout);
        EXPECT_EQ(rig.exchange(kReadCh1).end,
                  timeout > 600 ? RequestEnd::Answered : RequestEnd::NoAnswer);
    }
}

// A port whose device went away answers nothing: a request ends at once, nothing is sent.
TEST(ModuleLink, OnALostPortARequestEndsAtOnce) {
    LinkRig rig(9600);
    rig.lib.setPortLostAt(1, rig.vt.now() + 5);
    rig.vt.advance(10);
    EXPECT_EQ(rig.exchange(kReadCh1).end, RequestEnd::NoAnswer);  // the read that finds it gone
    ASSERT_FALSE(rig.comm.PortOpen());
    const std::size_t writes = rig.lib.callsNamed("sio_write").size();
    EXPECT_EQ(rig.exchange(kReadCh1).end, RequestEnd::NoAnswer);
    EXPECT_EQ(rig.tookMs, 0u);
    EXPECT_EQ(rig.lib.callsNamed("sio_write").size(), writes);
}

}  // namespace kx72::test
