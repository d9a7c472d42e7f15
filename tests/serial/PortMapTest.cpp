#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "PortMap.h"
#include "TempSettings.h"

namespace kx72::test {
namespace {

TEST(PortMap, PinsComeFirstAndTheRestFillInAdapterThenNaturalOrder) {
    const PortMap map({{3, "/dev/pinned"}, {5, "/dev/ttyUSB1"}},
                      {"/dev/ttyS10", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyACM0", "/dev/ttyUSB0",
                       "/dev/pinned", "/dev/ttyS0"});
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

TEST(PortMap, PinsOutsideOneToHundredAreIgnored) {
    const PortMap map({{0, "/dev/a"}, {101, "/dev/b"}, {100, "/dev/c"}, {4, ""}}, {"/dev/ttyS0"});
    EXPECT_EQ(map.device(100), "/dev/c");
    EXPECT_EQ(map.device(1), "/dev/ttyS0");
    EXPECT_TRUE(map.device(4).isEmpty());
}

TEST(PortMap, SortPutsAdaptersFirstAndComparesNumbersAsNumbers) {
    std::vector<QString> devices = {"/dev/ttyS10",  "/dev/rfcomm0", "/dev/ttyUSB10", "/dev/ttyS2",
                                    "/dev/ttyUSB9", "/dev/ttyACM1", "/dev/ttyAMA0",  "/dev/ttyS1"};
    PortMap::sortDevices(devices);
    EXPECT_EQ(devices,
              (std::vector<QString>{"/dev/ttyACM1", "/dev/ttyUSB9", "/dev/ttyUSB10", "/dev/rfcomm0",
                                    "/dev/ttyAMA0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10"}));
}

TEST(PortMap, AdapterNodesAreFoundByNameWhenTheyStandForACharacterDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return dir.filePath(name); };
    // A link to a character device counts, as a link to a pseudo-terminal would; a plain
    // file, a dangling link, a directory and other names do not.
    ASSERT_TRUE(QFile::link("/dev/null", at("ttyUSB3")));
    ASSERT_TRUE(QFile::link("/dev/zero", at("ttyACM0")));
    ASSERT_TRUE(QFile::link("/dev/null", at("ttyS4")));
    ASSERT_TRUE(QFile::link(at("missing"), at("ttyUSB9")));
    QFile plain(at("ttyUSB1"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("ttyACM5"));
    EXPECT_EQ(PortMap::listAdapterNodes(dir.path()),
              (std::vector<QString>{at("ttyACM0"), at("ttyUSB3")}));
}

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

    const PortMap map = PortMap::fromSystem();
    EXPECT_EQ(map.device(3), "/tmp/kx72-a");
    EXPECT_EQ(map.device(12), "/dev/ttyUSB7");
}

}  // namespace
}  // namespace kx72::test
