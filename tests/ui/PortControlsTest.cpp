// Load and unload, the port controls and their remembered positions, the module baud-rate
// rule, the monitor's clear button and the offset reset.

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTextBlock>
#include <optional>

#include "DeviceAccess.h"
#include "MainWindowFixture.h"
#include "SysfsFixture.h"
#include "ToolPort.h"

namespace kx72::test {
namespace {

class PortControlsTest : public MainWindowTest {
protected:
    QStringList portEntries() const {
        QStringList out;
        for (int i = 0; i < window->control<PortList>("ComboPort")->count(); ++i)
            out << window->control<PortList>("ComboPort")->itemText(i);
        return out;
    }
    // The invariant of the port controls.
    void expectPortControls(bool open) const {
        EXPECT_EQ(window->control<PortList>("ComboPort")->isEnabled(), !open);
        EXPECT_EQ(window->control<QPushButton>("cmdOpenPort")->isEnabled(), !open);
        EXPECT_EQ(window->control<QPushButton>("cmdClosePort")->isEnabled(), open);
        EXPECT_EQ(window->lentPort()->PortOpen(), open);
    }
    int opensAfterLoad() const { return static_cast<int>(lib.callsNamed("sio_open").size()) - 100; }
};

// ---- remembered positions ---------------------------------------------------------------

struct StoredCase {
    const char* name;
    std::vector<int> ports;
    std::optional<QString> comPort, baudrate;
    QStringList entries;
    int portPosition;
    int baudPosition;
};

class StoredPositionTest : public PortControlsTest,
                           public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredPositionTest, IsRestoredAtLoad) {
    const StoredCase& c = GetParam();
    for (int port : c.ports) lib.setOpenable(port);
    if (c.comPort)
        settings.set("Config/ComPort", *c.comPort);
    if (c.baudrate)
        settings.set("Config/Baudrate", *c.baudrate);

    load();

    EXPECT_EQ(portEntries(), c.entries);
    EXPECT_EQ(window->control<PortList>("ComboPort")->currentIndex(), c.portPosition);
    EXPECT_EQ(window->control<QComboBox>("Combt")->currentIndex(), c.baudPosition);
    expectPortControls(false);
    for (int port : c.ports) EXPECT_FALSE(lib.isOpen(port));
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StoredPositionTest,
    ::testing::Values(
        StoredCase{"FirstRun", {2, 7}, std::nullopt, std::nullopt, {"COM2", "COM7"}, 0, 0},
        StoredCase{"SecondOfTwo", {1, 3}, "1", "5", {"COM1", "COM3"}, 1, 5},
        StoredCase{"PortOutsideList", {1, 3}, "2", "11", {"COM1", "COM3"}, 0, 11},
        StoredCase{"NegativePort", {1, 3}, "-1", "0", {"COM1", "COM3"}, 0, 0},
        StoredCase{"NotWholeNumbers", {1, 3}, "abc", "1.5", {"COM1", "COM3"}, 0, 0},
        StoredCase{"BaudOutsideList", {4}, "0", "12", {"COM4"}, 0, 0},
        StoredCase{"SpacesAround", {1, 3}, " 1 ", " 6", {"COM1", "COM3"}, 1, 6},
        StoredCase{"LongNumbers", {9, 10, 100}, "2", "3", {"COM9", "COM10", "COM100"}, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The port last opened is remembered by its name. Ports COM1, COM3 and COM5 are there and the
// old position (1) is COM3's, unless COM3 fails to open at the load: then the list holds
// COM1 and COM5, and the position alone would choose COM5, another device.
struct RememberedCase {
    const char* name;
    const char* portName;  // Config/PortName as stored
    SerialLibrary::OpenFailure com3Fails;
    const char* chosen;  // the entry chosen at load; "" for none
    const char* line;    // the monitor's line after its start; "" for none
};

void PrintTo(const RememberedCase& c, std::ostream* os) {
    *os << c.name;
}

class RememberedPortTest : public PortControlsTest,
                           public ::testing::WithParamInterface<RememberedCase> {};

TEST_P(RememberedPortTest, IsChosenByNameOrNotAtAll) {
    using F = SerialLibrary::OpenFailure;
    const RememberedCase& c = GetParam();
    for (int port : {1, 3, 5}) lib.setOpenable(port);
    if (c.com3Fails == F::Missing)
        lib.setOpenable(3, false);
    else
        lib.setOpenFailure(3, c.com3Fails);
    settings.set("Config/ComPort", "1");
    settings.set("Config/PortName", c.portName);

    load();

    const QString chosen = QString::fromUtf8(c.chosen);
    EXPECT_EQ(window->control<PortList>("ComboPort")->currentText(), chosen);
    if (chosen.isEmpty()) {
        EXPECT_EQ(window->control<PortList>("ComboPort")->currentIndex(), -1);
    }
    const QString line = QString::fromUtf8(c.line);
    EXPECT_EQ(monitorAfterStart(), line.isEmpty() ? QString() : line + "\r\n");
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
    expectPortControls(false);

    window->control<QPushButton>("cmdOpenPort")->click();
    if (chosen.isEmpty()) {
        // Nothing chosen, nothing opened in its place; the name waits for the next start.
        EXPECT_EQ(opensAfterLoad(), 0);
        expectPortControls(false);
        EXPECT_EQ(settings.get("Config/PortName"), QString::fromUtf8(c.portName));
    } else {
        EXPECT_TRUE(lib.isOpen(chosen.mid(3).toInt()));
        EXPECT_EQ(settings.get("Config/PortName"), chosen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RememberedPortTest,
    ::testing::Values(
        RememberedCase{"ByName", "COM3", SerialLibrary::OpenFailure::None, "COM3", ""},
        RememberedCase{"ByNameNotPosition", "COM5", SerialLibrary::OpenFailure::None, "COM5", ""},
        RememberedCase{"AnyCaseAndSpaces", " com03 ", SerialLibrary::OpenFailure::None, "COM3", ""},
        RememberedCase{"EmptyNameKeepsThePosition", "", SerialLibrary::OpenFailure::Busy, "COM5",
                       ""},
        RememberedCase{"HeldByAnotherProgram", "COM3", SerialLibrary::OpenFailure::Busy, "",
                       "上次使用的串口 COM3 不可用: 设备被占用"},
        RememberedCase{"Gone", "COM3", SerialLibrary::OpenFailure::Missing, "",
                       "上次使用的串口 COM3 不可用: 设备不存在"},
        RememberedCase{"NoPermission", "COM3", SerialLibrary::OpenFailure::NoPermission, "",
                       "上次使用的串口 COM3 不可用: 无访问权限"},
        RememberedCase{"AnotherReason", "COM3", SerialLibrary::OpenFailure::Other, "",
                       "上次使用的串口 COM3 不可用: 无法打开"},
        RememberedCase{"NumberNoPortHas", "COM7", SerialLibrary::OpenFailure::None, "",
                       "上次使用的串口 COM7 不可用: 设备不存在"},
        RememberedCase{"NumberBeyondTheList", "COM200", SerialLibrary::OpenFailure::None, "",
                       "上次使用的串口 COM200 不可用: 设备不存在"},
        RememberedCase{"NotAPortName", "/dev/ttyUSB0", SerialLibrary::OpenFailure::None, "",
                       "上次使用的串口 /dev/ttyUSB0 不可用: 设备不存在"}),
    [](const auto& info) { return std::string(info.param.name); });

// The remembered port is the only one, and it is held: the warning of no port, and why.
TEST_F(PortControlsTest, TheOnlyPortHeldGivesTheWarningAndSaysWhy) {
    lib.setOpenFailure(3, SerialLibrary::OpenFailure::Busy);
    settings.set("Config/PortName", "COM3");
    load();
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().messages[0].text, "未发现串口!");
    EXPECT_EQ(monitorAfterStart(), "上次使用的串口 COM3 不可用: 设备被占用\r\n");
    window->control<QPushButton>("cmdOpenPort")->click();
    EXPECT_EQ(opensAfterLoad(), 0);
}

// An open writes the name beside the position; the next start finds the port by its name
// though the list has changed around it; the position is still written for earlier versions.
TEST_F(PortControlsTest, TheOpenedPortIsFoundByNameAfterTheListChanged) {
    lib.setOpenable(1);
    lib.setOpenable(3);
    load();
    window->control<PortList>("ComboPort")->setCurrentIndex(1);
    window->control<QPushButton>("cmdOpenPort")->click();
    ASSERT_TRUE(lib.isOpen(3));
    EXPECT_EQ(settings.get("Config/ComPort"), "1");
    EXPECT_EQ(settings.get("Config/PortName"), "COM3");
    window->close();
    window.reset();

    lib.setOpenable(1, false);
    lib.setOpenable(4);  // the list is now COM3, COM4: position 1 is COM4
    load();
    EXPECT_EQ(window->control<PortList>("ComboPort")->currentText(), "COM3");
    EXPECT_EQ(monitorAfterStart(), "");
}

TEST_F(PortControlsTest, EachPortEntryShowsItsDevice) {
    lib.setOpenable(3);
    load();
    EXPECT_EQ(window->control<PortList>("ComboPort")->itemData(0, Qt::ToolTipRole).toString(),
              "/dev/ttyFAKE3");
}

TEST_F(PortControlsTest, NoPortShowsTheWarningAndOpenDoesNothing) {
    settings.set("Config/Baudrate", "6");
    load();

    const auto& messages = time.recordedDialogs().messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "未发现串口!");
    EXPECT_EQ(messages[0].title, "警告");
    EXPECT_EQ(messages[0].icon, Dialogs::Icon::Information);
    EXPECT_EQ(window->control<PortList>("ComboPort")->count(), 0);
    EXPECT_EQ(window->control<PortList>("ComboPort")->currentIndex(), -1);
    EXPECT_EQ(window->control<QComboBox>("Combt")->currentText(), "19200");
    EXPECT_EQ(window->MonitorText(), kMonitorStart);

    window->control<QPushButton>("cmdOpenPort")->click();
    EXPECT_EQ(opensAfterLoad(), 0);
    EXPECT_EQ(settings.get("Config/ComPort"), "");
    EXPECT_TRUE(window->control<QPushButton>("Command1")->isEnabled());
}

// Virtual time whose message boxes look at the window while they are up: what the load has
// done before the warning, and what it does only after it.
class SnapshotHost : public Host {
public:
    explicit SnapshotHost(VirtualTime& time) : time_(time) {}
    std::unique_ptr<Timer> createTimer() override { return time_.createTimer(); }
    TickCounter& ticks() override { return time_.ticks(); }
    EventPump& events() override { return time_.events(); }
    Dialogs& dialogs() override { return dialogs_; }
    Shell& shell() override { return time_.shell(); }

    struct Snapshot : public Dialogs {
        void MsgBox(const QString& text, const QString&, Icon) override {
            texts << text;
            if (!window)
                return;
            allowMonitor = window->monitorAllowed();
            haveComm = window->lentPort() != nullptr;
            pollInterval = window->findChild<Timer*>("timerPCComm")->Interval();
            openEnabled = window->control<QPushButton>("cmdOpenPort")->isEnabled();
            closeEnabled = window->control<QPushButton>("cmdClosePort")->isEnabled();
            baudPosition = window->control<QComboBox>("Combt")->currentIndex();
        }
        bool Ask(const QString& text, const QString&) override {
            texts << text;
            return false;
        }
        frmMain* window = nullptr;
        QStringList texts;
        bool allowMonitor = false, haveComm = false, openEnabled = false, closeEnabled = true;
        int pollInterval = 0, baudPosition = -2;
    } dialogs_;

private:
    VirtualTime& time_;
};

TEST_F(PortControlsTest, LoadWarnsAfterThePortControlsAndBeforeTheBaudRate) {
    settings.set("Config/Baudrate", "6");
    SnapshotHost host(time);
    window = std::make_unique<frmMain>(host, lib);
    host.dialogs_.window = window.get();
    window->show();

    ASSERT_EQ(host.dialogs_.texts, QStringList{"未发现串口!"});
    EXPECT_TRUE(host.dialogs_.allowMonitor);
    EXPECT_TRUE(host.dialogs_.haveComm);
    EXPECT_EQ(host.dialogs_.pollInterval, 50);
    EXPECT_TRUE(host.dialogs_.openEnabled);
    EXPECT_FALSE(host.dialogs_.closeEnabled);
    EXPECT_EQ(host.dialogs_.baudPosition, 0);  // restored only after the warning
    EXPECT_EQ(window->control<QComboBox>("Combt")->currentIndex(), 6);
    // All 100 numbers were tried before the warning, none left open.
    EXPECT_EQ(lib.callsNamed("sio_open").size(), 100u);
    window.reset();
}

// Devices this user may not open: plain files of the test's own with no access for anyone.
class DeniedLibrary : public FakeSerialLibrary {
public:
    using FakeSerialLibrary::FakeSerialLibrary;
    std::vector<std::string> permissionDeniedDevices() const override { return denied; }
    std::string addDenied(const QTemporaryDir& dir, const QString& name) {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_TRUE(file.setPermissions(QFileDevice::Permissions()));
        denied.push_back(path.toStdString());
        return denied.back();
    }
    std::vector<std::string> denied;
};

QString NoteFor(const std::string& device) {
    return DeniedDeviceNote(LookAtDevice(QString::fromStdString(device)), MembershipOf("dialout"));
}

TEST_F(PortControlsTest, NoPermissionIsExplainedInTheMonitor) {
    QTemporaryDir dir;
    auto denied = std::make_unique<DeniedLibrary>(time);
    const std::string usb = denied->addDenied(dir, "ttyUSB0");
    const std::string acm = denied->addDenied(dir, "ttyACM1");
    otherLib = std::move(denied);
    load(*otherLib);
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    // One line per device, each with its owner, group and mode (0000 here).
    EXPECT_EQ(monitorAfterStart(), NoteFor(usb) + "\r\n" + NoteFor(acm) + "\r\n");
    EXPECT_TRUE(NoteFor(usb).contains("权限 0000"));
}

// A refused device is named even when another port opens, and once while it stays refused:
// a second look at the ports names only a device refused since.
TEST_F(PortControlsTest, ARefusedDeviceIsNamedBesideAPortThatOpensAndOnlyOnce) {
    QTemporaryDir dir;
    auto owned = std::make_unique<DeniedLibrary>(time);
    DeniedLibrary& denied = *owned;
    const std::string first = denied.addDenied(dir, "ttyS0");
    denied.setOpenable(1);
    otherLib = std::move(owned);
    load(*otherLib);
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
    EXPECT_EQ(monitorAfterStart(), NoteFor(first) + "\r\n");

    const std::string second = denied.addDenied(dir, "ttyUSB3");
    window->control<PortList>("ComboPort")->showPopup();
    window->control<PortList>("ComboPort")->hidePopup();
    EXPECT_EQ(monitorAfterStart(), NoteFor(first) + "\r\n" + NoteFor(second) + "\r\n");
}

// An FTDI adapter whose latency timer holds replies back says so in its entry's tooltip.
TEST_F(PortControlsTest, ASlowFtdiLatencyTimerIsToldInThePortTooltip) {
    QTemporaryDir sysfs;
    AddTty(sysfs.path(), "ttyUSB0", "ftdi_sio", "16\n");
    AddTty(sysfs.path(), "ttyUSB1", "ftdi_sio", "1\n");
    qputenv("KX72_SYSFS_ROOT", QFile::encodeName(sysfs.path()));
    lib.setOpenable(1);
    lib.setOpenable(2);
    lib.setDeviceName(1, "/dev/ttyUSB0");
    lib.setDeviceName(2, "/dev/ttyUSB1");
    load();
    qunsetenv("KX72_SYSFS_ROOT");
    EXPECT_EQ(window->control<PortList>("ComboPort")->itemData(0, Qt::ToolTipRole).toString(),
              "/dev/ttyUSB0\n延迟计时器为 16 ms, 大于 1 ms: 每个应答都会晚到这么久");
    EXPECT_EQ(window->control<PortList>("ComboPort")->itemData(1, Qt::ToolTipRole).toString(),
              "/dev/ttyUSB1");
}

// ---- open and close ---------------------------------------------------------------------

TEST_F(PortControlsTest, OpenAndCloseKeepTheInvariantAndSavePositions) {
    lib.setOpenable(10);
    lib.setOpenable(100);
    load();
    window->control<PortList>("ComboPort")->setCurrentIndex(1);
    window->control<QComboBox>("Combt")->setCurrentIndex(5);

    window->control<QPushButton>("cmdOpenPort")->click();
    EXPECT_TRUE(lib.isOpen(100));
    EXPECT_FALSE(lib.isOpen(10));
    EXPECT_EQ(lib.rateOf(100), 9600);
    expectPortControls(true);
    EXPECT_FALSE(window->control<QPushButton>("Command1")->isEnabled());
    EXPECT_EQ(settings.get("Config/ComPort"), "1");
    EXPECT_EQ(settings.get("Config/PortName"), "COM100");
    EXPECT_EQ(settings.get("Config/Baudrate"), "5");

    window->control<QPushButton>("cmdClosePort")->click();
    EXPECT_FALSE(lib.isOpen(100));
    expectPortControls(false);
    EXPECT_TRUE(window->control<QPushButton>("Command1")->isEnabled());
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
}

struct FailedOpenCase {
    const char* name;
    int baudPosition;
    bool portGoneAfterLoad;
    const char* line;  // what the monitor says
};

class FailedOpenTest : public PortControlsTest,
                       public ::testing::WithParamInterface<FailedOpenCase> {};

TEST_P(FailedOpenTest, LeavesThePortClosedSaysWhyAndTheSearchAvailable) {
    const FailedOpenCase& c = GetParam();
    lib.setOpenable(1);
    lib.setOpenable(3);
    load();
    if (c.portGoneAfterLoad)
        lib.setOpenable(3, false);
    window->control<PortList>("ComboPort")->setCurrentIndex(1);
    window->control<QComboBox>("Combt")->setCurrentIndex(c.baudPosition);

    window->control<QPushButton>("cmdOpenPort")->click();

    EXPECT_FALSE(lib.isOpen(3));
    expectPortControls(false);
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
    EXPECT_EQ(window->MonitorText(), kMonitorStart + QString::fromUtf8(c.line) + "\r\n");
    EXPECT_EQ(settings.get("Config/Baudrate"), QString::number(c.baudPosition));
    EXPECT_EQ(settings.get("Config/PortName"), "");  // only a port that opened is remembered
    // A failed attempt leaves the search available: nothing is open that it would disturb.
    EXPECT_TRUE(window->control<QPushButton>("Command1")->isEnabled());
    if (c.portGoneAfterLoad) {
        // The list was made anew: the port that went is no entry, and none is chosen in its
        // place, so a second click cannot open another port by surprise.
        EXPECT_EQ(window->control<PortList>("ComboPort")->count(), 1);
        EXPECT_EQ(window->control<PortList>("ComboPort")->currentIndex(), -1);
    } else {
        EXPECT_EQ(settings.get("Config/ComPort"), "1");
        EXPECT_EQ(window->control<PortList>("ComboPort")->currentText(), "COM3");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Open, FailedOpenTest,
    ::testing::Values(
        FailedOpenCase{"Rate43000", 8, false, "串口打开失败: COM3 (/dev/ttyFAKE3): 不支持该波特率"},
        FailedOpenCase{"Rate56000", 9, false, "串口打开失败: COM3 (/dev/ttyFAKE3): 不支持该波特率"},
        FailedOpenCase{"PortGone", 5, true, "串口打开失败: COM3 (无设备): 设备不存在"}),
    [](const auto& info) { return std::string(info.param.name); });

// The other reasons a device gives: held by another program, or not this user's to open.
TEST_F(PortControlsTest, AFailedOpenNamesTheDeviceAndTheReason) {
    using F = SerialLibrary::OpenFailure;
    const std::pair<F, const char*> cases[] = {
        {F::Busy, "串口打开失败: COM3 (/dev/ttyFAKE3): 设备被占用"},
        {F::NoPermission, "串口打开失败: COM3 (/dev/ttyFAKE3): 无访问权限"},
        {F::Other, "串口打开失败: COM3 (/dev/ttyFAKE3): 无法打开"},
    };
    lib.setOpenable(1);
    lib.setOpenable(3);
    load();
    for (const auto& [kind, line] : cases) {
        lib.setOpenable(3);
        lib.setOpenFailure(3, F::None);
        window->control<PortList>("ComboPort")
            ->setCurrentIndex(window->control<PortList>("ComboPort")->findText("COM3"));
        ASSERT_EQ(window->control<PortList>("ComboPort")->currentText(), "COM3");
        lib.setOpenFailure(3, kind);
        const QString before = window->MonitorText();
        window->control<QPushButton>("cmdOpenPort")->click();
        EXPECT_FALSE(lib.isOpen(3));
        EXPECT_EQ(window->MonitorText(), before + QString::fromUtf8(line) + "\r\n");
        lib.setOpenFailure(3, F::None);
        window->control<PortList>("ComboPort")->showPopup();  // the list is made anew: COM3 is back
        window->control<PortList>("ComboPort")->hidePopup();
    }
}

// Ports that come and go: the list is made anew when it opens, before an open and at a
// search; the chosen entry keeps its port number.
TEST_F(PortControlsTest, AnAdapterPluggedInAfterTheStartCanBeOpened) {
    lib.setOpenable(2);
    load();
    ASSERT_EQ(window->control<PortList>("ComboPort")->count(), 1);
    EXPECT_EQ(lib.refreshCount, 0);
    lib.setOpenable(1);  // plugged in after the start
    window->control<PortList>("ComboPort")->showPopup();
    window->control<PortList>("ComboPort")->hidePopup();
    EXPECT_EQ(lib.refreshCount, 1);
    ASSERT_EQ(window->control<PortList>("ComboPort")->count(), 2);
    EXPECT_EQ(window->control<PortList>("ComboPort")->itemText(0), "COM1");
    EXPECT_EQ(window->control<PortList>("ComboPort")->currentText(),
              "COM2");  // kept by number, now at 1
    EXPECT_EQ(window->control<PortList>("ComboPort")->itemData(0, Qt::ToolTipRole).toString(),
              "/dev/ttyFAKE1");

    window->control<PortList>("ComboPort")->setCurrentIndex(0);
    window->control<QPushButton>("cmdOpenPort")->click();
    EXPECT_EQ(lib.refreshCount, 2);
    // The map was looked at again before the open, and the open came after it.
    const auto opens = lib.callsNamed("sio_open");
    EXPECT_EQ(lib.calls.back().name, "sio_SetWriteTimeouts");
    EXPECT_LT(lib.callsAtLastRefresh, lib.calls.size());
    EXPECT_TRUE(lib.isOpen(1));
    EXPECT_EQ(window->control<PortList>("ComboPort")->currentText(), "COM1");
    EXPECT_EQ(settings.get("Config/ComPort"), "0");
}

TEST_F(PortControlsTest, LostPortShowsTheClosedState) {
    loadAndOpen();
    EXPECT_FALSE(window->control<QPushButton>("Command1")->isEnabled());
    lib.setPortLostAt(1, time.now() + 30);

    time.advance(200);

    expectPortControls(false);
    EXPECT_TRUE(window->control<QPushButton>("Command1")->isEnabled());
    EXPECT_EQ(monitorAfterStart(), "串口已断开: COM1\r\n");
    button("Command8")->click();
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().messages[0].text, "串口未打开!");
    EXPECT_TRUE(writes().empty());
}

// A tool gives the port back while Combt shows a rate the port cannot run at: the port stays
// closed, and the monitor says why, as a failed open does.
TEST_F(PortControlsTest, AReopenAfterAToolNamesTheRateItCannotRunAt) {
    settings.set("Config/RecordsFolder", settings.dir() + "/records");  // the tool's log
    loadAndOpen(5);
    ASSERT_NE(window->toolPort().acquire("偏移校准"), nullptr);
    window->control<QComboBox>("Combt")->setCurrentIndex(8);  // 43000

    window->toolPort().release();

    expectPortControls(false);
    EXPECT_TRUE(window->control<QPushButton>("Command1")->isEnabled());
    EXPECT_TRUE(
        monitorAfterStart().contains("串口打开失败: COM1 (/dev/ttyFAKE1): 不支持该波特率\r\n"))
        << monitorAfterStart().toStdString();
}

TEST_F(PortControlsTest, UnloadClosesThePortAndStopsEverything) {
    loadAndOpen();
    window->close();
    EXPECT_FALSE(lib.isOpen(1));
    EXPECT_EQ(window->lentPort(), nullptr);
    EXPECT_FALSE(window->searching());
    EXPECT_EQ(lib.calls.back(), (SioCall{"sio_close", 1, {}}));
    EXPECT_TRUE(time.recordedDialogs().messages.empty());

    const auto calls = lib.calls.size();
    const auto reads = lib.readCount;
    time.advance(5000);
    EXPECT_EQ(lib.calls.size(), calls);
    EXPECT_EQ(lib.readCount, reads);
}

TEST_F(PortControlsTest, UnloadDuringASearchReleasesTheDetector) {
    lib.setOpenable(1);
    load();
    window->control<QPushButton>("Command1")->click();
    ASSERT_TRUE(window->searching());
    time.advance(350);  // the first trial is under way
    window->close();
    EXPECT_FALSE(window->searching());
    EXPECT_EQ(window->lentPort(), nullptr);
    EXPECT_FALSE(lib.isOpen(1));
    const auto calls = lib.calls.size();
    time.advance(5000);
    EXPECT_EQ(lib.calls.size(), calls);
}

// ---- module baud-rate rule --------------------------------------------------------------

TEST_F(PortControlsTest, ModuleBaudListNeverRestsOn43000) {
    load();
    EXPECT_EQ(window->control<QComboBox>("bt")->currentIndex(), -1);
    window->control<QComboBox>("bt")->setCurrentIndex(8);
    EXPECT_EQ(window->control<QComboBox>("bt")->currentText(), "9600");
    window->control<QComboBox>("bt")->setCurrentIndex(9);
    EXPECT_EQ(window->control<QComboBox>("bt")->currentText(), "56000");

    // The focus leaving the list applies the rule too.
    {
        const QSignalBlocker quiet(window->control<QComboBox>("bt"));
        window->control<QComboBox>("bt")->setCurrentIndex(8);
    }
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(window->control<QComboBox>("bt"), &leave);
    EXPECT_EQ(window->control<QComboBox>("bt")->currentIndex(), 5);
}

// ---- monitor, resets --------------------------------------------------------------------

TEST_F(PortControlsTest, ClearLeavesOneSpaceAndTheNextLineFollowsIt) {
    load();
    window->AppendMonitor("abc");
    button("Command23")->click();
    EXPECT_EQ(window->MonitorText(), " ");
    window->AppendMonitor("发送: \r\n00 01");
    EXPECT_EQ(window->MonitorText(), " 发送: \r\n00 01\r\n");
    EXPECT_EQ(window->control<QPlainTextEdit>("txtMonitor")->toPlainText(), " 发送: \n00 01\n");
    // The insertion point is at the end, so the last line is in view.
    EXPECT_TRUE(window->control<QPlainTextEdit>("txtMonitor")->textCursor().atEnd());
}

TEST_F(PortControlsTest, AppendAddsAtTheEndWhereverTheCursorIs) {
    load();
    QTextCursor start = window->control<QPlainTextEdit>("txtMonitor")->textCursor();
    start.movePosition(QTextCursor::Start);
    window->control<QPlainTextEdit>("txtMonitor")->setTextCursor(start);
    window->AppendMonitor("x");
    EXPECT_EQ(window->MonitorText(), kMonitorStart + "x\r\n");
    EXPECT_TRUE(window->control<QPlainTextEdit>("txtMonitor")->textCursor().atEnd());
}

TEST_F(PortControlsTest, MonitorKeepsItsLastLines) {
    load();
    const int total = frmMain::kMonitorMaxLines + 50;
    for (int i = 0; i < total; ++i) window->AppendMonitor(QString::number(i));
    const QTextDocument* doc = window->control<QPlainTextEdit>("txtMonitor")->document();
    EXPECT_LE(doc->blockCount(), frmMain::kMonitorMaxLines);
    // The newest lines are all there, the oldest went first.
    EXPECT_EQ(doc->findBlockByNumber(doc->blockCount() - 2).text(), QString::number(total - 1));
    const int first = doc->firstBlock().text().toInt();
    EXPECT_EQ(first, total - (doc->blockCount() - 1));
}

TEST_F(PortControlsTest, ResetSetsBothOffsetsToZeroAndSendsNothing) {
    loadAndOpen();
    window->control<QLineEdit>("just1")->setText("1.5");
    window->control<QLineEdit>("just2")->setText(" ");
    button("Command24")->click();
    EXPECT_EQ(window->control<QLineEdit>("just1")->text(), "0");
    EXPECT_EQ(window->control<QLineEdit>("just2")->text(), "0");
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(window->MonitorText(), kMonitorStart);
}

TEST_F(PortControlsTest, SensorTypeResetDoesNothing) {
    loadAndOpen();
    window->control<QLineEdit>("just1")->setText("1.5");
    const auto snapshot = [this] {
        QStringList s;
        for (const char* name : {"CH1", "CH2", "just1", "just2", "fhGPRSaddr", "NtcTemp", "bt",
                                 "Array_type_CH1", "Array_type_CH2", "ComboPort", "Combt"})
            s << text(name);
        return s;
    };
    const QStringList before = snapshot();
    const auto calls = lib.calls.size();
    const int cmdType = window->cmdType();

    button("Command10")->click();

    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(lib.calls.size(), calls);
    EXPECT_EQ(window->cmdType(), cmdType);
    EXPECT_EQ(window->MonitorText(), kMonitorStart);
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
}

}  // namespace
}  // namespace kx72::test
