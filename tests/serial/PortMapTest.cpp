/*
 * Checks how COM numbers 1 to 100 are matched to device paths, both at start and while devices
 * come and go. A fresh PortMap places the pins first and fills the remaining numbers with the
 * other devices in sorted order. PortMap::rebuilt takes the previous map with the new pins,
 * devices and open ports, and changes as few numbers as it can. Further tests cover the sources of
 * that data: adapter nodes found in a directory, pins read from the settings, and the parsing of
 * COM names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "PortMap.h"
#include "TempSettings.h"

namespace kx72::test {
namespace {

// The pins take 3 and 5, so the five other devices fill 1, 2, 4, 6 and 7 around them. ttyUSB1 is
// both pinned and present, and must appear only at 5.
TEST(PortMap, PinsComeFirstAndTheRestFillInAdapterThenNaturalOrder) {
    const PortMap map({{3, "/dev/pinned"}, {5, "/dev/ttyUSB1"}},
                      {"/dev/ttyS10", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyACM0", "/dev/ttyUSB0",
                       "/dev/pinned", "/dev/ttyS0"});
    // Number 8 is valid but has no device left for it, while 0, 101 and -1 are out of range. All
    // four give an empty string, so a caller cannot tell the two situations apart by the result.
    const std::pair<int, const char*> expected[] = {{1, "/dev/ttyACM0"},
                                                    {2, "/dev/ttyUSB0"},
                                                    {3, "/dev/pinned"},
                                                    {4, "/dev/ttyS0"},
                                                    {5, "/dev/ttyUSB1"},
                                                    {6, "/dev/ttyS2"},
                                                    {7, "/dev/ttyS10"},
                                                    {8, ""},
                                                    {0, ""},
                                                    {101, ""},
                                                    {-1, ""}};
    for (const auto& [n, dev] : expected) EXPECT_EQ(map.device(n), QString(dev)) << n;
    // Pinned devices are not offered again for the other numbers.
    EXPECT_EQ(map.presentInOrder(),
              (std::vector<QString>{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS2",
                                    "/dev/ttyS10"}));
}

TEST(PortMap, NoDevicesAndNoPinsMapNothing) {
    const PortMap map({}, {});
    for (int n : {1, 16, 100}) EXPECT_TRUE(map.device(n).isEmpty());
}

// A pin with an empty path is dropped like one with a bad number: 4 stays without a device. Both
// ends of the range are tried, with 100 accepted and 101 not.
TEST(PortMap, PinsOutsideOneToHundredAreIgnored) {
    const PortMap map({{0, "/dev/a"}, {101, "/dev/b"}, {100, "/dev/c"}, {4, ""}}, {"/dev/ttyS0"});
    EXPECT_EQ(map.device(100), "/dev/c");
    EXPECT_EQ(map.device(1), "/dev/ttyS0");
    EXPECT_TRUE(map.device(4).isEmpty());
}

// The ttyACM and ttyUSB adapters come before everything else. Within one kind of name the trailing
// number decides, so ttyUSB9 stands before ttyUSB10, which a plain text comparison would reverse.
TEST(PortMap, SortPutsAdaptersFirstAndComparesNumbersAsNumbers) {
    std::vector<QString> devices = {"/dev/ttyS10",  "/dev/rfcomm0", "/dev/ttyUSB10", "/dev/ttyS2",
                                    "/dev/ttyUSB9", "/dev/ttyACM1", "/dev/ttyAMA0",  "/dev/ttyS1"};
    PortMap::sortDevices(devices);
    EXPECT_EQ(devices,
              (std::vector<QString>{"/dev/ttyACM1", "/dev/ttyUSB9", "/dev/ttyUSB10", "/dev/rfcomm0",
                                    "/dev/ttyAMA0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10"}));
}

// The directory is passed in, so a temporary one can play the part of /dev.
TEST(PortMap, AdapterNodesAreFoundByNameWhenTheyStandForACharacterDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return dir.filePath(name); };
    // A link to a character device counts, as a link to a pseudo-terminal would; a plain
    // file, a dangling link, a directory and other names do not.
    ASSERT_TRUE(QFile::link("/dev/null", at("ttyUSB3")));
    ASSERT_TRUE(QFile::link("/dev/zero", at("ttyACM0")));
    // Leads to a character device like the two links above, but its name is not an adapter's, so
    // it must be left out.
    ASSERT_TRUE(QFile::link("/dev/null", at("ttyS4")));
    // The target is never created, which makes this the dangling link.
    ASSERT_TRUE(QFile::link(at("missing"), at("ttyUSB9")));
    QFile plain(at("ttyUSB1"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("ttyACM5"));
    // ttyACM0 comes first although it was linked second: the result does not follow the order of
    // creation.
    EXPECT_EQ(PortMap::listAdapterNodes(dir.path()),
              (std::vector<QString>{at("ttyACM0"), at("ttyUSB3")}));
}

using Numbers = std::map<int, QString>;

// Turns a map into number and device pairs, leaving out empty numbers, so that one comparison also
// catches a device on a number where none was expected.
Numbers numbersOf(const PortMap& map) {
    Numbers out;
    for (int n = 1; n <= 100; ++n)
        if (!map.device(n).isEmpty())
            out[n] = map.device(n);
    return out;
}

// One look at the system: the pins and devices then, the numbers open then, what the map says.
struct Look {
    Numbers pins;
    std::vector<QString> devices;
    // Open ports by number, each with the device it was opened on. That device may be gone from
    // the devices list.
    Numbers inUse;
    // The complete result: a number not named here must be empty.
    Numbers expected;
};
// The first look is the start; every later one rebuilds the map the look before left.
struct RebuildCase {
    const char* name;
    std::vector<Look> looks;
};

// Each look reads pins, devices, inUse, expected. The cases together give an order of claims: an
// open port keeps its number even against a pin, then pins take theirs, then a device still
// present keeps the number it had. A new device gets the number a fresh map would give it if that
// is free, else the lowest free one. Example: with ttyS0 on 1, a new ttyUSB0 would freshly be 1,
// finds it taken and gets 2.
const RebuildCase kRebuildCases[] = {
    {"an adapter plugged in after start takes the free number its fresh one is taken",
     {{{}, {"/dev/ttyS0"}, {}, {{1, "/dev/ttyS0"}}},
      {{}, {"/dev/ttyS0", "/dev/ttyUSB0"}, {}, {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}}}}},
    {"an adapter plugged in after start takes its fresh number when it is free",
     {{{}, {"/dev/ttyUSB0"}, {}, {{1, "/dev/ttyUSB0"}}},
      {{}, {"/dev/ttyUSB0", "/dev/ttyUSB1"}, {}, {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}}}}},
    {"re-plugged under a new name it gets its number back",
     {{{}, {"/dev/ttyUSB0", "/dev/ttyS0"}, {}, {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}}},
      {{}, {"/dev/ttyS0"}, {}, {{2, "/dev/ttyS0"}}},
      {{}, {"/dev/ttyUSB1", "/dev/ttyS0"}, {}, {{1, "/dev/ttyUSB1"}, {2, "/dev/ttyS0"}}}}},
    {"re-plugged while the old node is still open: the open port stays, the new one waits",
     {{{}, {"/dev/ttyUSB0", "/dev/ttyS0"}, {}, {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}}},
      {{},
       {"/dev/ttyUSB1", "/dev/ttyS0"},
       {{1, "/dev/ttyUSB0"}},
       {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}, {3, "/dev/ttyUSB1"}}},
      {{}, {"/dev/ttyUSB1", "/dev/ttyS0"}, {}, {{2, "/dev/ttyS0"}, {3, "/dev/ttyUSB1"}}}}},
    {"one of two adapters pulled: the other keeps its number, the freed one is filled later",
     {{{},
       {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"},
       {},
       {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyS0"}}},
      {{}, {"/dev/ttyUSB1", "/dev/ttyS0"}, {}, {{2, "/dev/ttyUSB1"}, {3, "/dev/ttyS0"}}},
      {{},
       {"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0"},
       {},
       {{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyS0"}}}}},
    // Fresh: USB3 1, USB4 2; USB3 holds 5 from its pin.
    {"a new device takes its fresh number even when a lower one is free",
     {{{{5, "/dev/ttyUSB3"}}, {"/dev/ttyUSB3"}, {}, {{5, "/dev/ttyUSB3"}}},
      {{}, {"/dev/ttyUSB3", "/dev/ttyUSB4"}, {}, {{2, "/dev/ttyUSB4"}, {5, "/dev/ttyUSB3"}}}}},
    // Fresh: USB0 1, USB1 2, S0 3. S0 holds 1, so USB1 gets its 2 and USB0 the lowest free.
    {"of two new devices the one whose fresh number is free gets it",
     {{{}, {"/dev/ttyS0"}, {}, {{1, "/dev/ttyS0"}}},
      {{},
       {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"},
       {},
       {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyUSB0"}}}}},
    {"a pin added takes its number; the device there moves to a free one",
     {{{}, {"/dev/ttyUSB0", "/dev/ttyS0"}, {}, {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}}},
      {{{1, "/tmp/sim"}},
       {"/dev/ttyUSB0", "/dev/ttyS0"},
       {},
       {{1, "/tmp/sim"}, {2, "/dev/ttyS0"}, {3, "/dev/ttyUSB0"}}}}},
    {"a pin kept stays first while devices come",
     {{{{3, "/tmp/sim"}}, {"/dev/ttyUSB0"}, {}, {{1, "/dev/ttyUSB0"}, {3, "/tmp/sim"}}},
      {{{3, "/tmp/sim"}},
       {"/dev/ttyUSB0", "/dev/ttyUSB2", "/dev/ttyUSB1"},
       {},
       {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}, {3, "/tmp/sim"}, {4, "/dev/ttyUSB2"}}}}},
    {"a pin changed moves to the new device; the old one, still present, keeps the number",
     {{{{2, "/dev/ttyUSB3"}},
       {"/dev/ttyUSB3", "/dev/ttyS0"},
       {},
       {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB3"}}},
      {{{2, "/dev/ttyS0"}},
       {"/dev/ttyUSB3", "/dev/ttyS0"},
       {},
       {{1, "/dev/ttyUSB3"}, {2, "/dev/ttyS0"}}}}},
    {"a pin removed: its device, still present, keeps the number",
     {{{{5, "/dev/ttyUSB3"}},
       {"/dev/ttyUSB3", "/dev/ttyS0"},
       {},
       {{1, "/dev/ttyS0"}, {5, "/dev/ttyUSB3"}}},
      {{}, {"/dev/ttyUSB3", "/dev/ttyS0"}, {}, {{1, "/dev/ttyS0"}, {5, "/dev/ttyUSB3"}}}}},
    {"a pin removed whose device is not listed frees the number",
     {{{{5, "/tmp/sim"}}, {"/dev/ttyS0"}, {}, {{1, "/dev/ttyS0"}, {5, "/tmp/sim"}}},
      {{}, {"/dev/ttyS0"}, {}, {{1, "/dev/ttyS0"}}}}},
    {"a pin written for an open number waits until the port is closed",
     {{{}, {"/dev/ttyUSB0"}, {}, {{1, "/dev/ttyUSB0"}}},
      {{{1, "/tmp/sim"}}, {"/dev/ttyUSB0"}, {{1, "/dev/ttyUSB0"}}, {{1, "/dev/ttyUSB0"}}},
      {{{1, "/tmp/sim"}}, {"/dev/ttyUSB0"}, {}, {{1, "/tmp/sim"}, {2, "/dev/ttyUSB0"}}}}},
    {"an open port whose device is no longer listed keeps its number",
     {{{}, {"/dev/ttyUSB0", "/dev/ttyS0"}, {}, {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}}},
      {{}, {}, {{2, "/dev/ttyS0"}}, {{2, "/dev/ttyS0"}}}}},
};

// Each case is a history, not a set of separate inputs: the result of a look depends on the map
// left by the looks before it, so their order matters.
TEST(PortMap, RebuiltKeepsNumbersWhileDevicesComeAndGo) {
    for (const RebuildCase& c : kRebuildCases) {
        SCOPED_TRACE(c.name);
        // looks[0] is read next without another check, so a case with no looks has to stop here.
        ASSERT_FALSE(c.looks.empty());
        PortMap map(c.looks[0].pins, c.looks[0].devices);
        EXPECT_EQ(numbersOf(map), c.looks[0].expected) << "at start";
        for (std::size_t i = 1; i < c.looks.size(); ++i) {
            const Look& look = c.looks[i];
            // The old map is read for the numbers held so far and then replaced by the result,
            // which becomes the starting point of the next look.
            map = PortMap::rebuilt(map, look.pins, look.devices, look.inUse);
            EXPECT_EQ(numbersOf(map), look.expected) << "look " << i;
        }
    }
}

// presentInOrder follows the sorted order, not the numbers held: ttyS0 keeps number 1 from the
// start map, yet ttyUSB0 is offered before it. ttyUSB1 is missing from the list because it is
// pinned to 4.
TEST(PortMap, RebuiltOffersTheFreshOrderOfTheUnpinnedDevices) {
    const PortMap start({}, {"/dev/ttyS0"});
    // The open ports are left out here, which stands for none being open.
    const PortMap map = PortMap::rebuilt(start, {{4, "/dev/ttyUSB1"}},
                                         {"/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyUSB0"});
    EXPECT_EQ(map.presentInOrder(), (std::vector<QString>{"/dev/ttyUSB0", "/dev/ttyS0"}));
}

// Every number pinned: a new device finds no number, and nothing is numbered beyond 100.
TEST(PortMap, RebuiltGivesNoNumberWhenAllAreTaken) {
    Numbers pins;
    for (int n = 1; n <= 100; ++n) pins[n] = "/tmp/pin" + QString::number(n);
    const PortMap start(pins, {});
    // The open port given under number 0 is outside the range and must not enter the map, so the
    // result equals the pins exactly and device(0) stays empty.
    const PortMap map = PortMap::rebuilt(start, pins, {"/dev/ttyUSB0"}, {{0, "/dev/ttyS0"}});
    EXPECT_EQ(numbersOf(map), pins);
    EXPECT_TRUE(map.device(101).isEmpty());
    EXPECT_TRUE(map.device(0).isEmpty());
}

// Only the two pins written first are valid. The other entries each fail for their own reason:
// COM0 and COM101 are out of range, Printer is no COM name, COM5 holds only spaces, and
// Config/ComPort lies in another section.
TEST(PortMap, PinsAreReadFromThePortsSectionOfTheSettingsStore) {
    TempSettings settings;
    settings.pin({{3, "/tmp/kx72-a"}, {12, "/dev/ttyUSB7"}});
    settings.set("Ports/COM0", "/dev/zero-is-no-port");
    settings.set("Ports/COM101", "/dev/too-high");
    settings.set("Ports/Printer", "/dev/lp0");
    settings.set("Ports/COM5", "  ");
    settings.set("Config/ComPort", "4");
    EXPECT_EQ(PortMap::readPins(),
              (std::map<int, QString>{{3, "/tmp/kx72-a"}, {12, "/dev/ttyUSB7"}}));

    // fromSystem also looks at the devices of the machine that runs the test, so only the pinned
    // numbers can be predicted. The pinned paths need not exist for the map to return them.
    const PortMap map = PortMap::fromSystem();
    EXPECT_EQ(map.device(3), "/tmp/kx72-a");
    EXPECT_EQ(map.device(12), "/dev/ttyUSB7");
}

// Upper and lower case are equal, leading zeros are dropped (Com007 gives 7), and -1 means the
// text is no COM name. The range 1 to 100 is not applied here: COM0 gives 0 and COM999 gives 999,
// so a caller has to check the number itself. The last check uses an Arabic-Indic digit one, which
// a Unicode-aware digit test would accept.
TEST(PortMap, ComNumberReadsOnlyComAndOneToThreeDigits) {
    const struct {
        const char* name;
        int number;
    } cases[] = {{"COM1", 1},   {"com12", 12}, {"Com007", 7},   {"COM999", 999},
                 {"COM0", 0},   {"COM", -1},   {"COM1000", -1}, {"COM1a", -1},
                 {"COM-1", -1}, {"COM 1", -1}, {"XCOM1", -1},   {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PortMap::ComNumber(QString::fromUtf8(c.name)), c.number) << c.name;
    // Digits of other scripts are no port numbers.
    EXPECT_EQ(PortMap::ComNumber(QStringLiteral("COM\u0661")), -1);
}

}  // namespace
}  // namespace kx72::test
