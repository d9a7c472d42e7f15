#pragma once
// The values of the module's items (Items.h) as the commissioning work holds them: one value,
// its texts, a snapshot of all of them, and what became of each setting.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Items.h"

namespace kx72::commission {

enum class SensorType { PT100 = 0, PT1000 = 1 };
QString SensorTypeName(SensorType type);  // "PT100", "PT1000"
std::optional<SensorType> SensorTypeFromName(const QString& name);

// The module's rates that this tool sets and opens a port at: all but 43000 (the module cannot
// run at it) and 56000 (the serial layer can neither open nor search at it).
const std::vector<std::int32_t>& UsableRates();
bool IsUsableRate(std::int32_t rate);

// One value of an item: none (not asked for), a sensor fault, a number; or, for an item asked
// for, why it holds no value: a word outside the item's domain (a sensor type other than 0 or
// 1, a rate code outside the list), no answer, or an exception reply. Readings and offsets are
// tenths of a degree, the address a number, the rate bit/s, a type its code.
struct Value {
    enum class Kind { None, Fault, Number, Invalid, NoAnswer, Exception };
    Kind kind = Kind::None;
    std::int32_t number = 0;  // a number's value; for an invalid one, the word the module held

    static Value none() { return {}; }
    static Value fault() { return {Kind::Fault, 0}; }
    static Value of(std::int32_t n) { return {Kind::Number, n}; }
    static Value invalid(std::int32_t word) { return {Kind::Invalid, word}; }
    static Value noAnswer() { return {Kind::NoAnswer, 0}; }
    static Value exception() { return {Kind::Exception, 0}; }
    bool known() const { return kind == Kind::Number; }
    // Asked for and not read: invalid, without an answer or refused.
    bool unread() const {
        return kind == Kind::Invalid || kind == Kind::NoAnswer || kind == Kind::Exception;
    }
    // An invalid value is none: two of them are the same whatever word each came from.
    bool operator==(const Value& o) const {
        return kind == o.kind && (kind != Kind::Number || number == o.number);
    }
    bool operator!=(const Value& o) const { return !(*this == o); }
};

// Why an item holds no value, as the JSON and the records name it: "invalid", "no_answer",
// "exception"; "" for a value that is not unread.
QString UnreadName(const Value& value);
// The inverse; none for a name that is no reason.
std::optional<Value> UnreadFromName(const QString& name);

// The value as a technician reads it: "25.3", "PT1000", "9600", "7"; for a sensor fault
// "fault", for an invalid value "invalid" (both words are data, never translated), and ""
// for none, whether not asked for or not answered.
QString ValueText(Item item, const Value& value);

// The value as JSON: readings and offsets in degrees, the rate in bit/s, types as "PT100"
// and "PT1000", the address a number; anything that is not a number is null.
QJsonValue JsonValue(Item item, const Value& value);

// A value as a person or a script writes it for a setting: the address and the rate as
// whole numbers, a type as PT100 or PT1000 (any case), an offset in degrees, taken to tenths
// as the window does. None when the text is no such value; a number outside what the module
// takes is still a value (the work refuses it as out of range).
std::optional<Value> ParseSettingValue(Item item, const QString& text);

// Everything a module holds and reads at one moment.
struct Snapshot {
    std::array<Value, kAllItems.size()> values{};
    Value& operator[](Item item) { return values[static_cast<std::size_t>(item)]; }
    const Value& operator[](Item item) const { return values[static_cast<std::size_t>(item)]; }
    // The channels whose reading is a sensor fault ("ch1", "ch2", "ntc").
    std::vector<Item> faults() const;
    // Whether any item is of this kind.
    bool holds(Value::Kind kind) const;
    // The items asked for; "faults", always there, listing the channels at fault; and
    // "unread", always there, mapping each other item whose value is null to its reason
    // (UnreadName). Items not asked for are left out of all three.
    QJsonObject json(const std::vector<Item>& items) const;
};

// What became of one setting of a profile or a write.
enum class Outcome { Unchanged, Written, Verified, Failed, Skipped };
QString OutcomeName(Outcome outcome);  // "unchanged", "written", "verified", "failed", "skipped"

enum class Reason { None, NoAnswer, Exception, Mismatch, Skipped, OutOfRange };
QString ReasonName(Reason reason);  // "" for None, "no_answer", "exception", "mismatch", ...

struct SettingResult {
    Item item;
    Outcome outcome = Outcome::Skipped;
    Value found, wanted, left;
    Reason reason = Reason::None;
    QString detail;  // for a person: the exception's name, what came back instead
    bool passed() const {
        return outcome == Outcome::Unchanged || outcome == Outcome::Written ||
               outcome == Outcome::Verified;
    }
    // "name", "result", "found", "wanted", "left", "reason" (null when there is none).
    QJsonObject json() const;
};

}  // namespace kx72::commission
