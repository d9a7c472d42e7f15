#pragma once
// A profile: what a module should end up with, as a technician writes it by hand in a small
// UTF-8 INI file with one section [profile]. Every key is optional:
//
//   each setting of the item table (Items.h) under its name, in its domain: the address a
//   whole number, the rate in bit/s (one of UsableRates), a type PT100 or PT1000 (any case),
//   an offset in degrees, taken to tenths (half to even)
//   address_step  1..246, added to the address from one module to the next
//   tolerance     degrees, above 0, at most 12.8 (0.2 when absent)
//   reference1, reference2  degrees, -200..850
//   instrument    the id of the reference instrument (references.ini) the trims are read
//                 against: letters, digits, '-', '_' and '.'
//   decision_rule simple or guarded (any case; simple when absent): how a trim is judged
//   as_found_check true or false (also 1/0, yes/no; true when absent): with a setting to
//                 write before a trim, each trimmed channel is first settled as found
//
// Lines starting with ';' or '#' (after blanks) are comments; a UTF-8 byte-order mark may
// open the file; CRLF and LF line ends are both read.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "Calibration.h"
#include "ModuleValues.h"

namespace kx72::commission {

// One "key = value" line as the file has it, trimmed, for the record.
struct ProfileEntry {
    int line = 0;
    QString key, value;
};

struct Profile {
    std::map<Item, Value> settings;  // the settings the file gives, as Wanted gives them
    std::optional<int> addressStep;
    double tolerance = 0.2;
    std::optional<double> reference1, reference2;
    QString instrument;  // an id, "" when none is named
    DecisionRule decisionRule = DecisionRule::Simple;
    bool asFoundCheck = true;
    QString path;
    std::vector<ProfileEntry> entries;  // in file order
};

struct ProfileError {
    int line;  // 1-based; 0 when the file itself cannot be read
    QString message;
};

// A profile only when there is no error; otherwise every bad line, in line order.
struct ProfileReading {
    std::optional<Profile> profile;
    std::vector<ProfileError> errors;
};

// Reads the text of a profile; path is only kept in the result.
ProfileReading ReadProfile(const QByteArray& bytes, const QString& path = {});
// Reads a profile file; its path is kept as an absolute path. Only a regular file is read (no
// FIFO, device or folder, also when the path is swapped for one while it is opened). A file
// that cannot be read, is no regular file or is too large to be a profile is one error with
// line 0. bytesRead, when given, gets the bytes read (none when the file could not be read).
ProfileReading ReadProfileFile(const QString& path, QByteArray* bytesRead = nullptr);

// The value a profile wants for a setting, as a Value of ModuleValues.h (offsets in tenths,
// baud in bit/s, a type as its code); none when the key is absent or the item is a reading.
Value Wanted(const Profile& profile, Item item);

// The keys the file has, numbers as numbers (offsets in degrees after rounding), types as
// "PT100"/"PT1000", the rule by its name, as_found_check as true or false; "path"; and "raw":
// [{"line", "key", "value"}] as written, in file order.
QJsonObject ProfileJson(const Profile& profile);

}  // namespace kx72::commission
