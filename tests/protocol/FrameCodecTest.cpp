/*
 * Checks the conversions between bytes, text and numbers on which requests and replies are built.
 * Most tests walk a table of inputs and expected results, with an empty optional standing for text
 * that must be refused. The order follows the layers: hex text, then the CRC over the bytes, then
 * signed register values and their decimal text, then numbers typed by the operator. The last part
 * repeats some number conversions under a locale with a decimal comma; that locale is set for the
 * whole process, so its fixture has to put the C locale back after each test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "DeviceCommands.h"
#include "FrameCodec.h"

namespace kx72::test {
namespace {

// ---- Frame hex text -------------------------------------------------------------------

struct HexTextCase {
    const char* text;
    const char* delimiter;
    std::optional<ByteArray> bytes;  // nullopt: the text must be refused
};

class HexTextToBytes : public ::testing::TestWithParam<HexTextCase> {};

TEST_P(HexTextToBytes, ReadsWellFormedTextAndRefusesTheRest) {
    const HexTextCase& c = GetParam();
    // Compares whole optionals, so a row with nullopt fails if any bytes come back, even an empty
    // array.
    EXPECT_EQ(GetByteArrForHexString(c.text, c.delimiter), c.bytes)
        << "text \"" << c.text << "\" delimiter \"" << c.delimiter << "\"";
}

// The value of a piece decides, not its digit count: 0000F has five digits and passes as 0F, while
// 100 has three and is refused for being above FF. Signs and the 0x prefix, which the C number
// functions would accept, are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexTextToBytes,
    ::testing::Values(
        HexTextCase{"00 03 00 28 00 01", " ", ByteArray{0x00, 0x03, 0x00, 0x28, 0x00, 0x01}},
        HexTextCase{"   00 03 00 28 00 01  ", " ", ByteArray{0x00, 0x03, 0x00, 0x28, 0x00, 0x01}},
        HexTextCase{"FF", " ", ByteArray{0xFF}},
        HexTextCase{"0a ff Bc", " ", ByteArray{0x0A, 0xFF, 0xBC}},  // lower case is hex too
        HexTextCase{"0000F 1", " ", ByteArray{0x0F, 0x01}},         // leading zeros keep value
        HexTextCase{"00,0F,10", ",", ByteArray{0x00, 0x0F, 0x10}},
        HexTextCase{"01, 02", ", ", ByteArray{0x01, 0x02}},
        HexTextCase{"00  03", " ", std::nullopt},   // doubled space: empty piece
        HexTextCase{"00 03 ,", " ", std::nullopt},  // non-hex piece
        HexTextCase{"00\t03", " ", std::nullopt},   // tab is not a delimiter
        HexTextCase{"\t00 03", " ", std::nullopt},  // only spaces are trimmed
        HexTextCase{"00 03\r\n", " ", std::nullopt},
        HexTextCase{"100", " ", std::nullopt},  // above FF
        HexTextCase{"00 1FF", " ", std::nullopt},
        HexTextCase{"123456789ABCDEF0123", " ", std::nullopt}, HexTextCase{"0G", " ", std::nullopt},
        HexTextCase{"-1", " ", std::nullopt}, HexTextCase{"+1", " ", std::nullopt},
        HexTextCase{"0x10", " ", std::nullopt}, HexTextCase{"", " ", std::nullopt},
        HexTextCase{"    ", " ", std::nullopt}, HexTextCase{"00,,01", ",", std::nullopt},
        HexTextCase{"00 01", ",", std::nullopt}));  // nothing cut: "00 01" is one bad piece

// No separator follows the last byte. An empty array gives empty text, which the reader above
// refuses, so the round trip holds only from one byte upward.
TEST(HexText, WritesTwoUpperCaseDigitsWithSingleSpaces) {
    EXPECT_EQ(GetHEXString({0x00, 0x0F, 0x10, 0xFF}), "00 0F 10 FF");
    EXPECT_EQ(GetHEXString({0xAB}), "AB");
    EXPECT_EQ(GetHEXString({}), "");
}

TEST(HexText, EveryByteSurvivesTheRoundTrip) {
    ByteArray all;
    for (int b = 0; b <= 0xFF; ++b) all.push_back(static_cast<std::uint8_t>(b));
    const std::string text = GetHEXString(all);
    // Two digits for each byte and a space between neighbours: 256 * 3 - 1 = 767 characters.
    ASSERT_EQ(text.size(), all.size() * 3 - 1);
    EXPECT_EQ(GetByteArrForHexString(text, " "), all);
}

// ---- CRC ------------------------------------------------------------------------------

const ByteArray kReadChannel1 = {0x00, 0x03, 0x00, 0x28, 0x00, 0x01};

// The two output bytes are the halves of the sixteen-bit CRC D305, low half 05 and high half D3.
TEST(Crc, ModbusRtuCrcOfAReadRequest) {
    std::uint8_t crcL = 0, crcH = 0;
    GetCRC(kReadChannel1, 6, crcL, crcH);
    EXPECT_EQ(crcL, 0x05);
    EXPECT_EQ(crcH, 0xD3);
}

TEST(Crc, AppendedBehindTheFrameLowByteFirst) {
    ByteArray frame = kReadChannel1;
    AppendCRC(frame);
    EXPECT_EQ(GetHEXString(frame), "00 03 00 28 00 01 05 D3");
    // With no bytes covered the CRC keeps its starting value FFFF, so an empty frame becomes FF
    // FF.
    ByteArray empty;
    AppendCRC(empty);
    EXPECT_EQ(empty, (ByteArray{0xFF, 0xFF}));
}

// A count of zero or less covers nothing and leaves the starting value FF FF; a count beyond the
// end is cut to the array's size. Callers may therefore pass a count larger than the data without
// a read past its end.
TEST(Crc, CoversOnlyTheCountAndNeverReadsPastTheArray) {
    struct Case {
        ByteArray data;
        int nums;
        std::uint8_t crcL, crcH;
    };
    const std::vector<Case> cases = {
        {kReadChannel1, 0, 0xFF, 0xFF},
        {kReadChannel1, -5, 0xFF, 0xFF},
        {{}, 10, 0xFF, 0xFF},
        {kReadChannel1, 1000, 0x05, 0xD3},  // cut to the six bytes
        {kReadChannel1, 32767, 0x05, 0xD3},
        // Only the first three bytes count: the bytes behind them do not change the result.
        {{0x00, 0x83, 0x02, 0xEE, 0xEE}, 3, 0x91, 0x31},
    };
    for (const Case& c : cases) {
        // Both start at 0, a value no row expects, so an output that GetCRC leaves unwritten shows
        // up as a failure.
        std::uint8_t crcL = 0, crcH = 0;
        GetCRC(c.data, c.nums, crcL, crcH);
        EXPECT_EQ(crcL, c.crcL) << GetHEXString(c.data) << " / " << c.nums;
        EXPECT_EQ(crcH, c.crcH) << GetHEXString(c.data) << " / " << c.nums;
    }
}

// The count includes the two CRC bytes: with 8, the CRC covers the first six and is compared with
// the last two. Appending low byte first and checking low byte first have to stay in step, or the
// program would refuse the frames it builds itself.
TEST(Crc, CheckAcceptsOnlyTheRightCrcLowByteFirst) {
    struct Case {
        const char* frame;
        int nums;
        bool valid;
    };
    // FF FF with a count of 2 is the telling row. The CRC over no bytes is FF FF, so a plain
    // comparison would accept it; the minimum of three bytes is what refuses it.
    const std::vector<Case> cases = {
        {"00 03 00 28 00 01 05 D3", 8, true},
        {"00 03 00 28 00 01 D3 05", 8, false},  // CRC bytes swapped
        {"00 03 00 28 00 01 05 D4", 8, false},
        {"01 03 00 28 00 01 05 D3", 8, false},  // a covered byte changed
        {"00 03 00 28 00 01 05 D3", 2, false},  // fewer than 3 bytes, whatever they are
        {"FF FF", 2, false},
        {"00 03 00 28 00 01 05 D3", 100, true},      // count cut to the array
        {"00 03 00 28 00 01 05 D3 AA BB", 8, true},  // only the frame's own length is looked at
        {"00 83 02 91 31", 5, true},                 // five bytes: CRC over the first three only
        {"00 03 41 B1", 4, true},
        {"00 03 41 B1", 3, false},
        {"00 03 41 B1", -1, false},
    };
    for (const Case& c : cases) {
        const auto frame = GetByteArrForHexString(c.frame, " ");
        // Catches a mistyped table row before the optional is dereferenced.
        ASSERT_TRUE(frame) << c.frame;
        EXPECT_EQ(CheckCRC(*frame, c.nums), c.valid) << c.frame << " / " << c.nums;
    }
    // An empty array is refused although the count claims three bytes, because the count is cut to
    // zero first.
    EXPECT_FALSE(CheckCRC({}, 3));
}

// ---- Register values and their text ---------------------------------------------------

TEST(RegisterValue, SignedSixteenBitHighByteFirst) {
    struct Case {
        std::uint8_t high, low;
        float value;
    };
    const std::vector<Case> cases = {{0xF8, 0x00, -2048.0f},  {0xFF, 0xFF, -1.0f},
                                     {0x80, 0x00, -32768.0f}, {0x7F, 0xFF, 32767.0f},
                                     {0x00, 0xFD, 253.0f},    {0x01, 0x00, 256.0f},
                                     {0x00, 0x00, 0.0f}};
    for (const Case& c : cases) {
        // A start value that no row expects, so a call that leaves its output untouched fails.
        float value = 12345.0f;
        byte_to_Integer(value, c.high, c.low);
        // int{...} makes a failure print the bytes as numbers; streamed directly they would appear
        // as characters.
        EXPECT_EQ(value, c.value) << int{c.high} << " " << int{c.low};
    }
}

// The exact decimal tenth of a whole number, built without floating point.
std::string ExactTenth(int value) {
    const int magnitude = std::abs(value);
    // The sign is written separately because the integer division loses it for small values: -5 /
    // 10 is 0, yet the text must be -0.5.
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    // A whole result has no decimal part: 250 gives 25, not 25.0.
    if (magnitude % 10 != 0)
        text += "." + std::to_string(magnitude % 10);
    return text;
}

// All 65536 values are compared with text made by integer arithmetic, so a float rounding slip
// cannot hide in both sides. This includes -2048, which must read -204.8 here: the error word for
// that register value is put in by DecodeReply, not by ReadingText.
TEST(ReadingText, IsTheExactTenthForEverySixteenBitValue) {
    for (int value = -32768; value <= 32767; ++value) {
        // An assertion, so that a general mistake stops at the first value instead of printing
        // thousands of failures.
        ASSERT_EQ(ReadingText(static_cast<float>(value)), ExactTenth(value)) << value;
    }
    // Negative zero must not show a minus sign. The loop cannot reach it, because converting the
    // integer 0 gives positive zero.
    EXPECT_EQ(ReadingText(-0.0f), "0");
}

// ---- Numbers typed by the operator ----------------------------------------------------

TEST(Rounding, HalfGoesToTheEvenNeighbour) {
    struct Case {
        double in, out;
    };
    // A half goes to the even side in both directions: 2.5 gives 2, 3.5 gives 4. The double just
    // below a half would come out as 1 if rounding were done by adding 0.5 and cutting off, since
    // that sum rounds up to 1. A result of negative zero passes against 0, because the two compare
    // equal.
    const std::vector<Case> cases = {{2.5, 2},
                                     {3.5, 4},
                                     {-2.5, -2},
                                     {-3.5, -4},
                                     {0.5, 0},
                                     {-0.5, 0},
                                     {1.5, 2},
                                     {2.4, 2},
                                     {2.6, 3},
                                     {-2.6, -3},
                                     {-2.4, -2},
                                     {7, 7},
                                     {0.49999999999999994, 0},  // the largest double below a half
                                     {4503599627370495.5, 4503599627370496.0},
                                     {0.35 * 10, 4},  // 3.5 in double arithmetic
                                     {0.25 * 10, 2},
                                     {-0.05 * 10, 0}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    // Infinity passes through, so a caller that converts the result to an integer has to check the
    // range first.
    EXPECT_TRUE(std::isinf(RoundHalfEven(std::numeric_limits<double>::infinity())));
}

// The scale is a power of ten applied to the text before rounding: 0.15 with scale 1 is 1.5 and
// gives 2, and 35. with scale -1 is 3.5 and gives 4. Working on the digits keeps a tail that a
// double would lose: 0.25 followed by a far-off 1 lies above the half and gives 3, not 2.
TEST(Rounding, DecimalTextIsRoundedOnItsOwnDigits) {
    // The result for any size from 1e18 up, with the number's sign. It marks "too large" and is
    // not the value: 999999999999999999 still comes back exactly, while 1e18 comes back as 2^62.
    // Callers must check their own range.
    constexpr long long kHuge = 1LL << 62;
    struct Case {
        const char* text;
        int scale;
        // nullopt means the text is no number. Too large and too small are not refusals; they give
        // plus or minus kHuge, and 0.
        std::optional<long long> whole;
    };
    const std::vector<Case> cases = {
        {"0.5", 0, 0},
        {"1.5", 0, 2},
        {"-1.5", 0, -2},
        {"9.5", 0, 10},
        {"0.0999", 0, 0},
        {"0.05", 1, 0},
        {"0.051", 1, 1},
        {"0.15", 1, 2},
        {"-0.25", 1, -2},
        {"0.2500000000000000000000000001", 1, 3},
        {"0.2499999999999999999999999999", 1, 2},
        {"00012.50", 0, 12},
        {"12.5000", 0, 12},
        {"5e-1", 0, 0},
        {"15e-1", 0, 2},
        {".35", 1, 4},
        {"35.", -1, 4},
        {"1e17", 0, 100000000000000000LL},
        {"999999999999999999", 0, 999999999999999999LL},
        {"1e18", 0, kHuge},
        {"-1e18", 0, -kHuge},
        {"1e-99999999999", 1, 0},
        {"-0", 0, 0},
        {"0e99999", 0, 0},
        {"", 0, std::nullopt},
        {"1.5.", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundDecimal(c.text, c.scale), c.whole) << c.text << " scale " << c.scale;
    }
}

struct DecimalCase {
    const char* text;
    std::optional<double> value;
};

class DecimalText : public ::testing::TestWithParam<DecimalCase> {};

// A number too large for a double is still well formed and reads as infinity, and one too small
// reads as 0. Only the spelling decides about refusal, so range checks are left to the caller.
TEST_P(DecimalText, ReadsOnlyPlainDecimalNumbers) {
    const DecimalCase& c = GetParam();
    EXPECT_EQ(ParseDecimal(c.text), c.value) << "\"" << c.text << "\"";
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// The typographic minus sign is accepted in place of the hyphen, but just once and in front.
// Spaces around the number are trimmed; tabs and line ends are not. The words inf and nan are
// refused even though the C functions read them, so infinity can arise here only through overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalText,
    ::testing::Values(DecimalCase{"5", 5.0}, DecimalCase{"+5", 5.0}, DecimalCase{"-5", -5.0},
                      DecimalCase{"007", 7.0}, DecimalCase{".5", 0.5}, DecimalCase{"5.", 5.0},
                      DecimalCase{"-12.8", -12.8}, DecimalCase{"−12.8", -12.8},
                      DecimalCase{"  2.5  ", 2.5}, DecimalCase{"1.5e1", 15.0},
                      DecimalCase{"1E-1", 0.1}, DecimalCase{"-2e+2", -200.0},
                      DecimalCase{"1e400", kInf}, DecimalCase{"-1e400", -kInf},
                      DecimalCase{"1e-400", 0.0}, DecimalCase{"1e99999999999", kInf},
                      DecimalCase{"", std::nullopt}, DecimalCase{" ", std::nullopt},
                      DecimalCase{"abc", std::nullopt}, DecimalCase{"1,5", std::nullopt},
                      DecimalCase{"0x10", std::nullopt}, DecimalCase{"inf", std::nullopt},
                      DecimalCase{"-inf", std::nullopt}, DecimalCase{"nan", std::nullopt},
                      DecimalCase{"infinity", std::nullopt}, DecimalCase{".", std::nullopt},
                      DecimalCase{"+", std::nullopt}, DecimalCase{"-", std::nullopt},
                      DecimalCase{"−", std::nullopt}, DecimalCase{"−-5", std::nullopt},
                      DecimalCase{"5−", std::nullopt}, DecimalCase{"â", std::nullopt},
                      DecimalCase{"+-5", std::nullopt}, DecimalCase{"1e", std::nullopt},
                      DecimalCase{"1e+", std::nullopt}, DecimalCase{"e5", std::nullopt},
                      DecimalCase{"1.2.3", std::nullopt}, DecimalCase{"1 2", std::nullopt},
                      DecimalCase{"5a", std::nullopt}, DecimalCase{"\t1", std::nullopt},
                      DecimalCase{"1\r\n", std::nullopt}));

TEST(DecimalList, ReadsCommaSeparatedWholeNumbers) {
    using List = std::vector<std::int32_t>;
    EXPECT_EQ(initArr_Long("300,600,1200"), (List{300, 600, 1200}));
    EXPECT_EQ(initArr_Long(" 9600 , 115200 "), (List{9600, 115200}));
    EXPECT_EQ(initArr_Long("2.5,3.5,-0.5"), (List{2, 4, 0}));
    EXPECT_EQ(initArr_Long("-2147483648,2147483647"), (List{INT32_MIN, INT32_MAX}));
    // Halves of the decimal text, not of its nearest binary double.
    EXPECT_EQ(initArr_Long("2.5000000000000001,3.4999999999999999"), (List{3, 3}));
    // The first piece shows why the text is rounded and not a double: its nearest double is
    // 2147483647.5, which would round to 2147483648 and no longer fit 32 bits.
    EXPECT_EQ(initArr_Long("2147483647.4999999999,−1"), (List{INT32_MAX, -1}));
    // One bad piece refuses the whole list, with no partial result. An empty piece, a trailing
    // comma and a value one above the 32-bit maximum all count as bad.
    for (const char* bad : {"", "300,,600", "300,", "300;600", "abc", "2147483648", "1e400"}) {
        EXPECT_EQ(initArr_Long(bad), std::nullopt) << bad;
    }
}

// Higher bits are dropped without an error: 300 is 12C and gives 2C, and -44 is 256 - 44 = 212,
// which gives D4. Different values can therefore share one text, such as 255 and -1.
TEST(TwoDigit, LowEightBitsOfTheTwosComplement) {
    const std::vector<std::pair<long long, const char*>> cases = {
        {5, "05"}, {40, "28"}, {255, "FF"}, {300, "2C"}, {-1, "FF"}, {-44, "D4"}, {0, "00"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(TwoDigitForm(value), text) << value;
}

// ---- Independence of the C locale -----------------------------------------------------

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef KX72_COMMA_LOCALE_DIR
        // Skipping in SetUp keeps the test body from running, so a machine without the locale
        // reports a skip and not a failure.
        GTEST_SKIP() << "localedef was not available to build a locale with a decimal comma";
#else
        // Must come before setlocale, which searches this directory for the locale when it is
        // called.
        setenv("LOCPATH", KX72_COMMA_LOCALE_DIR, 1);
        ASSERT_NE(std::setlocale(LC_ALL, KX72_COMMA_LOCALE), nullptr);
        // Makes sure the loaded locale really has the comma; with a point the test would pass
        // without proving anything.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
#endif
    }
    // Runs after a skip or a failed SetUp too. The locale and the environment variable belong to
    // the process, so leaving them set would change the number formatting of later tests.
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
};

TEST_F(CommaLocale, NumberTextsKeepThePoint) {
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 25.3);
    // A control: the C library must print a comma here, otherwise the checks below would say
    // nothing about independence from the locale.
    ASSERT_STREQ(printed, "25,3") << "the locale must really be in force";

    EXPECT_EQ(ReadingText(253.0f), "25.3");
    EXPECT_EQ(ReadingText(-128.0f), "-12.8");
    EXPECT_EQ(ParseDecimal("1.5"), 1.5);
    EXPECT_EQ(ParseDecimal("1,5"), std::nullopt);
    // -1.5 is sent in tenths as -15, which is FFF1 in sixteen bits. A parser that follows the
    // locale would stop at the point and lose the fraction.
    EXPECT_EQ(EncodeOffset("-1.5", nullptr), "FF F1");
    // A locale-dependent reader would take the comma for a decimal point; here it still separates
    // two numbers.
    EXPECT_EQ(initArr_Long("2.5,300"), (std::vector<std::int32_t>{2, 300}));
}

}  // namespace
}  // namespace kx72::test
