// kx72ctl's ports: what a name stands for, and the latency timer of FTDI adapters read from a
// sysfs tree of the test's own; the search on the link, on virtual time.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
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
    EXPECT_FALSE(ports[3].mayOpen);  // no such file
    EXPECT_EQ(ports[0].json().value("latency_ms").toInt(), 16);
    EXPECT_TRUE(ports[2].json().value("latency_ms").isNull());
    EXPECT_EQ(ports[3].json().value("port").toString(), "COM5");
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
        Search(*rig.link, {}, [&](const SearchTrial& t) { trials.push_back(t); });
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
    SearchResult r = Search(*rig.link, {{1}, {9600}});
    EXPECT_TRUE(r.found());
    EXPECT_EQ(r.address, std::nullopt);

    module.present = false;
    r = Search(*rig.link, {{1, 2}, {300, 9600}});
    EXPECT_FALSE(r.found());
    EXPECT_EQ(r.trials.size(), 3u);  // COM1 at both rates, COM2 not opening
    EXPECT_FALSE(rig.comm.PortOpen());
    EXPECT_TRUE(r.json("").value("port").isNull());
}

}  // namespace
}  // namespace kx72::test
