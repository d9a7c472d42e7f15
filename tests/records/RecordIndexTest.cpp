// The index of a records folder: what its rows hold, how it follows the files when they change
// behind its back, how it is made anew when its database is damaged, and the drift mark.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <mutex>
#include <vector>

#include "Record.h"
#include "RecordChain.h"
#include "RecordIndex.h"
#include "ScopedEnv.h"

namespace kx72::test {
namespace {

using namespace kx72::commission;
using namespace kx72::records;

const QDateTime kStart(QDate(2026, 4, 1), QTime(9, 0), QTimeZone(8 * 3600));

HistoryFilter By(const QString& serial, const QString& tag = {}, const QDateTime& since = {}) {
    HistoryFilter f;
    f.serial = serial;
    f.tag = tag;
    f.since = since;
    return f;
}

// Writes over a file as an editor would, some time later.
void Rewrite(const QString& path, const QByteArray& bytes) {
    const QDateTime before = QFileInfo(path).lastModified();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    ASSERT_TRUE(f.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
}

// The lines Qt logs while it lives.
class LogCapture {
public:
    LogCapture() {
        const std::lock_guard lock(mutex_);
        lines_ = &lines;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        const std::lock_guard lock(mutex_);
        lines_ = nullptr;
    }
    QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        const std::lock_guard lock(mutex_);
        if (lines_)
            *lines_ << text;
    }
    static inline std::mutex mutex_;
    static inline QStringList* lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// A trim of a module: errors as found and after on ch1, minutes after the start.
ModuleRecord Trim(int minute, const QString& serial, double found, double tolerance = 0.2) {
    ModuleRecord r;
    r.time = kStart.addSecs(60 * minute);
    r.kind = QStringLiteral("trim");
    r.operatorName = QStringLiteral("王工");
    r.tag = QStringLiteral("TT-101");
    r.serial = serial;
    r.tolerance = tolerance;
    r.asFoundError[Item::Ch1] = found;
    r.asFound[Item::Offset1] = Value::of(-3);
    r.asLeft[Item::Offset1] = Value::of(-5);
    r.trims = QJsonArray{QJsonObject{
        {"channel", "ch1"}, {"error_before", found}, {"error_after", 0.01}, {"result", "pass"}}};
    r.passed = true;
    return r;
}

class Index : public ::testing::Test {
protected:
    Index() : cache_("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache"))) {}
    QString folder() const { return dir.filePath("records"); }
    QString write(const ModuleRecord& r) {
        const RecordWritten w = WriteRecord(r, folder() + "/records.csv");
        EXPECT_TRUE(w.ok) << w.error.toStdString();
        return w.jsonPath;
    }
    static QStringList files(const std::vector<HistoryRow>& rows) {
        QStringList out;
        for (const HistoryRow& r : rows) out << r.file;
        return out;
    }

    QTemporaryDir dir;

private:
    ScopedEnv cache_;
};

TEST_F(Index, LivesInTheCacheOnePerFolder) {
    const QString a = IndexFileFor(folder());
    EXPECT_TRUE(a.startsWith(dir.filePath("cache") + "/kx72/")) << a.toStdString();
    EXPECT_TRUE(a.endsWith(".sqlite"));
    EXPECT_NE(IndexFileFor(dir.filePath("other")), a);
    EXPECT_EQ(IndexFileFor(folder() + "/./"), a);
    write(Trim(0, "SN-1", 0.1));
    RecordIndex index(folder());
    EXPECT_EQ(index.rows().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(a));
}

// A row holds what the history shows of its record.
TEST_F(Index, ARowHoldsTheRecordsFigures) {
    ModuleRecord trim = Trim(0, "SN-1", 0.34, 0.15);
    trim.instrument = Instrument{};
    trim.instrument->id = QStringLiteral("REF-7");
    trim.asFoundError[Item::Ch2] = -0.05;
    write(trim);
    // A check: nothing changed, so found and left are its worst point.
    ModuleRecord check;
    check.time = kStart.addSecs(600);
    check.kind = QStringLiteral("check");
    check.serial = QStringLiteral("SN-1");
    check.channel = Item::Ch2;
    check.points = QJsonArray{QJsonObject{{"nominal", 0}, {"error", 0.04}},
                              QJsonObject{{"nominal", 50}, {"error", -0.07}},
                              QJsonObject{{"nominal", 100}, {"error", QJsonValue()}}};
    write(check);

    RecordIndex index(folder());
    const std::vector<HistoryRow> rows = index.rows();
    ASSERT_EQ(rows.size(), 2u) << index.error().toStdString();
    const HistoryRow& t = rows[0];
    EXPECT_EQ(t.time, trim.time);
    EXPECT_EQ(t.time.offsetFromUtc(), 8 * 3600);
    EXPECT_EQ(t.kind, "trim");
    EXPECT_EQ(t.serial, "SN-1");
    EXPECT_EQ(t.tag, "TT-101");
    EXPECT_EQ(t.moduleKey(), "SN-1");
    EXPECT_EQ(t.operatorName, QStringLiteral("王工"));
    EXPECT_TRUE(t.passed);
    EXPECT_EQ(t.asFoundError, (PerChannel{0.34, -0.05}));
    EXPECT_EQ(t.asLeftError, (PerChannel{0.01, std::nullopt}));
    EXPECT_EQ(t.offsetFound, (PerChannel{-0.3, std::nullopt}));
    EXPECT_EQ(t.offsetLeft, (PerChannel{-0.5, std::nullopt}));
    EXPECT_EQ(t.instrument, "REF-7");
    EXPECT_DOUBLE_EQ(t.tolerance, 0.15);
    EXPECT_EQ(t.chain, ChainState::Verified);
    EXPECT_TRUE(QFileInfo::exists(t.path));
    EXPECT_EQ(QFileInfo(t.path).fileName(), t.file);

    const HistoryRow& c = rows[1];
    EXPECT_EQ(c.kind, "check");
    EXPECT_EQ(c.asFoundError, (PerChannel{std::nullopt, -0.07}));
    EXPECT_EQ(c.asLeftError, (PerChannel{std::nullopt, -0.07}));
    EXPECT_EQ(c.instrument, "");
}

// Records added, removed and edited behind the index's back are found at the next query, by
// name, size and time; nothing else is read again.
TEST_F(Index, FollowsTheFolderChangedBehindItsBack) {
    const QString first = write(Trim(0, "SN-1", 0.10));
    const QString second = write(Trim(1, "SN-1", 0.12));
    RecordIndex index(folder());
    EXPECT_EQ(index.rows().size(), 2u);
    EXPECT_EQ(index.lastUpdate().added, 2);
    EXPECT_TRUE(index.lastUpdate().rebuilt);  // there was none

    EXPECT_EQ(index.rows().size(), 2u);
    EXPECT_EQ(index.lastUpdate().added + index.lastUpdate().changed + index.lastUpdate().removed,
              0);
    EXPECT_FALSE(index.lastUpdate().rebuilt);

    const QString third = write(Trim(2, "SN-1", 0.11));
    std::vector<HistoryRow> rows = index.rows();
    EXPECT_EQ(files(rows), QStringList({QFileInfo(first).fileName(), QFileInfo(second).fileName(),
                                        QFileInfo(third).fileName()}));
    EXPECT_EQ(index.lastUpdate().added, 1);

    // An edit of the same size: "王工" becomes "李工".
    QByteArray text;
    {
        QFile f(second);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        text = f.readAll();
    }
    text.replace(QStringLiteral("王工").toUtf8(), QStringLiteral("李工").toUtf8());
    Rewrite(second, text);
    rows = index.rows();
    EXPECT_EQ(index.lastUpdate().changed, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].operatorName, QStringLiteral("李工"));
    EXPECT_EQ(rows[1].chain, ChainState::Changed);
    EXPECT_EQ(rows[0].chain, ChainState::Verified);

    ASSERT_TRUE(QFile::remove(first));
    rows = index.rows();
    EXPECT_EQ(index.lastUpdate().removed, 1);
    EXPECT_EQ(files(rows),
              QStringList({QFileInfo(second).fileName(), QFileInfo(third).fileName()}));
    const std::vector<ChainFinding> findings = index.findings();
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].file, QFileInfo(first).fileName());
    EXPECT_EQ(findings[0].state, ChainState::Removed);
    EXPECT_EQ(findings[1].state, ChainState::Changed);

    // A start later: the index as it was left, nothing read again, the findings kept.
    RecordIndex again(folder());
    EXPECT_EQ(files(again.rows()), files(rows));
    EXPECT_FALSE(again.lastUpdate().rebuilt);
    EXPECT_EQ(again.lastUpdate().added + again.lastUpdate().changed, 0);
    EXPECT_EQ(again.findings().size(), 2u);
    EXPECT_EQ(again.rows()[0].chain, ChainState::Changed);
}

// The chain file moved on or gone without a record file changing is judged again.
TEST_F(Index, TheChainFileGoneIsFound) {
    write(Trim(0, "SN-1", 0.10));
    RecordIndex index(folder());
    EXPECT_TRUE(index.rows().size() == 1u && index.findings().empty());
    ASSERT_TRUE(QFile::remove(folder() + "/" + ChainFileName()));
    index.rows();
    ASSERT_EQ(index.findings().size(), 1u);
    EXPECT_EQ(index.findings()[0].file, ChainFileName());
    EXPECT_EQ(index.findings()[0].state, ChainState::Removed);
}

// A damaged index, or one of another version, is made anew from the files with a line in the
// log and nothing else; so is one removed while in use.
TEST_F(Index, ADamagedIndexIsMadeAnew) {
    write(Trim(0, "SN-1", 0.10));
    write(Trim(1, "SN-2", 0.10));
    const QString database = IndexFileFor(folder());
    const auto expectWhole = [&](const char* what, const QStringList& logged) {
        LogCapture log;
        RecordIndex index(folder());
        const std::vector<HistoryRow> rows = index.rows();
        EXPECT_EQ(rows.size(), 2u) << what;
        EXPECT_TRUE(index.error().isEmpty()) << what << index.error().toStdString();
        EXPECT_TRUE(index.lastUpdate().rebuilt) << what;
        ASSERT_EQ(log.lines.size(), logged.size()) << what << log.lines.join("\n").toStdString();
        for (int i = 0; i < logged.size(); ++i)
            EXPECT_TRUE(log.lines[i].contains(logged[i])) << what << log.lines[i].toStdString();
    };
    expectWhole("missing", {"made from the records"});
    {
        QFile f(database);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
    }
    QFile::remove(database + "-wal");
    QFile::remove(database + "-shm");
    expectWhole("garbage", {"damaged"});
    {
        // Cut short: the header says more pages than there are.
        QFile f(database);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(1500));
    }
    QFile::remove(database + "-wal");
    QFile::remove(database + "-shm");
    {
        LogCapture log;
        RecordIndex index(folder());
        EXPECT_EQ(index.rows().size(), 2u) << "cut short";
        EXPECT_TRUE(index.lastUpdate().rebuilt);
        EXPECT_EQ(log.lines.size(), 1) << log.lines.join("\n").toStdString();
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "version-test");
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("PRAGMA user_version = 99");
        db.close();
    }
    QSqlDatabase::removeDatabase("version-test");
    expectWhole("another version", {"another version"});

    // Removed while an index has it open: the next query makes it again.
    RecordIndex open(folder());
    EXPECT_EQ(open.rows().size(), 2u);
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(database + suffix);
    write(Trim(2, "SN-3", 0.10));
    EXPECT_EQ(open.rows().size(), 3u) << open.error().toStdString();
}

// An index that cannot be kept in the cache still answers, made in memory.
TEST_F(Index, ACacheThatCannotBeWrittenKeepsTheIndexInMemory) {
    write(Trim(0, "SN-1", 0.10));
    {
        QFile plain(dir.filePath("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    LogCapture log;
    RecordIndex index(folder(), dir.filePath("plain/index.sqlite"));
    EXPECT_EQ(index.rows().size(), 1u) << index.error().toStdString();
    EXPECT_EQ(log.lines.size(), 1);
}

TEST_F(Index, AFolderThatCannotBeReadIsAnError) {
    RecordIndex index(dir.filePath("nowhere"));
    EXPECT_TRUE(index.rows().empty());
    EXPECT_TRUE(index.error().contains(dir.filePath("nowhere"))) << index.error().toStdString();
}

// Filters by serial, tag and time; the drift of a row is judged against its module's record
// before it, whether or not the filter shows that one.
TEST_F(Index, FiltersBySerialTagAndSince) {
    write(Trim(0, "SN-1", 0.05));
    write(Trim(1, "SN-2", 0.05));
    ModuleRecord moved = Trim(2, "SN-1", 0.25);  // drifted, and now at another place
    moved.tag = QStringLiteral("TT-202");
    const QString movedFile = QFileInfo(write(moved)).fileName();
    ModuleRecord unnamed = Trim(3, "", 0.05);  // no serial: its tag is its key
    unnamed.tag = QStringLiteral("TT-303");
    write(unnamed);

    RecordIndex index(folder());
    EXPECT_EQ(index.rows().size(), 4u);
    EXPECT_EQ(index.rows(By("SN-1")).size(), 2u);
    EXPECT_EQ(index.rows(By("", "TT-101")).size(), 2u);
    EXPECT_EQ(index.rows(By("SN-1", "TT-101")).size(), 1u);
    EXPECT_TRUE(index.rows(By("SN-9")).empty());
    EXPECT_TRUE(index.error().isEmpty());
    const std::vector<HistoryRow> since = index.rows(By("", "", kStart.addSecs(120)));
    ASSERT_EQ(since.size(), 2u);
    EXPECT_EQ(since[0].file, movedFile);
    EXPECT_TRUE(since[0].drift);
    EXPECT_EQ(since[1].moduleKey(), "TT-303");
    const std::vector<HistoryRow> tagged = index.rows(By("", "TT-202"));
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_TRUE(tagged[0].drift);
}

// Drift: |as-found error| on a channel up on the module's record before it by more than half
// that record's tolerance; exactly half is no drift.
TEST_F(Index, DriftIsMarkedBeyondHalfTheEarlierTolerance) {
    struct Case {
        const char* what;
        double before, tolerance, now;
        bool drift;
    };
    const std::vector<Case> cases = {
        {"exactly half", 0.10, 0.2, 0.20, false},
        {"a hundredth more", 0.10, 0.2, 0.21, true},
        {"exactly half, by a negative error", 0.10, 0.2, -0.20, false},
        {"beyond, by a negative error", -0.10, 0.2, -0.21, true},
        {"smaller", 0.30, 0.2, 0.05, false},
        {"the earlier tolerance rules", 0.10, 0.5, 0.30, false},
        {"half of an odd tolerance", 0.00, 0.15, 0.08, true},
        {"just within half of an odd tolerance", 0.00, 0.15, 0.07, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        write(Trim(0, "SN-1", c.before, c.tolerance));
        write(Trim(1, "SN-1", c.now, 0.01));
        RecordIndex index(folder());
        const std::vector<HistoryRow> rows = index.rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_FALSE(rows[0].drift);
        EXPECT_EQ(rows[1].drift, c.drift);
    }
}

// The record before is the same module's, in time order, with that channel's error: another
// module, a record without the channel between, and a record filed late are taken as such.
TEST_F(Index, DriftComparesTheSameModulesRecordBeforeInTime) {
    write(Trim(0, "SN-1", 0.05));
    ModuleRecord other = Trim(1, "SN-2", 0.0);  // another module between
    write(other);
    ModuleRecord ch2Only = Trim(2, "SN-1", 0.0);
    ch2Only.asFoundError.clear();
    ch2Only.asFoundError[Item::Ch2] = 0.5;
    write(ch2Only);
    write(Trim(4, "SN-1", 0.30));
    // Filed last, but earlier in time than the 0.30 and after the 0.05: the 0.30 is judged
    // against it.
    write(Trim(3, "SN-1", 0.25));

    RecordIndex index(folder());
    const std::vector<HistoryRow> rows = index.rows(By("SN-1"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows[1].drift);  // ch2's first
    EXPECT_TRUE(rows[2].drift);   // 0.25 against 0.05
    EXPECT_FALSE(rows[3].drift);  // 0.30 against 0.25
    EXPECT_EQ(rows[2].asFoundError[0], 0.25);
}

// Two indexes open at once on one folder, each on a connection of its own.
TEST_F(Index, TwoIndexesAtOnce) {
    write(Trim(0, "SN-1", 0.10));
    RecordIndex a(folder()), b(folder());
    EXPECT_EQ(a.rows().size(), 1u);
    EXPECT_EQ(b.rows().size(), 1u);
    write(Trim(1, "SN-1", 0.10));
    EXPECT_EQ(b.rows().size(), 2u);
    EXPECT_EQ(a.rows().size(), 2u);
    EXPECT_TRUE(a.error().isEmpty() && b.error().isEmpty());
}

// Records of any age are rows: an old one without a hash is unchecked; a file that is no
// record is no row, but is a changed one for the chain.
TEST_F(Index, OldRecordsAndFilesThatAreNoRecord) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile old(folder() + "/20260301-080000-000-TT-101.json");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(R"({"time": "2026-03-01T08:00:00.000+08:00", "tag": "TT-101", "result": "fail",
                      "profile": {"tolerance": 0.3}})");
        QFile broken(folder() + "/20260302-080000-000-TT-101.json");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("{\"time\": ");
    }
    write(Trim(0, "SN-1", 0.10));
    RecordIndex index(folder());
    const std::vector<HistoryRow> rows = index.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].chain, ChainState::Unchecked);
    EXPECT_EQ(rows[0].kind, "");
    EXPECT_EQ(rows[0].moduleKey(), "TT-101");
    EXPECT_DOUBLE_EQ(rows[0].tolerance, 0.3);
    EXPECT_FALSE(rows[0].passed);
    EXPECT_EQ(rows[1].chain, ChainState::Verified);
    ASSERT_EQ(index.findings().size(), 2u);
    EXPECT_EQ(index.findings()[1].file, "20260302-080000-000-TT-101.json");
    EXPECT_EQ(index.findings()[1].state, ChainState::Changed);
}

}  // namespace
}  // namespace kx72::test
