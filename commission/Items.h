#pragma once
// The module's items, one row each: what kx72ctl, the profiles, the records, the JSON and the
// windows call it, the register that holds it, what kind of value it is, what it may be set
// to, how it is read and written together with others, and how a person sees it. Whatever
// lists, names, reads, writes, parses, shows or files items follows this table: a new
// register is a new Item and its row.

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Registers.h"

namespace kx72::commission {

// In the order of the table's rows, which is also the order of a snapshot's values.
enum class Item { Address, Baud, Type1, Type2, Offset1, Offset2, Ch1, Ch2, Ntc };

// What an item's value is; it says how the register's word is read and written, how a person
// writes the value and how it is shown. Items are listed for a person in this order.
enum class ItemKind {
    Reading,  // a temperature in tenths of a degree, -2048 a broken sensor; never written
    Offset,   // tenths of a degree, signed
    Type,     // a sensor type's code: 0 PT100, 1 PT1000
    Address,  // the station address
    Rate,     // bit/s; the register holds the rate's code (ModuleBaudRates)
};

// The values the commissioning work writes, in the item's units (tenths, a code, bit/s). A
// rate must besides be one of UsableRates().
struct Domain {
    std::int32_t lowest = 0, highest = 0;
};

struct ItemRow {
    Item item;
    const char* name;  // kx72ctl's, the profile's key, the JSON's key, the CSV columns' stem
    std::uint16_t reg;
    ItemKind kind;
    Domain domain;  // a reading's is the register's span: it is never written
    int channel;    // 1 or 2 for a channel's item, 0 for the module's own
    // Items of one read group are read in one request (as far as they are asked for), the
    // groups in this order. Their registers lie close enough together for one request.
    int readGroup;
    // Settings are written group after group in this order, the rate last (the module takes
    // a new rate after it has answered); 0 for a reading.
    int writeGroup;
    const char* caption;  // how the windows and the records show it
    const char* help;     // what kx72ctl's help says it is
};

// One row per item, in the order of Item; a row's second line holds its texts.
// clang-format off
inline constexpr std::array<ItemRow, 9> kItemTable = {{
    // item         name       register                      kind               domain                                    channel, read group, write group
    {Item::Address, "address", Register::StationAddress,      ItemKind::Address, {kMinStationAddress, kMaxStationAddress}, 0, 0, 3,
     QT_TRANSLATE_NOOP("Items", "站地址"), QT_TRANSLATE_NOOP("Items", "模块的站地址")},
    {Item::Baud,    "baud",    Register::BaudCode,            ItemKind::Rate,    {300, 115200},                            0, 0, 4,
     QT_TRANSLATE_NOOP("Items", "波特率"), QT_TRANSLATE_NOOP("Items", "模块的波特率, bit/s")},
    {Item::Type1,   "type1",   Register::Channel1SensorType,  ItemKind::Type,    {0, 1},                                   1, 3, 1,
     QT_TRANSLATE_NOOP("Items", "通道1传感器"), QT_TRANSLATE_NOOP("Items", "通道1的传感器类型")},
    {Item::Type2,   "type2",   Register::Channel2SensorType,  ItemKind::Type,    {0, 1},                                   2, 3, 1,
     QT_TRANSLATE_NOOP("Items", "通道2传感器"), QT_TRANSLATE_NOOP("Items", "通道2的传感器类型")},
    {Item::Offset1, "offset1", Register::Channel1Offset,      ItemKind::Offset,  {kMinOffsetTenths, kMaxOffsetTenths},     1, 2, 2,
     QT_TRANSLATE_NOOP("Items", "通道1偏移"), QT_TRANSLATE_NOOP("Items", "通道1的偏移值, ℃")},
    {Item::Offset2, "offset2", Register::Channel2Offset,      ItemKind::Offset,  {kMinOffsetTenths, kMaxOffsetTenths},     2, 2, 2,
     QT_TRANSLATE_NOOP("Items", "通道2偏移"), QT_TRANSLATE_NOOP("Items", "通道2的偏移值, ℃")},
    {Item::Ch1,     "ch1",     Register::Channel1Temperature, ItemKind::Reading, {-32768, 32767},                          1, 1, 0,
     QT_TRANSLATE_NOOP("Items", "通道1温度"), QT_TRANSLATE_NOOP("Items", "通道1的温度读数, ℃")},
    {Item::Ch2,     "ch2",     Register::Channel2Temperature, ItemKind::Reading, {-32768, 32767},                          2, 1, 0,
     QT_TRANSLATE_NOOP("Items", "通道2温度"), QT_TRANSLATE_NOOP("Items", "通道2的温度读数, ℃")},
    {Item::Ntc,     "ntc",     Register::ModuleTemperature,   ItemKind::Reading, {-32768, 32767},                          0, 0, 0,
     QT_TRANSLATE_NOOP("Items", "模块温度"), QT_TRANSLATE_NOOP("Items", "模块自身的温度读数, ℃")},
}};
// clang-format on

constexpr const ItemRow& Row(Item item) {
    return kItemTable[static_cast<std::size_t>(item)];
}

constexpr bool IsSettingRow(const ItemRow& row) {
    return row.kind != ItemKind::Reading;
}

namespace detail {

constexpr bool RowsInEnumOrder() {
    for (std::size_t i = 0; i < kItemTable.size(); ++i)
        if (static_cast<std::size_t>(kItemTable[i].item) != i)
            return false;
    return true;
}
static_assert(RowsInEnumOrder(), "the table's rows stand in the order of Item");

template <typename Keep>
constexpr std::size_t CountRows(Keep keep) {
    std::size_t n = 0;
    for (const ItemRow& row : kItemTable) n += keep(row) ? 1 : 0;
    return n;
}

// The items of the rows kept, ordered by key, rows of one key in the table's order.
template <std::size_t N, typename Keep, typename Key>
constexpr std::array<Item, N> ItemsBy(Keep keep, Key key) {
    std::array<Item, N> out{};
    std::size_t n = 0;
    for (const ItemRow& row : kItemTable) {
        if (!keep(row))
            continue;
        std::size_t at = n++;
        for (; at > 0 && key(Row(out[at - 1])) > key(row); --at) out[at] = out[at - 1];
        out[at] = row.item;
    }
    return out;
}

constexpr bool AnyRow(const ItemRow&) {
    return true;
}
constexpr bool IsReadingRow(const ItemRow& row) {
    return row.kind == ItemKind::Reading;
}
constexpr int KindOrder(const ItemRow& row) {
    return static_cast<int>(row.kind);
}
constexpr int WriteOrder(const ItemRow& row) {
    return row.writeGroup;
}
constexpr int TableOrder(const ItemRow&) {
    return 0;
}

}  // namespace detail

// Every item as a person reads the list: readings, offsets, types, the address, the rate.
inline constexpr auto kAllItems =
    detail::ItemsBy<kItemTable.size()>(detail::AnyRow, detail::KindOrder);
// The settings in the order they are applied.
inline constexpr auto kSettings =
    detail::ItemsBy<detail::CountRows(IsSettingRow)>(IsSettingRow, detail::WriteOrder);
inline constexpr auto kReadings = detail::ItemsBy<detail::CountRows(detail::IsReadingRow)>(
    detail::IsReadingRow, detail::TableOrder);

QString ItemName(Item item);  // "address", "baud", "type1", ... "ch1", "ch2", "ntc"
std::optional<Item> ItemFromName(const QString& name);
// Appends the items of names to items; the first name that is none, if any.
std::optional<QString> ItemsFromNames(const QStringList& names, std::vector<Item>& items);
constexpr bool IsReading(Item item) {
    return Row(item).kind == ItemKind::Reading;
}

// The item of this kind that belongs to a channel (1 or 2), or to the module (0).
std::optional<Item> ChannelItem(ItemKind kind, int channel);

// The caption of the windows and the records, in the program's language.
QString ItemCaption(Item item);
// kx72ctl's help line: the name, what the item is and, for a setting, what it may be set to.
QString ItemHelp(Item item);
// The item's columns of the record CSV: a setting's "_found", "_wanted", "_left", "_result"
// and "_reason", a reading's value alone.
QStringList ItemCsvColumns(Item item);

}  // namespace kx72::commission
