// The table of the module's items against the module: every row's register, written out here
// by hand, is the one the tool reads and writes and the one the simulated module keeps the
// value in; and every row has its place wherever the table drives one (captions, help, CSV
// columns, profile keys, JSON, the orders of listing and applying).

#include <gtest/gtest.h>

#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "Commissioning.h"
#include "EnglishScope.h"
#include "Items.h"
#include "ModuleRig.h"
#include "Profile.h"
#include "Record.h"
#include "Registers.h"
#include "SimModule.h"

namespace kx72::test {
namespace {

using namespace commission;

// The module as this test sets it up: every value another, so that a value read from the
// wrong register shows.
sim::ModuleState Module() {
    sim::ModuleState state;
    state.stationAddress = 17;
    state.baudCode = sim::BaudCodeOf(9600).value();
    state.moduleTenths = 315;
    state.channel1Tenths = 253;
    state.channel2Tenths = -151;
    state.channel1Offset = 4;
    state.channel2Offset = -9;
    state.channel1SensorType = 1;
    state.channel2SensorType = 0;
    return state;
}

struct ItemCase {
    Item item;
    const char* name;
    std::uint16_t reg;     // as the module's register map has it
    std::uint16_t simReg;  // the simulated module's own number for it
    Value read;            // what Module() reads as
    // Settings: a profile's line, and the value it wants, which differs from what the module
    // holds; and where the simulated module keeps it.
    const char* profileLine;
    Value wanted;
    std::function<int(const sim::ModuleState&)> kept;
};

const std::vector<ItemCase>& Cases() {
    using S = sim::ModuleState;
    static const std::vector<ItemCase> cases = {
        {Item::Address, "address", 1, sim::kRegStationAddress, Value::of(17), "address = 30",
         Value::of(30), [](const S& s) { return s.stationAddress; }},
        {Item::Baud, "baud", 3, sim::kRegBaudCode, Value::of(9600), "baud = 19200",
         Value::of(19200), [](const S& s) { return sim::BaudRateOf(s.baudCode); }},
        {Item::Type1, "type1", 600, sim::kRegChannel1SensorType, Value::of(1), "type1 = PT100",
         Value::of(0), [](const S& s) { return s.channel1SensorType; }},
        {Item::Type2, "type2", 601, sim::kRegChannel2SensorType, Value::of(0), "type2 = PT1000",
         Value::of(1), [](const S& s) { return s.channel2SensorType; }},
        {Item::Offset1, "offset1", 500, sim::kRegChannel1Offset, Value::of(4), "offset1 = -1.2",
         Value::of(-12), [](const S& s) { return s.channel1Offset; }},
        {Item::Offset2, "offset2", 501, sim::kRegChannel2Offset, Value::of(-9), "offset2 = 3.5",
         Value::of(35), [](const S& s) { return s.channel2Offset; }},
        {Item::Ch1, "ch1", 40, sim::kRegChannel1Temperature, Value::of(257), nullptr, {}, {}},
        {Item::Ch2, "ch2", 41, sim::kRegChannel2Temperature, Value::of(-160), nullptr, {}, {}},
        {Item::Ntc, "ntc", 5, sim::kRegModuleTemperature, Value::of(315), nullptr, {}, {}},
    };
    return cases;
}

std::string Name(Item item) {
    return ItemName(item).toStdString();
}

TEST(ItemTable, HoldsEveryItemOnceUnderItsNameAndRegister) {
    ASSERT_EQ(Cases().size(), kItemTable.size());
    std::set<Item> seen;
    std::set<std::uint16_t> registers;
    for (const ItemCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(seen.insert(c.item).second);
        EXPECT_EQ(ItemName(c.item), QString::fromLatin1(c.name));
        EXPECT_EQ(ItemFromName(QString::fromLatin1(c.name)), c.item);
        EXPECT_EQ(Row(c.item).reg, c.reg);
        EXPECT_EQ(c.simReg, c.reg);
        EXPECT_TRUE(registers.insert(Row(c.item).reg).second) << "a register of two items";
        EXPECT_EQ(IsReading(c.item), c.profileLine == nullptr);
    }
    EXPECT_EQ(ItemFromName("CH1"), std::nullopt);  // names are the lower-case ones only
    EXPECT_EQ(ItemFromName(""), std::nullopt);
}

// The rate's register holds a code: the position in the module's list of rates, which the
// tool and the simulated module each keep.
TEST(ItemTable, TheRateCodesAreTheModulesOnBothSides) {
    const std::vector<std::int32_t> rates = {300,   600,   1200,  2400,  4800,  9600,
                                             19200, 38400, 43000, 56000, 57600, 115200};
    EXPECT_EQ(ModuleBaudRates(), rates);
    EXPECT_EQ(sim::kBaudRates, rates);
    for (std::uint16_t code = 0; code < rates.size(); ++code) {
        EXPECT_EQ(ModuleBaudCode(rates[code]), code);
        EXPECT_EQ(sim::BaudCodeOf(rates[code]), code);
    }
}

// The orders a person and a script see: read all and the JSON list the readings first and
// the rate last; the settings go out types first, then offsets, the address, the rate.
TEST(ItemTable, ListsAndAppliesInTheOrdersOfTheTool) {
    EXPECT_EQ(std::vector<Item>(kAllItems.begin(), kAllItems.end()),
              (std::vector<Item>{Item::Ch1, Item::Ch2, Item::Ntc, Item::Offset1, Item::Offset2,
                                 Item::Type1, Item::Type2, Item::Address, Item::Baud}));
    EXPECT_EQ(std::vector<Item>(kSettings.begin(), kSettings.end()),
              (std::vector<Item>{Item::Type1, Item::Type2, Item::Offset1, Item::Offset2,
                                 Item::Address, Item::Baud}));
    EXPECT_EQ(std::vector<Item>(kReadings.begin(), kReadings.end()),
              (std::vector<Item>{Item::Ch1, Item::Ch2, Item::Ntc}));
}

// Everything is read in one request per read group: the station address, the rate and the
// module temperature together (the registers between them come along), the two channels'
// readings, offsets and types each in one.
TEST(ItemTable, EverythingIsReadInOneRequestPerGroup) {
    EXPECT_EQ(ReadFrames({kAllItems.begin(), kAllItems.end()}),
              (std::vector<ByteArray>{ReadRegistersFrame(1, 5), ReadRegistersFrame(40, 2),
                                      ReadRegistersFrame(500, 2), ReadRegistersFrame(600, 2)}));
}

// Each item alone in one request to its register, and the value the simulated module keeps
// there comes back as the item's.
TEST(ItemTable, EveryItemIsReadFromItsRegisterOfTheSimulatedModule) {
    for (const ItemCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ModuleRig rig(Module());
        const Snapshot s = RunToEnd(rig.vt, ReadItems(*rig.link, std::vector<Item>{c.item}));
        ASSERT_EQ(rig.module.heard.size(), 1u);
        EXPECT_EQ(rig.module.heard[0], ReadRegistersFrame(c.reg, 1));
        EXPECT_EQ(s[c.item], c.read);
        for (Item other : kAllItems) {
            if (other != c.item) {
                EXPECT_EQ(s[other], Value::none()) << Name(other);
            }
        }
    }
}

// A profile's line for each setting, applied: one write to the item's register, read back,
// and the simulated module keeps the value where its own map has it.
TEST(ItemTable, EverySettingOfAProfileIsWrittenToItsRegister) {
    for (const ItemCase& c : Cases()) {
        if (!c.profileLine)
            continue;
        SCOPED_TRACE(c.profileLine);
        const ProfileReading reading = ReadProfile(QByteArray("[profile]\n") + c.profileLine);
        ASSERT_TRUE(reading.profile);
        EXPECT_EQ(Wanted(*reading.profile, c.item), c.wanted);
        EXPECT_TRUE(ProfileJson(*reading.profile).contains(QString::fromLatin1(c.name)));

        ModuleRig rig(Module());
        ApplyOptions options;
        options.readEverything = false;
        const ApplyResult r = RunToEnd(
            rig.vt, Apply(*rig.link, {{c.item, Wanted(*reading.profile, c.item)}}, options));
        ASSERT_EQ(r.settings.size(), 1u);
        EXPECT_EQ(r.settings[0].outcome, Outcome::Verified)
            << ReasonName(r.settings[0].reason).toStdString();
        EXPECT_EQ(r.settings[0].left, c.wanted);
        EXPECT_EQ(c.kept(rig.module.state()), c.wanted.number);
        const auto writes = std::count_if(
            rig.module.heard.begin(), rig.module.heard.end(), [&](const ByteArray& f) {
                return f.size() >= 4 && f[1] == 0x06 && (f[2] << 8 | f[3]) == c.reg;
            });
        EXPECT_EQ(writes, 1);
    }
}

// Both ends of a setting's domain are taken by the simulated module and read back; one step
// beyond either is refused before anything is written. A rate must also be a usable one.
TEST(ItemTable, EverySettingTakesItsDomainAndNothingBeyond) {
    for (Item item : kSettings) {
        const Domain& d = Row(item).domain;
        SCOPED_TRACE(Name(item));
        const bool rate = Row(item).kind == ItemKind::Rate;
        if (rate) {
            for (std::int32_t usable : UsableRates()) {
                EXPECT_GE(usable, d.lowest);
                EXPECT_LE(usable, d.highest);
            }
            EXPECT_EQ(UsableRates().front(), d.lowest);
            EXPECT_EQ(UsableRates().back(), d.highest);
        }
        struct End {
            std::int32_t value;
            bool taken;
        };
        for (const End& end : {End{d.lowest, true}, End{d.highest, true}, End{d.lowest - 1, false},
                               End{d.highest + 1, false}}) {
            SCOPED_TRACE(end.value);
            ModuleRig rig(Module());
            ApplyOptions options;
            options.readEverything = false;
            const ApplyResult r =
                RunToEnd(rig.vt, Apply(*rig.link, {{item, Value::of(end.value)}}, options));
            ASSERT_EQ(r.settings.size(), 1u);
            const SettingResult& s = r.settings[0];
            if (end.taken) {
                EXPECT_TRUE(s.passed()) << ReasonName(s.reason).toStdString();
                EXPECT_EQ(s.left, Value::of(end.value));
            } else {
                EXPECT_EQ(s.outcome, Outcome::Failed);
                EXPECT_EQ(s.reason, Reason::OutOfRange);
                EXPECT_TRUE(std::none_of(rig.module.heard.begin(), rig.module.heard.end(),
                                         [](const ByteArray& f) { return f[1] != 0x03; }));
            }
        }
    }
}

// A reading is no setting: no profile key, no value to write.
TEST(ItemTable, AReadingIsNoSetting) {
    for (Item item : kReadings) {
        SCOPED_TRACE(Name(item));
        const ProfileReading r = ReadProfile("[profile]\n" + ItemName(item).toUtf8() + " = 1\n");
        EXPECT_FALSE(r.profile);
        EXPECT_EQ(ParseSettingValue(item, "1"), std::nullopt);
    }
}

// Every row shows in each place the table drives: a caption and a help line in both
// languages, its columns in the record CSV, its key in a snapshot's JSON.
TEST(ItemTable, EveryItemHasItsCaptionHelpColumnsAndJsonKey) {
    const QStringList columns = RecordCsvColumns();
    Snapshot snapshot;
    const QJsonObject json = snapshot.json({kAllItems.begin(), kAllItems.end()});
    std::set<QString> captions;
    for (const ItemRow& row : kItemTable) {
        const QString name = ItemName(row.item);
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ItemCaption(row.item).isEmpty());
        EXPECT_TRUE(captions.insert(ItemCaption(row.item)).second) << "a caption of two items";
        EXPECT_TRUE(ItemHelp(row.item).startsWith(name + QLatin1Char(' ')));
        const QStringList own = ItemCsvColumns(row.item);
        ASSERT_EQ(own.size(), IsSettingRow(row) ? 5 : 1);
        // Next to each other, in their order.
        const int at = columns.indexOf(own.front());
        ASSERT_GE(at, 0);
        EXPECT_EQ(columns.mid(at, own.size()), own);
        EXPECT_TRUE(json.contains(name));
    }
    EnglishScope english;
    ASSERT_TRUE(english.loaded());
    for (const ItemRow& row : kItemTable) {
        SCOPED_TRACE(row.name);
        for (const QString& text : {ItemCaption(row.item), ItemHelp(row.item)}) {
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar ch) {
                return ch.unicode() >= 0x4E00;
            })) << text.toStdString();
        }
    }
}

TEST(ItemTable, HelpSaysWhatASettingMayBeSetTo) {
    EXPECT_EQ(ItemHelp(Item::Offset1),
              QStringLiteral("offset1  通道1的偏移值, ℃; 可设为 -12.8..12.7"));
    EXPECT_EQ(ItemHelp(Item::Address), QStringLiteral("address  模块的站地址; 可设为 1..247"));
    EXPECT_EQ(ItemHelp(Item::Type2),
              QStringLiteral("type2    通道2的传感器类型; 可设为 PT100/PT1000"));
    EXPECT_EQ(
        ItemHelp(Item::Baud),
        QStringLiteral("baud     模块的波特率, bit/s; 可设为 300, 600, 1200, 2400, 4800, 9600, "
                       "19200, 38400, 57600, 115200"));
    EXPECT_EQ(ItemHelp(Item::Ntc), QStringLiteral("ntc      模块自身的温度读数, ℃"));
}

}  // namespace
}  // namespace kx72::test
