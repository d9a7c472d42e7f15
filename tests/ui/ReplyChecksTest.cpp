// What the window shows for replies that are not plain answers: exceptions, refused blocks,
// echoes, no answer at all, failed writes, a flood of bytes; and the writes it asks about.

#include <QComboBox>
#include <QLineEdit>

#include "DeviceCommands.h"
#include "MainWindowFixture.h"

namespace kx72::test {
namespace {

const char* const kReadCh1 = "00 03 00 28 00 01 05 D3";
const char* const kReplyCh1 = "00 03 02 00 FD 44 05";
const char* const kWriteOffset = "00 06 01 F4 00 0F 88 11";  // just1 = 1.5

class ReplyChecksTest : public MainWindowTest {
protected:
    void answer(const char* request, const std::vector<std::string>& pieces,
                std::uint64_t delayMs = 20) {
        FakeSerialLibrary::Responder r{1, Bytes(request), {}, delayMs, {}, 0};
        for (const auto& p : pieces) r.pieces.push_back(Bytes(p));
        lib.addResponder(r);
    }
    const std::vector<RecordedMessage>& messages() { return time.recordedDialogs().messages; }
    // Clicks the button and gives the frame it wrote.
    QString writesAfterClick(const char* name) {
        button(name)->click();
        const auto all = writes();
        if (all.empty()) {
            ADD_FAILURE() << name << " wrote nothing";
            return {};
        }
        const ByteArray frame(all.back().args.begin(), all.back().args.end());
        return QString::fromStdString(GetHEXString(frame));
    }
};

struct ShownCase {
    const char* name;
    const char* button;
    std::vector<std::string> reply;  // pieces of one block
    QString shown;                   // the monitor after the request's two lines
    std::vector<std::pair<const char*, QString>> boxes;
    QString message;  // the failed write's box, empty for none
};

class ShownReply : public ReplyChecksTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownReply, IsShownForWhatItIs) {
    const ShownCase& c = GetParam();
    loadAndOpen();
    window->control<QLineEdit>("just1")->setText("1.5");
    for (const char* name : {"CH1", "CH2"}) widget<QLineEdit>(name)->setText("7");
    const auto request = writesAfterClick(c.button);
    if (!c.reply.empty()) {
        ByteArray block;
        for (const auto& p : c.reply) {
            const ByteArray b = Bytes(p);
            block.insert(block.end(), b.begin(), b.end());
        }
        lib.deliver(1, time.now() + 20, block);
    }
    time.advance(3000);
    EXPECT_EQ(monitorAfterStart(), "发送: \r\n" + request + "\r\n" + c.shown);
    for (const auto& [name, text] : c.boxes) EXPECT_EQ(this->text(name), text) << name;
    if (c.message.isEmpty()) {
        EXPECT_TRUE(messages().empty());
    } else {
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, c.message);
        EXPECT_EQ(messages()[0].title, kAppTitle);
    }
    EXPECT_EQ(window->requestQueue()->outstanding(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ShownReply,
    ::testing::Values(
        // An exception reply is no temperature (it showed as -2836.7).
        ShownCase{"ExceptionToARead",
                  "Command8",
                  {"00 83 02 91 31"},
                  "接收: \r\n00 83 02 91 31\r\n异常应答: 功能码 83, 异常码 02 (非法数据地址)\r\n",
                  {{"CH1", " "}},
                  ""},
        ShownCase{"ExceptionToAWrite",
                  "Command3",
                  {"00 86 03 53 A1"},
                  "接收: \r\n00 86 03 53 A1\r\n异常应答: 功能码 86, 异常码 03 (非法数据值)\r\n",
                  {},
                  "写入失败: 偏移值设置 设置\r\n异常应答: 功能码 86, 异常码 03 (非法数据值)"},
        ShownCase{"WriteEchoThatDiffers",
                  "Command3",
                  {"00 06 01 F4 00 10 C9 D9"},
                  "拒收(非本次应答): \r\n00 06 01 F4 00 10 C9 D9\r\n无应答\r\n",
                  {},
                  "写入失败: 偏移值设置 设置\r\n应答被拒收(非本次应答)"},
        ShownCase{"MultipleWriteAnswered",
                  "Command19",
                  {"00 10 01 F4 00 02 00 17"},
                  "接收: \r\n00 10 01 F4 00 02 00 17\r\n",
                  {},
                  ""},
        ShownCase{"NoAnswerToAWrite",
                  "Command21",
                  {},
                  "无应答\r\n",
                  {},
                  "写入失败: 站地址设置 设置\r\n无应答"},
        // A one-register reply to both readings: its CRC showed as CH2 (1741.3).
        ShownCase{"ShortReplyToBothReadings",
                  "Command12",
                  {kReplyCh1},
                  "拒收(长度不符): \r\n00 03 02 00 FD 44 05\r\n无应答\r\n",
                  {{"CH1", " "}, {"CH2", " "}},
                  ""},
        // Behind an echoing RS-485 adapter: the echo is shown as such, the reply decoded.
        ShownCase{"EchoThenReply",
                  "Command8",
                  {kReadCh1, kReplyCh1},
                  "回波: \r\n00 03 00 28 00 01 05 D3\r\n接收: \r\n00 03 02 00 FD 44 05\r\n",
                  {{"CH1", "25.3"}},
                  ""},
        ShownCase{"EchoAlone",
                  "Command8",
                  {kReadCh1},
                  "回波: \r\n00 03 00 28 00 01 05 D3\r\n无应答\r\n",
                  {{"CH1", " "}},
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A request that gets no answer says so once, at its answer time: the line time of both
// frames at the port's rate, the silence on the poll grid and the reply delay, and the
// module's margin.
TEST_F(ReplyChecksTest, NoAnswerIsSaidAtTheAnswerTime) {
    struct Case {
        int combt;
        std::uint64_t answerMs;
    } cases[] = {{0, 500 + 200 + 300 + 250}, {11, 2 + 200 + 300 + 250}};  // 300, 115200 bit/s
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combt);
        window.reset();
        lib.setOpenable(1);
        load();
        window->control<QComboBox>("Combt")->setCurrentIndex(c.combt);
        window->control<QPushButton>("cmdOpenPort")->click();
        ASSERT_TRUE(window->lentPort()->PortOpen());
        button("Command8")->click();
        time.advance(c.answerMs - 1);
        EXPECT_FALSE(monitorAfterStart().contains("无应答"));
        time.advance(1);
        EXPECT_TRUE(monitorAfterStart().endsWith("无应答\r\n"));
        time.advance(5000);
        EXPECT_EQ(monitorAfterStart().count("无应答"), 1);
        window->control<QPushButton>("cmdClosePort")->click();
    }
}

// Once a port has shown an echo, a write's echo alone is no success: nothing answered.
TEST_F(ReplyChecksTest, OnAnEchoingPortAWritesEchoAloneIsAFailedWrite) {
    loadAndOpen();
    answer(kReadCh1, {std::string(kReadCh1) + " " + kReplyCh1});
    answer(kWriteOffset, {kWriteOffset});  // the adapter's echo, and no module behind it
    button("Command8")->click();
    time.advance(1000);
    ASSERT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
    window->control<QLineEdit>("just1")->setText("1.5");
    button("Command3")->click();
    time.advance(3000);
    EXPECT_TRUE(monitorAfterStart().endsWith("回波: \r\n00 06 01 F4 00 0F 88 11\r\n无应答\r\n"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "写入失败: 偏移值设置 设置\r\n只收到回波, 模块无应答");

    // The same port opened again still counts as echoing.
    window->control<QPushButton>("cmdClosePort")->click();
    window->control<QPushButton>("cmdOpenPort")->click();
    ASSERT_TRUE(window->lentPort()->PortOpen());
    EXPECT_TRUE(window->requestQueue()->echoing());

    // Another adapter at the same number does not, and a write's own bytes are its answer.
    window->control<QPushButton>("cmdClosePort")->click();
    lib.setDeviceName(1, "/dev/ttyUSB3");
    window->control<QPushButton>("cmdOpenPort")->click();
    ASSERT_TRUE(window->lentPort()->PortOpen());
    EXPECT_FALSE(window->requestQueue()->echoing());
    button("Command3")->click();
    time.advance(3000);
    EXPECT_EQ(messages().size(), 1u);  // only the failed write of before
    EXPECT_TRUE(monitorAfterStart().endsWith("接收: \r\n00 06 01 F4 00 0F 88 11\r\n"));
}

// An adapter that echoed once and then answers a read without an echo echoes no more (it was
// swapped, or the echo came from a bus that is now terminated): a write's bytes are again its
// answer.
TEST_F(ReplyChecksTest, AReadAnsweredWithoutAnEchoEndsTheEchoing) {
    loadAndOpen();
    bool echo = true;
    // A module that answers a read with channel 1 and a write with its own bytes, behind an
    // adapter that echoes or not.
    lib.setModule(1, [&](const ByteArray& frame, int) {
        ByteArray back = echo ? frame : ByteArray{};
        const ByteArray reply = frame[1] == 0x03 ? Bytes(kReplyCh1) : frame;
        back.insert(back.end(), reply.begin(), reply.end());
        return std::vector<FakeSerialLibrary::Arrival>{{20, back}};
    });
    button("Command8")->click();
    time.advance(1000);
    ASSERT_TRUE(window->requestQueue()->echoing());
    echo = false;
    button("Command8")->click();
    time.advance(1000);
    EXPECT_FALSE(window->requestQueue()->echoing());
    window->control<QLineEdit>("just1")->setText("1.5");
    button("Command3")->click();
    time.advance(3000);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(monitorAfterStart().endsWith("接收: \r\n00 06 01 F4 00 0F 88 11\r\n"));
}

// Writing 56000 as the module's rate would leave a module the tool can neither open nor
// find: it is asked first, and written only on "是".
TEST_F(ReplyChecksTest, TheModuleRate56000IsWrittenOnlyAfterYes) {
    loadAndOpen();
    window->control<QComboBox>("bt")->setCurrentIndex(kBaudPosition56000);
    button("Command6")->click();
    ASSERT_EQ(time.recordedDialogs().questions.size(), 1u);
    EXPECT_TRUE(time.recordedDialogs().questions[0].text.contains("56000"));
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(window->MonitorText(), kMonitorStart);

    time.recordedDialogs().answer = true;
    button("Command6")->click();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].args, WriteArgs("00 06 00 03 00 09 B8 1D"));

    // Any other rate goes out without a question.
    time.advance(3000);
    window->control<QComboBox>("bt")->setCurrentIndex(5);
    button("Command6")->click();
    EXPECT_EQ(time.recordedDialogs().questions.size(), 2u);
    EXPECT_EQ(writes().size(), 2u);
}

// A device that sends far faster than the line (a pseudo-terminal, a USB CDC device): the
// memory stays bounded, the dropped bytes are counted, the block is refused by its length
// without a line of 60 KB, and the next read is answered within a second of the flood's end.
TEST_F(ReplyChecksTest, AFloodIsBoundedAndTheNextReadIsHeardAtOnce) {
    loadAndOpen(11);  // 115200 bit/s: 11.5 bytes a millisecond on a real line
    const std::uint64_t start = time.now();
    for (std::uint64_t at = 0; at < 5000; at += 10)
        lib.deliver(1, start + at, ByteArray(4096, static_cast<std::uint8_t>(at / 10)));
    std::size_t mostHeld = 0;
    ASSERT_TRUE(time.advanceUntil(
        [&] {
            mostHeld = std::max<std::size_t>(
                mostHeld, static_cast<std::size_t>(window->lentPort()->DataLen()));
            return time.now() >= start + 5000;
        },
        10000));
    const std::uint64_t floodEnd = time.now();
    EXPECT_LE(mostHeld, static_cast<std::size_t>(cComm::kRecvBufSize));

    answer(kReadCh1, {kReplyCh1});
    button("Command8")->click();
    ASSERT_TRUE(time.advanceUntil(
        [&] { return window->control<QLineEdit>("CH1")->text() == "25.3"; }, 3000));
    EXPECT_LT(time.now() - floodEnd, 1000u);

    const QString monitor = monitorAfterStart();
    EXPECT_TRUE(
        monitor.startsWith("拒收(长度不符): \r\n00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                           "00 00 ... (共 20480 字节)\r\n丢弃 2027520 字节(接收缓冲区已满)\r\n"))
        << monitor.left(300).toStdString();
    for (const QString& line : monitor.split("\r\n")) EXPECT_LT(line.size(), 200);
}

}  // namespace
}  // namespace kx72::test
