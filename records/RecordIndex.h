#pragma once
// The index of the JSON records in one records folder, for their history: an SQLite database
// in the cache ($XDG_CACHE_HOME/kx72/, one per folder). The files stay the truth: the index is
// brought up to date from them at every query (files new, changed or gone, found by name, size
// and modification time) and can always be made anew from them; one that is damaged or missing
// is made anew, with a line in the log and nothing else.

#include <QDateTime>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "RecordChain.h"

namespace kx72::records {

using commission::ChainFinding;
using commission::ChainState;

// The key a module's records are told by: its serial, else its tag; "" for neither.
QString ModuleKey(const QString& serial, const QString& tag);

// A figure of each channel: [0] is ch1, [1] ch2; none where the record has none.
using PerChannel = std::array<std::optional<double>, 2>;

// One record, as its history shows it.
struct HistoryRow {
    QDateTime time;
    QString file;  // the JSON file's name in the folder
    QString path;  // and its whole path
    QString kind;  // "apply", "trim", "check"; "" for a record written before records had kinds
    QString tag, serial, operatorName;
    bool passed = false;  // "result" is "pass"
    // Each channel's error against the reference as found, and after the work: the last
    // trim's error after; a check changes nothing, so both are the error of its worst point
    // (its as-found error when it has one).
    PerChannel asFoundError, asLeftError;
    PerChannel offsetFound, offsetLeft;  // offset1, offset2 as found and as left, °C
    QString instrument;                  // the reference instrument's id; "" without one
    double tolerance = 0.2;
    // |as-found error| on a channel exceeds that of the same module's record before it (in
    // time order, the last one with that channel's error) by more than half that record's
    // tolerance: "漂移".
    bool drift = false;
    ChainState chain = ChainState::Verified;  // what verifying the folder's chain says of it

    QString moduleKey() const { return ModuleKey(serial, tag); }
};

struct HistoryFilter {
    QString serial;   // exactly this serial; "" any
    QString tag;      // exactly this tag; "" any
    QDateTime since;  // at or after; invalid: any
};

// The database file of a folder's index: <generic cache location>/kx72/records-<hash of the
// folder's absolute path>.sqlite.
QString IndexFileFor(const QString& folder);

class RecordIndex {
public:
    // folder: a records folder (commission::RecordsFolder() for the default); database: the
    // index file, IndexFileFor(folder) when empty. Opens the index; nothing is read yet.
    explicit RecordIndex(const QString& folder, const QString& database = {});
    ~RecordIndex();
    RecordIndex(const RecordIndex&) = delete;
    RecordIndex& operator=(const RecordIndex&) = delete;

    // The records that match, oldest first (then by file name), after bringing the index up
    // to date. Drift is judged over all of a module's records, whatever the filter leaves.
    // Empty, with error() set, when the folder cannot be read.
    std::vector<HistoryRow> rows(const HistoryFilter& filter = {});
    // The findings of verifying the folder's chain, as of the last update (rows() or
    // update()): changed, removed, inserted, recovered and old records, by file name.
    std::vector<ChainFinding> findings() const;

    // Brings the index up to date with the files; false (with error()) when the folder cannot
    // be read.
    bool update();
    // Makes the index anew from the files.
    bool rebuild();

    // Why the last query or update failed, in the program's language; "" when it did not.
    QString error() const;
    const QString& folder() const;
    const QString& database() const;

    // What the last update did, for the log and the benchmarks.
    struct UpdateCount {
        int added = 0, changed = 0, removed = 0;
        bool rebuilt = false;  // the database was made anew (missing, damaged, another version)
    };
    UpdateCount lastUpdate() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kx72::records
