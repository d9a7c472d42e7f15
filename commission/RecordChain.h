#pragma once
// The chain of the JSON records in one records folder. Each record filed carries "sha256", the
// SHA-256 of its own canonical content, and "previous", the "sha256" of the record filed before
// it in the same folder (null for the first). The folder's chain file keeps a line per record
// filed, "<sha256> <file name>", in the order written; its last line is the head. So a record
// changed, removed or put in after it was written shows. It is no signature: whoever rewrites
// every record and the chain file is not caught.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kx72::commission {

// The canonical content of a record: the object without "sha256", written compact (keys
// sorted, UTF-8, no spaces), with a negative zero written as 0 (a JSON reader takes "-0" for
// the integer 0, so -0 would not survive being read back).
QByteArray CanonicalRecordContent(QJsonObject record);
// SHA-256 of the canonical content, lower-case hex.
QString RecordHash(const QJsonObject& record);

// The chain file of a records folder, and the lock file under which it is moved on.
QString ChainFileName();      // "chain.txt"
QString ChainLockFileName();  // "chain.lock"

// The key the writer of the unsaved fallback adds, with why the record could not be filed:
// a record with it and "previous": null was written there and moved in later, not put in.
QString UnsavedKey();  // "unsaved"

// A line of the chain file.
struct ChainEntry {
    QString sha256, file;
};
// The lines of a chain file in order; a line that is not "<64 hex> <name>" is passed over.
std::vector<ChainEntry> ParseChainFile(const QByteArray& text);

// What verifying tells of a record.
enum class ChainState {
    Verified,   // its hash matches and it is on the chain
    Changed,    // its hash does not match its content (or the file is no JSON object)
    Removed,    // a link whose record is gone; the head's record included
    Inserted,   // a valid record that is not on the chain
    Recovered,  // written to the unsaved fallback (previous null) and moved in later
    Unchecked,  // an old record without a hash; the chain starts after them
};
// "ok", "changed", "removed", "inserted", "recovered", "old": the names --json gives.
QString ChainStateName(ChainState state);
// The word for a person, in the program's language: "已更改", "未校验 (旧记录)" ...
QString ChainStateWord(ChainState state);
// Changed, removed and inserted fail a verification; old and recovered records do not.
bool IsChainFailure(ChainState state);

struct ChainFinding {
    // The record's file name in the folder. For a record removed from the middle of a chain
    // without a chain file line to name it, "" and the file that followed it in after.
    QString file;
    ChainState state = ChainState::Verified;
    QString after;
};

// A record's part in the chain, as its file has it.
struct ChainLink {
    QString file;
    bool parsed = false;  // the file holds a JSON object
    bool hashed = false;  // it carries "sha256" (or, unparsed, a "sha256" can be read from it)
    QString sha256;       // as the record says
    QString actual;       // as computed from its content; "" when not parsed
    std::optional<QString> previous;
    bool unsaved = false;  // it carries UnsavedKey()
    QDateTime time;        // the record's "time", to pick a head when the chain file is gone
};
ChainLink LinkOf(const QString& fileName, const QByteArray& bytes);
// The same from an object already read.
ChainLink LinkOf(const QString& fileName, const QJsonObject& record);

// The findings over the links of every JSON record in a folder and its chain file's lines
// (chainFile: whether the folder has a chain file at all), sorted by file name. A record
// without a finding is verified.
std::vector<ChainFinding> VerifyLinks(const std::vector<ChainLink>& links,
                                      const std::vector<ChainEntry>& chain, bool chainFile);

struct ChainVerification {
    std::vector<ChainFinding> findings;
    int records = 0;  // JSON files looked at
    QString error;    // the folder could not be read, in the program's language; "" otherwise
    bool failed() const;
};
// Reads every *.json file of folder and its chain file, and verifies them.
ChainVerification VerifyFolder(const QString& folder);

// The folder's chain moved on by one record, under the folder's lock: a writer in another
// process (or thread) waits for it, so that records written at once still make one chain in
// the order written. A lock left by a writer that crashed is taken over after its stale time.
class ChainWriter {
public:
    explicit ChainWriter(const QString& folder);
    ~ChainWriter();
    ChainWriter(const ChainWriter&) = delete;
    ChainWriter& operator=(const ChainWriter&) = delete;

    // Whether the lock is held; why not, in the program's language, in error().
    bool locked() const { return locked_; }
    const QString& error() const { return error_; }
    // Puts "previous" (the head's hash, null for the first) and then "sha256" into record.
    void seal(QJsonObject& record) const;
    // The record sealed last is filed as fileName: its line goes to the end of the chain
    // file. "" when done, else the reason (in the program's language).
    QString append(const QString& fileName);

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    bool locked_ = false;
    QString error_;
    std::optional<QString> head_;
    mutable QString sealed_;
};

}  // namespace kx72::commission
