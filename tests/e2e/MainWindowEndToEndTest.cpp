// The real window, real timers and the real port library against kx72sim on a
// pseudo-terminal pinned as COM3. Waits are on conditions, with generous limits.

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "Fonts.h"
#include "PortMap.h"
#include "QtSerialLibrary.h"
#include "RecordingQtHost.h"
#include "SimProcess.h"
#include "TempSettings.h"
#include "frmMain.h"

namespace kx72::test {
namespace {

// Each wait is on a condition; this limit is far above the time a reply takes.
constexpr int kWaitMs = 10000;

class MainWindowEndToEnd : public ::testing::Test {
protected:
    void start(std::vector<std::string> simArgs) {
        RegisterSongFontSubstitutions();
        sim = std::make_unique<SimProcess>(std::move(simArgs));
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        settings.pin({{3, QString::fromStdString(sim->link())}});
        // Pins are read when the map is built.
        lib = std::make_unique<QtSerialLibrary>(PortMap::fromSystem());
        window = std::make_unique<frmMain>(host, *lib);
        window->show();
        const int com3 = window->ComboPort->findText("COM3");
        ASSERT_GE(com3, 0) << "COM3 was not listed: " << sim->output();
        window->ComboPort->setCurrentIndex(com3);
        window->Combt->setCurrentIndex(window->Combt->findText("9600"));
        window->cmdOpenPort->click();
        ASSERT_TRUE(window->cmdClosePort->isEnabled()) << lib->lastOpenError(3);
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
    // Clicks a button and waits for the reply to be handled.
    bool clickAndWait(const char* button) {
        const int before = replies();
        qobject_cast<QPushButton*>(window->control(button))->click();
        return QTest::qWaitFor([&] { return replies() > before; }, kWaitMs);
    }
    bool logged(const std::string& line) const {
        const auto lines = sim->logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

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

    window->just1->setText("1.5");
    ASSERT_TRUE(clickAndWait("Command3"));
    EXPECT_TRUE(logged("RX 00 06 01 F4 00 0F 88 11"));
    ASSERT_TRUE(clickAndWait("Command2"));
    EXPECT_EQ(window->just1->text(), "1.5");

    qobject_cast<QComboBox*>(window->control("Array_type_CH2"))->setCurrentIndex(1);
    ASSERT_TRUE(clickAndWait("Command41"));
    EXPECT_TRUE(logged("RX 00 06 02 59 00 01 98 70"));
    ASSERT_TRUE(clickAndWait("Command40"));
    EXPECT_EQ(text("Array_type_CH2"), "PT1000");

    window->fhGPRSaddr->setText("12");
    ASSERT_TRUE(clickAndWait("Command21"));
    EXPECT_TRUE(logged("RX 00 06 00 01 00 0C D9 DE"));
    ASSERT_TRUE(clickAndWait("Command20"));
    EXPECT_EQ(window->fhGPRSaddr->text(), "12");
    EXPECT_TRUE(host.dialogs_.messages.empty());
}

TEST_F(MainWindowEndToEnd, UnpluggedAdapterShowsTheClosedState) {
    start({"--baud", "9600", "--hangup-after", "1"});
    EXPECT_FALSE(window->Command1->isEnabled());
    ASSERT_TRUE(clickAndWait("Command8"));
    EXPECT_EQ(window->CH1->text(), "25.3");

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->cmdOpenPort->isEnabled(); }, kWaitMs))
        << window->MonitorText().toStdString();
    EXPECT_FALSE(window->cmdClosePort->isEnabled());
    EXPECT_TRUE(window->ComboPort->isEnabled());
    EXPECT_TRUE(window->Command1->isEnabled());
    // The reply may be handled after the loss was seen: the bytes were in already.
    EXPECT_TRUE(window->MonitorText().contains("\r\n串口已断开: COM3\r\n"))
        << window->MonitorText().toStdString();

    qobject_cast<QPushButton*>(window->control("Command9"))->click();
    ASSERT_EQ(host.dialogs_.messages.size(), 1u);
    EXPECT_EQ(host.dialogs_.messages[0].text, "串口未打开!");
}

// A serial device is present but this user may not open it (not in the dialout group): the
// warning, then a monitor line that names the device and the group. Root opens everything, so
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
    EXPECT_EQ(window.ComboPort->count(), 0);
    EXPECT_EQ(window.MonitorText(),
              "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n无权限打开串口 " + device +
                  ": 请将用户加入 dialout 组后重新登录\r\n");
    window.close();
}

}  // namespace
}  // namespace kx72::test
