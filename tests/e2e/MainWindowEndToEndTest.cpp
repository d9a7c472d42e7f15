// The real window, real timers and the real port library against kx72sim on a
// pseudo-terminal pinned as COM3. Waits are on conditions, with generous limits.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "DeviceAccess.h"
#include "Fonts.h"
#include "LiveReadingsWindow.h"
#include "PortMap.h"
#include "QtSerialLibrary.h"
#include "QuitOnSignal.h"
#include "RecordingQtHost.h"
#include "RequestQueue.h"
#include "SimProcess.h"
#include "TempSettings.h"
#include "ToolPort.h"
#include "TrimWizard.h"
#include "cComm.h"
#include "frmMain.h"

namespace kx72::test {
namespace {

// Each wait is on a condition; this limit is far above the time a reply takes.
constexpr int kWaitMs = 10000;

class MainWindowEndToEnd : public ::testing::Test {
protected:
    // The sim pinned as COM3, the window shown, COM3 opened at 9600.
    void start(std::vector<std::string> simArgs) {
        ASSERT_NO_FATAL_FAILURE(startSim(std::move(simArgs)));
        settings.pin({{3, QString::fromStdString(sim->link())}});
        ASSERT_NO_FATAL_FAILURE(showWindow());
        ASSERT_NO_FATAL_FAILURE(openCom3());
    }
    void startSim(std::vector<std::string> simArgs) {
        sim = std::make_unique<SimProcess>(std::move(simArgs));
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
    }
    void showWindow() {
        RegisterSongFontSubstitutions();
        // Pins are read when the map is built.
        lib = std::make_unique<QtSerialLibrary>(PortMap::fromSystem());
        window = std::make_unique<frmMain>(host, *lib);
        window->show();
    }
    void openCom3() {
        const int com3 = window->control<PortList>("ComboPort")->findText("COM3");
        ASSERT_GE(com3, 0) << "COM3 was not listed: " << (sim ? sim->output() : "");
        window->control<PortList>("ComboPort")->setCurrentIndex(com3);
        window->control<QComboBox>("Combt")->setCurrentIndex(
            window->control<QComboBox>("Combt")->findText("9600"));
        window->control<QPushButton>("cmdOpenPort")->click();
        ASSERT_TRUE(window->control<QPushButton>("cmdClosePort")->isEnabled())
            << lib->lastOpenError(3);
    }
    void TearDown() override {
        if (window)
            window->close();
        window.reset();
        lib.reset();
        if (sim)
            sim->stop();
    }

    int replies() const { return window->MonitorText().count("接收: "); }
    QString text(const char* name) const {
        QWidget* w = window->control(name);
        if (auto* box = qobject_cast<QLineEdit*>(w))
            return box->text();
        return qobject_cast<QComboBox*>(w)->currentText();
    }
    QPushButton* button(const char* name) const {
        return qobject_cast<QPushButton*>(window->control(name));
    }
    // Clicks a button and waits for the reply to be handled.
    bool clickAndWait(const char* name) {
        const int before = replies();
        button(name)->click();
        return QTest::qWaitFor([&] { return replies() > before; }, kWaitMs);
    }
    // No request outstanding and none held: the last one has ended, whatever its end.
    bool idle() const {
        return !window->requestQueue()->outstanding() && window->requestQueue()->heldCount() == 0;
    }
    bool clickAndWaitForTheEnd(const char* name) {
        button(name)->click();
        return QTest::qWaitFor([&] { return idle(); }, kWaitMs);
    }
    bool logged(const std::string& line) const {
        const auto lines = sim->logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string monitor() const { return window->MonitorText().toStdString(); }

    TempSettings settings;
    RecordingQtHost host;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<QtSerialLibrary> lib;
    std::unique_ptr<frmMain> window;
};

TEST_F(MainWindowEndToEnd, ReadsEveryValueTheModuleHolds) {
    start(
        {"--baud", "9600", "--ch1", "25.3", "--ch2", "-3.5", "--ntc", "-204.8", "--address", "7"});
    struct Read {
        const char* button;
        std::vector<std::pair<const char*, QString>> shows;
    };
    const std::vector<Read> reads = {
        {"Command8", {{"CH1", "25.3"}}},
        {"Command9", {{"CH2", "-3.5"}}},
        {"Command12", {{"CH1", "25.3"}, {"CH2", "-3.5"}}},
        {"Command25", {{"NtcTemp", "错误"}}},
        {"Command20", {{"fhGPRSaddr", "7"}}},
        {"Command7", {{"bt", "9600"}}},
        {"Command22", {{"just1", "0"}, {"just2", "0"}}},
        {"Command11", {{"Array_type_CH1", "PT100"}, {"Array_type_CH2", "PT100"}}},
    };
    for (const Read& r : reads) {
        ASSERT_TRUE(clickAndWait(r.button)) << r.button << "\n"
                                            << window->MonitorText().toStdString();
        for (const auto& [name, shown] : r.shows) EXPECT_EQ(text(name), shown) << r.button;
    }
    EXPECT_TRUE(logged("RX 00 03 00 28 00 01 05 D3"));
    EXPECT_TRUE(logged("TX 00 03 02 00 FD 44 05"));
    EXPECT_TRUE(window->MonitorText().contains("接收: \r\n00 03 02 00 FD 44 05\r\n"));
    EXPECT_TRUE(host.dialogs_.messages.empty());
}

TEST_F(MainWindowEndToEnd, WritesAreReadBack) {
    start({"--baud", "9600"});

    window->control<QLineEdit>("just1")->setText("1.5");
    ASSERT_TRUE(clickAndWait("Command3"));
    EXPECT_TRUE(logged("RX 00 06 01 F4 00 0F 88 11"));
    ASSERT_TRUE(clickAndWait("Command2"));
    EXPECT_EQ(window->control<QLineEdit>("just1")->text(), "1.5");

    qobject_cast<QComboBox*>(window->control("Array_type_CH2"))->setCurrentIndex(1);
    ASSERT_TRUE(clickAndWait("Command41"));
    EXPECT_TRUE(logged("RX 00 06 02 59 00 01 98 70"));
    ASSERT_TRUE(clickAndWait("Command40"));
    EXPECT_EQ(text("Array_type_CH2"), "PT1000");

    window->control<QLineEdit>("fhGPRSaddr")->setText("12");
    ASSERT_TRUE(clickAndWait("Command21"));
    EXPECT_TRUE(logged("RX 00 06 00 01 00 0C D9 DE"));
    ASSERT_TRUE(clickAndWait("Command20"));
    EXPECT_EQ(window->control<QLineEdit>("fhGPRSaddr")->text(), "12");
    EXPECT_TRUE(host.dialogs_.messages.empty());
}

TEST_F(MainWindowEndToEnd, UnpluggedAdapterShowsTheClosedState) {
    start({"--baud", "9600", "--hangup-after", "1"});
    EXPECT_FALSE(window->control<QPushButton>("Command1")->isEnabled());
    ASSERT_TRUE(clickAndWait("Command8"));
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->control<QPushButton>("cmdOpenPort")->isEnabled(); }, kWaitMs))
        << window->MonitorText().toStdString();
    EXPECT_FALSE(window->control<QPushButton>("cmdClosePort")->isEnabled());
    EXPECT_TRUE(window->control<PortList>("ComboPort")->isEnabled());
    EXPECT_TRUE(window->control<QPushButton>("Command1")->isEnabled());
    // The reply may be handled after the loss was seen: the bytes were in already.
    EXPECT_TRUE(window->MonitorText().contains("\r\n串口已断开: COM3\r\n"))
        << window->MonitorText().toStdString();

    qobject_cast<QPushButton*>(window->control("Command9"))->click();
    ASSERT_EQ(host.dialogs_.messages.size(), 1u);
    EXPECT_EQ(host.dialogs_.messages[0].text, "串口未打开!");
}

// Four buttons pressed in one turn of the event loop: the window sends them one at a time,
// each after the reply before it, and each reply fills only its own request's box. Every value
// differs, so a reply decoded by another request's layout shows in the wrong box.
TEST_F(MainWindowEndToEnd, PressesInOneTurnGoOutOneByOneAndEachReplyFillsItsOwnBox) {
    ASSERT_NO_FATAL_FAILURE(
        start({"--baud", "9600", "--ch1", "25.3", "--ch2", "-7.5", "--address", "7"}));
    // The sim has no option for the offsets: channel 1's is written first (CH1 then reads
    // 25.3 + 2.5).
    window->control<QLineEdit>("just1")->setText("2.5");
    ASSERT_TRUE(clickAndWait("Command3")) << monitor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, kWaitMs));
    const QString monitorBefore = window->MonitorText();
    const std::size_t logBefore = sim->logLines().size();
    const int repliesBefore = replies();

    for (const char* name : {"Command8", "Command9", "Command20", "Command2"})
        button(name)->click();

    // The module may never hold a request whose predecessor's reply the window has not shown
    // yet. The window runs on this thread alone, so what it has shown is read first: between
    // the two reads it cannot send.
    int mostAhead = 0;
    const bool done = QTest::qWaitFor(
        [&] {
            const int shown = replies() - repliesBefore;
            const auto lines = sim->logLines();
            const auto received =
                std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(logBefore), lines.end(),
                              [](const std::string& l) { return l.rfind("RX ", 0) == 0; });
            mostAhead = std::max(mostAhead, static_cast<int>(received) - shown);
            return shown == 4 && idle();
        },
        kWaitMs);
    EXPECT_LE(mostAhead, 1) << "requests reached the module ahead of the replies shown";
    ASSERT_TRUE(done) << monitor();

    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "27.8");
    EXPECT_EQ(window->control<QLineEdit>("CH2")->text(), "-7.5");
    EXPECT_EQ(window->control<QLineEdit>("fhGPRSaddr")->text(), "7");
    EXPECT_EQ(window->control<QLineEdit>("just1")->text(), "2.5");
    // Each request, then its reply, in the order pressed; nothing refused, nothing missing.
    EXPECT_EQ(window->MonitorText(), monitorBefore +
                                         "发送: \r\n00 03 00 28 00 01 05 D3\r\n"
                                         "接收: \r\n00 03 02 01 16 05 DA\r\n"
                                         "发送: \r\n00 03 00 29 00 01 54 13\r\n"
                                         "接收: \r\n00 03 02 FF B5 05 C3\r\n"
                                         "发送: \r\n00 03 00 01 00 01 D4 1B\r\n"
                                         "接收: \r\n00 03 02 00 07 C4 46\r\n"
                                         "发送: \r\n00 03 01 F4 00 01 C5 D5\r\n"
                                         "接收: \r\n00 03 02 00 19 44 4E\r\n");
    const auto lines = sim->logLines();
    const std::vector<std::string> exchange(lines.begin() + static_cast<std::ptrdiff_t>(logBefore),
                                            lines.end());
    const std::vector<std::string> expected = {
        "RX 00 03 00 28 00 01 05 D3", "TX 00 03 02 01 16 05 DA",  // CH1
        "RX 00 03 00 29 00 01 54 13", "TX 00 03 02 FF B5 05 C3",  // CH2
        "RX 00 03 00 01 00 01 D4 1B", "TX 00 03 02 00 07 C4 46",  // station address
        "RX 00 03 01 F4 00 01 C5 D5", "TX 00 03 02 00 19 44 4E",  // offset 1
    };
    EXPECT_EQ(exchange, expected);
    EXPECT_TRUE(host.dialogs_.messages.empty());
}

// An RS-485 adapter that hears its own request: the echo is shown as such and taken off, the
// reply behind it is decoded, and a write (whose answer repeats the request) takes.
TEST_F(MainWindowEndToEnd, BehindAnEchoingAdapterRepliesAreShownAndWritesTake) {
    ASSERT_NO_FATAL_FAILURE(start({"--baud", "9600", "--echo"}));

    QString before = window->MonitorText();
    ASSERT_TRUE(clickAndWait("Command8")) << monitor();
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
    EXPECT_EQ(window->MonitorText(), before +
                                         "发送: \r\n00 03 00 28 00 01 05 D3\r\n"
                                         "回波: \r\n00 03 00 28 00 01 05 D3\r\n"
                                         "接收: \r\n00 03 02 00 FD 44 05\r\n");

    window->control<QLineEdit>("just1")->setText("1.5");
    before = window->MonitorText();
    ASSERT_TRUE(clickAndWait("Command3")) << monitor();
    EXPECT_EQ(window->MonitorText(), before +
                                         "发送: \r\n00 06 01 F4 00 0F 88 11\r\n"
                                         "回波: \r\n00 06 01 F4 00 0F 88 11\r\n"
                                         "接收: \r\n00 06 01 F4 00 0F 88 11\r\n");
    ASSERT_TRUE(clickAndWait("Command2")) << monitor();
    EXPECT_EQ(window->control<QLineEdit>("just1")->text(), "1.5");
    EXPECT_TRUE(host.dialogs_.messages.empty());

    // The module did echo every request, and answered the write itself.
    std::string echoed;
    for (const std::string& line : sim->logLines()) {
        if (line.rfind("ECHO ", 0) == 0)
            echoed += (echoed.empty() ? "" : " ") + line.substr(5);
    }
    EXPECT_EQ(echoed, "00 03 00 28 00 01 05 D3 00 06 01 F4 00 0F 88 11 00 03 01 F4 00 01 C5 D5");
    EXPECT_TRUE(logged("TX 00 06 01 F4 00 0F 88 11"));
}

// The module refuses a read and a write with exception replies: the read's box stays blank,
// the write says it failed and why, and the next request goes out as usual.
TEST_F(MainWindowEndToEnd, ExceptionRepliesAreNamedAndAFailedWriteIsReported) {
    ASSERT_NO_FATAL_FAILURE(
        start({"--baud", "9600", "--exception", "40:2", "--exception", "500:3"}));

    QString before = window->MonitorText();
    ASSERT_TRUE(clickAndWaitForTheEnd("Command8")) << monitor();
    EXPECT_TRUE(window->control<QLineEdit>("CH1")->text().trimmed().isEmpty())
        << window->control<QLineEdit>("CH1")->text().toStdString();
    EXPECT_EQ(window->MonitorText(), before +
                                         "发送: \r\n00 03 00 28 00 01 05 D3\r\n"
                                         "接收: \r\n00 83 02 91 31\r\n"
                                         "异常应答: 功能码 83, 异常码 02 (非法数据地址)\r\n");
    EXPECT_TRUE(logged("NOTE exception 02 forced (--exception 40:2)"));
    EXPECT_TRUE(logged("TX 00 83 02 91 31"));
    EXPECT_TRUE(host.dialogs_.messages.empty());

    window->control<QLineEdit>("just1")->setText("1.5");
    before = window->MonitorText();
    ASSERT_TRUE(clickAndWaitForTheEnd("Command3")) << monitor();
    EXPECT_EQ(window->MonitorText(), before +
                                         "发送: \r\n00 06 01 F4 00 0F 88 11\r\n"
                                         "接收: \r\n00 86 03 53 A1\r\n"
                                         "异常应答: 功能码 86, 异常码 03 (非法数据值)\r\n");
    ASSERT_EQ(host.dialogs_.messages.size(), 1u);
    EXPECT_EQ(host.dialogs_.messages[0].text,
              "写入失败: 偏移值设置 设置\r\n异常应答: 功能码 86, 异常码 03 (非法数据值)");
    EXPECT_TRUE(logged("TX 00 86 03 53 A1"));

    ASSERT_TRUE(clickAndWait("Command9")) << monitor();
    EXPECT_EQ(window->control<QLineEdit>("CH2")->text(), "24.8");
    EXPECT_EQ(host.dialogs_.messages.size(), 1u);
}

// COM3 is pinned to a path where no device is yet when the window starts, so it is not
// listed; the adapter then appears there, and opening the port list finds it.
TEST_F(MainWindowEndToEnd, AnAdapterThatAppearsAtItsPinAfterTheStartIsListedAndOpens) {
    const QString pinned = settings.dir() + "/ttyUSB-pinned";
    settings.pin({{3, pinned}});
    ASSERT_NO_FATAL_FAILURE(showWindow());
    ASSERT_LT(window->control<PortList>("ComboPort")->findText("COM3"), 0)
        << "COM3 listed with nothing behind it";
    const std::size_t messagesAtLoad = host.dialogs_.messages.size();

    ASSERT_NO_FATAL_FAILURE(startSim({"--baud", "9600"}));
    ASSERT_EQ(::symlink(sim->link().c_str(), QFile::encodeName(pinned).constData()), 0);
    window->control<PortList>("ComboPort")->showPopup();
    window->control<PortList>("ComboPort")->hidePopup();
    const int com3 = window->control<PortList>("ComboPort")->findText("COM3");
    ASSERT_GE(com3, 0) << monitor();
    EXPECT_EQ(window->control<PortList>("ComboPort")->itemData(com3, Qt::ToolTipRole).toString(),
              pinned);

    ASSERT_NO_FATAL_FAILURE(openCom3());
    ASSERT_TRUE(clickAndWait("Command8")) << monitor();
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
    EXPECT_TRUE(logged("RX 00 03 00 28 00 01 05 D3"));
    EXPECT_EQ(host.dialogs_.messages.size(), messagesAtLoad);
}

// A serial device is present but this user may not open it: the warning, then a monitor line
// that names the device, its owner, group and mode. Root opens everything, so
// under root the test runs itself again as an ordinary user.
TEST(MainWindowWithoutAccess, ADeviceThatMayNotBeOpenedIsNamedAfterTheWarning) {
    if (::geteuid() == 0) {
        // Root opens every device: run this test again as an ordinary user.
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--gtest_filter=MainWindowWithoutAccess.*"});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QDir::tempPath());
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(QDir::tempPath());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        });
        child.start();
        const bool finished = child.waitForFinished(60000);
        if (!finished)
            child.kill();  // its own process, by its id
        const QString output = QString::fromLocal8Bit(child.readAll());
        ASSERT_TRUE(finished) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[       OK ] MainWindowWithoutAccess."))
            << output.toStdString();
        return;
    }
    RegisterSongFontSubstitutions();
    TempSettings settings;
    QTemporaryDir dir;
    const QString device = dir.path() + "/ttyUSB0";
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));

    RecordingQtHost host;
    QtSerialLibrary lib(PortMap({}, {device}));
    frmMain window(host, lib);
    window.show();

    ASSERT_EQ(host.dialogs_.messages.size(), 1u);
    EXPECT_EQ(host.dialogs_.messages[0].text, "未发现串口!");
    EXPECT_EQ(host.dialogs_.messages[0].title, "警告");
    EXPECT_EQ(window.control<PortList>("ComboPort")->count(), 0);
    // The node is this user's own with no access at all: the note names owner, group and mode,
    // and does not send the operator to the dialout group, which would not help.
    const DeviceOwnership seen = LookAtDevice(device);
    EXPECT_EQ(window.MonitorText(),
              "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n无权限打开串口 " + device +
                  " (属主 " + seen.owner + ", 属组 " + seen.group +
                  ", 权限 0000): 请联系系统管理员开放该设备的读写权限\r\n");
    window.close();
}

// SIGTERM while the offset trim settles, with the program's own signal handling: the window
// closes within its bound, the trim's record says it was interrupted, and no lock file of the
// port is left.
TEST_F(MainWindowEndToEnd, ASignalDuringATrimEndsItRecordedAsInterrupted) {
    settings.set("Config/RecordsFolder", settings.dir() + "/records");
    start({"--baud", "9600"});
    const QString device = QFileInfo(QString::fromStdString(sim->link())).canonicalFilePath();
    QuitOnTerminationSignals([this]() -> QWidget* { return window.get(); });
    window->findChild<QAction*>("actTrim")->trigger();
    auto* wizard = qobject_cast<TrimWizard*>(window->toolWindow("actTrim"));
    ASSERT_NE(wizard, nullptr);
    wizard->findChild<QLineEdit*>("txtReference1")->setText("25");
    wizard->findChild<QLineEdit*>("txtHold")->setText("600");
    wizard->findChild<QLineEdit*>("txtLimit")->setText("900");
    wizard->start();
    // Settling: a few samples in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> lines = sim->logLines();
            return std::count_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("RX ", 0) == 0; }) >= 8;
        },
        kWaitMs));
    QElapsedTimer took;
    took.start();
    ::raise(SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));
    EXPECT_LT(took.elapsed(), 4500);
    EXPECT_FALSE(window->lentPort() && window->lentPort()->PortOpen());
    const QStringList jsons = QDir(settings.dir() + "/records").entryList({"*.json"}, QDir::Files);
    ASSERT_EQ(jsons.size(), 1);
    QFile f(settings.dir() + "/records/" + jsons[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject rec = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_TRUE(rec.value("interrupted").toBool());
    EXPECT_EQ(rec.value("result").toString(), "fail");
    EXPECT_EQ(rec.value("trims").toArray().at(0).toObject().value("result").toString(),
              "interrupted");
    const QString lock = "LCK.." + device.mid(QStringLiteral("/dev/").size()).replace('/', '_');
    for (const char* dir : {"/run/lock", "/var/lock", "/tmp", "/var/tmp"})
        EXPECT_FALSE(QFile::exists(QString(dir) + "/" + lock)) << dir;
    QuitOnTerminationSignals({});
}

// 实时数据 at 100 ms, and SIGTERM while it samples: the traffic log, written a few times a second
// and not at every frame, still holds every request the module heard and every answer it sent
// that reached the port, in their order.
TEST_F(MainWindowEndToEnd, ASignalWhileLiveReadingsSampleLeavesEveryFrameInTheTrafficLog) {
    settings.set("Config/RecordsFolder", settings.dir() + "/records");
    start({"--baud", "9600"});
    QuitOnTerminationSignals([this]() -> QWidget* { return window.get(); });
    window->findChild<QAction*>("actLiveReadings")->trigger();
    auto* live = qobject_cast<LiveReadingsWindow*>(window->toolWindow("actLiveReadings"));
    ASSERT_NE(live, nullptr);
    live->setIntervalMs(100);
    ASSERT_TRUE(live->start());
    const QString log = window->toolPort().trafficLogPath();
    ASSERT_FALSE(log.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->samples() >= 12; }, kWaitMs));
    ::raise(SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));
    QuitOnTerminationSignals({});

    QStringList asked, answered;  // what the module heard and what it sent, as hex
    for (const std::string& line : sim->logLines()) {
        const QString l = QString::fromStdString(line);
        if (l.startsWith("RX "))
            asked << l.mid(3).trimmed();
        else if (l.startsWith("TX "))
            answered << l.mid(3).trimmed();
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList sent, received;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ');
        ASSERT_GE(parts.size(), 3) << line.toStdString();
        const QString hex = parts.mid(2).join(' ').section(" (", 0, 0);
        if (parts[1] == "TX")
            sent << hex;
        else if (parts[1] == "RX")
            received << hex;
    }
    EXPECT_GE(asked.size(), 24);
    EXPECT_EQ(sent, asked);
    // The last answer may still have been on the line when the port closed.
    ASSERT_GE(received.size(), answered.size() - 1);
    EXPECT_EQ(received, answered.mid(0, received.size()));
}

}  // namespace
}  // namespace kx72::test
