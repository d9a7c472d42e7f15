// The protocol layer's texts in the program's English, with their values filled in, and the
// Chinese source texts again once English is gone.

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "DeviceCommands.h"
#include "EnglishScope.h"
#include "FrameCodec.h"
#include "ReplyCheck.h"

namespace kx72::test {
namespace {

bool HasChinese(const std::string& text) {
    for (const QChar c : QString::fromStdString(text))
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) ||
            (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF))
            return true;
    return false;
}

// The codec returns an optional, so a mistyped constant makes value() throw and fail the test
// instead of passing on an empty array.
ByteArray Hex(const char* text) {
    return GetByteArrForHexString(text, " ").value();
}

// The same text goes into both offset fields, so a row exercises whichever of them the looked-up
// command reads.
CommandInputs Inputs(const char* address, const char* offset, int baud) {
    CommandInputs in;
    in.fhGPRSaddr = address;
    in.just1 = offset;
    in.just2 = offset;
    in.bt = baud;
    return in;
}

// Twenty bytes over the limit, so BlockHexText must shorten it. The first two bytes differ from
// the 0x55 filler, which shows that the shortened text starts at the front of the block.
ByteArray TooLongBlock() {
    ByteArray block(kLongestBlockBytes + 20, 0x55);
    block[0] = 0x00;
    block[1] = 0x03;
    return block;
}

TEST(ProtocolInEnglish, MonitorHeadsAndExceptionReplies) {
    EnglishScope english;
    // Stops here if the English texts did not load; otherwise each comparison below would fail for
    // that one reason.
    ASSERT_TRUE(english.loaded());
    const std::vector<std::pair<BlockKind, std::string>> heads = {
        {BlockKind::EchoOnly, "Echo: "},
        {BlockKind::BadCrc, "Refused (bad CRC): "},
        {BlockKind::WrongLength, "Refused (wrong length): "},
        {BlockKind::NotThisRequest, "Refused (not this request's reply): "},
        {BlockKind::Answer, "Received: "},
        {BlockKind::Unrequested, "Received: "},
    };
    // Answer and Unrequested share one head, so the monitor text alone does not tell those two
    // kinds apart.
    for (const auto& [kind, head] : heads) EXPECT_EQ(BlockHead(kind), head);

    EXPECT_EQ(ExceptionText(0x83, 0x02),
              "Exception reply: function 83, exception code 02 (illegal data address)");
    EXPECT_EQ(ExceptionText(0x90, 0x0B),
              "Exception reply: function 90, exception code 0B (no reply from the gateway's "
              "target device)");
    EXPECT_EQ(ExceptionText(0x86, 0x07),
              "Exception reply: function 86, exception code 07 (unknown exception)");
    // Goes through all 256 codes, so the fallback text for codes without a name is checked for
    // leftover Chinese as well.
    for (int code = 0; code < 256; ++code)
        EXPECT_FALSE(HasChinese(ExceptionText(0x83, static_cast<std::uint8_t>(code)))) << code;

    const std::string longBlock = BlockHexText(TooLongBlock());
    // The shortened form is the first 16 bytes, three dots and the full byte count.
    EXPECT_EQ(longBlock, "00 03 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ... (" +
                             std::to_string(kLongestBlockBytes + 20) + " bytes in all)");
}

TEST(ProtocolInEnglish, RefusedWritesTheRateQuestionAndABrokenSensor) {
    EnglishScope english;
    ASSERT_TRUE(english.loaded());
    struct Refusal {
        const char* button;
        CommandInputs inputs;
        std::string message;
    };
    // Each row breaks one input and leaves the others usable: text that is no number, an address
    // too large, an offset too large, and -1 as the rate position, which stands for no choice
    // made.
    const std::vector<Refusal> refusals = {
        {"Command21", Inputs("abc", "1", 1), "Enter a valid number!"},
        {"Command21", Inputs("70000", "1", 1), "Address out of range!"},
        {"Command3", Inputs("1", "5000", 1), "Offset out of range!"},
        {"Command6", Inputs("1", "1", -1), "Choose first\r\n"},
    };
    for (const Refusal& r : refusals) {
        const DeviceCommand* command = FindDeviceCommand(r.button);
        ASSERT_NE(command, nullptr) << r.button;
        const BuiltRequest built = BuildRequest(*command, r.inputs);
        // A refusal is an empty request together with a message; both halves are checked.
        EXPECT_FALSE(built.request) << r.button;
        EXPECT_EQ(built.message, r.message) << r.button;
    }

    const BuiltRequest rate =
        BuildRequest(*FindDeviceCommand("Command6"), Inputs("1", "1", kBaudPosition56000));
    // The question comes along with a finished request and does not replace it, so a caller has to
    // look at question even when request is set.
    ASSERT_TRUE(rate.request);
    EXPECT_EQ(rate.question,
              "At 56000 baud, this program can neither open the port at that rate nor find the "
              "module.\r\nSet the module's baud rate to 56000?");

    // Four data bytes hold two registers. 00 FD is 253, shown as 25.3; F8 00 is -2048 as a signed
    // value and is shown as the error word instead of -204.8.
    const std::vector<ControlUpdate> broken = DecodeReply(6, Hex("00 03 04 00 FD F8 00 38 C3"));
    // An assertion, because the next lines index both elements.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].text, "25.3");
    EXPECT_EQ(broken[1].text, "Error");
}

TEST(ProtocolInEnglish, TheSourceTextsComeBackWhenEnglishEnds) {
    {
        EnglishScope english;
        ASSERT_TRUE(english.loaded());
        // Proves that English was in force inside the block, so the Chinese texts after it show a
        // real switch back and not a translation that never applied.
        ASSERT_EQ(BlockHead(BlockKind::EchoOnly), "Echo: ");
    }
    EXPECT_EQ(BlockHead(BlockKind::EchoOnly), "回波: ");
    EXPECT_EQ(BlockHead(BlockKind::BadCrc), "拒收(CRC错误): ");
    EXPECT_EQ(ExceptionText(0x83, 0x02), "异常应答: 功能码 83, 异常码 02 (非法数据地址)");
    EXPECT_EQ(BlockHexText(TooLongBlock()),
              "00 03 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ... (共 " +
                  std::to_string(kLongestBlockBytes + 20) + " 字节)");
    EXPECT_EQ(BuildRequest(*FindDeviceCommand("Command21"), Inputs("abc", "1", 1)).message,
              kNotANumberMessage);
    EXPECT_EQ(
        BuildRequest(*FindDeviceCommand("Command6"), Inputs("1", "1", kBaudPosition56000)).question,
        kBaud56000Question);
    // A one-register reply holding F8 00, the same value that gave the English error word above.
    EXPECT_EQ(DecodeReply(2, Hex("00 03 02 F8 00 C6 44")).at(0).text, "错误");
}

}  // namespace
}  // namespace kx72::test
