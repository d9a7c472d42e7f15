// One request at a time: held requests, answer times, the wait for a quiet line after a
// request without an answer, echoes, and every block judged against its own request.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "FrameCodec.h"
#include "RequestQueue.h"
#include "Timer.h"
#include "VirtualTime.h"

namespace kx72::test {
namespace {

ByteArray Frame(const std::string& hex) {
    ByteArray f = GetByteArrForHexString(hex, " ").value();
    AppendCRC(f);
    return f;
}

const ByteArray kReadCh1 = Frame("00 03 00 28 00 01");
const ByteArray kReplyCh1 = Frame("00 03 02 00 FD");
const ByteArray kReadCh2 = Frame("00 03 00 29 00 01");
const ByteArray kReplyCh2 = Frame("00 03 02 00 F8");
const ByteArray kWriteOffset = Frame("00 06 01 F4 00 0F");

// A line on virtual time: records what is written, and is quiet for as long as no bytes came.
struct FakeLine : RequestLine {
    explicit FakeLine(VirtualTime& time) : vt(time) {}
    void writeFrame(ByteArray& frame) override { written.push_back(frame); }
    std::int32_t lineRate() const override { return rate; }
    int handOverMs() const override { return handOver; }
    bool busy() const override { return waiting; }
    int silentMs() const override {
        return lastBytesAt < 0 ? INT_MAX : static_cast<int>(vt.now() - lastBytesAt);
    }
    VirtualTime& vt;
    std::vector<ByteArray> written;
    std::int32_t rate = 9600;
    int handOver = 500;
    long long lastBytesAt = -1;
    bool waiting = false;
};

struct Ending {
    std::string key;
    RequestEnd end;
    std::uint64_t at;
    std::optional<BlockKind> refused;
    ByteArray reply;
};

struct Judged {
    BlockKind kind;
    std::string request;  // key of the outstanding request, "" when none
};

class RequestQueueTest : public ::testing::Test {
protected:
    RequestQueueTest() {
        QObject::connect(&queue, &RequestQueue::Sent, [this](const Request& r) {
            sent.push_back({r.key, vt.now()});
        });
        QObject::connect(&queue, &RequestQueue::Ended,
                         [this](const Request& r, const RequestResult& res) {
                             endings.push_back({r.key, res.end, vt.now(), res.refused, res.reply});
                         });
        QObject::connect(&queue, &RequestQueue::BlockJudged,
                         [this](const ByteArray&, const BlockJudgement& j, const Request* r) {
                             judged.push_back({j.kind, r ? r->key : ""});
                         });
    }
    // A block handed over by the holder, which ended it after silenceMs without bytes.
    void bytesCome(const ByteArray& block, long long silenceMs = 100) {
        line.lastBytesAt = static_cast<long long>(vt.now()) - silenceMs;
        queue.takeBlock(block);
    }
    std::vector<std::string> sentKeys() const {
        std::vector<std::string> keys;
        for (const auto& s : sent) keys.push_back(s.first);
        return keys;
    }

    VirtualTime vt;
    FakeLine line{vt};
    RequestQueue queue{line, vt.createTimer()};
    std::vector<std::pair<std::string, std::uint64_t>> sent;
    std::vector<Ending> endings;
    std::vector<Judged> judged;
};

TEST_F(RequestQueueTest, HeldRequestsGoOutInOrderEachAfterTheOneBefore) {
    queue.submit({"ch1", kReadCh1, 2});
    queue.submit({"ch2", kReadCh2, 3});
    EXPECT_EQ(line.written, (std::vector<ByteArray>{kReadCh1}));
    EXPECT_EQ(queue.heldCount(), 1u);
    ASSERT_NE(queue.outstanding(), nullptr);
    EXPECT_EQ(queue.outstanding()->key, "ch1");

    vt.advance(100);
    bytesCome(kReplyCh1);
    EXPECT_EQ(line.written, (std::vector<ByteArray>{kReadCh1, kReadCh2}));
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].key, "ch1");
    EXPECT_EQ(endings[0].end, RequestEnd::Answered);
    EXPECT_EQ(endings[0].reply, kReplyCh1);

    bytesCome(kReplyCh2);
    ASSERT_EQ(endings.size(), 2u);
    EXPECT_EQ(endings[1].key, "ch2");
    EXPECT_EQ(queue.outstanding(), nullptr);
    EXPECT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged[1].request, "ch2");
}

TEST_F(RequestQueueTest, AskingAgainWhileHeldReplacesTheRequestInItsPlace) {
    queue.submit({"first", kReadCh1, 2});
    queue.submit({"offset", Frame("00 06 01 F4 00 01"), 0});
    queue.submit({"ch2", kReadCh2, 3});
    queue.submit({"offset", kWriteOffset, 0});  // newer value, same place
    queue.submit({"first", kReadCh1, 2});       // outstanding already: a new one at the end
    EXPECT_EQ(queue.heldCount(), 3u);
    bytesCome(kReplyCh1);
    bytesCome(kWriteOffset);
    bytesCome(kReplyCh2);
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"first", "offset", "ch2", "first"}));
    EXPECT_EQ(line.written[1], kWriteOffset);
}

// The answer time: both frames' line time at the rate, the holder's hand-over and the
// module's margin.
TEST_F(RequestQueueTest, ARequestWithoutAnAnswerEndsAtItsAnswerTime) {
    struct Case {
        std::int32_t rate;
        int expected;
    } cases[] = {{300, 500 + 250 + 500}, {9600, 16 + 250 + 500}, {115200, 2 + 250 + 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        endings.clear();
        line.rate = c.rate;
        const Request read{"ch1", kReadCh1, 2};  // 8 bytes out, 7 back
        EXPECT_EQ(queue.answerTimeMs(read), c.expected);
        const std::uint64_t start = vt.now();
        queue.submit(read);
        vt.advance(static_cast<std::uint64_t>(c.expected) - 1);
        EXPECT_TRUE(endings.empty());
        vt.advance(1);
        ASSERT_EQ(endings.size(), 1u);
        EXPECT_EQ(endings[0].end, RequestEnd::NoAnswer);
        EXPECT_EQ(endings[0].at, start + static_cast<std::uint64_t>(c.expected));
        EXPECT_FALSE(endings[0].refused);
        vt.advance(1000);
    }
    // At 300 bit/s the longest exchange, a write of both offsets, still fits.
    line.rate = 300;
    const Request both{"both", Frame("00 10 01 F4 00 02 04 00 0F FF F1"), 0};
    EXPECT_EQ(queue.answerTimeMs(both), LineTimeMs(13 + 8, 300) + 250 + 500);
}

TEST_F(RequestQueueTest, AfterNoAnswerTheNextWaitsForAQuietLine) {
    queue.submit({"ch1", kReadCh1, 2});
    queue.submit({"ch2", kReadCh2, 3});
    const int answerTime = queue.answerTimeMs({"ch1", kReadCh1, 2});
    vt.advance(static_cast<std::uint64_t>(answerTime) - 40);
    line.lastBytesAt = static_cast<long long>(vt.now());  // bytes, refused ones, came late
    queue.takeBlock(Frame("00 03 02 00"));
    vt.advance(40);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].refused, BlockKind::WrongLength);
    EXPECT_EQ(line.written.size(), 1u);  // the line was not quiet yet
    // A late reply in the gap is nobody's answer.
    vt.advance(60);
    bytesCome(kReplyCh1, 0);
    EXPECT_EQ(judged.back().kind, BlockKind::Unrequested);
    EXPECT_EQ(line.written.size(), 1u);
    vt.advance(149);
    EXPECT_EQ(line.written.size(), 1u);
    vt.advance(1);
    ASSERT_EQ(line.written.size(), 2u);
    EXPECT_EQ(line.written[1], kReadCh2);
}

// With nothing outstanding a request still waits while bytes come in or wait to be handed
// over, so that its reply does not join them; a line that never falls silent holds it 2 s.
TEST_F(RequestQueueTest, ARequestWaitsWhileBytesAreComingIn) {
    line.waiting = true;
    queue.submit({"ch1", kReadCh1, 2});
    EXPECT_TRUE(line.written.empty());
    vt.advance(120);
    line.waiting = false;
    line.lastBytesAt = static_cast<long long>(vt.now());
    vt.advance(29);
    EXPECT_TRUE(line.written.empty());
    vt.advance(1);  // the check after the bytes stopped
    EXPECT_EQ(line.written.size(), 1u);

    bytesCome(kReplyCh1);
    line.waiting = true;  // chatter from now on
    queue.submit({"ch2", kReadCh2, 3});
    vt.advance(1999);
    EXPECT_EQ(line.written.size(), 1u);
    vt.advance(1);
    EXPECT_EQ(line.written.size(), 2u);
}

TEST_F(RequestQueueTest, ARefusedBlockLeavesTheRequestOutstanding) {
    queue.submit({"ch1", kReadCh1, 2});
    bytesCome(Frame("00 04 02 12 34"));  // another function
    bytesCome(Frame("00 03 02 00"));     // too short for its layout
    EXPECT_NE(queue.outstanding(), nullptr);
    EXPECT_TRUE(endings.empty());
    bytesCome(kReplyCh1);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].end, RequestEnd::Answered);
    ASSERT_EQ(judged.size(), 3u);
    EXPECT_EQ(judged[0].kind, BlockKind::NotThisRequest);
    EXPECT_EQ(judged[1].kind, BlockKind::WrongLength);
    EXPECT_EQ(judged[2].kind, BlockKind::Answer);
}

TEST_F(RequestQueueTest, AnExceptionEndsTheRequestAsRefusedByTheModule) {
    queue.submit({"offset", kWriteOffset, 0});
    bytesCome(Frame("00 86 03"));
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].end, RequestEnd::Exception);
    EXPECT_EQ(endings[0].reply, Frame("00 86 03"));
}

TEST_F(RequestQueueTest, AnEchoingPortMustShowTheEchoBeforeAWriteCounts) {
    // First a read: its echo and its reply in one block.
    queue.submit({"ch1", kReadCh1, 2});
    ByteArray echoed = kReadCh1;
    echoed.insert(echoed.end(), kReplyCh1.begin(), kReplyCh1.end());
    bytesCome(echoed);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].reply, kReplyCh1);
    EXPECT_TRUE(queue.echoing());

    // The echo of a write alone is not its answer, and no module answered.
    queue.submit({"offset", kWriteOffset, 0});
    bytesCome(kWriteOffset);
    EXPECT_EQ(judged.back().kind, BlockKind::EchoOnly);
    EXPECT_NE(queue.outstanding(), nullptr);
    vt.advance(2000);
    ASSERT_EQ(endings.size(), 2u);
    EXPECT_EQ(endings[1].end, RequestEnd::NoAnswer);
    EXPECT_EQ(endings[1].refused, BlockKind::EchoOnly);

    // Its echo, then its answer in a block of its own: the same bytes twice.
    queue.submit({"offset", kWriteOffset, 0});
    ASSERT_NE(queue.outstanding(), nullptr);  // the line has long been quiet
    bytesCome(kWriteOffset);
    EXPECT_NE(queue.outstanding(), nullptr);
    bytesCome(kWriteOffset);
    ASSERT_EQ(endings.size(), 3u);
    EXPECT_EQ(endings[2].end, RequestEnd::Answered);
}

TEST_F(RequestQueueTest, AReadAnsweredWithoutItsEchoShowsThePortEchoesNoMore) {
    queue.setEchoing(true);
    queue.submit({"ch1", kReadCh1, 2});
    bytesCome(kReplyCh1);
    EXPECT_FALSE(queue.echoing());
    // Its echo in a block of its own, then the reply: still echoing.
    queue.setEchoing(true);
    queue.submit({"ch1", kReadCh1, 2});
    bytesCome(kReadCh1);
    bytesCome(kReplyCh1);
    EXPECT_TRUE(queue.echoing());
    ASSERT_EQ(endings.size(), 2u);
}

TEST_F(RequestQueueTest, OnAPortWithoutEchoAWritesOwnBytesAreItsAnswer) {
    queue.submit({"offset", kWriteOffset, 0});
    bytesCome(kWriteOffset);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].end, RequestEnd::Answered);
    EXPECT_FALSE(queue.echoing());
}

TEST_F(RequestQueueTest, DroppingForgetsQuietly) {
    queue.submit({"ch1", kReadCh1, 2});
    queue.submit({"ch2", kReadCh2, 3});
    queue.dropHeld();
    EXPECT_NE(queue.outstanding(), nullptr);  // may still be answered by what came
    EXPECT_EQ(queue.heldCount(), 0u);
    bytesCome(kReplyCh1);
    EXPECT_EQ(endings.size(), 1u);

    queue.submit({"ch1", kReadCh1, 2});
    queue.submit({"ch2", kReadCh2, 3});
    queue.dropAll();
    EXPECT_EQ(queue.outstanding(), nullptr);
    EXPECT_EQ(queue.heldCount(), 0u);
    vt.advance(5000);
    EXPECT_EQ(endings.size(), 1u);  // nothing ends, nothing more goes out
    EXPECT_EQ(line.written.size(), 2u);
    bytesCome(kReplyCh1);
    EXPECT_EQ(judged.back().kind, BlockKind::Unrequested);
}

// A holder that closes the port from inside the handler of a block must not find the queue
// touching the request afterwards.
TEST_F(RequestQueueTest, AHandlerThatDropsEverythingEndsNothing) {
    QObject::connect(&queue, &RequestQueue::BlockJudged, [this] { queue.dropAll(); });
    queue.submit({"ch1", kReadCh1, 2});
    queue.submit({"ch2", kReadCh2, 3});
    bytesCome(kReplyCh1);
    EXPECT_TRUE(endings.empty());
    EXPECT_EQ(line.written.size(), 1u);
}

}  // namespace
}  // namespace kx72::test
