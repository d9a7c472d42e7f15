// A block against the request it may answer: each row a request, the block that came and
// what the block is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameCodec.h"
#include "ReplyCheck.h"

namespace kx72::test {
namespace {

// "00 03 02 00 FD +" is hex text with its CRC put behind it; "REQ" is the request itself as
// it went on the line; anything else is raw bytes.
ByteArray Block(const std::vector<std::string>& pieces, const ByteArray& request) {
    // The pieces are joined in order, as if they had arrived in one go. Each " +" piece gets a CRC
    // over its own bytes alone, so two joined replies are each valid while the block as a whole is
    // not.
    ByteArray out;
    for (const std::string& piece : pieces) {
        ByteArray bytes;
        if (piece == "REQ") {
            // The request already carries its CRC from Frame, so nothing is appended here.
            bytes = request;
        } else if (piece.size() >= 2 && piece.compare(piece.size() - 2, 2, " +") == 0) {
            // Cuts the two marker characters off before parsing, since "+" is no hex byte and
            // would be refused.
            bytes = GetByteArrForHexString(piece.substr(0, piece.size() - 2), " ").value();
            AppendCRC(bytes);
        } else {
            bytes = GetByteArrForHexString(piece, " ").value();
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// The hex text comes without its CRC, and the result is the frame as sent. A malformed constant
// throws in value().
ByteArray Frame(const std::string& hex) {
    ByteArray f = GetByteArrForHexString(hex, " ").value();
    AppendCRC(f);
    return f;
}

// Function 03, first register 0028, one register. With the CRC the request is 8 bytes long, which
// is the echo length expected in the table.
const char* const kReadCh1 = "00 03 00 28 00 01";
const char* const kReadBoth = "00 03 00 28 00 02";
// Function 06 writes 15 to register 01F4. A correct answer repeats the request byte for byte, so
// the bytes alone cannot tell it from an echo.
const char* const kWriteOffset = "00 06 01 F4 00 0F";
// Function 10 writes two registers, 15 and -15. The request is 13 bytes with its CRC but its
// answer only 8, so unlike the single write its echo can be recognised by itself.
const char* const kWriteBoth = "00 10 01 F4 00 02 04 00 0F FF F1";

// One request, the block that came back and the expected judgement. The exception code is compared
// only in rows of kind Exception; elsewhere its 0 is a placeholder.
struct JudgeCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* request;  // without CRC
    std::vector<std::string> block;
    // Whether the port has already shown that it echoes. It settles the case the bytes leave open,
    // a single write whose own bytes came back once: false makes that the answer, true makes it
    // the echo.
    bool echoPending;
    BlockKind kind;
    // The number of leading bytes taken as the request's echo, 0 when none was split off. It stays
    // 0 when noise follows the echo, because the block is then judged as a whole.
    std::size_t echoBytes;
    std::uint8_t exceptionCode;
};

class JudgeBlockTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeBlockTest, SaysWhatTheBlockIs) {
    const JudgeCase& c = GetParam();
    // The same framed request goes to Block and to JudgeBlock, so a REQ piece matches what was
    // sent down to the CRC.
    const ByteArray request = Frame(c.request);
    const BlockJudgement j = JudgeBlock(request, Block(c.block, request), c.echoPending);
    // Cast to int so that a failure prints readable numbers for the enum.
    EXPECT_EQ(static_cast<int>(j.kind), static_cast<int>(c.kind));
    EXPECT_EQ(j.echoBytes, c.echoBytes);
    if (c.kind == BlockKind::Exception) {
        EXPECT_EQ(j.exceptionCode, c.exceptionCode);
        // An exception reply carries the request's function code with the top bit set: 03 becomes
        // 83, and 06 becomes 86.
        EXPECT_EQ(j.exceptionFunction, request[1] | 0x80);
    }
}

using K = BlockKind;

// The rows also fix the order of the checks. A wrong CRC is reported before anything else about a
// block of ordinary size, which is why two joined replies are BadCrc and not WrongLength. Length
// is judged against the reply's own byte count as well as the request: 00 03 04 00 FD has 7 bytes
// with its CRC, as a one-register reply should, but its count claims four data bytes.
INSTANTIATE_TEST_SUITE_P(
    Replies, JudgeBlockTest,
    ::testing::Values(
        JudgeCase{"ReadAnswered", kReadCh1, {"00 03 02 00 FD +"}, false, K::Answer, 0, 0},
        // The address byte is not looked at: a module may answer with its own address.
        JudgeCase{
            "ReadAnsweredFromAddress1", kReadCh1, {"01 03 02 00 FD +"}, false, K::Answer, 0, 0},
        JudgeCase{"TwoRegisterRead", kReadBoth, {"00 03 04 00 FD FF 38 +"}, false, K::Answer, 0, 0},
        // A one-register reply to a two-register read: its CRC would be read as CH2.
        JudgeCase{"ShortReplyToTwoRegisters",
                  kReadBoth,
                  {"00 03 02 00 FD +"},
                  false,
                  K::WrongLength,
                  0,
                  0},
        JudgeCase{"ByteCountDisagreesWithLength",
                  kReadCh1,
                  {"00 03 04 00 FD +"},
                  false,
                  K::WrongLength,
                  0,
                  0},
        JudgeCase{
            "AnotherFunction", kReadCh1, {"00 04 02 12 34 +"}, false, K::NotThisRequest, 0, 0},
        JudgeCase{"BadCrc", kReadCh1, {"00 03 02 00 FD 44 06"}, false, K::BadCrc, 0, 0},
        JudgeCase{"OneNoiseByte", kReadCh1, {"FF"}, false, K::BadCrc, 0, 0},
        // Two replies joined in one block are no reply at all.
        JudgeCase{"TwoRepliesJoined",
                  kReadCh1,
                  {"00 03 02 00 FD +", "00 03 02 00 FD +"},
                  false,
                  K::BadCrc,
                  0,
                  0},
        JudgeCase{"ReadException", kReadCh1, {"00 83 02 +"}, false, K::Exception, 0, 0x02},
        JudgeCase{
            "ExceptionOfAnotherFunction", kReadCh1, {"00 86 02 +"}, false, K::NotThisRequest, 0, 0},
        JudgeCase{"ExceptionTooLong", kReadCh1, {"00 83 02 00 +"}, false, K::WrongLength, 0, 0},

        JudgeCase{"WriteEchoed", kWriteOffset, {"REQ"}, false, K::Answer, 0, 0},
        JudgeCase{"WriteEchoWithOtherValue",
                  kWriteOffset,
                  {"00 06 01 F4 00 10 +"},
                  false,
                  K::NotThisRequest,
                  0,
                  0},
        JudgeCase{"WriteEchoWithOtherRegister",
                  kWriteOffset,
                  {"00 06 01 F5 00 0F +"},
                  false,
                  K::NotThisRequest,
                  0,
                  0},
        JudgeCase{"WriteException", kWriteOffset, {"00 86 03 +"}, false, K::Exception, 0, 0x03},
        JudgeCase{
            "MultipleWriteAnswered", kWriteBoth, {"00 10 01 F4 00 02 +"}, false, K::Answer, 0, 0},
        JudgeCase{"MultipleWriteOtherCount",
                  kWriteBoth,
                  {"00 10 01 F4 00 01 +"},
                  false,
                  K::NotThisRequest,
                  0,
                  0},
        JudgeCase{"MultipleWriteAnswerTooLong",
                  kWriteBoth,
                  {"00 10 01 F4 00 02 00 +"},
                  false,
                  K::WrongLength,
                  0,
                  0},

        // Echoing adapters: the request's own bytes first.
        JudgeCase{"ReadEchoAlone", kReadCh1, {"REQ"}, false, K::EchoOnly, 8, 0},
        JudgeCase{
            "ReadEchoThenAnswer", kReadCh1, {"REQ", "00 03 02 00 FD +"}, false, K::Answer, 8, 0},
        JudgeCase{
            "ReadEchoThenException", kReadCh1, {"REQ", "00 83 02 +"}, false, K::Exception, 8, 0x02},
        // Only an echo followed by an answer is taken apart.
        JudgeCase{"ReadEchoThenNoise", kReadCh1, {"REQ", "FF 00 FF"}, false, K::BadCrc, 0, 0},
        JudgeCase{"WriteEchoThenAnswer", kWriteOffset, {"REQ", "REQ"}, false, K::Answer, 8, 0},
        // Once the port has shown an echo, a write's bytes alone are its echo, not its answer.
        JudgeCase{"WriteEchoAloneOnAnEchoingPort", kWriteOffset, {"REQ"}, true, K::EchoOnly, 8, 0},
        JudgeCase{"WriteEchoThenAnswerOnAnEchoingPort",
                  kWriteOffset,
                  {"REQ", "REQ"},
                  true,
                  K::Answer,
                  8,
                  0},
        JudgeCase{"MultipleWriteEchoAlone", kWriteBoth, {"REQ"}, false, K::EchoOnly, 13, 0},
        JudgeCase{"MultipleWriteEchoThenAnswer",
                  kWriteBoth,
                  {"REQ", "00 10 01 F4 00 02 +"},
                  true,
                  K::Answer,
                  13,
                  0},
        // A reply without an echo is still a reply when it cannot be taken for one.
        JudgeCase{"ReadAnsweredWithoutItsEchoOnAnEchoingPort",
                  kReadCh1,
                  {"00 03 02 00 FD +"},
                  true,
                  K::Answer,
                  0,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JudgeBlock, ABlockTooLongForAnyReplyIsRefusedAsSuchEvenWithARightCrc) {
    const ByteArray request = Frame(kReadCh1);
    // With the two CRC bytes the block is 20480 bytes long, the count expected in the monitor text
    // below.
    ByteArray block(20478, 0x55);
    block[0] = 0x00;
    block[1] = 0x03;
    AppendCRC(block);
    // Establishes that the CRC is right, so the refusals that follow can come only from the
    // length.
    EXPECT_TRUE(CheckCRC(block, static_cast<int>(block.size())));
    EXPECT_EQ(JudgeBlock(request, block, false).kind, BlockKind::WrongLength);
    // The limit also applies when no request is outstanding; otherwise this block, with its valid
    // CRC, would count as Unrequested.
    EXPECT_EQ(JudgeUnrequested(block).kind, BlockKind::WrongLength);

    // The monitor shows its first bytes and its length, not 60 KB of hex.
    const std::string text = BlockHexText(block);
    EXPECT_EQ(text, "00 03 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ... (共 20480 字节)");
    // An ordinary frame is shown in full, without dots or a count.
    EXPECT_EQ(BlockHexText(Frame(kReadCh1)), "00 03 00 28 00 01 05 D3");
}

// Too long is measured against this module: its longest request's echo and its longest reply
// together, not the longest reply Modbus allows.
TEST(JudgeBlock, TooLongMeansLongerThanAnyEchoAndReplyOfThisModule) {
    // The longest there is: a read of the six registers from 0 behind its echo.
    const ByteArray readSix = Frame("00 03 00 00 00 06");
    // Six registers are 12 data bytes (0C), so the reply is 3 + 12 + 2 = 17 bytes. Behind the
    // 8-byte echo that makes 25.
    ByteArray answer = Frame("00 03 0C 00 00 00 01 00 00 00 05 00 00 01 3B");
    ByteArray echoed = readSix;
    echoed.insert(echoed.end(), answer.begin(), answer.end());
    // The block must be accepted as an answer and must also fit the limit. If a longer request is
    // ever added, kLongestBlockBytes has to grow with it, or good replies would be refused as too
    // long.
    EXPECT_EQ(JudgeBlock(readSix, echoed, true).kind, BlockKind::Answer);
    EXPECT_LE(echoed.size(), kLongestBlockBytes);
    // The two-register write is 11 bytes and its CRC, 13 in all, the longest request used in these
    // tests.
    EXPECT_LE(Frame("00 10 01 F4 00 02 04 00 01 00 02").size(), kLongestRequestBytes);

    // The limit itself is still allowed and one byte more is not, so an off-by-one in the
    // comparison fails one of the first two rows.
    struct Case {
        std::size_t bytes;
        bool tooLong;
    } cases[] = {{kLongestBlockBytes, false}, {kLongestBlockBytes + 1, true}, {300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Leaves room for the two bytes AppendCRC adds, so the finished block has exactly c.bytes
        // bytes.
        ByteArray block(c.bytes - 2, 0xA5);
        block[0] = 0x00;
        block[1] = 0x03;
        AppendCRC(block);
        const BlockKind unrequested = JudgeUnrequested(block).kind;
        EXPECT_EQ(unrequested, c.tooLong ? BlockKind::WrongLength : BlockKind::Unrequested);
        // WrongLength on both sides of the limit, for different reasons: the longer blocks exceed
        // it, and the one at the limit does not have the 7 bytes this read expects. The
        // unrequested judgement above is what separates the two.
        EXPECT_EQ(JudgeBlock(Frame(kReadCh1), block, false).kind, BlockKind::WrongLength);
        const std::string shown = BlockHexText(block);
        // Full hex and the shortened form switch at the same limit as the judgement, so a block
        // accepted as Unrequested is shown complete.
        if (c.tooLong)
            EXPECT_EQ(shown, "00 03 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 ... (共 " +
                                 std::to_string(c.bytes) + " 字节)");
        else
            EXPECT_EQ(shown, GetHEXString(block));
    }
}

// Without a request there is nothing to compare function or length with, so a block of ordinary
// size is judged by its CRC alone.
TEST(JudgeBlock, WhatComesWithNothingOutstanding) {
    EXPECT_EQ(JudgeUnrequested(Frame("00 03 02 00 FD")).kind, BlockKind::Unrequested);
    EXPECT_EQ(JudgeUnrequested(Block({"00 03 02 00 FD 44 06"}, {})).kind, BlockKind::BadCrc);
    EXPECT_EQ(JudgeUnrequested(Block({"FF"}, {})).kind, BlockKind::BadCrc);
}

// A read reply is address, function and byte count, two bytes for each register, then the CRC: 3 +
// 2 + 2 = 7 for one register and 3 + 10 + 2 = 15 for five. Both kinds of write are answered with 8
// bytes.
TEST(ReplyLengths, AnswerAndLongestReplyByRequest) {
    EXPECT_EQ(ExpectedReplyBytes(Frame(kReadCh1)), 7u);
    EXPECT_EQ(ExpectedReplyBytes(Frame(kReadBoth)), 9u);
    EXPECT_EQ(ExpectedReplyBytes(Frame("00 03 00 00 00 05")), 15u);
    EXPECT_EQ(ExpectedReplyBytes(Frame(kWriteOffset)), 8u);
    EXPECT_EQ(ExpectedReplyBytes(Frame(kWriteBoth)), 8u);
    // 0 means no normal reply is known for this function. Code that waits for a length must treat
    // it as unknown, not as a reply that is already complete.
    EXPECT_EQ(ExpectedReplyBytes(Frame("00 04 00 00 00 01")), 0u);
    // Address, function, exception code and two CRC bytes make 5, so the longest reply is never 0
    // even where the expected one is.
    EXPECT_EQ(LongestReplyBytes(Frame("00 04 00 00 00 01")), 5u);  // its exception reply
    EXPECT_EQ(LongestReplyBytes(Frame(kReadBoth)), 9u);
}

// Rounded up, so that a wait based on it does not end before the last byte: 17 bytes are 170 bits,
// at 300 baud 566.7 ms, and give 567. An exact result gets nothing added: 960 bits at 9600 baud
// stay 100.
TEST(ReplyLengths, LineTimeIsTenBitsAByteRoundedUp) {
    EXPECT_EQ(LineTimeMs(8, 9600), 9);  // 8.33 ms
    EXPECT_EQ(LineTimeMs(17, 300), 567);
    EXPECT_EQ(LineTimeMs(96, 9600), 100);
    EXPECT_EQ(LineTimeMs(0, 9600), 0);
    EXPECT_EQ(LineTimeMs(1, 115200), 1);
    // A rate of 0 must not be divided by. More than a second for 80 bits means the rate assumed
    // instead lies below 80 baud.
    EXPECT_GT(LineTimeMs(8, 0), 1000);  // no rate known: as slow as a port can be
}

// The codes in the gaps, 07 and 09, are listed beside the ends 00, 0C and FF, so a table indexed
// by position without regard to the gaps would fail. No EnglishScope is active here, so the source
// texts are expected.
TEST(ExceptionNames, EveryCodeOfTheTableAndTheRest) {
    const std::vector<std::pair<int, const char*>> names = {
        {0x01, "非法功能"},       {0x02, "非法数据地址"},   {0x03, "非法数据值"},
        {0x04, "从站设备故障"},   {0x05, "确认"},           {0x06, "从站设备忙"},
        {0x08, "存储奇偶性差错"}, {0x0A, "网关路径不可用"}, {0x0B, "网关目标设备无响应"},
        {0x00, "未知异常"},       {0x07, "未知异常"},       {0x09, "未知异常"},
        {0x0C, "未知异常"},       {0xFF, "未知异常"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(ExceptionMeaning(static_cast<std::uint8_t>(code)), name) << code;
    // Function and code are written as two upper-case hex digits, so 0B keeps its leading zero.
    EXPECT_EQ(ExceptionText(0x83, 0x02), "异常应答: 功能码 83, 异常码 02 (非法数据地址)");
    EXPECT_EQ(ExceptionText(0x90, 0x0B), "异常应答: 功能码 90, 异常码 0B (网关目标设备无响应)");
}

TEST(ExceptionNames, MonitorHeadsOfEveryKind) {
    EXPECT_EQ(BlockHead(BlockKind::BadCrc), "拒收(CRC错误): ");
    EXPECT_EQ(BlockHead(BlockKind::WrongLength), "拒收(长度不符): ");
    EXPECT_EQ(BlockHead(BlockKind::NotThisRequest), "拒收(非本次应答): ");
    EXPECT_EQ(BlockHead(BlockKind::EchoOnly), "回波: ");
    EXPECT_EQ(BlockHead(BlockKind::Answer), "接收: ");
    EXPECT_EQ(BlockHead(BlockKind::Unrequested), "接收: ");
}

}  // namespace
}  // namespace kx72::test
