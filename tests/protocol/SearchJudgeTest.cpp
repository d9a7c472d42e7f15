// One trial of a search judged block by block: each row the blocks that came after the probe,
// and what the judge made of them.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FrameCodec.h"
#include "Registers.h"
#include "SearchJudge.h"

namespace kx72::test {
namespace {

// Unwraps the parsed bytes without a check, so each string given here has to be well-formed hex
// pairs separated by a space.
ByteArray Raw(const std::string& hex) {
    return GetByteArrForHexString(hex, " ").value();
}

// Works on a copy and puts the checksum behind it, so the literals below spell out only the bytes
// before the CRC. A row that needs a wrong CRC uses Raw and writes its last two bytes itself.
ByteArray Framed(const std::string& hex) {
    ByteArray f = Raw(hex);
    AppendCRC(f);
    return f;
}

// The left operand is taken by value and grows into the result, so joining kProbe and kReply
// leaves both constants as they were.
ByteArray operator+(ByteArray a, const ByteArray& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Read 0000..0004 of slave 0, and a module's answer: station address 12, baud-rate code 5.
const ByteArray kProbe = ReadRegistersFrame(0, 5);
// Slave 00, function 03, 0A = 10 data bytes, then five registers of two bytes, high byte first.
// Register 0001 is the second pair, 00 0C = 12, and 0003 is the fourth, 00 05 = 5. With the CRC
// the frame is 15 bytes.
const ByteArray kReply = Framed("00 03 0A 00 00 00 0C 00 00 00 05 00 00");
// Function 03 with its high bit set gives 83, the Modbus mark of an exception; 02 is the exception
// code. It holds no registers, so no address can come from it.
const ByteArray kException = Framed("00 83 02");
const ByteArray kNoise = Raw("FF");

struct TrialCase {
    // Also the suffix of the generated test name, so it must be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    std::vector<ByteArray> blocks;
    bool answered;
    ByteArray answer;
    // Filled only when an answer came behind the probe's own bytes; an echo alone stays in
    // unanswered.
    ByteArray echo;
    ByteArray unanswered;  // left when the blocks have come
    std::optional<int> address;
};

// GoogleTest finds this by its name and prints the row's name in place of its raw bytes.
void PrintTo(const TrialCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchJudgeTrial : public ::testing::TestWithParam<TrialCase> {};

TEST_P(SearchJudgeTrial, TellsWhetherAModuleAnsweredAndWhatCameBeforeIt) {
    const TrialCase& c = GetParam();
    SearchJudge judge(kProbe);
    judge.startTrial();
    bool answered = false;
    // Only the verdict on the last block is kept. A row with blocks after the answer therefore
    // also requires take to go on returning true.
    for (const ByteArray& block : c.blocks) answered = judge.take(block);
    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(judge.answered(), c.answered);
    EXPECT_EQ(judge.answer(), c.answer);
    EXPECT_EQ(judge.echo(), c.echo);
    EXPECT_EQ(judge.unanswered(), c.unanswered);
    EXPECT_EQ(judge.stationAddress(), c.address);
    if (c.answered) {
        // The kind is derived from the expected bytes, so a row needs no field for it; without an
        // answer it is not checked.
        EXPECT_EQ(judge.kind(), c.answer == kException ? BlockKind::Exception : BlockKind::Answer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trials, SearchJudgeTrial,
    ::testing::Values(
        TrialCase{"Reply", {kReply}, true, kReply, {}, {}, 12},
        TrialCase{"ExceptionReplyIsAModuleWithoutAnAddress",
                  {kException},
                  true,
                  kException,
                  {},
                  {},
                  std::nullopt},
        TrialCase{"ReplyBehindTheEcho", {kProbe + kReply}, true, kReply, kProbe, {}, 12},
        TrialCase{"EchoThenReply", {kProbe, kReply}, true, kReply, kProbe, {}, 12},
        TrialCase{
            "EchoThenException", {kProbe, kException}, true, kException, kProbe, {}, std::nullopt},
        TrialCase{"ReplyInTwoBlocks",
                  {ByteArray(kReply.begin(), kReply.begin() + 5),
                   ByteArray(kReply.begin() + 5, kReply.end())},
                  true,
                  kReply,
                  {},
                  {},
                  12},
        TrialCase{"NoiseThenReply", {kNoise, kReply}, true, kReply, {}, kNoise, 12},
        TrialCase{
            "NoiseThenEchoAndReply", {kNoise, kProbe + kReply}, true, kReply, kProbe, kNoise, 12},
        // Noise joined to the reply in one block: no frame begins at its start.
        TrialCase{"NoiseAndReplyInOneBlock",
                  {kNoise + kReply},
                  false,
                  {},
                  {},
                  kNoise + kReply,
                  std::nullopt},
        TrialCase{"EchoAlone", {kProbe}, false, {}, {}, kProbe, std::nullopt},
        TrialCase{"BadCrc",
                  {Raw("00 03 0A 00 00 00 0C 00 00 00 05 00 00 12 34")},
                  false,
                  {},
                  {},
                  Raw("00 03 0A 00 00 00 0C 00 00 00 05 00 00 12 34"),
                  std::nullopt},
        TrialCase{"AnotherFunction",
                  {Framed("00 04 02 00 01")},
                  false,
                  {},
                  {},
                  Framed("00 04 02 00 01"),
                  std::nullopt},
        TrialCase{"AnotherLength",
                  {Framed("00 03 02 00 01")},
                  false,
                  {},
                  {},
                  Framed("00 03 02 00 01"),
                  std::nullopt},
        TrialCase{"MoreAfterTheAnswerChangesNothing",
                  {kReply, kNoise, kException},
                  true,
                  kReply,
                  {},
                  {},
                  12},
        TrialCase{"NothingCame", {ByteArray{}}, false, {}, {}, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchJudge, WhatAnswersNothingIsTakenOnceAndAnEchoIsToldFromNoise) {
    SearchJudge judge(kProbe);
    judge.startTrial();
    EXPECT_FALSE(judge.take(kProbe));
    EXPECT_TRUE(judge.isEcho(judge.unanswered()));
    EXPECT_EQ(judge.takeUnanswered(), kProbe);
    EXPECT_TRUE(judge.unanswered().empty());
    EXPECT_FALSE(judge.isEcho(kNoise));
    // An echo is the whole probe and nothing more: one byte behind it is enough to make it
    // something else.
    EXPECT_FALSE(judge.isEcho(kProbe + kNoise));

    // A reply that follows what was taken is still the answer, on its own.
    EXPECT_TRUE(judge.take(kReply));
    // The probe was taken out before the reply came, so it is no longer there to be reported as
    // the echo.
    EXPECT_TRUE(judge.echo().empty());
    EXPECT_EQ(judge.answer(), kReply);
}

TEST(SearchJudge, TooMuchForAnyReplyIsSaidOnceItIsLongerThanAnEchoAndTheLongestReply) {
    SearchJudge judge(kProbe);
    judge.startTrial();
    // Exactly at the limit, and FF throughout so that no answer begins in it. One more byte,
    // kNoise, crosses the limit.
    const ByteArray longest(kLongestBlockBytes, 0xFF);
    EXPECT_FALSE(judge.take(longest));
    EXPECT_FALSE(judge.unansweredTooLong());
    EXPECT_FALSE(judge.take(kNoise));
    EXPECT_TRUE(judge.unansweredTooLong());
    // Taking it out leaves room for the answer.
    judge.takeUnanswered();
    EXPECT_FALSE(judge.unansweredTooLong());
    EXPECT_TRUE(judge.take(kReply));
}

TEST(SearchJudge, ANewTrialForgetsTheLastOne) {
    SearchJudge judge(kProbe);
    judge.startTrial();
    // Gives the trial both an echo and an answer; without them the checks after the restart would
    // prove nothing.
    ASSERT_TRUE(judge.take(kProbe + kReply));
    judge.startTrial();
    EXPECT_FALSE(judge.answered());
    EXPECT_TRUE(judge.answer().empty());
    EXPECT_TRUE(judge.echo().empty());
    EXPECT_EQ(judge.stationAddress(), std::nullopt);

    // The head of a reply in one trial and its tail in the next are no answer.
    EXPECT_FALSE(judge.take(ByteArray(kReply.begin(), kReply.begin() + 5)));
    judge.startTrial();
    EXPECT_TRUE(judge.unanswered().empty());
    // The ten bytes left after the first five. Without the restart between them the two pieces
    // would join into kReply, as in the ReplyInTwoBlocks row.
    EXPECT_FALSE(judge.take(ByteArray(kReply.begin() + 5, kReply.end())));
}

// The station address is register 0001, wherever the probe's read puts it in the answer.
TEST(SearchJudge, TheStationAddressIsReadOnlyFromAnAnswerThatHoldsIt) {
    // The place of register 0001 follows from the probe's start and count. Read from 0, the data
    // 00 00 00 07 holds it in the second pair, 7; read from 1, 00 F7 is the register itself, 247.
    // A read of 0 alone or from 2 on carries a 7 too, but in another register.
    struct Case {
        const char* name;
        ByteArray probe;
        ByteArray answer;
        std::optional<int> address;
    } cases[] = {
        {"ReadFromZero", ReadRegistersFrame(0, 2), Framed("00 03 04 00 00 00 07"), 7},
        {"ReadOfItAlone", ReadRegistersFrame(1, 1), Framed("00 03 02 00 F7"), 247},
        {"ReadThatEndsBeforeIt", ReadRegistersFrame(0, 1), Framed("00 03 02 00 07"), std::nullopt},
        {"ReadThatStartsAfterIt", ReadRegistersFrame(2, 2), Framed("00 03 04 00 07 00 05"),
         std::nullopt},
        {"WriteOfIt", WriteRegisterFrame(1, 7), WriteRegisterFrame(1, 7), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe is fixed at construction, so each row needs a judge of its own.
        SearchJudge judge(c.probe);
        judge.startTrial();
        // The write row answers with the very bytes of its probe, and that counts as an answer,
        // unlike a read probe coming back alone.
        ASSERT_TRUE(judge.take(c.answer));
        EXPECT_EQ(judge.stationAddress(), c.address);
    }
}

}  // namespace
}  // namespace kx72::test
