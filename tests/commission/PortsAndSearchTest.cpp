// kx72ctl's ports: what a name stands for, and the latency timer of FTDI adapters read from a
// sysfs tree of the test's own; the search on the link, on virtual time.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EnglishScope.h"
#include "FakeSerialLibrary.h"
#include "ModuleLink.h"
#include "ModuleValues.h"
#include "PortInfo.h"
#include "PortMap.h"
#include "Registers.h"
#include "ReplyCheck.h"
#include "Search.h"
#include "SimulatedModule.h"
#include "SysfsFixture.h"
#include "Timer.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72::test {
namespace {

using namespace commission;

TEST(Ports, TheLatencyTimerOfFtdiAdaptersOnly) {
    QTemporaryDir sysfs;
    ASSERT_TRUE(sysfs.isValid());
    AddTty(sysfs.path(), "ttyUSB0", "ftdi_sio", "16\n");
    AddTty(sysfs.path(), "ttyUSB1", "ftdi_sio", "1\n");
    AddTty(sysfs.path(), "ttyUSB2", "ch341-uart", nullptr);
    EXPECT_EQ(FtdiLatencyMs("/dev/ttyUSB0", sysfs.path()), 16);
    EXPECT_EQ(FtdiLatencyMs("/dev/ttyUSB1", sysfs.path()), 1);
    EXPECT_EQ(FtdiLatencyMs("/dev/ttyUSB2", sysfs.path()), std::nullopt);
    EXPECT_EQ(FtdiLatencyMs("/dev/ttyS9", sysfs.path()), std::nullopt);

    const PortMap map({{5, "/tmp/pinned"}}, {"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyUSB2"});
    const std::vector<PortInfo> ports = ListPorts(map, sysfs.path());
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].number, 1);
    EXPECT_EQ(ports[0].device, "/dev/ttyUSB0");
    EXPECT_TRUE(ports[0].slowLatency());
    EXPECT_EQ(ports[1].device, "/dev/ttyUSB1");
    EXPECT_FALSE(ports[1].slowLatency());
    EXPECT_EQ(ports[3].number, 5);
    EXPECT_FALSE(ports[3].present);  // no such file: gone, not a matter of access rights
    EXPECT_TRUE(ports[3].json().value("may_open").isNull());
    EXPECT_EQ(ports[0].json().value("latency_ms").toInt(), 16);
    EXPECT_TRUE(ports[2].json().value("latency_ms").isNull());
    EXPECT_EQ(ports[3].json().value("port").toString(), "COM5");
}

// A pin may name a device that is gone: that is told as absence, and only a device that is
// there is judged by its access rights.
TEST(Ports, APinnedDeviceThatIsGoneIsNotPresentAndNotJudgedForAccess) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString node = dir.filePath("ttyHERE");
    QFile f(node);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::link(node, dir.filePath("ttyLINK")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("ttyDANGLING")));
    struct Case {
        QString device;
        bool present;
    };
    const std::vector<Case> cases = {
        {node, true},
        {dir.filePath("ttyLINK"), true},
        {dir.filePath("ttyNONE"), false},
        {dir.filePath("ttyDANGLING"), false},     // a link whose target went away
        {dir.filePath("no-dir/ttyUSB0"), false},  // not even its folder is there
        {node + "/ttyUSB0", false},               // a file stands where a folder should
    };
    std::map<int, QString> pins;
    for (std::size_t i = 0; i < cases.size(); ++i) pins[int(i) + 1] = cases[i].device;
    const std::vector<PortInfo> ports = ListPorts(PortMap(pins, {}), dir.path());
    ASSERT_EQ(ports.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.device.toStdString());
        const QJsonObject json = ports[i].json();
        EXPECT_EQ(ports[i].device, c.device);
        EXPECT_EQ(ports[i].present, c.present);
        EXPECT_EQ(json.value("present"), QJsonValue(c.present));
        // A file of the test's own that is there: this user may read and write it.
        EXPECT_EQ(json.value("may_open"), c.present ? QJsonValue(true) : QJsonValue());
        EXPECT_EQ(ports[i].mayOpen, c.present);
    }
}

// A device that is there but not this user's to open keeps "may_open": false. Root opens
// every device, so the look is taken as an ordinary user, in a child that drops to one.
TEST(Ports, ADeviceThatIsThereWithoutAccessRightsMayNotBeOpened) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString locked = dir.filePath("ttyLOCKED");
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::Permissions()));
    const auto look = [&]() -> std::string {
        const std::vector<PortInfo> ports = ListPorts(PortMap({{2, locked}}, {}), dir.path());
        if (ports.size() != 1)
            return "not listed";
        const QJsonObject json = ports[0].json();
        if (json.value("present") != QJsonValue(true))
            return "not present";
        if (json.value("may_open") != QJsonValue(false))
            return "may_open is not false";
        return {};
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(look(), "");
        return;
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string result = "could not become an ordinary user";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            result = look();
        if (!result.empty() && ::write(pipeFds[1], result.data(), result.size()) < 0)
            ::_exit(2);
        ::_exit(result.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        message.append(buf, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
}

TEST(Ports, ANameIsAComNumberAsTheWindowHasItOrADevicePath) {
    const PortMap map({{3, "/tmp/sim"}}, {"/dev/ttyUSB0"});
    QString error;
    auto c = ChoosePort("COM3", map, &error);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->device, "/tmp/sim");
    c = ChoosePort("com1", map, &error);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->device, "/dev/ttyUSB0");
    c = ChoosePort("/dev/ttyACM7", map, &error);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->device, "/dev/ttyACM7");
    for (const char* bad : {"COM2", "COM101", "COM", "ttyUSB0", ""}) {
        error.clear();
        EXPECT_FALSE(ChoosePort(bad, map, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(Ports, AWrongNameIsSaidInEnglish) {
    EnglishScope english;
    ASSERT_TRUE(english.loaded());
    const PortMap map({{3, "/tmp/sim"}}, {"/dev/ttyUSB0"});
    const std::vector<std::pair<QString, QString>> cases = {
        {"COM2", "COM2 names no serial device"},
        {"COM101", "COM101 names no serial device"},
        {"ttyUSB0", "Give the port as COMn or a device path (e.g. /dev/ttyUSB0): ttyUSB0"},
    };
    for (const auto& [name, said] : cases) {
        QString error;
        EXPECT_FALSE(ChoosePort(name, map, &error)) << name.toStdString();
        EXPECT_EQ(error, said);
    }
}

struct SearchRig {
    SearchRig() {
        comm.InitObject(*poll);
        link = std::make_unique<ModuleLink>(comm, vt);
    }
    VirtualTime vt;
    FakeSerialLibrary lib{vt};
    std::unique_ptr<Timer> poll = vt.createTimer();
    cComm comm{lib, vt};
    std::unique_ptr<ModuleLink> link;
};

sim::ModuleState At(int rate) {
    sim::ModuleState s;
    s.baudCode = sim::BaudCodeOf(rate).value();
    s.stationAddress = 12;
    return s;
}

// One list of rates for the profile's baud key, the rate writes, the search and kx72ctl's
// --baud: the module's own, but for the two no port here runs at.
TEST(Search, TheUsableRatesAreTheModulesButTwo) {
    const std::vector<std::int32_t> usable = {300,  600,   1200,  2400,  4800,
                                              9600, 19200, 38400, 57600, 115200};
    EXPECT_EQ(UsableRates(), usable);
    EXPECT_EQ(DefaultSearchRates(), usable);
    for (std::int32_t rate : ModuleBaudRates())
        EXPECT_EQ(IsUsableRate(rate), rate != 43000 && rate != 56000) << rate;
    for (std::int32_t rate : {0, -9600, 9601, 14400, 230400})
        EXPECT_FALSE(IsUsableRate(rate)) << rate;
}

// A module at 115200 behind two absent ports and one that opens with nothing on it.
TEST(Search, FindsTheModuleBehindAbsentPortsAtItsRate) {
    SearchRig rig;
    rig.lib.setOpenable(2);
    rig.lib.setOpenable(4);
    SimulatedModule module(rig.lib, rig.vt, 4, At(115200));
    std::vector<SearchTrial> trials;
    const std::uint64_t start = rig.vt.now();
    const SearchResult r =
        RunToEnd(rig.vt, Search(*rig.link, {}, [&](const SearchTrial& t) { trials.push_back(t); }));
    ASSERT_TRUE(r.found());
    EXPECT_EQ(r.port, 4);
    EXPECT_EQ(r.rate, 115200);
    EXPECT_EQ(r.address, 12);
    // COM1 and COM3 do not open; COM2 is tried at every rate; COM4 until its module answers.
    ASSERT_EQ(trials.size(), 1u + 10u + 1u + 10u);
    EXPECT_FALSE(trials[0].opened);
    EXPECT_TRUE(trials.back().answered);
    EXPECT_TRUE(rig.comm.PortOpen());
    EXPECT_EQ(rig.comm.Baudrate(), 115200);
    EXPECT_EQ(rig.link->retries(), 1);  // as it was
    // Each unanswered trial waits only its answer time: both frames' line time, the silence
    // that ends a short reply, and the module's margin; the answer at 115200 takes 13 ms.
    std::uint64_t expected = 13;
    for (const SearchTrial& t : trials)
        if (t.opened && !t.answered)
            expected += static_cast<std::uint64_t>(LineTimeMs(8 + 15, t.rate) +
                                                   ModuleLink::SilenceMs(t.rate) +
                                                   RequestQueue::kModuleMarginMs);
    EXPECT_EQ(rig.vt.now() - start, expected);
}

TEST(Search, AnExceptionReplyIsAModuleAndNothingAnsweringIsNoneFound) {
    SearchRig rig;
    rig.lib.setOpenable(1);
    sim::Faults faults;
    faults.exceptions[0] = 0x02;
    SimulatedModule module(rig.lib, rig.vt, 1, At(9600), faults);
    SearchResult r = RunToEnd(rig.vt, Search(*rig.link, {{1}, {9600}}));
    EXPECT_TRUE(r.found());
    EXPECT_EQ(r.address, std::nullopt);

    module.present = false;
    r = RunToEnd(rig.vt, Search(*rig.link, {{1, 2}, {300, 9600}}));
    EXPECT_FALSE(r.found());
    EXPECT_EQ(r.trials.size(), 3u);  // COM1 at both rates, COM2 not opening
    EXPECT_FALSE(rig.comm.PortOpen());
    EXPECT_TRUE(r.json("").value("port").isNull());
}

}  // namespace
}  // namespace kx72::test
