/*
 * Pins down, byte for byte, what the buttons of the window send to the module and what its replies
 * put into the controls. The tests are tables of rows: a button is looked up in the command table,
 * its request is built from a set of window values, and the resulting hex text is compared, in
 * many rows also with the CRC added. Refused values must give a message in place of a request. The
 * encoders behind the writes are then tested alone for rounding and range, and the last part feeds
 * received frames to the decoder by command kind and compares the control updates it returns.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DeviceCommands.h"
#include "FrameCodec.h"

namespace kx72 {
// Readable failures for update lists.
void PrintTo(const ControlUpdate& u, std::ostream* os) {
    *os << u.control
        << (u.kind == ControlUpdate::Kind::Text ? " text \"" + u.text + "\""
                                                : " position " + std::to_string(u.position));
}
}  // namespace kx72

namespace kx72::test {
namespace {

// The frame as it goes on the line: request bytes, then the CRC low byte first.
std::string OnTheLine(const std::string& request) {
    // A request that is not valid hex comes back as a readable text, so the caller's comparison
    // fails and shows the bad request.
    auto bytes = GetByteArrForHexString(request, " ");
    if (!bytes)
        return "<malformed request \"" + request + "\">";
    AppendCRC(*bytes);
    return GetHEXString(*bytes);
}

// Throws for an unknown button, which GoogleTest reports as a failure carrying the name, where a
// null pointer would end the whole run.
const DeviceCommand& Command(const char* button) {
    const DeviceCommand* command = FindDeviceCommand(button);
    if (!command)
        throw std::runtime_error(std::string("no command ") + button);
    return *command;
}

// ---- The command table ----------------------------------------------------------------

TEST(CommandTable, HoldsEveryButtonOnceReadsFirst) {
    // The comparison covers order as well as content: twelve reads, then eight writes. A button
    // that is missing, doubled or moved fails it, so a new command has to be entered here at its
    // place.
    const std::vector<std::string> expected = {
        "Command8",  "Command9",  "Command12", "Command25", "Command20", "Command7",  "Command2",
        "Command14", "Command22", "Command27", "Command40", "Command11", "Command21", "Command6",
        "Command3",  "Command13", "Command19", "Command26", "Command41", "Command15"};
    std::vector<std::string> buttons;
    for (const DeviceCommand& command : DeviceCommandTable()) buttons.push_back(command.button);
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(FindDeviceCommand("Command1"), nullptr);
    EXPECT_EQ(FindDeviceCommand(""), nullptr);
}

// One read button: its command kind, the names of the controls listed in its blanks, and the
// request without and with CRC. The blanks need not match what the reply fills: Command25 has
// none, yet its kind 8 fills NtcTemp, and Command7 has none although kind 10 sets bt.
struct ReadCase {
    const char* button;
    int cmdType;
    std::vector<std::string> blanks;
    const char* request;
    const char* onTheLine;
};

TEST(ReadCommands, RequestKindBlanksAndFrameOfEveryReadButton) {
    // In a request the last two pairs are the first register and the number of registers.
    // Command12 asks for 00 28 with count 00 02 and so covers in one frame the registers 00 28 and
    // 00 29 that Command8 and Command9 read singly. Command22 and Command11 join their two single
    // reads in the same way.
    const std::vector<ReadCase> cases = {
        {"Command8", 2, {"CH1"}, "00 03 00 28 00 01", "00 03 00 28 00 01 05 D3"},
        {"Command9", 3, {"CH2"}, "00 03 00 29 00 01", "00 03 00 29 00 01 54 13"},
        {"Command12", 6, {"CH1", "CH2"}, "00 03 00 28 00 02", "00 03 00 28 00 02 45 D2"},
        {"Command25", 8, {}, "00 03 00 05 00 01", "00 03 00 05 00 01 95 DA"},
        {"Command20", 9, {"fhGPRSaddr"}, "00 03 00 01 00 01", "00 03 00 01 00 01 D4 1B"},
        {"Command7", 10, {}, "00 03 00 03 00 01", "00 03 00 03 00 01 75 DB"},
        {"Command2", 31, {"just1"}, "00 03 01 F4 00 01", "00 03 01 F4 00 01 C5 D5"},
        {"Command14", 32, {"just2"}, "00 03 01 F5 00 01", "00 03 01 F5 00 01 94 15"},
        {"Command22", 35, {"just1", "just2"}, "00 03 01 F4 00 02", "00 03 01 F4 00 02 85 D4"},
        {"Command27", 20, {"Array_type_CH1"}, "00 03 02 58 00 01", "00 03 02 58 00 01 05 B0"},
        {"Command40", 21, {"Array_type_CH2"}, "00 03 02 59 00 01", "00 03 02 59 00 01 54 70"},
        {"Command11",
         28,
         {"Array_type_CH1", "Array_type_CH2"},
         "00 03 02 58 00 02",
         "00 03 02 58 00 02 45 B1"},
    };
    // A read takes nothing from the window, not even values a write would refuse.
    CommandInputs unusable;
    // A single space is refused as not a number by the write buttons that use these boxes, so a
    // read that looked at them would fail to build.
    unusable.fhGPRSaddr = unusable.just1 = unusable.just2 = " ";
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.button);
        const DeviceCommand& command = Command(c.button);
        EXPECT_EQ(command.cmdType, c.cmdType);
        EXPECT_EQ(std::vector<std::string>(command.blanks.begin(), command.blanks.end()), c.blanks);
        const BuiltRequest built = BuildRequest(command, unusable);
        // Stops before the empty optional is dereferenced below, and shows the refusal text as the
        // reason.
        ASSERT_TRUE(built.request) << built.message;
        EXPECT_EQ(*built.request, c.request);
        EXPECT_EQ(OnTheLine(*built.request), c.onTheLine);
    }
}

// ---- Write buttons --------------------------------------------------------------------

CommandInputs Inputs(std::string address, std::string offset1, std::string offset2, int bt,
                     int type1, int type2) {
    // The arguments follow the window: address, the two offsets, the rate position, the two sensor
    // types. A list position of -1 means that nothing is chosen.
    CommandInputs in;
    in.fhGPRSaddr = std::move(address);
    in.just1 = std::move(offset1);
    in.just2 = std::move(offset2);
    in.bt = bt;
    in.Array_type_CH1 = type1;
    in.Array_type_CH2 = type2;
    return in;
}

// One write button with the window values it sees. A row has either a request or a message, and
// the other is nullptr. The icon flag is compared for refusals alone, so its value in a row with a
// request has no effect.
struct WriteCase {
    const char* button;
    CommandInputs inputs;
    const char* request;    // nullptr: refused
    const char* onTheLine;  // checked when given
    const char* message;    // for a refusal
    bool icon;
};

// Values the button under test does not read are set to what other buttons would refuse.
const char* const kJunk = "junk";

TEST(WriteCommands, RequestsAndRefusalsFromTheWindowValues) {
    // Values travel high byte first. Address 300 is 1 * 256 + 44, hence 01 2C; offset -12.8
    // becomes -128 tenths, hence FF 80. A button for one register uses function 06 with register
    // and value. Command19 and Command15 use function 10 and write two registers at once: start
    // register, count 00 02, byte count 04, then the data, so offsets 1.5 and -1.5 end in 00 0F FF
    // F1. The pairs for Command26 and Command41 show that each looks at its own list and ignores
    // the other one being unchosen.
    const std::vector<WriteCase> cases = {
        {"Command21", Inputs("300", kJunk, kJunk, -1, 7, 7), "00 06 00 01 01 2C",
         "00 06 00 01 01 2C D9 96", nullptr, true},
        {"Command21", Inputs("1", kJunk, kJunk, -1, 7, 7), "00 06 00 01 00 01",
         "00 06 00 01 00 01 18 1B", nullptr, true},
        {"Command21", Inputs(" ", "1", "1", 5, 0, 0), nullptr, nullptr, kNotANumberMessage, true},
        {"Command21", Inputs("3000000000", "1", "1", 5, 0, 0), nullptr, nullptr,
         kAddressOutOfRangeMessage, true},
        {"Command21", Inputs("65536", "1", "1", 5, 0, 0), nullptr, nullptr,
         kAddressOutOfRangeMessage, true},
        {"Command21", Inputs("-1", "1", "1", 5, 0, 0), nullptr, nullptr,
         kAddressOutOfRangeMessage, true},

        {"Command6", Inputs(kJunk, kJunk, kJunk, 5, -1, -1), "00 06 00 03 00 05", nullptr, nullptr,
         true},
        {"Command6", Inputs(kJunk, kJunk, kJunk, 11, -1, -1), "00 06 00 03 00 0B", nullptr, nullptr,
         true},
        {"Command6", Inputs("1", "1", "1", -1, 0, 0), nullptr, nullptr, kChooseFirstMessage, false},

        {"Command3", Inputs(kJunk, "-12.8", kJunk, -1, -1, -1), "00 06 01 F4 FF 80",
         "00 06 01 F4 FF 80 88 45", nullptr, true},
        {"Command3", Inputs("1", "abc", "1", 5, 0, 0), nullptr, nullptr, kNotANumberMessage, true},
        {"Command13", Inputs(kJunk, kJunk, "12.7", -1, -1, -1), "00 06 01 F5 00 7F", nullptr,
         nullptr, true},
        {"Command13", Inputs("1", "1", "3276.8", 5, 0, 0), nullptr, nullptr,
         kOffsetOutOfRangeMessage, true},
        {"Command13", Inputs("1", "1", "", 5, 0, 0), nullptr, nullptr, kNotANumberMessage, true},

        {"Command19", Inputs(kJunk, "1.5", "-1.5", -1, -1, -1), "00 10 01 F4 00 02 04 00 0F FF F1",
         "00 10 01 F4 00 02 04 00 0F FF F1 44 03", nullptr, true},
        {"Command19", Inputs(kJunk, "1.5", "−1.5", -1, -1, -1), "00 10 01 F4 00 02 04 00 0F FF F1",
         "00 10 01 F4 00 02 04 00 0F FF F1 44 03", nullptr, true},
        {"Command19", Inputs("1", "1.5", " ", 5, 0, 0), nullptr, nullptr, kNotANumberMessage, true},
        {"Command19", Inputs("1", "-3277", "1.5", 5, 0, 0), nullptr, nullptr,
         kOffsetOutOfRangeMessage, true},
        // Both refused: the first box's reason is the one shown.
        {"Command19", Inputs("1", " ", "9999", 5, 0, 0), nullptr, nullptr, kNotANumberMessage,
         true},

        // No sensor type chosen: nothing goes out (the module would get FF, which it refuses).
        {"Command26", Inputs(kJunk, kJunk, kJunk, -1, -1, 1), nullptr, nullptr,
         kChooseFirstMessage, false},
        {"Command26", Inputs(kJunk, kJunk, kJunk, -1, 1, -1), "00 06 02 58 00 01", nullptr, nullptr,
         true},
        {"Command41", Inputs(kJunk, kJunk, kJunk, -1, 1, 0), "00 06 02 59 00 00", nullptr, nullptr,
         true},
        {"Command41", Inputs(kJunk, kJunk, kJunk, -1, 1, -1), nullptr, nullptr,
         kChooseFirstMessage, false},
        // Both lists must be chosen: one chosen would write FF into the other channel.
        {"Command15", Inputs(kJunk, kJunk, kJunk, -1, -1, -1), nullptr, nullptr,
         kChooseFirstMessage, false},
        {"Command15", Inputs(kJunk, kJunk, kJunk, -1, 1, -1), nullptr, nullptr,
         kChooseFirstMessage, false},
        {"Command15", Inputs(kJunk, kJunk, kJunk, -1, -1, 0), nullptr, nullptr,
         kChooseFirstMessage, false},
        {"Command15", Inputs(kJunk, kJunk, kJunk, -1, 1, 0), "00 10 02 58 00 02 04 00 01 00 00",
         nullptr, nullptr, true},
    };
    for (const WriteCase& c : cases) {
        // The trace names the row by its request or, for a refusal, by its message, since adding a
        // null pointer to a string is undefined.
        SCOPED_TRACE(std::string(c.button) + " " + (c.request ? c.request : c.message));
        const DeviceCommand& command = Command(c.button);
        // All writes share one command kind, for which the decoder returns no updates, and they
        // list no controls to blank.
        EXPECT_EQ(command.cmdType, CmdTypes::Write);
        EXPECT_TRUE(command.blanks.empty());
        const BuiltRequest built = BuildRequest(command, c.inputs);
        if (c.request) {
            ASSERT_TRUE(built.request) << built.message;
            EXPECT_EQ(*built.request, c.request);
            if (c.onTheLine) {
                EXPECT_EQ(OnTheLine(*built.request), c.onTheLine);
            }
        } else {
            // The streamed part is evaluated only if the expectation fails, which is when the
            // request does hold a value, so the dereference is valid there.
            EXPECT_FALSE(built.request) << *built.request;
            EXPECT_EQ(built.message, c.message);
            EXPECT_EQ(built.messageHasIcon, c.icon);
        }
    }
}

// A module set to 56000 bit/s can no longer be opened or found by the tool: that write is
// asked about first, and no other write is.
TEST(WriteCommands, WritingTheModuleRate56000IsAskedFirst) {
    // Goes through the whole rate list, so a rate added to it is covered without a change here,
    // and must not raise the question unless it is the 56000 one.
    for (int position = 0; position < kBaudListSize; ++position) {
        if (position == 8)
            continue;  // 43000 never stays chosen
        SCOPED_TRACE(position);
        const BuiltRequest built =
            BuildRequest(Command("Command6"), Inputs(kJunk, kJunk, kJunk, position, -1, -1));
        ASSERT_TRUE(built.request);
        // The question comes along with a finished request and does not replace it: the frame for
        // position 9 is built like the others. The expected bytes come from EncodePosition, whose
        // own output is fixed in a separate test.
        EXPECT_EQ(*built.request, "00 06 00 03 00 " + EncodePosition(position));
        EXPECT_EQ(built.question.empty(), position != kBaudPosition56000);
    }
    // The position goes into the frame as it is, so moving 56000 within the list would change what
    // is written to the module.
    EXPECT_EQ(kBaudPosition56000, 9);
    EXPECT_NE(std::string(kBaud56000Question).find("56000"), std::string::npos);
    // These buttons are given rate position 9 as well, which shows that the question depends on
    // the command and not merely on what the rate list holds.
    for (const char* other : {"Command21", "Command3", "Command26"}) {
        EXPECT_TRUE(BuildRequest(Command(other), Inputs("1", "1", "1", 9, 1, 1)).question.empty())
            << other;
    }
}

// The other tests compare with the constants and would follow any change of wording. The texts
// themselves are fixed here, including the line break at the end of the last one.
TEST(WriteCommands, RefusalTexts) {
    EXPECT_STREQ(kNotANumberMessage, "请输入有效的数值!");
    EXPECT_STREQ(kOffsetOutOfRangeMessage, "偏移值超出范围!");
    EXPECT_STREQ(kAddressOutOfRangeMessage, "站地址超出范围!");
    EXPECT_STREQ(kChooseFirstMessage, "请先选择\r\n");
}

// ---- Value encoders -------------------------------------------------------------------

struct EncodeCase {
    // One text handed to an encoder, with either the bytes it must give or the reason it must be
    // refused for.
    const char* text;
    const char* bytes;   // nullptr: refused
    const char* reason;  // for a refusal
};

using Encoder = std::optional<std::string> (*)(const std::string& text, std::string* reason);

// Each text gives its bytes, or no bytes and its reason.
void ExpectEncodings(Encoder encode, const std::vector<EncodeCase>& cases) {
    for (const EncodeCase& c : cases) {
        // Starts with a text that is no valid reason, so an encoder that refuses without setting
        // one fails the comparison below.
        std::string reason = "unchanged";
        const auto bytes = encode(c.text, &reason);
        if (c.bytes) {
            // Compares optional with optional, so an unexpected refusal shows up as a failed
            // comparison and nothing empty is dereferenced.
            EXPECT_EQ(bytes, std::optional<std::string>(c.bytes)) << c.text;
        } else {
            EXPECT_EQ(bytes, std::nullopt) << c.text;
            EXPECT_EQ(reason, c.reason) << c.text;
        }
    }
}

// Rounding comes first and the range check after it. So 65535.4999999999 becomes 65535 and passes,
// while 65535.5 becomes 65536 and is refused; likewise -0.5 becomes 0, but -0.5000000001 becomes
// -1. A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4. A well-formed number that is
// far too large, such as 1e400, is reported as out of range and not as no number, however large
// its exponent.
TEST(ValueEncoders, StationAddressIsAWholeNumberSplitAtTwoHundredFiftySix) {
    const char* const out = kAddressOutOfRangeMessage;
    const std::vector<EncodeCase> cases = {
        {"1", "00 01", nullptr},
        {"300", "01 2C", nullptr},
        {"2.5", "00 02", nullptr},
        {"3.5", "00 04", nullptr},
        {"0", "00 00", nullptr},
        // The register holds 0..65535: nothing outside goes out wrapped around.
        {"-1", nullptr, out},
        {"-300", nullptr, out},
        {"−1", nullptr, out},  // the typographic minus sign is a minus too
        {"-0.5", "00 00", nullptr},  // rounds to 0 (half to even)
        {"-0.5000000001", nullptr, out},
        // Rounded from the decimal text itself, not from a nearby binary fraction.
        {"2.5000000000000001", "00 03", nullptr},
        {"2.4999999999999999", "00 02", nullptr},
        {"65535.4999999999", "FF FF", nullptr},
        {"65535.5", nullptr, out},  // rounds up to 65536
        {"1e9", nullptr, out},
        {"300e-2", "00 03", nullptr},
        {"0.000000000000000000000000000000000000000000001", "00 00", nullptr},
        {"99999999999999999999999999", nullptr, out},
        {"1e99999999999", nullptr, out},
        {"−", nullptr, kNotANumberMessage},
        {"-−1", nullptr, kNotANumberMessage},
        {"1−", nullptr, kNotANumberMessage},
        {"65535", "FF FF", nullptr},
        {"65536", nullptr, out},
        {" 7 ", "00 07", nullptr},
        {"2147483647", nullptr, out},
        {"-2147483648", nullptr, out},
        {"1e400", nullptr, out},
        {" ", nullptr, kNotANumberMessage},
        {"", nullptr, kNotANumberMessage},
        {"abc", nullptr, kNotANumberMessage},
        {"0x10", nullptr, kNotANumberMessage},
    };
    ExpectEncodings(EncodeStationAddress, cases);
}

TEST(ValueEncoders, OffsetIsTenthsInSixteenBitTwosComplement) {
    const std::vector<EncodeCase> cases = {
        {"1.5", "00 0F", nullptr},
        {"-1.5", "FF F1", nullptr},
        {"-12.8", "FF 80", nullptr},
        {"12.7", "00 7F", nullptr},
        {"0.25", "00 02", nullptr},  // 2.5 -> 2
        {"0.35", "00 04", nullptr},  // 3.5 -> 4
        {"-0.05", "00 00", nullptr},
        {"−1.5", "FF F1", nullptr},
        {"−12.8", "FF 80", nullptr},
        // The tenfold of the decimal text, rounded exactly: a binary double of these texts
        // is a half, which would round the other way.
        {"0.34999999999999999", "00 03", nullptr},
        {"0.25000000000000001", "00 03", nullptr},
        {"-0.25000000000000001", "FF FD", nullptr},
        {"3276.7499999999999999", "7F FF", nullptr},
        {"-3276.8500000000000001", nullptr, kOffsetOutOfRangeMessage},
        {"0.15", "00 02", nullptr},  // 1.5 -> 2
        {"0.45", "00 04", nullptr},  // 4.5 -> 4
        {"-0.45", "FF FC", nullptr},
        {"12.75e-1", "00 0D", nullptr},  // 1.275 -> 12.75 -> 13
        {"0", "00 00", nullptr},
        {"1e1", "00 64", nullptr},
        {"3276.7", "7F FF", nullptr},
        {"-3276.8", "80 00", nullptr},
        {"-3276.85", "80 00", nullptr},                  // -32768.5 rounds to the even -32768
        {"3276.75", nullptr, kOffsetOutOfRangeMessage},  // 32767.5 rounds to 32768
        {"3276.8", nullptr, kOffsetOutOfRangeMessage},
        {"-3276.9", nullptr, kOffsetOutOfRangeMessage},
        {"1e400", nullptr, kOffsetOutOfRangeMessage},
        {" ", nullptr, kNotANumberMessage},
        {"abc", nullptr, kNotANumberMessage},
        {"1,5", nullptr, kNotANumberMessage},
        {"nan", nullptr, kNotANumberMessage},
    };
    ExpectEncodings(EncodeOffset, cases);
}

// FF stands for a list without a choice. The write buttons must not send it, which the refusals
// with kChooseFirstMessage above check; the encoder itself does not refuse.
TEST(ValueEncoders, PositionIsTwoDigitsWithNoneAsFF) {
    EXPECT_EQ(EncodePosition(-1), "FF");
    EXPECT_EQ(EncodePosition(0), "00");
    EXPECT_EQ(EncodePosition(11), "0B");
}

// ---- Reply layouts --------------------------------------------------------------------

ControlUpdate Text(const char* control, const char* text) {
    // The field that the kind does not use gets a neutral value, here -1 for the position, and an
    // empty text in the helper below.
    return {control, ControlUpdate::Kind::Text, text, -1};
}
ControlUpdate Position(const char* control, int position) {
    return {control, ControlUpdate::Kind::ListPosition, "", position};
}

// One received frame, the command kind it answers, and the updates expected from it in order. An
// empty list means that no control is touched.
struct DecodeCase {
    int cmdType;
    const char* reply;  // as received, CRC included
    std::vector<ControlUpdate> updates;
};

// The test below runs once for each row of the suites that follow. A new layout needs only rows,
// provided their CRC is right.
class ReplyDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ReplyDecoding, FillsTheControlsOfTheLayout) {
    const DecodeCase& c = GetParam();
    const auto reply = GetByteArrForHexString(c.reply, " ");
    ASSERT_TRUE(reply);
    // Every row is a frame the window would pass on: its CRC is right.
    ASSERT_TRUE(CheckCRC(*reply, static_cast<int>(reply->size())));
    // Compares the whole list, so an extra update, a missing one or a changed order fails. The
    // decoder gets the frame with its CRC still on it, which is why CRC bytes can turn up as data
    // in short replies.
    EXPECT_EQ(DecodeReply(c.cmdType, *reply), c.updates) << "CmdType " << c.cmdType;
}

// Counting bytes from 0, the first value is in bytes 3 and 4 and the second in bytes 5 and 6, as
// signed tenths: 00 FD is 253, shown as 25.3. F8 00 is shown as the error text in these layouts.
// In a five-byte reply bytes 3 and 4 are the CRC: 91 31 is 37169, less 65536 is -28367, shown as
// -2836.7.
INSTANTIATE_TEST_SUITE_P(
    Temperatures, ReplyDecoding,
    ::testing::Values(
        DecodeCase{2, "00 03 02 00 FD 44 05", {Text("CH1", "25.3")}},
        DecodeCase{2, "00 03 02 F8 00 C6 44", {Text("CH1", "错误")}},
        DecodeCase{3, "00 03 02 F8 00 C6 44", {Text("CH2", "错误")}},
        DecodeCase{3, "00 03 02 FF 80 C5 D4", {Text("CH2", "-12.8")}},
        DecodeCase{8, "00 03 02 F8 00 C6 44", {Text("NtcTemp", "错误")}},
        DecodeCase{8, "00 03 02 7F FF E5 F4", {Text("NtcTemp", "3276.7")}},
        DecodeCase{6, "00 03 04 00 FD F8 00 38 C3", {Text("CH1", "25.3"), Text("CH2", "错误")}},
        // One register after a two-register read: its CRC is the second pair.
        DecodeCase{6, "00 03 02 00 FD 44 05", {Text("CH1", "25.3"), Text("CH2", "1741.3")}},
        // Five bytes: no second pair, CH2 stays as the button left it.
        DecodeCase{6, "00 83 02 91 31", {Text("CH1", "-2836.7")}},
        // Five bytes under a one-register layout: its CRC is shown as data.
        DecodeCase{2, "00 83 02 91 31", {Text("CH1", "-2836.7")}},
        DecodeCase{8, "00 83 02 91 31", {Text("NtcTemp", "-2836.7")}},
        DecodeCase{2, "00 03 41 B1", {}}));  // too short for any pair

// Offsets use the same signed tenths, but F8 00 is an ordinary value here: 63488 less 65536 is
// -2048, shown as -204.8. Sharing the temperature conversion would turn a valid offset into the
// error text.
INSTANTIATE_TEST_SUITE_P(
    Offsets, ReplyDecoding,
    ::testing::Values(DecodeCase{31, "00 03 02 F8 00 C6 44", {Text("just1", "-204.8")}},
                      DecodeCase{32, "00 03 02 FF 80 C5 D4", {Text("just2", "-12.8")}},
                      DecodeCase{31, "00 03 02 80 00 E4 44", {Text("just1", "-3276.8")}},
                      DecodeCase{35,
                                 "00 03 04 FF 80 00 7F 9A EF",
                                 {Text("just1", "-12.8"), Text("just2", "12.7")}},
                      DecodeCase{35, "00 83 02 91 31", {Text("just1", "-2836.7")}},
                      DecodeCase{32, "00 83 02 91 31", {Text("just2", "-2836.7")}}));

// The address is unsigned and has no decimals, so FF FF is 65535 and not -1. With byte 3 as the
// high byte, 01 00 gives 256. The four-byte frame has no byte 4 and fills nothing.
INSTANTIATE_TEST_SUITE_P(
    Address, ReplyDecoding,
    ::testing::Values(DecodeCase{9, "00 03 02 00 01 44 44", {Text("fhGPRSaddr", "1")}},
                      DecodeCase{9, "00 03 02 FF FF 84 34", {Text("fhGPRSaddr", "65535")}},
                      DecodeCase{9, "00 03 02 01 00 84 14", {Text("fhGPRSaddr", "256")}},
                      DecodeCase{9, "00 03 02 00 00 85 84", {Text("fhGPRSaddr", "0")}},
                      DecodeCase{9, "00 03 41 B1", {}}));

// A position outside its list gives no update, so the list is left alone. The layouts differ in
// the bytes they use: kind 10 takes byte 4 alone, so 01 05 is position 5, while kinds 20 and 21
// take bytes 3 and 4 together, so 01 00 is 256 and is dropped. Kind 28 takes bytes 4 and 6, each
// checked by itself. In its last row, five bytes long, byte 4 is the second CRC byte 01 and counts
// as position 1, and there is no byte 6 for the second list.
INSTANTIATE_TEST_SUITE_P(
    ListPositions, ReplyDecoding,
    ::testing::Values(
        DecodeCase{10, "00 03 02 00 0B C4 43", {Position("bt", 11)}},
        DecodeCase{10, "00 03 02 00 08 84 42", {Position("bt", 8)}},  // the window maps 8
        DecodeCase{10, "00 03 02 01 05 44 17", {Position("bt", 5)}},  // byte 3 is not used
        DecodeCase{10, "00 03 02 00 0C 85 81", {}},                   // beyond the list
        DecodeCase{20, "00 03 02 00 01 44 44", {Position("Array_type_CH1", 1)}},
        DecodeCase{20, "00 03 02 00 00 85 84", {Position("Array_type_CH1", 0)}},
        DecodeCase{20, "00 03 02 00 02 04 45", {}},
        DecodeCase{20, "00 03 02 01 00 84 14", {}},  // 256: byte 3 counts here
        DecodeCase{21, "00 03 02 00 01 44 44", {Position("Array_type_CH2", 1)}},
        DecodeCase{21, "00 03 02 00 02 04 45", {}},
        DecodeCase{28,
                   "00 03 04 00 01 00 00 BB 33",
                   {Position("Array_type_CH1", 1), Position("Array_type_CH2", 0)}},
        // Bytes 3 and 5 are not used.
        DecodeCase{28,
                   "00 03 04 05 01 07 00 B9 CF",
                   {Position("Array_type_CH1", 1), Position("Array_type_CH2", 0)}},
        // The first outside the list does not stop the second.
        DecodeCase{28, "00 03 04 00 02 00 01 8A F3", {Position("Array_type_CH2", 1)}},
        DecodeCase{28, "00 83 43 51 01", {Position("Array_type_CH1", 1)}}));

// Kinds without a layout return no updates even for a sound frame that kind 2 would show as 25.3.
// This covers writes and searches as well as numbers that belong to no command, a negative one
// among them.
INSTANTIATE_TEST_SUITE_P(NothingDecoded, ReplyDecoding,
                         ::testing::Values(DecodeCase{CmdTypes::Write, "00 03 02 00 FD 44 05", {}},
                                           DecodeCase{CmdTypes::Search, "00 03 02 00 FD 44 05", {}},
                                           DecodeCase{1, "00 03 02 00 FD 44 05", {}},
                                           DecodeCase{36, "00 03 02 00 FD 44 05", {}},
                                           DecodeCase{-2, "00 03 02 00 FD 44 05", {}}));

TEST(ShortReplies, ShorterThanEveryLayoutFillsNothing) {
    // Every layout needs byte 4 at least; run it under the sanitizers to catch a stray read.
    for (const DeviceCommand& command : DeviceCommandTable()) {
        // Length 4 is the edge case, since its highest index is 3. The frames go straight to the
        // decoder without a CRC check, so its own length checks are what is tested. The filler 01
        // is a valid list position and a valid number, so it would not be dropped as out of range
        // if a layout were applied too early.
        for (std::size_t length = 0; length <= 4; ++length) {
            EXPECT_TRUE(DecodeReply(command.cmdType, ByteArray(length, 0x01)).empty())
                << command.button << " with " << length << " bytes";
        }
    }
}

}  // namespace
}  // namespace kx72::test
