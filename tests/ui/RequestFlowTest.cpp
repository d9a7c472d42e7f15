// The road of a request: button, frame on the line, reply gathered by oComm, the reply
// delay on Timer1, CRC check, decode by CmdType, monitor lines.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "DeviceCommands.h"
#include "MainWindowFixture.h"

namespace kx72::test {
namespace {

// Modbus RTU bytes in hex: address 00, function 03 (read holding registers), first register 0028,
// register count 0001, then the CRC with its low byte first. The same text keys the fake module's
// answer and gives the expected frame.
const char* const kReadCh1 = "00 03 00 28 00 01 05 D3";
// The byte count 02 covers one register, 00FD = 253, which the window shows in tenths.
const char* const kReplyCh1 = "00 03 02 00 FD 44 05";  // 25.3

// Adds two things to the window fixture: a record of when the port and the reply timer fired, and
// scripted answers from the fake module. The tests below, including the parameterized ones, build
// on it and run on the fixture's virtual clock, so exact millisecond checks hold.
class RequestFlowTest : public MainWindowTest {
protected:
    // Virtual times of the window's OnComm events and Timer1 ticks (listeners after the
    // window's own, so they see what it did).
    void watch() {
        // Needs a loaded window, since both objects are taken from it. Qt calls slots in the order
        // they were connected, which is what puts these listeners behind the window's own.
        QObject::connect(window->lentPort(), &cComm::OnComm,
                         [this] { onCommAt.push_back(time.now()); });
        QObject::connect(window->findChild<Timer*>("Timer1"), &Timer::Tick,
                         [this] { tickAt.push_back(time.now()); });
    }
    // Scripts port 1 to answer this exact request, so it has to be called before the button that
    // sends it. The first piece comes delayMs after the request and gapMs separates the pieces.
    // With several pieces and a gap a test can split one reply, or send two frames close together.
    void answer(const char* request, const std::vector<std::string>& pieces,
                std::uint64_t delayMs = 20, std::uint64_t gapMs = 0) {
        FakeSerialLibrary::Responder r{1, Bytes(request), {}, delayMs, {}, gapMs};
        for (const auto& p : pieces) r.pieces.push_back(Bytes(p));
        lib.addResponder(r);
    }
    // One entry for each event since watch(), so the sizes count the events and the entries give
    // the distance between them.
    std::vector<std::uint64_t> onCommAt, tickAt;
};

// Follows one read from click to decoded value and pins the reply delay to the millisecond:
// nothing may show at 299 ms after OnComm, and everything must be done at 300.
TEST_F(RequestFlowTest, ReadChannelOneTravelsTheWholeRoad) {
    loadAndOpen();
    watch();
    answer(kReadCh1, {kReplyCh1});

    QTest::mouseClick(button("Command8"), Qt::LeftButton);
    // The command type and the blanked box change on the press itself, before any reply. A read
    // that gets no answer therefore leaves a blank and not an old reading.
    EXPECT_EQ(window->cmdType(), 2);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), " ");
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].args, WriteArgs(kReadCh1));
    EXPECT_EQ(monitorAfterStart(), "发送: \r\n00 03 00 28 00 01 05 D3\r\n");

    // Stops at the moment of the first OnComm, which makes the 299 + 1 ms below count from exactly
    // that event.
    ASSERT_TRUE(time.advanceUntil([this] { return !onCommAt.empty(); }, 1000));
    const std::uint64_t onComm = onCommAt[0];
    EXPECT_TRUE(window->findChild<Timer*>("Timer1")->Enabled());
    // The reply waits one full delay after OnComm.
    time.advance(299);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), " ");
    time.advance(1);
    ASSERT_EQ(tickAt.size(), 1u);
    EXPECT_EQ(tickAt[0], onComm + 300);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
    EXPECT_FALSE(window->findChild<Timer*>("Timer1")->Enabled());
    // The raw text keeps CR LF, while the widget's plain text has a bare line feed for each break.
    // Both are compared because a CR LF inserted carelessly could show as two breaks.
    EXPECT_EQ(window->MonitorText(), kMonitorStart +
                                         "发送: \r\n00 03 00 28 00 01 05 D3\r\n"
                                         "接收: \r\n00 03 02 00 FD 44 05\r\n");
    // The document keeps each CR LF as one line break.
    EXPECT_EQ(window->control<QPlainTextEdit>("txtMonitor")->toPlainText(),
              "本软件不支持43000波特率\n自动查找功能只能接一个设备\n发送: \n"
              "00 03 00 28 00 01 05 D3\n接收: \n00 03 02 00 FD 44 05\n");
    // Decoding the reply does not reset the command type; it stays that of the last button
    // pressed.
    EXPECT_EQ(window->cmdType(), 2);
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
}

// Port 1 could be opened here, but load() alone leaves it closed. The press still blanks the box
// and sets the command type before the message, unlike a write refused for its value, which leaves
// the command type as it was.
TEST_F(RequestFlowTest, ClosedPortShowsTheMessageAndSendsNothing) {
    lib.setOpenable(1);
    load();
    window->control<QLineEdit>("CH1")->setText("20.1");

    button("Command8")->click();

    const auto& messages = time.recordedDialogs().messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "串口未打开!");
    EXPECT_EQ(messages[0].title, kAppTitle);
    EXPECT_EQ(messages[0].icon, Dialogs::Icon::Information);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), " ");
    EXPECT_EQ(window->cmdType(), 2);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(window->MonitorText(), kMonitorStart);
}

// Replies that fail the checks are shown with the reason, decode nothing, and leave the
// request outstanding until its answer time, which then says so.
struct RefusedReply {
    // Names the test case, so it may hold only letters and digits, as GoogleTest asks.
    const char* name;
    std::vector<std::string> pieces;
    // Silence between the pieces; it has no effect when there is only one piece.
    std::uint64_t gapMs;
    const char* shown;  // the monitor's line of the block
};

class RefusedReplyTest : public RequestFlowTest,
                         public ::testing::WithParamInterface<RefusedReply> {};

// Checks both halves of a refusal: the block is shown with its reason, and the request still ends
// with its own no-answer line. The 2000 ms leave room for the reply, the reply delay and the
// answer time.
TEST_P(RefusedReplyTest, IsShownWithItsReason) {
    loadAndOpen();
    watch();
    answer(kReadCh1, GetParam().pieces, 20, GetParam().gapMs);
    button("Command8")->click();
    const QString afterSend = window->MonitorText();

    time.advance(2000);
    EXPECT_FALSE(tickAt.empty());  // the reply was handled, and refused
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), " ");
    // The pieces are joined because the monitor has to show them as one block: two 7-byte frames
    // 30 ms apart give a single line of 14 bytes.
    ByteArray all;
    for (const auto& p : GetParam().pieces) {
        const ByteArray b = Bytes(p);
        all.insert(all.end(), b.begin(), b.end());
    }
    EXPECT_EQ(window->MonitorText(), afterSend + GetParam().shown + "\r\n" +
                                         QString::fromStdString(GetHEXString(all)) +
                                         "\r\n无应答\r\n");
    // The refused bytes stay readable as the last block, but the receive buffer has to be empty,
    // or they would stand in front of the next reply.
    EXPECT_TRUE(window->lastBlock() == all);
    EXPECT_EQ(window->lentPort()->DataLen(), 0);
    EXPECT_TRUE(time.recordedDialogs().messages.empty());  // a read says nothing more
}

// The first four blocks fail the CRC check, the short ones included. The last two get past it:
// function 04 does not match the request's 03, and a byte count of 04 is two registers where one
// was asked for, so the expected reason tells which check refused the block.
INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedReplyTest,
    ::testing::Values(
        RefusedReply{"BadCrc", {"00 03 02 00 FD 44 06"}, 0, "拒收(CRC错误): "},
        RefusedReply{"OneByte", {"00"}, 0, "拒收(CRC错误): "},
        RefusedReply{"TwoBytes", {"00 03"}, 0, "拒收(CRC错误): "},
        // A second frame inside the silence: one block, checked as one frame.
        RefusedReply{"TwoFramesInOneBlock", {kReplyCh1, kReplyCh1}, 30, "拒收(CRC错误): "},
        // Another function's frame is no reading.
        RefusedReply{"AnotherFunction", {"00 04 02 12 34 89 87"}, 0, "拒收(非本次应答): "},
        RefusedReply{"TwoRegistersForOne", {"00 03 04 00 FD FF 38 3B 21"}, 0, "拒收(长度不符): "}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a module that pauses in the middle of a frame. Neither half is a valid frame, so a value
// can only appear if the bytes of both blocks are kept until the timer ticks and are then checked
// together.
TEST_F(RequestFlowTest, TwoBlocksInsideTheDelayAreOneReply) {
    loadAndOpen();
    watch();
    // A pause of 250 ms inside the reply: two blocks, the second before the delay ran out.
    answer(kReadCh1, {"00 03 02", "00 FD 44 05"}, 20, 250);
    button("Command8")->click();

    time.advance(2000);
    ASSERT_EQ(onCommAt.size(), 2u);
    ASSERT_EQ(tickAt.size(), 1u);
    // Guards the setup: if the second block came after the first delay had run out, the test would
    // no longer show that the wait is started again.
    EXPECT_LT(onCommAt[1], onCommAt[0] + 300);
    // The second OnComm started the wait again.
    EXPECT_EQ(tickAt[0], onCommAt[1] + 300);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
    EXPECT_EQ(monitorAfterStart(),
              "发送: \r\n00 03 00 28 00 01 05 D3\r\n接收: \r\n00 03 02 00 FD 44 05\r\n");
}

// The station address read while channel 1's reply is awaited: held until that reply came,
// then sent, and each reply fills its own box (the address box never shows 253).
TEST_F(RequestFlowTest, ALaterButtonWaitsAndEachReplyIsDecodedByItsOwnRequest) {
    // The channel 1 reply is set to come after 100 ms, so that the second press surely falls while
    // the first request is still out.
    loadAndOpen();
    answer(kReadCh1, {kReplyCh1}, 100);
    answer("00 03 00 01 00 01 D4 1B", {"00 03 02 00 07 C4 46"}, 20);
    // A value in a box that neither request reads. It must still be there at the end, which shows
    // that no reply was decoded into the wrong box.
    window->control<QLineEdit>("NtcTemp")->setText("30");
    button("Command8")->click();
    button("Command20")->click();  // before the reply came
    // The command type already belongs to the second button while channel 1's reply is still to
    // come. Decoding by the current command type would put 253 into the address box, so each reply
    // has to be decoded by the type kept with its own request.
    EXPECT_EQ(window->cmdType(), 9);
    EXPECT_EQ(writes().size(), 1u);  // held
    // The box is blanked on the press, although the request itself is held back.
    EXPECT_EQ(window->control<QLineEdit>("fhGPRSaddr")->text(), " ");

    time.advance(3000);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
    EXPECT_EQ(window->control<QLineEdit>("fhGPRSaddr")->text(), "7");
    EXPECT_EQ(window->control<QLineEdit>("NtcTemp")->text(), "30");
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[1].args, WriteArgs("00 03 00 01 00 01 D4 1B"));
    EXPECT_EQ(monitorAfterStart(),
              "发送: \r\n00 03 00 28 00 01 05 D3\r\n接收: \r\n00 03 02 00 FD 44 05\r\n"
              "发送: \r\n00 03 00 01 00 01 D4 1B\r\n接收: \r\n00 03 02 00 07 C4 46\r\n");
}

// Presses before the reply, during the reply delay and after it: no reply is lost and none
// is decoded by another request's layout; a second press of a waiting button replaces it.
struct PressCase {
    const char* name;
    // Measured from the first press in virtual time, so it picks the stage of the first request at
    // which the second press falls.
    std::uint64_t secondPressAtMs;  // after the first press
};

class TwoPresses : public RequestFlowTest, public ::testing::WithParamInterface<PressCase> {};

// Whatever the moment of the second press, both frames go out and both values arrive: 00FD = 253
// shows as 25.3 and 00F8 = 248 as 24.8. The monitor must hold no refusal and no missing answer,
// which would point to frames that collided or were matched to the wrong request.
TEST_P(TwoPresses, BothRepliesAreShownEachInItsBox) {
    loadAndOpen();
    watch();
    answer(kReadCh1, {kReplyCh1}, 20);
    answer("00 03 00 29 00 01 54 13", {"00 03 02 00 F8 84 06"}, 20);  // 24.8
    button("Command8")->click();
    time.advance(GetParam().secondPressAtMs);
    button("Command9")->click();
    time.advance(3000);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
    EXPECT_EQ(window->control<QLineEdit>("CH2")->text(), "24.8");
    EXPECT_EQ(writes().size(), 2u);
    EXPECT_FALSE(monitorAfterStart().contains("拒收"));
    EXPECT_FALSE(monitorAfterStart().contains("无应答"));
}

INSTANTIATE_TEST_SUITE_P(Presses, TwoPresses,
                         ::testing::Values(PressCase{"BeforeTheReply", 5},
                                           // Reply reported at 200, handled at 500.
                                           PressCase{"DuringTheReplyDelay", 300},
                                           PressCase{"AfterIt", 700}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds a write and a read behind a read that is out, then presses the write again with another
// value. A waiting request is replaced where it stands and not added at the end, so the order of
// the first presses is kept.
TEST_F(RequestFlowTest, ASecondPressOfAWaitingButtonReplacesItsRequestInItsPlace) {
    loadAndOpen();
    answer(kReadCh1, {kReplyCh1}, 20);
    // Only the frame for -1.5 gets an answer: -15 in two's complement is FFF1. Had the frame for
    // 1.5 (000F) gone out, nothing would have answered it and a failed-write message would appear.
    answer("00 06 01 F4 FF F1 48 61", {"00 06 01 F4 FF F1 48 61"}, 20);
    answer("00 03 00 05 00 01 95 DA", {"00 03 02 01 3B C5 C7"}, 20);
    button("Command8")->click();  // out at once
    window->control<QLineEdit>("just1")->setText("1.5");
    button("Command3")->click();   // waits
    button("Command25")->click();  // waits behind it
    window->control<QLineEdit>("just1")->setText("-1.5");
    button("Command3")->click();  // replaces the waiting write, with the value of this press
    // Two and not three: the second press of Command3 took the place of the first. The read on the
    // line is not counted as held.
    EXPECT_EQ(window->requestQueue()->heldCount(), 2u);
    time.advance(5000);
    ASSERT_EQ(writes().size(), 3u);
    // The write still goes before Command25's read, although its value was set after that button
    // was pressed.
    EXPECT_EQ(writes()[1].args, WriteArgs("00 06 01 F4 FF F1 48 61"));
    EXPECT_EQ(writes()[2].args, WriteArgs("00 03 00 05 00 01 95 DA"));
    // The reply's 013B is 315, shown as 31.5.
    EXPECT_EQ(window->control<QLineEdit>("NtcTemp")->text(), "31.5");
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
}

// CmdType stays -1 after a search until a button, but the flow does not stand still then: a
// block that comes is shown as received and decodes nothing, and does not linger to spoil the
// next reply.
TEST_F(RequestFlowTest, AfterASearchABlockUnaskedForIsShownAndDecodesNothing) {
    loadAndOpen();
    watch();
    // Puts the window in the state a search leaves behind without running one.
    window->setCmdType(CmdTypes::Search);
    const QString before = window->MonitorText();
    // Delivered straight to the port, because with no request sent there is nothing for a scripted
    // answer to match.
    lib.deliver(1, time.now() + 10, Bytes(kReplyCh1));

    time.advance(1000);
    ASSERT_EQ(onCommAt.size(), 1u);
    ASSERT_EQ(tickAt.size(), 1u);
    EXPECT_EQ(tickAt[0], onCommAt[0] + 300);
    EXPECT_EQ(window->lentPort()->DataLen(), 0);
    // Empty and not the single space of a blanked box: no button was pressed, and the block itself
    // touched nothing.
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "");
    EXPECT_EQ(window->MonitorText(), before + "接收: \r\n00 03 02 00 FD 44 05\r\n");
    EXPECT_EQ(window->cmdType(), CmdTypes::Search);

    // The real point of the test: if bytes of the stray block were still held, they would stand
    // before this reply and its CRC check would fail.
    answer(kReadCh1, {kReplyCh1});
    button("Command8")->click();
    time.advance(1000);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
}

// Pins an order that other listeners of the tick depend on. The window stops the timer before they
// run, so a restart made by one of them is not undone by the window's handler.
TEST_F(RequestFlowTest, WindowHandlerRunsFirstOnTimer1) {
    load();
    // An optional, so that a listener that never ran is told apart from one that saw the timer
    // stopped.
    std::optional<bool> enabledSeenByLaterListener;
    QObject::connect(window->findChild<Timer*>("Timer1"), &Timer::Tick, [&] {
        enabledSeenByLaterListener = window->findChild<Timer*>("Timer1")->Enabled();
    });
    EXPECT_EQ(window->findChild<Timer*>("Timer1")->Interval(), 300);
    EXPECT_FALSE(window->findChild<Timer*>("Timer1")->Enabled());
    // Started by hand with no port open and no reply waiting, so the handler also has to cope with
    // a tick that has nothing to decode.
    window->findChild<Timer*>("Timer1")->setEnabled(true);
    time.advance(300);
    ASSERT_TRUE(enabledSeenByLaterListener.has_value());
    // The window's handler already stopped the timer, so a later listener may restart it.
    EXPECT_FALSE(*enabledSeenByLaterListener);
}

// A module confirms a single-register write by repeating the frame. That reply must leave all
// values alone: CH1 holds 20 beforehand, so a reply wrongly decoded as a reading would show.
TEST_F(RequestFlowTest, ValidReplyToAWriteIsOnlyLogged) {
    loadAndOpen();
    answer("00 06 01 F4 00 0F 88 11", {"00 06 01 F4 00 0F 88 11"});
    window->control<QLineEdit>("just1")->setText("1.5");
    window->control<QLineEdit>("CH1")->setText("20");
    button("Command3")->click();
    // Writes use command type 0, which has no box to fill.
    EXPECT_EQ(window->cmdType(), 0);
    time.advance(2000);
    EXPECT_EQ(monitorAfterStart(),
              "发送: \r\n00 06 01 F4 00 0F 88 11\r\n接收: \r\n00 06 01 F4 00 0F 88 11\r\n");
    EXPECT_EQ(window->control<QLineEdit>("just1")->text(), "1.5");
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "20");
}

// ---- every device button's frame --------------------------------------------------------

struct ButtonCase {
    // The button's object name. One button may appear in several cases with different input.
    const char* button;
    // Fills the boxes after the window is loaded and before the press.
    std::function<void(frmMain&)> prepare;
    const char* frame;  // on the line, CRC included
    // The command type expected after the press; 0 for the writes.
    int cmdType;
    // Boxes that must hold a single space after the press. Every other box in the test's list must
    // keep its text, so a box left out here is checked as unchanged.
    std::vector<const char*> blanked;
};

void Nothing(frmMain&) {}

// Offsets go out in tenths as signed 16-bit values: -12.8 becomes -128 = FF80. The station address
// goes out as it is, 300 = 012C. Reads that cover both channels ask for two registers from the
// first channel's address, which is why their frames differ from the single read only in the count
// and the CRC.
std::vector<ButtonCase> ButtonCases() {
    return {
        {"Command8", Nothing, "00 03 00 28 00 01 05 D3", 2, {"CH1"}},
        {"Command9", Nothing, "00 03 00 29 00 01 54 13", 3, {"CH2"}},
        {"Command12", Nothing, "00 03 00 28 00 02 45 D2", 6, {"CH1", "CH2"}},
        {"Command25", Nothing, "00 03 00 05 00 01 95 DA", 8, {}},
        {"Command20", Nothing, "00 03 00 01 00 01 D4 1B", 9, {"fhGPRSaddr"}},
        {"Command7", Nothing, "00 03 00 03 00 01 75 DB", 10, {}},
        {"Command2", Nothing, "00 03 01 F4 00 01 C5 D5", 31, {"just1"}},
        {"Command14", Nothing, "00 03 01 F5 00 01 94 15", 32, {"just2"}},
        {"Command22", Nothing, "00 03 01 F4 00 02 85 D4", 35, {"just1", "just2"}},
        {"Command27", Nothing, "00 03 02 58 00 01 05 B0", 20, {"Array_type_CH1"}},
        {"Command40", Nothing, "00 03 02 59 00 01 54 70", 21, {"Array_type_CH2"}},
        {"Command11", Nothing, "00 03 02 58 00 02 45 B1", 28, {"Array_type_CH1", "Array_type_CH2"}},
        {"Command21",
         [](frmMain& w) { w.control<QLineEdit>("fhGPRSaddr")->setText("300"); },
         "00 06 00 01 01 2C D9 96",
         0,
         {}},
        {"Command21", Nothing, "00 06 00 01 00 01 18 1B", 0, {}},  // the initial "1"
        {"Command6",
         [](frmMain& w) { w.control<QComboBox>("bt")->setCurrentIndex(5); },
         "00 06 00 03 00 05 B8 18",
         0,
         {}},
        {"Command3",
         [](frmMain& w) { w.control<QLineEdit>("just1")->setText("-12.8"); },
         "00 06 01 F4 FF 80 88 45",
         0,
         {}},
        {"Command13",
         [](frmMain& w) { w.control<QLineEdit>("just2")->setText("1.5"); },
         "00 06 01 F5 00 0F D9 D1",
         0,
         {}},
        {"Command19",
         [](frmMain& w) {
             // Opposite signs show that each offset lands in its own register: after the count
             // 0002 and the byte count 04 come 000F for 1.5 and FFF1 for -1.5.
             w.control<QLineEdit>("just1")->setText("1.5");
             w.control<QLineEdit>("just2")->setText("-1.5");
         },
         "00 10 01 F4 00 02 04 00 0F FF F1 44 03",
         0,
         {}},
        {"Command41",
         [](frmMain& w) {
             // The position in the list is the value written, so entry 1 gives 0001.
             qobject_cast<QComboBox*>(w.control("Array_type_CH2"))->setCurrentIndex(1);
         },
         "00 06 02 59 00 01 98 70",
         0,
         {}},
        {"Command15",
         [](frmMain& w) {
             // Different entries, so swapped channels would change the frame: 0000 for the first
             // and 0001 for the second.
             qobject_cast<QComboBox*>(w.control("Array_type_CH1"))->setCurrentIndex(0);
             qobject_cast<QComboBox*>(w.control("Array_type_CH2"))->setCurrentIndex(1);
         },
         "00 10 02 58 00 02 04 00 00 00 01 2B 69",
         0,
         {}},
    };
}

class ButtonFrameTest : public RequestFlowTest, public ::testing::WithParamInterface<ButtonCase> {};

// Runs for each button and checks the frame, the command type, the monitor line and the state of
// all the boxes. No answer is scripted, and the virtual time is not advanced after the press, so
// only the effect of the press itself is seen.
TEST_P(ButtonFrameTest, PutsItsFrameOnTheLine) {
    const ButtonCase& c = GetParam();
    loadAndOpen();
    // Readings in the boxes, so a blank shows.
    for (const char* name : {"CH1", "CH2", "NtcTemp"}) widget<QLineEdit>(name)->setText("7");
    c.prepare(*window);
    // A type that none of the cases expects, so a button that forgets to set its own fails.
    window->setCmdType(99);
    // Taken after prepare, so the text a case typed in counts as the state to be kept.
    std::map<std::string, QString> before;
    for (const char* name : {"CH1", "CH2", "fhGPRSaddr", "just1", "just2", "NtcTemp", "bt",
                             "Array_type_CH1", "Array_type_CH2"})
        before[name] = text(name);

    button(c.button)->click();

    ASSERT_EQ(writes().size(), 1u) << c.button;
    EXPECT_EQ(writes()[0].args, WriteArgs(c.frame)) << c.button;
    EXPECT_EQ(window->cmdType(), c.cmdType);
    EXPECT_EQ(monitorAfterStart(), QString("发送: \r\n") + c.frame + "\r\n");
    for (const auto& [name, was] : before) {
        // The names are compared by content, because the map key is a std::string.
        const bool blank = std::find_if(c.blanked.begin(), c.blanked.end(), [&](const char* b) {
                               return name == b;
                           }) != c.blanked.end();
        EXPECT_EQ(text(name.c_str()), blank ? QString(" ") : was) << c.button << " " << name;
        // For a sensor list a blank text is not enough. The chosen position must be cleared too,
        // or a later write could send the old entry behind an empty-looking box.
        if (blank && name.rfind("Array_type", 0) == 0) {
            EXPECT_EQ(widget<QComboBox>(name.c_str())->currentIndex(), -1);
        }
    }
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
}

// The index is part of the name because a button such as Command21 occurs more than once and
// GoogleTest needs unique names.
INSTANTIATE_TEST_SUITE_P(AllButtons, ButtonFrameTest, ::testing::ValuesIn(ButtonCases()),
                         [](const auto& info) {
                             return std::string(info.param.button) + "_" +
                                    std::to_string(info.index);
                         });

// ---- typed sensor-type text ----------------------------------------------------------

// Typing in a sensor-type list never chooses an entry, however the typing ends: only a pick
// from the list (here by the arrow key) or a reply does.
struct TypedSensorCase {
    const char* name;
    const char* typed;
    // Ends the typing in the way under test, or makes a real choice after it.
    std::function<void(QComboBox&)> then;  // after typing, before the focus leaves the list
    int chosen;                            // the position that stays chosen
    const char* frame;  // Command26's frame afterwards; nullptr: refused, none is chosen
};

// The typed texts are an exact entry, an entry in other case and the start of one, the inputs an
// editable list would most readily match by itself. In the last case PT100 is typed but position 1
// is set, so the frame must carry 0001 and not the typed entry's 0000.
std::vector<TypedSensorCase> TypedSensorCases() {
    auto nothing = [](QComboBox&) {};
    auto enter = [](QComboBox& l) { QTest::keyClick(l.lineEdit(), Qt::Key_Return); };
    return {
        {"ExactEntryThenFocusLeaves", "PT1000", nothing, -1, nullptr},
        {"OtherCaseThenEnter", "pt100", enter, -1, nullptr},
        {"StartOfAnEntry", "PT1", nothing, -1, nullptr},
        {"ThenPickedByArrowKey", "x",
         [](QComboBox& l) { QTest::keyClick(l.lineEdit(), Qt::Key_Down); }, 0,
         "00 06 02 58 00 00 08 70"},
        {"ThenSetByAReply", "PT100", [](QComboBox& l) { l.setCurrentIndex(1); }, 1,
         "00 06 02 58 00 01 C9 B0"},
    };
}

class TypedSensorTextTest : public RequestFlowTest,
                            public ::testing::WithParamInterface<TypedSensorCase> {};

TEST_P(TypedSensorTextTest, ChoosesNoEntry) {
    const TypedSensorCase& c = GetParam();
    loadAndOpen();
    // Keyboard focus is only given inside the active window; without this the hasFocus() check
    // below would fail.
    QApplication::setActiveWindow(window.get());
    auto* list = widget<QComboBox>("Array_type_CH1");
    list->lineEdit()->setFocus();
    ASSERT_TRUE(list->lineEdit()->hasFocus());
    // With the old text selected, the first key replaces it, and the box holds only what was
    // typed.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), c.typed);
    // An inline completion would already show here, for example PT1 grown into PT100.
    if (c.chosen < 0) {
        EXPECT_EQ(list->currentText(), QString::fromUtf8(c.typed)) << "no completion";
    }
    c.then(*list);
    // Leaving the box ends the edit, a moment at which an editable combo box may match its text to
    // an entry. The position is therefore checked only after the focus has moved.
    button("Command26")->setFocus();
    ASSERT_FALSE(list->lineEdit()->hasFocus());
    EXPECT_EQ(list->currentIndex(), c.chosen);
    if (c.chosen < 0) {
        EXPECT_EQ(list->currentText(), QString::fromUtf8(c.typed));
    }

    QTest::mouseClick(button("Command26"), Qt::LeftButton);
    // With no entry chosen the press must end in the message alone; with one chosen, exactly one
    // frame goes out.
    if (!c.frame) {
        // Typed text chose nothing, so nothing is written.
        EXPECT_TRUE(writes().empty());
        ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().messages[0].text, "请先选择\r\n");
        return;
    }
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].args, WriteArgs(c.frame));
}

INSTANTIATE_TEST_SUITE_P(SensorTypes, TypedSensorTextTest, ::testing::ValuesIn(TypedSensorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refused writes -------------------------------------------------------------------

struct RefusedCase {
    const char* name;
    const char* button;
    std::function<void(frmMain&)> prepare;
    QString message;
    // Checked as well, because the two kinds of refusal differ: a bad value comes with the
    // information icon, a missing choice with none.
    Dialogs::Icon icon;
};

// The limits follow from the 16-bit register. 3276.8 is 32768 in tenths, one above the largest
// signed value, and address 65536 is one above the largest unsigned one. 3e9 does parse as a
// number, so it gets the range message and not the one for invalid numbers.
std::vector<RefusedCase> RefusedCases() {
    const QString notANumber = "请输入有效的数值!";
    return {
        {"AddressNotANumber", "Command21",
         [](frmMain& w) { w.control<QLineEdit>("fhGPRSaddr")->setText("abc"); }, notANumber,
         Dialogs::Icon::Information},
        {"AddressBlankAfterRead", "Command21",
         [](frmMain& w) { w.control<QLineEdit>("fhGPRSaddr")->setText(" "); }, notANumber,
         Dialogs::Icon::Information},
        {"AddressOutOfRange", "Command21",
         [](frmMain& w) { w.control<QLineEdit>("fhGPRSaddr")->setText("3e9"); }, "站地址超出范围!",
         Dialogs::Icon::Information},
        {"OffsetNotANumber", "Command3",
         [](frmMain& w) { w.control<QLineEdit>("just1")->setText("1,5"); }, notANumber,
         Dialogs::Icon::Information},
        {"OffsetOutOfRange", "Command13",
         [](frmMain& w) { w.control<QLineEdit>("just2")->setText("3276.8"); }, "偏移值超出范围!",
         Dialogs::Icon::Information},
        {"SecondOffsetOfBoth", "Command19",
         [](frmMain& w) { w.control<QLineEdit>("just2")->setText("x"); }, notANumber,
         Dialogs::Icon::Information},
        {"BaudNotChosen", "Command6", [](frmMain&) {}, "请先选择\r\n", Dialogs::Icon::None},
        {"AddressAboveSixteenBits", "Command21",
         [](frmMain& w) { w.control<QLineEdit>("fhGPRSaddr")->setText("65536"); },
         "站地址超出范围!", Dialogs::Icon::Information},
        {"AddressBelowZero", "Command21",
         [](frmMain& w) { w.control<QLineEdit>("fhGPRSaddr")->setText("-1"); }, "站地址超出范围!",
         Dialogs::Icon::Information},
        // No sensor type chosen: "请选择" still shown, the module would get FF.
        {"SensorTypeNotChosen", "Command26", [](frmMain&) {}, "请先选择\r\n", Dialogs::Icon::None},
        {"SensorType2NotChosen", "Command41", [](frmMain&) {}, "请先选择\r\n", Dialogs::Icon::None},
        // Text typed over a chosen entry: the list shows no entry, so none is chosen.
        {"SensorTypeTypedOver", "Command26",
         [](frmMain& w) {
             auto* list = qobject_cast<QComboBox*>(w.control("Array_type_CH1"));
             // A real choice comes first, so the case shows that typing over it also takes that
             // choice away.
             list->setCurrentIndex(1);
             list->lineEdit()->selectAll();
             QTest::keyClicks(list->lineEdit(), "PT2");
             EXPECT_EQ(list->currentText(), "PT2");
             // The cursor stands right after the three typed characters, so nothing was completed
             // behind them.
             EXPECT_EQ(list->lineEdit()->cursorPosition(), 3);
         },
         "请先选择\r\n", Dialogs::Icon::None},
        {"BothSensorTypesNoneChosen", "Command15", [](frmMain&) {}, "请先选择\r\n",
         Dialogs::Icon::None},
        // One list chosen would write FF into the other channel.
        {"BothSensorTypesOneChosen", "Command15",
         [](frmMain& w) {
             // Only the first channel gets a type. Both registers travel in one frame, so the
             // whole write is refused and the chosen half is not sent either.
             qobject_cast<QComboBox*>(w.control("Array_type_CH1"))->setCurrentIndex(1);
         },
         "请先选择\r\n", Dialogs::Icon::None},
    };
}

class RefusedWriteTest : public RequestFlowTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

// A refused write must leave no trace besides its message: no frame, no monitor line and no change
// of the command type.
TEST_P(RefusedWriteTest, ShowsTheReasonAndSendsNothing) {
    const RefusedCase& c = GetParam();
    loadAndOpen();
    c.prepare(*window);
    // The type of a read, different from the 0 of a write, so a handler that sets its type before
    // checking the value is caught.
    window->setCmdType(31);

    button(c.button)->click();

    const auto& messages = time.recordedDialogs().messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, c.message);
    EXPECT_EQ(messages[0].title, kAppTitle);
    EXPECT_EQ(messages[0].icon, c.icon);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(window->cmdType(), 31);
    EXPECT_EQ(window->MonitorText(), kMonitorStart);
}

INSTANTIATE_TEST_SUITE_P(Writes, RefusedWriteTest, ::testing::ValuesIn(RefusedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- replies applied to the window ----------------------------------------------------

struct ReplyCase {
    const char* name;
    const char* button;
    std::function<void(frmMain&)> prepare;
    const char* reply;
    // Only the boxes named here are checked after the reply.
    std::vector<std::pair<const char*, QString>> shows;
};

// The same register value can mean different things: F800 is the sensor's error mark in a
// temperature, but in an offset it is plain -2048, shown as -204.8. Whole numbers show no
// decimals, so FF38 = -200 gives -20. Code 12 is in no list entry, and since Command7 does not
// blank the rate list, the entry set before, 2400, stays.
std::vector<ReplyCase> ReplyCases() {
    return {
        {"Temperature", "Command8", Nothing, "00 03 02 00 FD 44 05", {{"CH1", "25.3"}}},
        {"SensorError", "Command9", Nothing, "00 03 02 F8 00 C6 44", {{"CH2", "错误"}}},
        {"SensorErrorNtc", "Command25", Nothing, "00 03 02 F8 00 C6 44", {{"NtcTemp", "错误"}}},
        {"OffsetHasNoErrorValue",
         "Command2",
         Nothing,
         "00 03 02 F8 00 C6 44",
         {{"just1", "-204.8"}}},
        {"NegativeOffset", "Command14", Nothing, "00 03 02 FF 80 C5 D4", {{"just2", "-12.8"}}},
        {"Address", "Command20", Nothing, "00 03 02 01 2C 85 C9", {{"fhGPRSaddr", "300"}}},
        {"BothTemperatures",
         "Command12",
         Nothing,
         "00 03 04 00 FD FF 38 3B 21",
         {{"CH1", "25.3"}, {"CH2", "-20"}}},
        {"BothOffsets",
         "Command22",
         Nothing,
         "00 03 04 00 0F FF F1 5A 84",
         {{"just1", "1.5"}, {"just2", "-1.5"}}},
        {"SensorType",
         "Command27",
         Nothing,
         "00 03 02 00 01 44 44",
         {{"Array_type_CH1", "PT1000"}}},
        {"BothSensorTypes",
         "Command11",
         Nothing,
         "00 03 04 00 01 00 00 BB 33",
         {{"Array_type_CH1", "PT1000"}, {"Array_type_CH2", "PT100"}}},
        // A type the list does not hold leaves the blanked list blank.
        {"SensorTypeOutsideList",
         "Command40",
         Nothing,
         "00 03 02 00 02 04 45",
         {{"Array_type_CH2", " "}}},
        {"BaudCode", "Command7", Nothing, "00 03 02 00 03 C5 85", {{"bt", "2400"}}},
        // The module's code 8 is 43000, which the list never rests on.
        {"BaudCode43000", "Command7", Nothing, "00 03 02 00 08 84 42", {{"bt", "9600"}}},
        {"BaudCode56000", "Command7", Nothing, "00 03 02 00 09 45 82", {{"bt", "56000"}}},
        {"BaudCodeOutsideList",
         "Command7",
         [](frmMain& w) { w.control<QComboBox>("bt")->setCurrentIndex(3); },
         "00 03 02 00 0C 85 81",
         {{"bt", "2400"}}},
    };
}

class ReplyTest : public RequestFlowTest, public ::testing::WithParamInterface<ReplyCase> {};

// Presses the button first so that its request is out, then delivers the reply straight to the
// port. Without the press the block would only be logged and would fill no box.
TEST_P(ReplyTest, FillsTheWindow) {
    const ReplyCase& c = GetParam();
    loadAndOpen();
    c.prepare(*window);
    button(c.button)->click();
    lib.deliver(1, time.now() + 20, Bytes(c.reply));
    // Enough for the 20 ms until the reply, the silence that ends the block and the 300 ms reply
    // delay.
    time.advance(1000);
    for (const auto& [name, shown] : c.shows) EXPECT_EQ(text(name), shown) << name;
    // The block is logged as received even when its value has no entry in the list: an unknown
    // code is still a valid frame.
    EXPECT_TRUE(monitorAfterStart().endsWith(QString("接收: \r\n") + c.reply + "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyTest, ::testing::ValuesIn(ReplyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx72::test
