// kx72sim as a program on a real pseudo-terminal, seen from the tool's side of the line.
// Real time: every wait is on a condition with a generous limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "ChildProcess.h"
#include "FrameCodec.h"
#include "Registers.h"
#include "SimProcess.h"
#include "TestLine.h"

namespace kx72::test {
namespace {

// Leading byte 0, function 03, first register 0x0028 (40), count 1, then the two CRC bytes. The
// answer to one register is 3 + 2 + 2 = 7 bytes, which is why the tests that send this frame ask
// for 7.
const ByteArray kReadChannel1 = {0x00, 0x03, 0x00, 0x28, 0x00, 0x01, 0x05, 0xD3};
constexpr int kLimitMs = 5000;

// The condition is tested before the clock, so a condition that already holds costs no wait, and
// one that comes true during the last 5 ms sleep still counts. The limit is checked only between
// calls: a condition that itself waits for a reply can overrun it by the length of one call.
bool WaitFor(const std::function<bool()>& condition, int limitMs = kLimitMs) {
    // The steady clock does not jump when the system time is set, so the limit keeps its length.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::poll(nullptr, 0, 5);
    }
    return true;
}

// lstat looks at the link itself. With stat, a link left behind after its pseudo-terminal has gone
// would count as missing, and the tests for its removal would pass wrongly.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The log is fetched afresh at each try, and the whole line must match. A line logged earlier in
// the same run satisfies it too, so a repeated event cannot be told from its first occurrence this
// way.
bool WaitForLogLine(const SimProcess& sim, const std::string& line) {
    return WaitFor([&] { return HasLine(sim.logLines(), line); });
}

std::string Hex(const ByteArray& b) {
    return GetHEXString(b);
}

// Wants the whole frame with its two CRC bytes at the end. Cut an echoed request off first, since
// the check covers everything passed in.
bool CrcOk(const ByteArray& b) {
    return CheckCRC(b, static_cast<int>(b.size()));
}

// A started sim and the tool's line to it.
class SimLine : public ::testing::Test {
protected:
    // Starts the sim first, because the link to open exists only once it runs. The speed sets the
    // tool's end alone and must agree with any --baud in args for the sim to answer. It returns
    // void because the ASSERT macros leave the function without a value.
    void startSim(std::vector<std::string> args, speed_t speed = B9600) {
        sim_ = std::make_unique<SimProcess>(std::move(args));
        std::string error;
        ASSERT_TRUE(sim_->start(&error)) << error;
        ASSERT_TRUE(line_.open(sim_->link(), speed, &error)) << error;
    }
    // Held by pointer so that one test can start a new sim for each of its cases. Members are
    // destroyed in reverse order, so line_ goes before the sim at its other end.
    std::unique_ptr<SimProcess> sim_;
    TestLine line_;
};

TEST_F(SimLine, AnswersAReadWithTheChannelValueAndLogsBothFrames) {
    startSim({"--ch1", "21.7"});
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // text stops at /dev/ because the number of the pseudo-terminal differs from run to run.
    EXPECT_EQ(sim_->output().rfind("kx72sim: listening on " + sim_->link() + " (/dev/", 0), 0u)
        << sim_->output();
    ASSERT_TRUE(line_.send(kReadChannel1));
    const ByteArray reply = line_.receive(7, kLimitMs);
    ASSERT_EQ(reply.size(), 7u) << Hex(reply);
    // Address, function, byte count 2, then the value with its high byte first: 21.7 degrees is
    // 217 tenths, 0x00D9.
    EXPECT_EQ(Hex(ByteArray(reply.begin(), reply.begin() + 5)), "00 03 02 00 D9");  // 217
    EXPECT_TRUE(CrcOk(reply));
    // The whole log is compared, so an additional note or a second answer would fail here as well.
    EXPECT_EQ(sim_->logLines(),
              (std::vector<std::string>{"RX 00 03 00 28 00 01 05 D3", "TX " + Hex(reply)}));
}

// The values of count registers from first, read over the line; empty when no well-formed
// answer to the read came.
std::vector<std::int16_t> ReadOverLine(TestLine& line, std::uint16_t first, std::uint16_t count) {
    if (!line.send(ReadRegistersFrame(first, count)))
        return {};
    // Five bytes surround the values: address, function, byte count and two of CRC. Two registers
    // therefore make a reply of 9 bytes.
    const ByteArray reply = line.receive(5u + 2u * count, kLimitMs);
    // The size is checked first, so that the indexing after it stays inside the reply. An
    // exception answer is turned away too: it carries 0x83 in place of 0x03. The empty result then
    // differs from whatever list of values a test expects.
    if (reply.size() != 5u + 2u * count || !CrcOk(reply) || reply[1] != 0x03 ||
        reply[2] != 2 * count)
        return {};
    std::vector<std::int16_t> values;
    // Registers are unsigned words on the line, while temperatures and offsets are signed: 0xFFFF
    // becomes -1, and 0xFF5E becomes -162, that is -16.2 degrees.
    for (std::uint16_t v : RegisterValues(reply)) values.push_back(static_cast<std::int16_t>(v));
    return values;
}

TEST_F(SimLine, StartOptionsGiveTheSettingsAndTheReadingsAddTheOffsets) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::int16_t> offsets;   // registers 500, 501, tenths
        std::vector<std::int16_t> types;     // registers 600, 601
        std::vector<std::int16_t> readings;  // registers 40, 41, tenths
    };
    // Without --ch1 and --ch2 the channels stand at 25.3 and 24.8, so an offset of 1.5 gives 26.8,
    // read as 268. In the third case -3.4 and -12.8 add up to -16.2, or -162. A type is 0 for
    // PT100 and 1 for PT1000, in either letter case, and leaves the reading as it was. Values are
    // given both as a separate word and after an equals sign.
    const std::vector<Case> cases = {
        {{}, {0, 0}, {0, 0}, {253, 248}},
        {{"--offset1", "1.5"}, {15, 0}, {0, 0}, {268, 248}},
        {{"--offset2", "-12.8", "--ch2", "-3.4"}, {0, -128}, {0, 0}, {253, -162}},
        {{"--offset1", "12.7", "--ch1", "0"}, {127, 0}, {0, 0}, {127, 248}},
        // A half goes to the even tenth; half away from zero would give 0.3 and 0.4.
        {{"--offset1=0.25", "--offset2=0.35"}, {2, 4}, {0, 0}, {255, 252}},
        // 12.65 is 12.6, not 12.7; -12.85 is -12.8, inside the span, not -12.9.
        {{"--offset1", "12.65", "--offset2", "-12.85"}, {126, -128}, {0, 0}, {379, 120}},
        {{"--offset1", "-0.05", "--offset2", "0.049"}, {0, 0}, {0, 0}, {253, 248}},
        {{"--type1", "PT1000"}, {0, 0}, {1, 0}, {253, 248}},
        {{"--type2", "pt1000", "--type1", "Pt100"}, {0, 0}, {0, 1}, {253, 248}},
        {{"--offset1", "-3.2", "--offset2", "4.4", "--type1", "PT1000", "--type2=PT1000"},
         {-32, 44},
         {1, 1},
         {221, 292}},
        // A gain about 0 degrees, before the offset: 100 * 1.004 + 0.1, 24.8 * 0.5.
        {{"--ch1", "100", "--gain1", "1.004", "--offset1", "0.1", "--gain2", "0.5"},
         {1, 0},
         {0, 0},
         {1005, 124}},
    };
    for (const Case& c : cases) {
        std::string name;
        // The options are joined into the trace text, so a failure names the case it belongs to.
        for (const auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        startSim(c.args);
        EXPECT_EQ(ReadOverLine(line_, 500, 2), c.offsets);
        EXPECT_EQ(ReadOverLine(line_, 600, 2), c.types);
        EXPECT_EQ(ReadOverLine(line_, 40, 2), c.readings);
        // Each case needs settings that come from its own options alone, so its sim is ended
        // before the next one starts.
        sim_->stop();
    }
}

TEST_F(SimLine, AWriteReplacesAStartSetting) {
    startSim({"--offset1", "5", "--type2", "PT1000"});
    // 25.3 with the start offset of 5 is 30.3. This shows the option was in force before the write
    // replaces it.
    ASSERT_EQ(ReadOverLine(line_, 40, 1), std::vector<std::int16_t>{303});
    // 0xFFFF is -1 in a signed register, an offset of -0.1, so channel 1 reads 25.2 afterwards.
    // The second write puts type 2 back from PT1000 to PT100.
    for (const ByteArray& write : {WriteRegisterFrame(500, 0xFFFF), WriteRegisterFrame(601, 0)}) {
        ASSERT_TRUE(line_.send(write));
        // A successful single-register write is answered with the request itself, so all 8 bytes
        // are compared with what was sent.
        EXPECT_EQ(line_.receive(8, kLimitMs), write);
    }
    EXPECT_EQ(ReadOverLine(line_, 500, 1), std::vector<std::int16_t>{-1});
    // The reading follows the written offset alone: the start value is not kept beside it.
    EXPECT_EQ(ReadOverLine(line_, 40, 1), std::vector<std::int16_t>{252});
    EXPECT_EQ(ReadOverLine(line_, 601, 1), std::vector<std::int16_t>{0});
}

TEST_F(SimLine, StaysSilentAtAnotherRate) {
    startSim({});
    // Only the tool's end changes; the module stays at 9600. A pseudo-terminal passes bytes
    // unharmed whatever speed is set, so the mismatch does not garble the request: the sim has to
    // notice the speed and keep quiet, and its log still shows the frame intact.
    ASSERT_TRUE(line_.setSpeed(B4800));
    ASSERT_TRUE(line_.send(kReadChannel1));
    // A reply would come within about 20 ms.
    EXPECT_TRUE(line_.receive(1, 600).empty());
    EXPECT_TRUE(WaitForLogLine(*sim_, "IGNORED 00 03 00 28 00 01 05 D3"));
    // Back at the module's rate it answers: it was the rate, not a dead module.
    ASSERT_TRUE(line_.setSpeed(B9600));
    ASSERT_TRUE(line_.send(kReadChannel1));
    EXPECT_EQ(line_.receive(7, kLimitMs).size(), 7u);
}

TEST_F(SimLine, PacesTheReplyAtTheLineRate) {
    // With no reply delay, the time measured below comes from the pacing of the bytes and not from
    // a pause before the first one.
    startSim({"--baud", "300", "--reply-delay-ms", "0"}, B300);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(line_.send(kReadChannel1));
    const auto pieces = line_.receivePieces(7, kLimitMs);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::size_t total = 0;
    for (const auto& p : pieces) total += p.bytes.size();
    ASSERT_EQ(total, 7u);
    // 7 bytes of 10 bits at 300 bit/s take 233 ms, and they come a byte at a time.
    EXPECT_GE(ms, 230.0);
    // Five and not seven, because a reader that wakes late finds two bytes waiting and gets them
    // as one piece. A reply sent in one go would give far fewer.
    EXPECT_GE(pieces.size(), 5u);
}

TEST_F(SimLine, SplitSendsTheReplyInTwoPieces) {
    startSim({"--split", "200"});
    ASSERT_TRUE(line_.send(kReadChannel1));
    const auto pieces = line_.receivePieces(7, kLimitMs);
    std::size_t total = 0;
    // -1 stands for a boundary that was not seen, which the checks after the loop tell apart from
    // a real time.
    double firstHalfAt = -1, secondHalfAt = -1;
    // A 7-byte reply is split into 3 and 4. The total is tested before the piece is added, to find
    // the piece that starts at byte 3, and again after it, to find the one that ends there. A
    // first half arriving as 1 and 2 bytes still works, but a piece that runs across the boundary
    // takes the total past 3 and leaves both times at -1.
    for (const auto& p : pieces) {
        if (total == 3)
            secondHalfAt = p.atMs;
        total += p.bytes.size();
        if (total == 3)
            firstHalfAt = p.atMs;
    }
    ASSERT_EQ(total, 7u);
    ASSERT_GE(firstHalfAt, 0) << "the first piece is not the first 3 bytes";
    ASSERT_GE(secondHalfAt, 0);
    // The gap asked for is 200 ms. The margin of 50 ms allows for a first half that was read late,
    // which shortens the gap measured.
    EXPECT_GE(secondHalfAt - firstHalfAt, 150.0);
}

TEST_F(SimLine, EchoPutsTheRequestBeforeTheReply) {
    startSim({"--echo"});
    ASSERT_TRUE(line_.send(kReadChannel1));
    // 8 bytes of echoed request and 7 of reply. The CRC is checked from byte 8 on, since it
    // belongs to the reply alone.
    const ByteArray got = line_.receive(15, kLimitMs);
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(ByteArray(got.begin(), got.begin() + 8), kReadChannel1);
    EXPECT_TRUE(CrcOk(ByteArray(got.begin() + 8, got.end())));
}

TEST_F(SimLine, ExceptionOptionsAnswerTheirRegistersAndWriteNothing) {
    // Gives the option twice for different registers, once with a decimal code and once in hex
    // after an equals sign. The log writes both codes in the same form, so 0x06 appears there as
    // 501:6.
    startSim({"--exception", "41:4", "--exception=501:0x06"});
    struct Case {
        ByteArray request;
        const char* reply;
    };
    // The order matters: the read of register 500 comes after the refused write, to show that the
    // write left it at 0. An exception carries the request's function with the high bit set, so 03
    // is answered by 83 and 10 by 90.
    const std::vector<Case> cases = {
        // Channel 2, forced.
        {{0x00, 0x03, 0x00, 0x29, 0x00, 0x01, 0x54, 0x13}, "00 83 04 11 33"},
        // Both offsets to 15 and 7: 501 is forced, so 500 is not written either.
        {{0x00, 0x10, 0x01, 0xF4, 0x00, 0x02, 0x04, 0x00, 0x0F, 0x00, 0x07, 0x85, 0xB5},
         "00 90 06 9D C2"},
        // Offset 1 still 0.
        {{0x00, 0x03, 0x01, 0xF4, 0x00, 0x01, 0xC5, 0xD5}, "00 03 02 00 00 85 84"},
        // Channel 1, next to the forced register: 25.3 degrees.
        {kReadChannel1, "00 03 02 00 FD 44 05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.request));
        ASSERT_TRUE(line_.send(c.request));
        const std::string reply(c.reply);
        // n bytes are written as 3n - 1 characters, so the length is worked back: "00 83 04 11 33"
        // has 14 characters, and (14 + 1) / 3 is 5 bytes.
        EXPECT_EQ(Hex(line_.receive((reply.size() + 1) / 3, kLimitMs)), reply);
        EXPECT_TRUE(WaitForLogLine(*sim_, "TX " + reply));
    }
    const std::vector<std::string> expected = {"RX 00 03 00 29 00 01 54 13",
                                               "NOTE exception 04 forced (--exception 41:4)",
                                               "TX 00 83 04 11 33",
                                               "RX 00 10 01 F4 00 02 04 00 0F 00 07 85 B5",
                                               "NOTE exception 06 forced (--exception 501:6)",
                                               "TX 00 90 06 9D C2"};
    const auto log = sim_->logLines();
    // Guards the range taken next, which would run past the end of a shorter log. The last two
    // cases add lines of their own, so only the first six are compared.
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6), expected);
}

TEST_F(SimLine, EchoSplitAndBadCrcApplyToAForcedException) {
    startSim({"--exception", "40:2", "--echo", "--split", "200", "--bad-crc-every", "1"});
    ASSERT_TRUE(line_.send(kReadChannel1));
    // 8 bytes of echo and 5 of exception: address, function with its high bit, code and CRC.
    const auto pieces = line_.receivePieces(13, kLimitMs);
    ByteArray got;
    double firstHalfAt = -1, secondHalfAt = -1;
    for (const auto& p : pieces) {
        // The echo comes first and is not split, so the boundary lies at 8 + 2 = 10. As in the
        // test of a plain split, the size is looked at before and after each piece is added.
        if (got.size() == 10)
            secondHalfAt = p.atMs;
        got.insert(got.end(), p.bytes.begin(), p.bytes.end());
        if (got.size() == 10)
            firstHalfAt = p.atMs;
    }
    // The echoed request, then the exception with its CRC spoiled, in halves of 2 and 3.
    EXPECT_EQ(Hex(got), "00 03 00 28 00 01 05 D3 00 83 02 91 CE");
    ASSERT_GE(firstHalfAt, 0) << "no piece ends after the first half";
    ASSERT_GE(secondHalfAt, 0);
    EXPECT_GE(secondHalfAt - firstHalfAt, 150.0);
    EXPECT_TRUE(WaitForLogLine(*sim_, "NOTE exception 02 forced (--exception 40:2)"));
}

TEST_F(SimLine, ClosingAndReopeningTheLineDoesNotHangItUp) {
    startSim({});
    // Closing the last open end of a pseudo-terminal looks like a hangup to the program on the
    // other side. The sim must outlive that and answer the next opener, here several times over.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(line_.send(kReadChannel1));
        EXPECT_EQ(line_.receive(7, kLimitMs).size(), 7u) << round;
        line_.close();
        std::string error;
        ASSERT_TRUE(line_.open(sim_->link(), B9600, &error)) << error;
    }
    EXPECT_TRUE(sim_->running());
}

TEST_F(SimLine, NewRateTakesEffectAfterTheReply) {
    struct Case {
        ByteArray write;  // of the baud-rate code, by function 06
        std::int32_t rate;
        const char* note;
    };
    const std::vector<Case> cases = {
        {{0x00, 0x06, 0x00, 0x03, 0x00, 0x06, 0xF8, 0x19},
         19200,
         "NOTE rate now 19200 bit/s (code 6)"},
        // 56000 has no classic terminal speed code, yet the line carries it as a number.
        {{0x00, 0x06, 0x00, 0x03, 0x00, 0x09, 0xB8, 0x1D},
         56000,
         "NOTE rate now 56000 bit/s (code 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        startSim({});
        ASSERT_TRUE(line_.send(c.write));
        EXPECT_EQ(line_.receive(8, kLimitMs), c.write);  // the echo, still at 9600
        // The echo alone does not show that the new rate is in force. Waiting for the note makes
        // sure the next request meets the module after the change.
        ASSERT_TRUE(WaitForLogLine(*sim_, c.note));
        // The tool's end is still at 9600, so silence here shows that the module has left the old
        // rate.
        ASSERT_TRUE(line_.send(kReadChannel1));
        EXPECT_TRUE(line_.receive(1, 600).empty());
        // setRate takes the rate as a number. setSpeed takes a terminal speed constant, and 56000
        // has none.
        ASSERT_TRUE(line_.setRate(c.rate));
        ASSERT_TRUE(line_.send(kReadChannel1));
        EXPECT_EQ(line_.receive(7, kLimitMs).size(), 7u);
        sim_->stop();
    }
}

TEST_F(SimLine, RunsAtARateWithoutAClassicSpeedCode) {
    startSim({"--baud", "56000"});
    // The startup text must give the rate asked for, not a neighbouring one the terminal might
    // have settled on.
    EXPECT_NE(sim_->output().find(", 56000 bit/s,"), std::string::npos) << sim_->output();
    // The nearest classic rate is not the module's.
    ASSERT_TRUE(line_.setRate(57600));
    ASSERT_TRUE(line_.send(kReadChannel1));
    EXPECT_TRUE(line_.receive(1, 600).empty());
    EXPECT_TRUE(WaitForLogLine(*sim_, "NOTE line at 57600 bit/s, module at 56000 bit/s: no reply"));
    ASSERT_TRUE(line_.setRate(56000));
    ASSERT_TRUE(line_.send(kReadChannel1));
    const ByteArray reply = line_.receive(7, kLimitMs);
    ASSERT_EQ(reply.size(), 7u) << Hex(reply);
    EXPECT_TRUE(CrcOk(reply));
}

TEST_F(SimLine, HangupAfterClosesTheLineAndRemovesTheLink) {
    startSim({"--hangup-after", "2"});
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(line_.send(kReadChannel1));
        ASSERT_EQ(line_.receive(7, kLimitMs).size(), 7u) << i;
    }
    // The hangup, the removal of the link and the exit are separate events, so each is waited for.
    // The log is looked at only after the process has ended, when no later line can follow the one
    // expected last.
    EXPECT_TRUE(line_.waitForHangup(kLimitMs));
    EXPECT_TRUE(WaitFor([&] { return !Exists(sim_->link()); }));
    EXPECT_TRUE(WaitFor([&] { return !sim_->running(); }));
    EXPECT_EQ(sim_->logLines().back(), "NOTE hung up after 2 replies");
}

TEST_F(SimLine, SigtermRemovesTheLink) {
    startSim({});
    ASSERT_TRUE(Exists(sim_->link()));
    // stop() ends the sim with SIGTERM, signal 15 in the note below. The log can still be read
    // afterwards.
    sim_->stop();
    EXPECT_FALSE(Exists(sim_->link()));
    EXPECT_EQ(sim_->logLines().back(), "NOTE stopped by signal 15");
}

// A folder of its own for a test's files, removed with what is left in it.
class ScratchDir {
public:
    // mkdtemp writes the final name over the X letters, so the template has to be a writable
    // array. On failure path_ stays empty, and made() reports that to the test.
    ScratchDir() {
        char tmpl[] = "/tmp/kx72sim-control-XXXXXX";
        if (::mkdtemp(tmpl))
            path_ = tmpl;
    }
    ~ScratchDir() {
        // rmdir removes only an empty folder. A test that puts a file here under another name must
        // have that name added to this list, or the folder stays behind.
        for (const char* name : {"/control", "/plain"}) ::unlink((path_ + name).c_str());
        ::rmdir(path_.c_str());
    }
    // A copy would remove the folder while the other object still used it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const char* name) const { return path_ + "/" + name; }
    bool made() const { return !path_.empty(); }

private:
    std::string path_;
};

// Writes a line to a FIFO as a test script does: open, write, close.
bool WriteLine(const std::string& fifo, const std::string& line) {
    // Without O_NONBLOCK, opening a FIFO for writing blocks until somebody reads it. With it the
    // open fails at once when there is no reader, so false can mean that the sim does not have the
    // FIFO open.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string text = line + "\n";
    // The line and its newline go out in one write, so the reader does not see a line in two parts
    // from here, and a short count is reported as a failure.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Channel 1 as the line reads it, in tenths; none when no answer came.
std::optional<int> Channel1(TestLine& line) {
    const std::vector<std::int16_t> v = ReadOverLine(line, 40, 1);
    // The size tells a failed read from a real reading of 0, which a bare number could not.
    return v.size() == 1 ? std::optional<int>(v[0]) : std::nullopt;
}

// The control FIFO: made when missing, read while the module answers, a writer's close no
// end to it, a bad line told and passed over, and removed at the end.
TEST_F(SimLine, AControlLineMovesAChannelWhileItRuns) {
    ScratchDir dir;
    ASSERT_TRUE(dir.made());
    const std::string fifo = dir.file("control");
    startSim({"--ch1", "25", "--control", fifo});
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A FIFO the sim makes itself is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Channel1(line_), 250);

    // There is no channel 9. The complaint goes to the output, the channel keeps its 25.0, and the
    // lines written later show that the FIFO is still being read.
    ASSERT_TRUE(WriteLine(fifo, "ch9 50"));
    ASSERT_TRUE(WaitFor([&] {
        return sim_->output().find("control line \"ch9 50\" not taken") != std::string::npos;
    })) << sim_->output();
    EXPECT_EQ(Channel1(line_), 250);

    // The channel moves gradually: the gap of 25 degrees shrinks as 25 * e^(-t/2), and reaches 0.5
    // when e^(t/2) is 50.
    ASSERT_TRUE(WriteLine(fifo, "ch1 50.0"));
    // Within half a degree of 50 after about 2 s * ln(50) = 8 s.
    EXPECT_TRUE(WaitFor(
        [&] {
            // Each try is a real read over the line, so the module is seen to answer while the
            // temperature moves. A try without an answer counts as not there yet.
            const auto v = Channel1(line_);
            return v && std::abs(*v - 500) <= 5;
        },
        60000))
        << sim_->output();
    EXPECT_TRUE(HasLine(sim_->logLines(), "NOTE control: ch1 50.0"));

    // Another writer after the first one closed: the FIFO still reads. Twice 49.5 and more.
    ASSERT_TRUE(WriteLine(fifo, "ch1 gain 2"));
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto v = Channel1(line_);
            return v && *v >= 990 && *v <= 1000;
        },
        60000))
        << sim_->output();

    sim_->stop();
    // This FIFO was made by the sim, so the sim also takes it away. One that was there beforehand
    // stays, as a later test shows.
    EXPECT_FALSE(Exists(fifo));
}

// Runs kx72sim directly, for its exit status and the files around its link.
class SimCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kx72sim-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        link_ = dir_ + "/ttySIM";
    }
    // unlink removes a link itself and not what it points to. It fails harmlessly when the sim has
    // already removed it, and the folder must be empty before rmdir.
    void TearDown() override {
        ::unlink(link_.c_str());
        ::rmdir(dir_.c_str());
    }
    // Puts the program's path in front of the options, as the first element of the command. args
    // is taken by value, so the caller's list is unchanged.
    std::vector<std::string> command(std::vector<std::string> args) const {
        args.insert(args.begin(), SimProcess::executable());
        return args;
    }
    std::string dir_, link_;
};

TEST_F(SimCommandLine, ReplacesAStaleLinkAndExitsCleanlyOnSignals) {
    for (int sig : {SIGTERM, SIGINT}) {
        // symlink fails when the name is taken, so in the second round this also checks that the
        // first one left nothing behind.
        ASSERT_EQ(::symlink("/nonexistent/stale", link_.c_str()), 0);
        ChildProcess sim;
        ASSERT_TRUE(sim.start(command({"--link", link_})));
        char target[256] = {};
        // The stale link exists from the start, so existence proves nothing; the wait is for a
        // target under /dev/. readlink adds no terminating zero, hence the string is built from
        // the length it returns.
        ASSERT_TRUE(WaitFor([&] {
            const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
            return n > 0 && std::string(target, static_cast<std::size_t>(n)).rfind("/dev/", 0) == 0;
        })) << sim.output();
        TestLine line;
        ASSERT_TRUE(line.open(link_, B9600));
        ASSERT_TRUE(line.send(kReadChannel1));
        EXPECT_EQ(line.receive(7, kLimitMs).size(), 7u);
        ASSERT_TRUE(WaitFor([&] { return sim.output().find("listening") != std::string::npos; }));
        ::kill(sim.pid(), sig);
        // Status 0 means the signal was handled and the program came to an orderly end, not that
        // the signal killed it.
        EXPECT_EQ(sim.waitExit(kLimitMs), 0) << sig;
        EXPECT_FALSE(Exists(link_)) << sig;
    }
}

TEST_F(SimCommandLine, RefusesToReplaceAFileThatIsNoLink) {
    { std::ofstream(link_) << "keep me"; }
    // The stream that wrote the file is closed by now, so its content is in place before the sim
    // starts. A path that cannot be used gives status 1, while a bad option gives 2.
    const RunResult r = RunProgram(command({"--link", link_}), kLimitMs);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("not a symbolic link"), std::string::npos) << r.output;
    std::ifstream in(link_);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

// A FIFO that was there is used and stays; a path that is no FIFO is refused and kept.
TEST_F(SimCommandLine, AControlPathThatIsThereIsUsedOnlyWhenItIsAFifo) {
    ScratchDir dir;
    ASSERT_TRUE(dir.made());
    const std::string fifo = dir.file("control");
    // 0644 differs from the 0600 the sim gives a FIFO of its own, so the mode read back later
    // tells whether this one was left alone. A umask such as 022 lets these bits through.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    {
        SimProcess sim({"--control", fifo});
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        // WriteLine fails without a reader, so this relies on the sim having the FIFO open by the
        // time start() returns.
        ASSERT_TRUE(WriteLine(fifo, "ch2 -5"));
        ASSERT_TRUE(WaitForLogLine(sim, "NOTE control: ch2 -5"));
        sim.stop();
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    const std::string plain = dir.file("plain");
    { std::ofstream(plain) << "keep me"; }
    const RunResult r = RunProgram(command({"--link", link_, "--control", plain}), kLimitMs);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(plain + " exists and is not a FIFO"), std::string::npos) << r.output;
    // A refused control path must not leave a link behind, even though the link path itself was
    // good.
    EXPECT_FALSE(Exists(link_));
    std::ifstream in(plain);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST_F(SimCommandLine, HelpDescribesTheOptionsAndTheLog) {
    const RunResult r = RunProgram(command({"--help"}), kLimitMs);
    EXPECT_EQ(r.status, 0);
    for (const char* text :
         {"Usage: kx72sim --link PATH", "--hangup-after N", "RX <bytes>", "TX <bytes>",
          "--bad-crc-every N", "--exception REG:CODE", "--offset1 T, --offset2 T",
          "--type1 S, --type2 S", "--holds REG:WORD", "--control PATH", "ch1 T [TAU]", "ch1 gain G",
          "--gain1 G, --gain2 G"}) {
        EXPECT_NE(r.output.find(text), std::string::npos) << text;
    }
}

TEST_F(SimCommandLine, BadOptionsExitWith2AndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The second field is only a part of the message, long enough to show which option is blamed
    // and why. What follows the first colon of --exception is taken as the code, so "40:4:5" is
    // refused for its code and ":4" for its register.
    const std::vector<Case> cases = {
        {{}, "--link PATH is required"},
        {{"--link"}, "--link needs a value"},
        {{"--baud", "43000"}, "the module has no 43000"},
        {{"--baud", "1234"}, "--baud wants one of"},
        {{"--address", "0"}, "--address wants a whole number from 1 to 247"},
        {{"--address", "248"}, "--address wants a whole number from 1 to 247"},
        {{"--ch1", "warm"}, "--ch1 wants a temperature"},
        {{"--drift1", "20:25:5"}, "--drift1 wants START:TARGET:TAU:NOISE"},
        {{"--drift2", "20:25:0:0.1"}, "--drift2 wants START:TARGET:TAU:NOISE"},
        {{"--drift1", "20:25:5:-1"}, "--drift1 wants START:TARGET:TAU:NOISE"},
        {{"--drift1", "20:x:5:0"}, "--drift1 wants START:TARGET:TAU:NOISE"},
        {{"--seed", "0"}, "--seed wants a whole number"},
        {{"--ntc", "4000"}, "--ntc wants a temperature"},
        {{"--reply-delay-ms", "-1"}, "--reply-delay-ms wants a whole number"},
        {{"--split", "0"}, "--split wants a whole number"},
        {{"--hangup-after", "x"}, "--hangup-after wants a whole number"},
        {{"--echo=1"}, "--echo takes no value"},
        {{"--exception"}, "--exception needs a value"},
        {{"--exception", "40"}, "--exception wants REG:CODE"},
        {{"--exception", "40-4"}, "--exception wants REG:CODE"},
        {{"--exception", ":4"}, "the register wants a whole number from 0 to 65535, not \"\""},
        {{"--exception", "x:4"}, "the register wants a whole number from 0 to 65535, not \"x\""},
        {{"--exception", "-1:4"}, "the register wants a whole number from 0 to 65535"},
        {{"--exception", "65536:4"}, "the register wants a whole number from 0 to 65535"},
        {{"--exception", "0x28:4"}, "the register wants a whole number from 0 to 65535"},
        {{"--exception", "40:"}, "the code wants a number from 1 to 255"},
        {{"--exception", "40:0"}, "the code wants a number from 1 to 255"},
        {{"--exception", "40:256"}, "the code wants a number from 1 to 255"},
        {{"--exception", "40:0x100"}, "the code wants a number from 1 to 255"},
        {{"--exception", "40:0x"}, "the code wants a number from 1 to 255"},
        {{"--exception", "40:four"}, "the code wants a number from 1 to 255"},
        {{"--exception", "40:4:5"}, "the code wants a number from 1 to 255"},
        {{"--exception", "40:4", "--exception", "40:0x06"},
         "--exception: register 40 is given more than once"},
        {{"--holds", "600"}, "--holds wants REG:WORD"},
        {{"--holds", "40:1"}, "--holds wants REG:WORD"},  // a reading, not a setting
        {{"--holds", "600:65536"}, "--holds wants REG:WORD"},
        {{"--holds", "600:x"}, "--holds wants REG:WORD"},
        {{"--holds", "600:2", "--holds", "600:0x03"}, "--holds: register 600 is given more"},
        {{"--offset1", "12.8"}, "--offset1 wants an offset in degrees from -12.8 to 12.7"},
        {{"--offset2", "-12.9"}, "--offset2 wants an offset in degrees from -12.8 to 12.7"},
        // Taken to tenths first: 12.75 is 12.8, -12.86 is -12.9.
        {{"--offset1", "12.75"}, "not \"12.75\" (taken to tenths: 12.8)"},
        {{"--offset2=-12.86"}, "not \"-12.86\" (taken to tenths: -12.9)"},
        {{"--offset1", "1e3"}, "--offset1 wants an offset"},
        {{"--offset1", "warm"},
         "--offset1 wants an offset in degrees from -12.8 to 12.7, not \"warm\""},
        {{"--offset1", "1,5"}, "--offset1 wants an offset"},
        {{"--offset2", "inf"}, "--offset2 wants an offset"},
        {{"--offset2="}, "--offset2 wants an offset"},
        {{"--offset1"}, "--offset1 needs a value"},
        {{"--type1", "PT500"}, "--type1 wants PT100 or PT1000, not \"PT500\""},
        {{"--type2", "1"}, "--type2 wants PT100 or PT1000, not \"1\""},
        {{"--type1"}, "--type1 needs a value"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--gain1", "3"}, "--gain1 wants a gain from 0.5 to 2, not \"3\""},
        {{"--gain2", "x"}, "--gain2 wants a gain from 0.5 to 2"},
        {{"--control="}, "--control wants a path"},
        {{"--control"}, "--control needs a value"},
        {{"extra"}, "unknown option \"extra\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The cases about --link itself must run without one, and their message tells them apart.
        // For the others the link goes in front: placed after an option that lacks its value, such
        // as a bare "--type1", it would be taken as that value and the error would not appear.
        if (std::string(c.says).find("--link") == std::string::npos) {
            args.insert(args.begin(), {"--link", link_});
        }
        const RunResult r = RunProgram(command(args), kLimitMs);
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // Options are checked before anything is set up, so a refused command leaves no link.
        EXPECT_FALSE(Exists(link_)) << c.says;
    }
}

}  // namespace
}  // namespace kx72::test
