// The menu bar and the port lent to one tool at a time: what rests meanwhile, what the
// monitor still shows, and how "关闭" and the window's close wait for the tool.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextBrowser>
#include <map>
#include <string>

#include "MainWindowFixture.h"
#include "ModuleLink.h"
#include "Registers.h"
#include "SimulatedModule.h"
#include "ToolPort.h"
#include "UserGuide.h"
#include "cComm.h"

namespace kx72::test {
namespace {

class ToolPortTest : public MainWindowTest {
protected:
    // The tools' traffic logs go into the test's own folder, not the user's records.
    void SetUp() override { settings.set("Config/RecordsFolder", settings.dir() + "/records"); }
    QStringList menuTexts() const {
        QStringList texts;
        for (QAction* top : window->findChild<QMenuBar*>("menuBar")->actions()) {
            texts << top->text();
            for (QAction* a : top->menu()->actions())
                if (!a->isSeparator())
                    texts << "  " + a->text();
        }
        return texts;
    }
    bool deviceButtonsEnabled() const {
        for (const char* name : {"Command8", "Command21", "Command12", "Command15", "Command6"})
            if (!button(name)->isEnabled())
                return false;
        return true;
    }
};

TEST_F(ToolPortTest, TheMenuBarHoldsTheToolsAndTheHelp) {
    load();
    EXPECT_EQ(menuTexts(), (QStringList{"工具(&T)", "  实时数据…", "  偏移校准…", "  批量调试…",
                                        "  参考仪器…", "  调试记录…", "  打开记录文件夹",
                                        "帮助(&H)", "  使用说明…", "  关于…"}));
    const std::size_t boxes = time.recordedDialogs().messages.size();  // the load's, if any
    window->findChild<QAction*>("actRecordsFolder")->trigger();
    ASSERT_EQ(time.recordedShell().opens.size(), 1u);
    EXPECT_EQ(time.recordedShell().opens[0].target, settings.dir() + "/records");
    EXPECT_EQ(time.recordedDialogs().messages.size(), boxes);
    // A desktop whose opener could not show the folder: the box says why, with the path.
    time.recordedShell().folderFailure = "xdg-open 以状态 3 结束";
    window->findChild<QAction*>("actRecordsFolder")->trigger();
    ASSERT_EQ(time.recordedDialogs().messages.size(), boxes + 1);
    EXPECT_EQ(time.recordedDialogs().messages.back().text,
              "无法打开文件夹 " + settings.dir() + "/records: xdg-open 以状态 3 结束");
    window->findChild<QAction*>("actAbout")->trigger();
    auto* about = window->findChild<QWidget*>("aboutDialog");
    ASSERT_NE(about, nullptr);
    const QString text = about->findChild<QLabel*>("aboutText")->text();
    EXPECT_TRUE(text.contains("LGPL-3.0"));
    EXPECT_TRUE(text.contains("1.0.0"));
    EXPECT_TRUE(text.contains("corvane"));

    // 使用说明: the guide in the program's language, in a window of its own, made once.
    window->findChild<QAction*>("actGuide")->trigger();
    auto* guide = window->findChild<QWidget*>("userGuide");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    const QString shown = guide->findChild<QTextBrowser*>("guideText")->toPlainText();
    EXPECT_TRUE(shown.contains("偏移校准")) << shown.toStdString();
    window->findChild<QAction*>("actGuide")->trigger();
    EXPECT_EQ(window->findChildren<QWidget*>("userGuide").size(), 1);
}

// The guide in both languages names the same settings and the same tools: a setting added to
// one is missing from the other.
TEST(UserGuideTest, BothLanguagesCoverTheSameSettings) {
    const QString zh = UserGuideMarkdown(Language::Chinese);
    const QString en = UserGuideMarkdown(Language::English);
    ASSERT_FALSE(zh.isEmpty());
    ASSERT_FALSE(en.isEmpty());
    const QRegularExpression key("`([A-Za-z]+)`");
    const auto keys = [&](const QString& text) {
        QStringList found;
        for (auto m = key.globalMatch(text); m.hasNext();) found << m.next().captured(1);
        found.sort();
        found.removeDuplicates();
        return found;
    };
    EXPECT_EQ(keys(zh), keys(en));
    for (const char* setting :
         {"Language", "PortName", "RecordsFolder", "RecordPdf", "MonitorTime", "ProfilesFolder"})
        EXPECT_TRUE(keys(en).contains(setting)) << setting;
    for (const QChar c : en)
        EXPECT_FALSE(c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            << "Chinese in the English guide";
}

TEST_F(ToolPortTest, TheToolsRestWhileASearchRuns) {
    lib.setOpenable(1);
    load();
    EXPECT_TRUE(window->findChild<QAction*>("actLiveReadings")->isEnabled());
    window->control<QPushButton>("Command1")->click();
    for (QAction* a :
         {window->findChild<QAction*>("actLiveReadings"), window->findChild<QAction*>("actTrim"),
          window->findChild<QAction*>("actSeries")})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(window->findChild<QAction*>("actRecordsFolder")->isEnabled());
    EXPECT_TRUE(window->findChild<QAction*>("actAbout")->isEnabled());
    // The register of instruments needs no port.
    EXPECT_TRUE(window->findChild<QAction*>("actInstruments")->isEnabled());
    EXPECT_EQ(window->toolPort().acquire("实时数据"), nullptr);  // the search has the port
    ASSERT_TRUE(time.advanceUntil([&] { return !window->searching(); }, 60000));
    for (QAction* a :
         {window->findChild<QAction*>("actLiveReadings"), window->findChild<QAction*>("actTrim"),
          window->findChild<QAction*>("actSeries")})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

// A tool's English name has spaces; its log's file name has none, and says who wrote it.
TEST_F(ToolPortTest, ALogNameHasNoSpaceWhateverTheToolIsCalled) {
    loadAndOpen(5);
    ASSERT_NE(window->toolPort().acquire("Offset trim"), nullptr);
    const QString log = window->toolPort().trafficLogPath();
    const QString name = log.section('/', -1);
    EXPECT_TRUE(name.startsWith("Offset-trim-")) << log.toStdString();
    EXPECT_FALSE(name.contains(' ')) << log.toStdString();
    window->toolPort().release();
}

// While a tool holds the port: the device buttons and the search rest, its frames go to its
// own log, its refused replies and failures to the monitor under its name; given back, the
// port runs again at the rate the window shows.
TEST_F(ToolPortTest, AToolHoldsThePortAlone) {
    SimulatedModule module(lib, time, 1);
    loadAndOpen(5);
    commission::ModuleLink* link = window->toolPort().acquire("偏移校准");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(window->toolPort().held());
    EXPECT_FALSE(deviceButtonsEnabled());
    EXPECT_FALSE(window->control<QPushButton>("Command1")->isEnabled());
    EXPECT_FALSE(window->findChild<QAction*>("actLiveReadings")->isEnabled());
    EXPECT_EQ(window->toolPort().acquire("实时数据"), nullptr);
    EXPECT_TRUE(monitorAfterStart().contains("偏移校准 正在使用串口"));
    const QString log = window->toolPort().trafficLogPath();
    EXPECT_TRUE(log.contains("/logs/偏移校准-"));

    // A good exchange is not shown in the monitor; it is in the tool's log.
    const QString before = window->MonitorText();
    EXPECT_EQ(
        RunToEnd(time, link->exchange(ReadRegistersFrame(Register::Channel1Temperature, 1))).end,
        RequestEnd::Answered);
    EXPECT_EQ(window->MonitorText(), before);
    // A refused reply and a request without an answer are.
    module.refuseWrites[Register::Channel1Offset] = 0x03;
    RunToEnd(time, link->exchange(WriteRegisterFrame(Register::Channel1Offset, 5)));
    module.present = false;
    link->setRetries(0);
    RunToEnd(time, link->exchange(ReadRegistersFrame(Register::Channel1Temperature, 1)));
    EXPECT_EQ(
        window->MonitorText(),
        before + "偏移校准: 异常应答: 功能码 86, 异常码 03 (非法数据值)\r\n偏移校准: 无应答\r\n");

    // Given back at another rate than the window shows: the port runs at Combt's again.
    ASSERT_TRUE(link->reopenAt(19200));
    window->toolPort().release();
    EXPECT_FALSE(window->toolPort().held());
    EXPECT_TRUE(deviceButtonsEnabled());
    EXPECT_TRUE(window->findChild<QAction*>("actLiveReadings")->isEnabled());
    EXPECT_TRUE(window->lentPort()->PortOpen());
    EXPECT_EQ(lib.rateOf(1), 9600);
    EXPECT_TRUE(monitorAfterStart().endsWith("偏移校准 已交还串口, 请重新读取\r\n"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(" TX 00 03 00 28 00 01 05 D3"));
    // And the window's own requests work again.
    module.present = true;
    button("Command8")->click();
    time.advance(1000);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
}

// A tool whose last request went unanswered gives the port back only once a late answer to it
// can no longer come: the window's next request then gets its own answer. Asking again before
// that keeps the port.
TEST_F(ToolPortTest, TheToolsLateAnswerIsNotTakenByTheWindow) {
    SimulatedModule module(lib, time, 1);
    loadAndOpen(5);
    commission::ModuleLink* link = window->toolPort().acquire("偏移校准");
    ASSERT_NE(link, nullptr);
    link->setRetries(0);
    module.replyDelayMs = 400;  // the station address answers late
    EXPECT_EQ(RunToEnd(time, link->exchange(ReadRegistersFrame(Register::StationAddress, 1))).end,
              RequestEnd::NoAnswer);
    window->toolPort().release();
    EXPECT_TRUE(window->toolPort().held());
    EXPECT_TRUE(window->toolPort().releasing());
    EXPECT_EQ(window->toolPort().acquire("偏移校准"), link);  // asked again: kept
    EXPECT_FALSE(window->toolPort().releasing());
    window->toolPort().release();
    EXPECT_TRUE(time.advanceUntil([&] { return !window->toolPort().held(); }, 3000));
    EXPECT_TRUE(monitorAfterStart().endsWith("偏移校准 已交还串口, 请重新读取\r\n"));

    module.replyDelayMs = 10;
    button("Command8")->click();
    time.advance(1000);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
}

// A tool may have written any setting: given the port back, the window shows none of the
// settings it read before (so that "设置所有" cannot write them back) until they are read
// again. The readings are no settings and stay.
TEST_F(ToolPortTest, GivenBackTheSettingsAreBlankUntilReadAgain) {
    sim::ModuleState state;
    state.channel1Offset = 5;
    state.stationAddress = 3;
    state.channel2SensorType = 1;
    SimulatedModule module(lib, time, 1, state);
    loadAndOpen(5);
    for (const char* read :
         {"Command12", "Command25", "Command22", "Command11", "Command20", "Command7"}) {
        button(read)->click();
        time.advance(1000);
    }
    const char* const settings[] = {"just1",          "just2",      "Array_type_CH1",
                                    "Array_type_CH2", "fhGPRSaddr", "bt"};
    const char* const readings[] = {"CH1", "CH2", "NtcTemp"};
    std::map<std::string, QString> asRead;
    for (const char* name : settings) asRead[name] = text(name);
    for (const char* name : readings) asRead[name] = text(name);
    EXPECT_EQ(asRead["just1"], "0.5");
    EXPECT_EQ(asRead["Array_type_CH2"], "PT1000");
    EXPECT_EQ(asRead["fhGPRSaddr"], "3");
    EXPECT_EQ(asRead["bt"], "9600");
    EXPECT_EQ(asRead["CH1"], "25.8");

    commission::ModuleLink* link = window->toolPort().acquire("偏移校准");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(text("just1"), "0.5");  // while the tool works, as they were
    EXPECT_EQ(RunToEnd(time, link->exchange(WriteRegisterFrame(Register::Channel1Offset, -12))).end,
              RequestEnd::Answered);
    window->toolPort().release();
    ASSERT_FALSE(window->toolPort().held());
    EXPECT_TRUE(monitorAfterStart().endsWith("偏移校准 已交还串口, 请重新读取\r\n"));

    for (const char* name : settings) {
        SCOPED_TRACE(name);
        if (auto* box = qobject_cast<QLineEdit*>(window->control(name))) {
            EXPECT_EQ(box->text(), " ");
        } else {
            auto* list = widget<QComboBox>(name);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->currentIndex(), -1);
            EXPECT_EQ(list->currentText().trimmed(), "");
        }
    }
    for (const char* name : readings) EXPECT_EQ(text(name), asRead[name]) << name;

    // "设置所有" of the offsets and of the types: refused, nothing goes to the module.
    const std::size_t heard = module.heard.size();
    button("Command19")->click();
    button("Command15")->click();
    time.advance(1000);
    EXPECT_EQ(module.heard.size(), heard);
    ASSERT_EQ(time.recordedDialogs().messages.size(), 2u);
    EXPECT_EQ(time.recordedDialogs().messages[0].text, "请输入有效的数值!");
    EXPECT_EQ(module.state().channel1Offset, -12);

    // Read again, they show what the tool left.
    button("Command22")->click();
    time.advance(1000);
    EXPECT_EQ(text("just1"), "-1.2");
    EXPECT_EQ(text("just2"), "0");
}

// A flood while a tool holds the port: what could not be kept is told under the tool's name.
TEST_F(ToolPortTest, BytesDroppedByAToolAreShownUnderItsName) {
    SimulatedModule module(lib, time, 1);
    loadAndOpen(5);
    commission::ModuleLink* link = window->toolPort().acquire("实时数据");
    ASSERT_NE(link, nullptr);
    link->setRetries(0);
    for (int i = 0; i < 10; ++i) lib.deliver(1, time.now() + 5 * i, ByteArray(8000, 0x55));
    EXPECT_EQ(
        RunToEnd(time, link->exchange(ReadRegistersFrame(Register::Channel1Temperature, 1))).end,
        RequestEnd::NoAnswer);
    time.advance(100);
    EXPECT_TRUE(window->MonitorText().contains("实时数据: 丢弃 " +
                                               QString::number(80000 + 7 - cComm::kRecvBufSize) +
                                               " 字节(接收缓冲区已满)"))
        << window->MonitorText().toStdString();
    EXPECT_TRUE(window->MonitorText().contains("55 55 ... (共 20480 字节)"));
    window->toolPort().release();
}

TEST_F(ToolPortTest, WithThePortClosedAToolOffersToOpenIt) {
    lib.setOpenable(1);
    load();
    window->control<QComboBox>("Combt")->setCurrentIndex(5);
    EXPECT_EQ(window->toolPort().acquire("实时数据"), nullptr);  // answered 否
    ASSERT_EQ(time.recordedDialogs().questions.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().questions[0].text, "串口未打开。打开 COM1 (9600 bit/s)?");
    EXPECT_TRUE(time.recordedDialogs().yesFirst[0]);  // 是 is the default
    EXPECT_FALSE(lib.isOpen(1));
    time.recordedDialogs().answer = true;
    EXPECT_NE(window->toolPort().acquire("实时数据"), nullptr);
    EXPECT_TRUE(lib.isOpen(1));
    EXPECT_TRUE(window->control<QPushButton>("cmdClosePort")->isEnabled());
}

// "关闭" while a tool holds the port: the tool is asked to stop, and the port closes once it
// has let go.
TEST_F(ToolPortTest, ClosingThePortStopsTheToolFirst) {
    loadAndOpen();
    commission::ModuleLink* link = window->toolPort().acquire("批量调试");
    ASSERT_NE(link, nullptr);
    QSignalSpy stop(&window->toolPort(), &ToolPort::StopRequested);
    window->control<QPushButton>("cmdClosePort")->click();
    EXPECT_EQ(stop.count(), 1);
    EXPECT_TRUE(link->interrupted());
    EXPECT_TRUE(lib.isOpen(1));  // still the tool's
    window->toolPort().release();
    EXPECT_FALSE(lib.isOpen(1));
    EXPECT_TRUE(window->control<QPushButton>("cmdOpenPort")->isEnabled());
    EXPECT_FALSE(window->control<QPushButton>("cmdClosePort")->isEnabled());
    EXPECT_TRUE(window->control<QPushButton>("Command1")->isEnabled());
    EXPECT_TRUE(deviceButtonsEnabled());
}

TEST_F(ToolPortTest, TheWindowClosesOnceTheToolHasLetGo) {
    loadAndOpen();
    ASSERT_NE(window->toolPort().acquire("实时数据"), nullptr);
    QSignalSpy stop(&window->toolPort(), &ToolPort::StopRequested);
    window->close();
    EXPECT_EQ(stop.count(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->lentPort(), nullptr);  // not unloaded under the tool
    window->toolPort().release();
    QCoreApplication::processEvents();  // the close that was put off
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->lentPort(), nullptr);
    EXPECT_FALSE(lib.isOpen(1));
}

}  // namespace
}  // namespace kx72::test
