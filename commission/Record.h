#pragma once
// The record of the work on one module: a row appended to a CSV file and, in the same folder,
// a JSON file with everything. Nothing already written is ever overwritten or rewritten.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "Calibration.h"
#include "Commissioning.h"
#include "Instruments.h"
#include "ModuleValues.h"
#include "Profile.h"

namespace kx72::commission {

struct ModuleRecord {
    QDateTime time;
    QString operatorName, tag;
    QString port;                    // as the user named it: COM3 or a path
    QString device;                  // the device it stands for
    std::optional<Profile> profile;  // none for a plain write
    Snapshot asFound, asLeft;
    std::vector<SettingResult> settings;
    bool passed = false;
    bool interrupted = false;
    std::optional<int> baudNow;  // the rate the module answers at after the work
    QJsonArray trims;            // offset trims, [] when there were none

    // "apply", "trim" or "check"; "" for a record written before records named their kind.
    QString kind;
    QString serial;  // the serial number on the module's label, as typed
    // The reference instrument the work named; none: the record says "无参考仪器".
    std::optional<Instrument> instrument;
    // How the trims and the points were judged, and the settling criteria they were read by.
    double tolerance = 0.2;
    DecisionRule decisionRule = DecisionRule::Simple;
    std::optional<SettleOptions> settling;
    // Each channel's error against its reference exactly as found (Ch1, Ch2); a channel not
    // measured is absent.
    std::map<Item, double> asFoundError;
    // For a person, in the program's language: a TUR below 4, a span error.
    QStringList warnings;

    // A check: the channel, its points ({"nominal", "reference", "reading", "error",
    // "tolerance", "uncertainty", "tur", "decision_rule", "verdict", ...}), whether the errors
    // differ by more than the tolerance, and the JSON file name of the trim it followed.
    std::optional<Item> channel;
    QJsonArray points;
    bool spanError = false;
    QString afterTrim;
};

// A time as the records write it: local ISO 8601 with milliseconds and the offset from UTC,
// "2026-12-31T18:20:37.123+08:00".
QString RecordTimeText(const QDateTime& time);

// Takes into the record what the work on its module came to: kind "apply", the snapshots, the
// settings, the trims with the errors as found and the warnings, the verdict and the rate now.
// stopped: the work was stopped from outside besides what the result tells (a signal, the
// operator). The tolerance, rule, settling criteria and instrument are options'; without
// options, the record's profile's (ProfileApplyOptions), and the record's instrument stays.
void TakeResult(ModuleRecord& record, const ApplyResult& result, bool stopped,
                const std::optional<ApplyOptions>& options = std::nullopt);

// What a record of work judged without a reference instrument says of it.
QString NoInstrumentText();

// A leading "~" of a configured path is the home folder.
QString ExpandHome(const QString& path);

// The folder of the records: the setting Config/RecordsFolder of the tool's settings file
// ("~" is the home folder), else <generic data location>/kx72/records. Made when missing.
QString RecordsFolder();
// RecordsFolder() + "/records.csv".
QString DefaultRecordFile();
// RecordsFolder() + "/checks.csv": where the checks go, a row per point.
QString DefaultCheckFile();

// Where profiles are opened and saved from: the setting Config/ProfilesFolder ("~" is the home
// folder), else the data folder, <generic data location>/kx72. Made when missing.
QString ProfilesFolder();
// The folder of a profile just opened or saved, for the next time.
void RememberProfilesFolder(const QString& profilePath);

// The CSV columns, in order, and the JSON file's name for a record. A file with an older
// header, a proper prefix of these, keeps it: its rows get its columns only.
QStringList RecordCsvColumns();
// The columns of checks.csv, in order.
QStringList CheckCsvColumns();
QString RecordJsonFileName(const ModuleRecord& record);  // before any -2, -3 for a clash

// ok, or the reason in error (in Chinese) and nothing left behind of this record.
struct RecordWritten {
    bool ok = false;
    QString csvPath, jsonPath, error;
    // Not ok: the file under UnsavedRecordsFolder() that holds the whole record instead, or,
    // when that could not be written either, "" and the record's JSON in unsavedJson.
    QString unsavedPath;
    QByteArray unsavedJson;
    // Not ok: what went wrong and where the record is, for a person.
    QString failureText() const;
    // Ok, for a person: the CSV file has an older header and keeps it, so the row holds only
    // its columns (the JSON file holds everything). "" otherwise.
    QString note;
};

// The note of a record written, only the first time it is asked for the note of its CSV file
// in this process: a line that shows an older header once, not at every module.
QString NoteOncePerFile(const RecordWritten& written);

// Whether a record can be filed at csvPath (DefaultRecordFile() when empty) before any work
// changes a module: its folder exists or is made, the CSV and the folder's chain file (when
// there is one) open for appending, and a probe file can be made in the folder and removed
// again. "" when it can; otherwise the path and the system's reason. Nothing is left behind.
QString CheckRecordCanBeFiled(const QString& csvPath);

// Where a record that could not be filed goes: $XDG_STATE_HOME/kx72/unsaved
// (~/.local/state/kx72/unsaved by default).
QString UnsavedRecordsFolder();

// Appends the record's row to csvPath (DefaultRecordFile() when empty; DefaultCheckFile() for
// a check), with the header when the file is new or empty, and writes its JSON file beside it
// under a name not yet taken. A check goes in a row per point (one row with the point's
// columns empty when it has none), all in one write.
// The row's texts are written as Csv.h's text cells, so that no spreadsheet runs them; the
// JSON keeps them as typed.
// A record without a valid time is written with the time of writing. When that fails (a disk
// that filled during the work), the whole record goes to UnsavedRecordsFolder().
// The JSON file carries "sha256" and "previous" and is the new head of its folder's chain
// (RecordChain.h); one in UnsavedRecordsFolder() carries "sha256", "previous": null and
// "unsaved" (why it could not be filed), and leaves the chain alone.
RecordWritten WriteRecord(const ModuleRecord& record, const QString& csvPath);

// What goes into the JSON file; "csv" is null here (WriteRecord puts in the CSV path). A record
// with a kind has "kind", "serial", "instrument" (null without one), "as_found_error" ({"ch1",
// "ch2"}, null where not measured), "tolerance", "decision_rule", "settling" ({"band", "hold",
// "interval_ms", "limit"}, null when nothing settled) and "warnings"; a check also "channel",
// "span_error", "after_trim" (null when none) and "points". A record of an older file, without
// a kind, is written with the keys it had.
QJsonObject RecordJson(const ModuleRecord& record);

// A record read back from its JSON file, so that it can be shown or reported again:
// RecordJson of the result gives the object back (but for "csv" and the chain's "sha256",
// "previous" and "unsaved"). What is missing or not
// understood keeps the default of ModuleRecord; a setting of an unknown name is passed over.
ModuleRecord RecordFromJson(const QJsonObject& json);

// The rows of a record CSV (records or checks, of any header), as column name -> value, each
// text as it was typed (the ' that CsvTextCell put before it taken off); a column a row lacks
// is absent from it; none when the file cannot be read.
std::optional<std::vector<std::map<QString, QString>>> ReadRecordRows(const QString& csvPath);

// The station address the next module of a profile gets, when it counts up (address_step):
// the last module of this profile in the record file that took its address (verified or
// unchanged) plus the step; after one whose address did not take, the same address again;
// the profile's address when the file holds no module of it yet. Without a step, the
// profile's address.
std::optional<int> NextStationAddress(const Profile& profile, const QString& csvPath);

}  // namespace kx72::commission
