// The search as the operator sees it: the real window on virtual time over the scripted port
// library, a fake module behind it, the monitor lines with the time each was written.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DetectRig.h"
#include "FakeSerialLibrary.h"
#include "TempSettings.h"
#include "Timer.h"
#include "VirtualTime.h"
#include "cAutoComm.h"
#include "cComm.h"
#include "frmMain.h"

namespace kx72::test {
namespace {

class WindowRig {
public:
    explicit WindowRig(std::set<int> openable = {}) {
        for (int port : openable) lib.setOpenable(port);
    }

    void load() {
        w = std::make_unique<frmMain>(vt, lib);
        w->show();  // the load runs at the first showing
        monitor = std::make_unique<MonitorRecorder>(w->control<QPlainTextEdit>("txtMonitor"),
                                                    [this] { return vt.now(); });
    }

    void clickSearch() {
        clickAt = vt.now();
        w->control<QPushButton>("Command1")->click();
    }

    QPushButton* button(const char* name) const {
        return qobject_cast<QPushButton*>(w->control(QString::fromUtf8(name)));
    }

    bool runSearch(std::uint64_t limitMs = 60000) {
        return vt.advanceUntil([this] { return !w->searching(); }, limitMs);
    }

    // "<ms after the click> <line>" for every line since the click.
    std::vector<std::string> timedLines() const {
        std::vector<std::string> out;
        for (const auto& l : monitor->lines)
            out.push_back(std::to_string(l.at - clickAt) + " " + l.text.toStdString());
        return out;
    }

    VirtualTime vt;
    FakeSerialLibrary lib{vt};
    TempSettings settings;
    std::unique_ptr<MonitorRecorder> monitor;
    std::unique_ptr<frmMain> w;
    std::uint64_t clickAt = 0;
};

std::string Timed(std::uint64_t at, const QString& line) {
    return std::to_string(at) + " " + line.toStdString();
}

TEST(SearchView, NoSerialPortAtAll) {
    WindowRig rig;
    rig.load();
    rig.w->control<QComboBox>("Combt")->setCurrentIndex(5);
    rig.clickSearch();

    bool disabledUntilDone = true;
    ASSERT_TRUE(rig.vt.advanceUntil(
        [&] {
            if (rig.w->control<QPushButton>("Command1")->isEnabled() &&
                !rig.monitor->contains(DoneLine()))
                disabledUntilDone = false;
            return !rig.w->searching();
        },
        5000));

    std::vector<std::string> expected;
    for (int port = 1; port <= 16; ++port) {
        const std::uint64_t at = 300 + 10 * static_cast<std::uint64_t>(port - 1);
        expected.push_back(Timed(at, StartLine(port, 300)));
        expected.push_back(Timed(at, EndLine(port, 300, false)));
    }
    expected.push_back(Timed(460, DoneLine()));
    EXPECT_EQ(rig.timedLines(), expected);
    EXPECT_TRUE(disabledUntilDone);
    EXPECT_TRUE(rig.w->control<QPushButton>("Command1")->isEnabled());
    EXPECT_FALSE(rig.w->findChild<Timer*>("Timer1")->Enabled());
    EXPECT_EQ(rig.w->findChild<Timer*>("Timer1")->Interval(), 10);
    EXPECT_EQ(rig.w->control<PortList>("ComboPort")->count(), 0);
    EXPECT_EQ(rig.w->control<QComboBox>("Combt")->currentIndex(), 5);
    EXPECT_EQ(rig.w->cmdType(), -1);
}

TEST(SearchView, PortThatOpensWithNothingAttachedIsTriedAtEveryRate) {
    WindowRig rig({1});
    rig.load();
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());

    // Each wait is 4.5 probe times (at least 100 ms) plus 300 ms for the report; 56000 is
    // not a rate of the port object and fails at once, and the port's next rates follow.
    struct Trial {
        std::uint64_t start;
        int rate;
        std::uint64_t wait;
    };
    const std::vector<Trial> trials = {{300, 300, 1500},   {1810, 600, 900},   {2720, 1200, 600},
                                       {3330, 2400, 450},  {3790, 4800, 400},  {4200, 9600, 400},
                                       {4610, 19200, 400}, {5020, 38400, 400}, {5430, 56000, 0},
                                       {5440, 57600, 400}, {5850, 115200, 400}};
    std::vector<std::string> expected;
    for (const auto& t : trials) {
        expected.push_back(Timed(t.start, StartLine(1, t.rate)));
        expected.push_back(Timed(t.start + t.wait, EndLine(1, t.rate, false)));
    }
    for (int port = 2; port <= 16; ++port) {
        const std::uint64_t at = 6260 + 10 * static_cast<std::uint64_t>(port - 2);
        expected.push_back(Timed(at, StartLine(port, 300)));
        expected.push_back(Timed(at, EndLine(port, 300, false)));
    }
    expected.push_back(Timed(6410, DoneLine()));
    EXPECT_EQ(rig.timedLines(), expected);

    // The rates reached the library as their codes, and every trial wrote the probe.
    std::vector<long long> codes;
    for (const auto& c : rig.lib.callsNamed("sio_ioctl"))
        if (c.port == 1)
            codes.push_back(c.args.at(0));
    EXPECT_EQ(codes, (std::vector<long long>{5, 6, 7, 9, 10, 12, 13, 14, 15, 16}));
    const auto writes = rig.lib.callsNamed("sio_write");
    ASSERT_EQ(writes.size(), 10u);
    const ByteArray probe = ProbeBytes();
    for (const auto& c : writes) {
        EXPECT_EQ(c.port, 1);
        EXPECT_EQ(c.args, std::vector<long long>(probe.begin(), probe.end()));
    }
    EXPECT_FALSE(rig.lib.isOpen(1));
    EXPECT_EQ(rig.w->findChild<Timer*>("Timer1")->Interval(), 10);
}

// A module on COM3 behind an openable COM1, answering 10 ms after the probe at one rate only.
class ModuleOnCom3 : public ::testing::TestWithParam<int> {};

TEST_P(ModuleOnCom3, IsFoundInItsOwnTrialAndChosenInTheLists) {
    const int rate = GetParam();
    WindowRig rig({1, 3});
    rig.lib.addResponder({3, ProbeBytes(), {rate}, 10, {ProbeReply()}});
    rig.load();
    ASSERT_EQ(rig.w->control<PortList>("ComboPort")->count(), 2);
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());

    const QStringList lines = rig.monitor->texts();
    EXPECT_EQ(rig.monitor->last(5),
              (QStringList{StartLine(3, rate), ReceivedHead(), ReceivedBytes(ProbeReply()),
                           EndLine(3, rate, true), DoneLine()}));
    EXPECT_FALSE(lines.contains(EndLine(3, rate, false)));
    // Reported by the port object 200 ms after the write, taken 300 ms after that.
    EXPECT_EQ(rig.monitor->timeOf(ReceivedHead()) - rig.monitor->timeOf(StartLine(3, rate)), 500u);
    EXPECT_EQ(rig.monitor->timeOf(DoneLine()), rig.monitor->timeOf(ReceivedHead()));

    EXPECT_EQ(rig.w->control<PortList>("ComboPort")->currentIndex(), 1);
    EXPECT_EQ(rig.w->control<PortList>("ComboPort")->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(rig.w->control<QComboBox>("Combt")->currentText(), QString::number(rate));
    EXPECT_FALSE(rig.lib.isOpen(3));
    EXPECT_FALSE(rig.w->lentPort()->PortOpen());
    EXPECT_FALSE(rig.w->findChild<Timer*>("Timer1")->Enabled());
    EXPECT_EQ(rig.w->findChild<Timer*>("Timer1")->Interval(), 300);
    EXPECT_TRUE(rig.w->control<QPushButton>("Command1")->isEnabled());
    EXPECT_EQ(rig.w->cmdType(), -1);
    // Nothing is saved: the operator opens the port found.
    EXPECT_TRUE(rig.settings.get(QStringLiteral("Config/ComPort")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SearchView, ModuleOnCom3,
                         ::testing::Values(300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600,
                                           115200));

// The list is made anew when the search starts: a port that came after the load gets its
// entry and is chosen when the module answers there; the ports that went are gone.
TEST(SearchView, APortThatCameAfterTheLoadIsListedAndChosen) {
    WindowRig rig({1, 3});
    rig.load();
    rig.w->control<PortList>("ComboPort")->setCurrentIndex(1);
    // Ports 1 and 3 went away after the load; a module on COM5 came.
    rig.lib.setOpenable(1, false);
    rig.lib.setOpenable(3, false);
    rig.lib.setOpenable(5);
    rig.lib.addResponder({5, ProbeBytes(), {9600}, 10, {ProbeReply()}});
    rig.clickSearch();
    EXPECT_EQ(rig.lib.refreshCount, 1);
    ASSERT_TRUE(rig.runSearch());

    EXPECT_TRUE(rig.monitor->contains(EndLine(5, 9600, true)));
    ASSERT_EQ(rig.w->control<PortList>("ComboPort")->count(), 1);
    EXPECT_EQ(rig.w->control<PortList>("ComboPort")->currentText(), QStringLiteral("COM5"));
    EXPECT_EQ(rig.w->control<QComboBox>("Combt")->currentText(), QStringLiteral("9600"));
}

TEST(SearchView, SecondReportBeforeTheAnswerIsTakenStartsThe300msAgain) {
    WindowRig rig({1});
    const ByteArray reply = ProbeReply();
    const ByteArray head(reply.begin(), reply.begin() + 5), tail(reply.begin() + 5, reply.end());
    // Two pieces 200 ms apart: the port object reports each as a block of its own.
    rig.lib.addResponder({1, ProbeBytes(), {300}, 10, {head, tail}, 200});
    rig.load();
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());

    // Reports at 500 and 700 after the click; the answer is taken 300 ms after the second.
    EXPECT_EQ(rig.timedLines(), (std::vector<std::string>{
                                    Timed(300, StartLine(1, 300)), Timed(1000, ReceivedHead()),
                                    Timed(1000, ReceivedBytes(reply)),
                                    Timed(1000, EndLine(1, 300, true)), Timed(1000, DoneLine())}));
}

// Bytes that came in before the search go with the close: they neither end the search nor
// pass for the first trial's answer.
TEST(SearchView, BytesFromBeforeTheSearchGoWithTheClose) {
    WindowRig rig({1});
    rig.load();
    rig.w->control<QComboBox>("Combt")->setCurrentIndex(3);
    const int portChoice = rig.w->control<PortList>("ComboPort")->currentIndex();

    // Bytes come in while COM1 is open; the port is closed before their block is reported.
    rig.button("cmdOpenPort")->click();
    ASSERT_TRUE(rig.w->lentPort()->PortOpen());
    const std::uint64_t opened = rig.vt.now();
    const ByteArray noise = {0x12, 0x34};
    rig.lib.deliver(1, opened + 60, noise);  // taken by the poll at +100
    rig.vt.advance(120);
    rig.button("cmdClosePort")->click();
    rig.vt.advance(10);
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());

    const auto lines = rig.timedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Timed(300, StartLine(1, 300)));
    EXPECT_FALSE(rig.monitor->contains(ReceivedBytes(noise)));
    EXPECT_FALSE(rig.monitor->contains(EndLine(1, 300, true)));
    EXPECT_EQ(rig.monitor->texts().back(), DoneLine());
    EXPECT_EQ(rig.w->control<PortList>("ComboPort")->currentIndex(), portChoice);
    EXPECT_EQ(rig.w->control<QComboBox>("Combt")->currentIndex(), 3);
}

// What the probe gets back that is no answer is shown, and the trial waits out its time; a
// module behind an echoing adapter is found at its own rate.
struct NoAnswerCase {
    const char* name;
    std::vector<ByteArray> pieces;  // what comes back for the probe at 300 bit/s on COM1
    QStringList shown;              // the lines before the trial's end
};

class ProbeGetsNoAnswer : public ::testing::TestWithParam<NoAnswerCase> {};

TEST_P(ProbeGetsNoAnswer, TheTrialTimesOutAndTheSearchGoesOn) {
    const NoAnswerCase& c = GetParam();
    WindowRig rig({1});
    rig.lib.addResponder({1, ProbeBytes(), {300}, 10, c.pieces});
    rig.load();
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());

    QStringList expected{StartLine(1, 300)};
    expected << c.shown << EndLine(1, 300, false) << StartLine(1, 600);
    EXPECT_EQ(rig.monitor->texts().mid(0, expected.size()), expected);
    EXPECT_FALSE(rig.monitor->texts().join('\n').contains(QString::fromUtf8("通讯正常")));
    EXPECT_EQ(rig.monitor->texts().back(), DoneLine());
}

INSTANTIATE_TEST_SUITE_P(
    SearchView, ProbeGetsNoAnswer,
    ::testing::Values(
        NoAnswerCase{"EchoedProbe",
                     {ProbeBytes()},
                     {QString::fromUtf8("回波: "), ReceivedBytes(ProbeBytes())}},
        NoAnswerCase{"OneNoiseByte", {{0xFF}}, {ReceivedHead(), ReceivedBytes({0xFF})}},
        NoAnswerCase{"AnotherFunctionsFrame",
                     {WithCrc({0x00, 0x04, 0x02, 0x12, 0x34})},
                     {ReceivedHead(), ReceivedBytes(WithCrc({0x00, 0x04, 0x02, 0x12, 0x34}))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchView, AModuleBehindAnEchoingAdapterIsFoundAtItsOwnRate) {
    WindowRig rig({1});
    ByteArray echoed = ProbeBytes();
    const ByteArray reply = ProbeReply();
    echoed.insert(echoed.end(), reply.begin(), reply.end());
    // Every probe comes back; the module answers at 9600 only.
    rig.lib.addResponder({1, ProbeBytes(), {9600}, 10, {echoed}});
    rig.lib.addResponder({1, ProbeBytes(), {}, 0, {ProbeBytes()}});
    rig.load();
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());

    EXPECT_EQ(
        rig.monitor->last(7),
        (QStringList{StartLine(1, 9600), QString::fromUtf8("回波: "), ReceivedBytes(ProbeBytes()),
                     ReceivedHead(), ReceivedBytes(reply), EndLine(1, 9600, true), DoneLine()}));
    EXPECT_TRUE(rig.monitor->contains(EndLine(1, 4800, false)));
    EXPECT_EQ(rig.w->control<QComboBox>("Combt")->currentText(), QStringLiteral("9600"));
}

// A port that chatters comes before the module's: its bytes are shown as its own and never
// end the search there, nor are they taken for the next port's answer.
TEST(SearchView, AChatteringPortBeforeTheModulesPort) {
    WindowRig rig({1, 2});
    rig.lib.addResponder({2, ProbeBytes(), {1200}, 10, {ProbeReply()}});
    rig.load();
    // COM1 sends a burst every 100 ms for the whole search.
    for (std::uint64_t at = 0; at < 60000; at += 100) rig.lib.deliver(1, at, {0x55, 0xAA});
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());

    const QStringList lines = rig.monitor->texts();
    for (int rate : {300, 600, 1200, 2400, 115200})
        EXPECT_TRUE(lines.contains(EndLine(1, rate, false))) << rate;
    EXPECT_FALSE(lines.contains(EndLine(1, 300, true)));
    EXPECT_TRUE(lines.contains(EndLine(2, 300, false)));
    EXPECT_EQ(rig.monitor->last(5),
              (QStringList{StartLine(2, 1200), ReceivedHead(), ReceivedBytes(ProbeReply()),
                           EndLine(2, 1200, true), DoneLine()}));
    EXPECT_EQ(rig.w->control<PortList>("ComboPort")->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(rig.w->control<QComboBox>("Combt")->currentText(), QStringLiteral("1200"));
}

// From the click until "检测完成!" the port controls and the device buttons rest; after it
// they come back as the port is (closed).
TEST(SearchView, ThePortControlsAndDeviceButtonsRestDuringTheSearch) {
    WindowRig rig({1});
    rig.lib.addResponder({1, ProbeBytes(), {1200}, 10, {ProbeReply()}});
    rig.load();
    rig.clickSearch();
    const QStringList resting = {"ComboPort", "Combt",     "cmdOpenPort", "cmdClosePort",
                                 "Command8",  "Command21", "Command6",    "Command12",
                                 "Command15", "Command26"};
    bool restedThroughout = true;
    int clicks = 0;
    ASSERT_TRUE(rig.vt.advanceUntil(
        [&] {
            if (!rig.w->searching())
                return true;
            for (const QString& name : resting)
                if (rig.w->control(name)->isEnabled())
                    restedThroughout = false;
            // A click on a resting button does nothing.
            if (rig.vt.now() % 250 == 0) {
                rig.button("Command8")->click();
                rig.button("cmdOpenPort")->click();
                ++clicks;
            }
            return false;
        },
        60000));
    EXPECT_GT(clicks, 5);
    EXPECT_TRUE(restedThroughout);
    // The probe was the only frame written, and no click reached the port or said anything.
    const ByteArray probe = ProbeBytes();
    for (const auto& w : rig.lib.callsNamed("sio_write"))
        EXPECT_EQ(w.args, std::vector<long long>(probe.begin(), probe.end()));
    EXPECT_TRUE(rig.vt.recordedDialogs().messages.empty());
    EXPECT_EQ(rig.monitor->texts().back(), DoneLine());
    // Back as the port is: closed.
    for (const QString& name : resting)
        EXPECT_EQ(rig.w->control(name)->isEnabled(), name != "cmdClosePort") << name.toStdString();
}

TEST(SearchView, ClickBlanksTheBoxesAndSendsNothingUntilTheFirstTrial) {
    WindowRig rig({1});
    rig.load();
    rig.w->control<QLineEdit>("CH1")->setText(QStringLiteral("25.3"));
    rig.w->control<QLineEdit>("just1")->setText(QStringLiteral("1.5"));
    rig.w->control<QLineEdit>("fhGPRSaddr")->setText(QStringLiteral("7"));
    rig.w->control<QComboBox>("bt")->setCurrentIndex(3);
    const auto linesBefore = rig.monitor->lines.size();
    rig.clickSearch();

    EXPECT_EQ(rig.w->control<QLineEdit>("CH1")->text(), QStringLiteral(" "));
    EXPECT_EQ(rig.w->control<QLineEdit>("just1")->text(), QStringLiteral(" "));
    EXPECT_EQ(rig.w->control<QLineEdit>("fhGPRSaddr")->text(), QStringLiteral(" "));
    EXPECT_EQ(rig.w->control<QComboBox>("bt")->currentIndex(), 0);
    EXPECT_EQ(rig.w->control<QComboBox>("bt")->currentText(), QStringLiteral("300"));
    EXPECT_TRUE(rig.lib.callsNamed("sio_write").empty());
    EXPECT_EQ(rig.lib.calls.back().name, "sio_close");  // the detector closes the port first
    EXPECT_EQ(rig.monitor->lines.size(), linesBefore);
    EXPECT_FALSE(rig.w->control<QPushButton>("Command1")->isEnabled());
    EXPECT_EQ(rig.w->cmdType(), -1);
    EXPECT_TRUE(rig.w->findChild<Timer*>("Timer1")->Enabled());
    EXPECT_EQ(rig.w->findChild<Timer*>("Timer1")->Interval(), 300);

    rig.vt.advance(299);
    EXPECT_TRUE(rig.lib.callsNamed("sio_write").empty());
    rig.vt.advance(1);
    const auto writes = rig.lib.callsNamed("sio_write");
    ASSERT_EQ(writes.size(), 1u);
    const ByteArray probe = ProbeBytes();
    EXPECT_EQ(writes[0].args, std::vector<long long>(probe.begin(), probe.end()));
}

// After a search nothing is outstanding: a reply that comes before any button is shown as
// received and decodes nothing.
TEST(SearchView, ReplyAfterTheSearchIsShownButNotDecoded) {
    WindowRig rig({1});
    rig.lib.addResponder({1, ProbeBytes(), {}, 10, {ProbeReply()}});
    rig.load();
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());

    rig.button("cmdOpenPort")->click();
    ASSERT_TRUE(rig.w->lentPort()->PortOpen());
    rig.lib.deliver(1, rig.vt.now() + 10, ReadCh1Reply());
    rig.vt.advance(3000);
    EXPECT_EQ(rig.w->control<QLineEdit>("CH1")->text(), QStringLiteral(" "));
    EXPECT_EQ(rig.monitor->last(2),
              (QStringList{QString::fromUtf8("接收: "), Hex(ReadCh1Reply())}));
    EXPECT_EQ(rig.w->cmdType(), -1);
}

// The search leaves its last interval on Timer1, which is the window's reply delay.
struct DelayCase {
    const char* name;
    bool moduleAnswersProbe;
    std::uint64_t delayMs;
};

class ReplyDelayAfterSearch : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ReplyDelayAfterSearch, IsTheIntervalTheSearchLeft) {
    WindowRig rig({1});
    if (GetParam().moduleAnswersProbe)
        rig.lib.addResponder({1, ProbeBytes(), {300}, 10, {ProbeReply()}});
    rig.lib.addResponder({1, ReadCh1Request(), {}, 10, {ReadCh1Reply()}});
    rig.load();
    rig.clickSearch();
    ASSERT_TRUE(rig.runSearch());
    ASSERT_EQ(rig.w->control<QComboBox>("Combt")->currentText(), QStringLiteral("300"));

    rig.button("cmdOpenPort")->click();
    ASSERT_TRUE(rig.w->lentPort()->PortOpen());
    const std::uint64_t sent = rig.vt.now();
    rig.button("Command8")->click();
    ASSERT_TRUE(rig.vt.advanceUntil(
        [&] { return rig.w->control<QLineEdit>("CH1")->text() == QStringLiteral("25.3"); }, 2000));
    // Reply at +10, taken by the poll at +50, reported at +200, decoded one delay later.
    EXPECT_EQ(rig.vt.now() - sent, 200 + GetParam().delayMs);
}

INSTANTIATE_TEST_SUITE_P(SearchView, ReplyDelayAfterSearch,
                         ::testing::Values(DelayCase{"AfterAnAnswer", true, 300},
                                           DelayCase{"AfterNoAnswer", false, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing the window releases the detector, the port object and (when the window is
// destroyed) the timers, at any point of a trial; nothing may be called afterwards.
struct CloseCase {
    const char* name;
    bool portOpens;
    int yield;  // 0: between ticks, in the wait; 1: after the close; 2: after the write
    bool destroy;
};

class CloseDuringSearch : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringSearch, EndsItWithoutACallAfterTheRelease) {
    const CloseCase& c = GetParam();
    WindowRig rig(c.portOpens ? std::set<int>{1} : std::set<int>{});
    rig.load();
    rig.clickSearch();

    bool closed = false;
    std::size_t callsAtClose = 0;
    std::uint64_t readsAtClose = 0;
    const auto closeWindow = [&] {
        closed = true;
        if (c.destroy)
            rig.w.reset();
        else
            rig.w->close();
        callsAtClose = rig.lib.calls.size();
        readsAtClose = rig.lib.readCount;
    };
    const auto yieldsAtClick = rig.vt.yieldCount();
    if (c.yield > 0) {
        rig.vt.onYield = [&] {
            if (!closed && rig.vt.yieldCount() - yieldsAtClick == std::uint64_t(c.yield))
                closeWindow();
        };
        rig.vt.advance(400);
    } else {
        rig.vt.advance(1000);  // inside the 1500 ms wait of the first trial
        closeWindow();
    }
    ASSERT_TRUE(closed);
    const auto linesAtClose = rig.monitor->lines.size();

    rig.vt.advance(20000);
    EXPECT_EQ(rig.lib.calls.size(), callsAtClose);
    EXPECT_EQ(rig.lib.readCount, readsAtClose);
    EXPECT_FALSE(rig.lib.isOpen(1));
    EXPECT_EQ(rig.monitor->lines.size(), linesAtClose);
    if (rig.w) {
        EXPECT_FALSE(rig.w->searching());
        EXPECT_EQ(rig.w->lentPort(), nullptr);
        EXPECT_FALSE(rig.w->findChild<Timer*>("Timer1")->Enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    SearchView, CloseDuringSearch,
    ::testing::Values(CloseCase{"WhileWaiting", true, 0, false},
                      CloseCase{"WhileWaitingDestroyed", true, 0, true},
                      CloseCase{"InTheYieldAfterTheClose", false, 1, false},
                      CloseCase{"InTheYieldAfterTheCloseDestroyed", false, 1, true},
                      CloseCase{"InTheYieldAfterTheWrite", true, 2, false},
                      CloseCase{"InTheYieldAfterTheWriteDestroyed", true, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchView, Timer1TicksReachTheWindowBeforeTheDetector) {
    WindowRig rig({1});
    rig.load();
    // Connected after the window's handler and before the detector's (which connects when
    // the search starts): it sees each tick between the two.
    struct Seen {
        bool timerRunning;
        std::size_t lines;
    };
    std::vector<Seen> seen;
    QObject::connect(rig.w->findChild<Timer*>("Timer1"), &Timer::Tick, rig.w.get(), [&] {
        seen.push_back({rig.w->findChild<Timer*>("Timer1")->Enabled(), rig.monitor->lines.size()});
    });
    rig.clickSearch();
    rig.vt.advance(300);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].timerRunning);  // the window stopped it already
    EXPECT_EQ(seen[0].lines, 0u);        // the detector has not started its trial yet
    EXPECT_EQ(rig.monitor->texts(), QStringList{StartLine(1, 300)});
    EXPECT_TRUE(
        rig.w->findChild<Timer*>("Timer1")->Enabled());  // and the detector started it again

    ASSERT_TRUE(rig.runSearch());
    EXPECT_GT(seen.size(), 30u);
    for (const Seen& s : seen) EXPECT_FALSE(s.timerRunning);
}

}  // namespace
}  // namespace kx72::test
