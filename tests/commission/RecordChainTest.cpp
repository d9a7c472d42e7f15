// The chain of the records in a folder: each record's hash and its predecessor's as WriteRecord
// files them, and what verifying a folder finds after a record was edited, removed or put in.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <thread>
#include <vector>

#include "Record.h"
#include "RecordChain.h"
#include "ScopedEnv.h"

namespace kx72::test {
namespace {

using namespace kx72::commission;

const QDateTime kStart(QDate(2026, 4, 1), QTime(9, 0), QTimeZone(8 * 3600));

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QJsonObject ReadJson(const QString& path) {
    return QJsonDocument::fromJson(ReadAll(path)).object();
}

void WriteJson(const QString& path, const QJsonObject& o) {
    WriteAll(path, QJsonDocument(o).toJson(QJsonDocument::Indented));
}

// A trim of one module, minutes after the start.
ModuleRecord Trim(int minute, const QString& serial = QStringLiteral("SN-1")) {
    ModuleRecord r;
    r.time = kStart.addSecs(60 * minute);
    r.kind = QStringLiteral("trim");
    r.operatorName = QStringLiteral("王工");
    r.tag = QStringLiteral("TT-101");
    r.serial = serial;
    r.asFoundError[Item::Ch1] = 0.12;
    r.passed = true;
    return r;
}

std::vector<std::pair<QString, ChainState>> Found(const std::vector<ChainFinding>& findings) {
    std::vector<std::pair<QString, ChainState>> out;
    for (const ChainFinding& f : findings)
        out.emplace_back(f.file.isEmpty() ? QStringLiteral("after ") + f.after : f.file, f.state);
    return out;
}

class Chain : public ::testing::Test {
public:
    QString folder() const { return dir.filePath("records"); }
    QString csv() const { return dir.filePath("records/records.csv"); }
    QString at(const QString& name) const { return folder() + "/" + name; }
    // n records of one module, a minute apart; their file names.
    QStringList fill(int n) {
        QStringList names;
        for (int i = 0; i < n; ++i) {
            const RecordWritten w = WriteRecord(Trim(i), csv());
            EXPECT_TRUE(w.ok) << w.error.toStdString();
            names << QFileInfo(w.jsonPath).fileName();
        }
        return names;
    }
    std::vector<std::pair<QString, ChainState>> verify() {
        const ChainVerification v = VerifyFolder(folder());
        EXPECT_TRUE(v.error.isEmpty()) << v.error.toStdString();
        return Found(v.findings);
    }

    QTemporaryDir dir;
};

// Each record names the one filed before it; the chain file has a line per record in order,
// the last one the head; a folder as written verifies without a finding.
TEST_F(Chain, EachRecordNamesThePreviousAndTheChainFileTheirOrder) {
    const QStringList names = fill(3);
    const std::vector<ChainEntry> lines = ParseChainFile(ReadAll(at(ChainFileName())));
    ASSERT_EQ(lines.size(), 3u);
    QJsonValue previous;  // null for the first
    for (int i = 0; i < 3; ++i) {
        const QJsonObject record = ReadJson(at(names[i]));
        EXPECT_EQ(record.value("previous"), previous) << i;
        const QString sha = record.value("sha256").toString();
        EXPECT_EQ(sha, RecordHash(record));
        EXPECT_EQ(lines[i].sha256, sha);
        EXPECT_EQ(lines[i].file, names[i]);
        previous = sha;
    }
    EXPECT_TRUE(verify().empty());
    EXPECT_FALSE(VerifyFolder(folder()).failed());
    EXPECT_EQ(VerifyFolder(folder()).records, 3);
    // The lock is given up: nothing of it is left in the folder.
    EXPECT_FALSE(QFileInfo::exists(at(ChainLockFileName())));
}

// The hash is of the content, not of its layout: the canonical content is the compact JSON of
// the record without its hash, keys sorted.
TEST(RecordHash, IsOfTheCompactContentWithoutTheHash) {
    QJsonObject record{{"tag", "TT-101"}, {"operator", QStringLiteral("王工")}, {"result", "pass"}};
    const QByteArray canonical = R"({"operator":"王工","result":"pass","tag":"TT-101"})";
    EXPECT_EQ(CanonicalRecordContent(record), canonical);
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(RecordHash(record), expected);
    record.insert("sha256", "whatever it said");
    EXPECT_EQ(RecordHash(record), expected);
}

// A figure hashes the same written and read back, in whatever form the writer puts it: as
// verifying reads the file, not the object that was written.
TEST(RecordHash, AFigureHashesTheSameWrittenAndReadBack) {
    for (const double v : {0.0, -0.0, 25.0, -0.3, 0.125, 1e-4, 1e15, 1e16, 1e21, 1.0 / 3}) {
        const QJsonObject record{{"error", v}, {"points", QJsonArray{v, QJsonObject{{"e", v}}}}};
        const QByteArray file = QJsonDocument(record).toJson(QJsonDocument::Indented);
        EXPECT_EQ(RecordHash(QJsonDocument::fromJson(file).object()), RecordHash(record)) << v;
    }
}

// What verifying finds in a folder of four records after one thing was done behind the
// program's back; changed, removed and inserted fail the folder.
TEST_F(Chain, FindsEveryRecordChangedRemovedOrPutIn) {
    struct Case {
        const char* what;
        std::function<void(Chain&, const QStringList&)> tamper;
        // The findings, by the record's index in the folder (-1: the chain file); for a
        // record gone without a line to name it, -(2 + i): the record i after it.
        std::vector<std::pair<int, ChainState>> expected;
    };
    const auto edit = [](Chain& c, const QString& name, bool rehash) {
        QJsonObject o = ReadJson(c.at(name));
        o.insert("operator", "someone else");
        if (rehash)
            o.insert("sha256", RecordHash(o));
        WriteJson(c.at(name), o);
    };
    // A record of the same module written by hand, linked to the record at link (or to none).
    const auto forge = [](Chain& c, const QStringList& names, int link) {
        QJsonObject o = ReadJson(c.at(names[1]));
        o.insert("time", "2026-04-01T09:01:30.000+08:00");
        o.insert("previous", link < 0 ? QJsonValue() : ReadJson(c.at(names[link])).value("sha256"));
        o.insert("sha256", RecordHash(o));
        WriteJson(c.at("20260401-090130-000-TT-101.json"), o);
    };
    const std::vector<Case> cases = {
        {"an operator edited",
         [&](Chain& c, const QStringList& n) { edit(c, n[1], false); },
         {{1, ChainState::Changed}}},
        {"an edit given a new hash",
         [&](Chain& c, const QStringList& n) { edit(c, n[1], true); },
         {{1, ChainState::Changed}}},
        {"a link edited",
         [](Chain& c, const QStringList& n) {
             QJsonObject o = ReadJson(c.at(n[2]));
             o.insert("previous", QString(64, 'a'));
             WriteJson(c.at(n[2]), o);
         },
         {{2, ChainState::Changed}}},
        {"a record cut short",
         [](Chain& c, const QStringList& n) {
             WriteAll(c.at(n[1]), ReadAll(c.at(n[1])).left(200));
         },
         {{1, ChainState::Changed}}},
        {"one from the middle removed",
         [](Chain& c, const QStringList& n) { QFile::remove(c.at(n[1])); },
         {{1, ChainState::Removed}}},
        {"the newest removed",
         [](Chain& c, const QStringList& n) { QFile::remove(c.at(n[3])); },
         {{3, ChainState::Removed}}},
        {"the first removed",
         [](Chain& c, const QStringList& n) { QFile::remove(c.at(n[0])); },
         {{0, ChainState::Removed}}},
        {"one put in after the second",
         [&](Chain& c, const QStringList& n) { forge(c, n, 1); },
         {{4, ChainState::Inserted}}},
        {"one put in as a first",
         [&](Chain& c, const QStringList& n) { forge(c, n, -1); },
         {{4, ChainState::Inserted}}},
        {"a copy under another name",
         [](Chain& c, const QStringList& n) {
             QFile::copy(c.at(n[2]), c.at("20260401-090230-000-TT-101.json"));
         },
         {{4, ChainState::Inserted}}},
        {"the chain file removed",
         [](Chain& c, const QStringList&) { QFile::remove(c.at(ChainFileName())); },
         {{-1, ChainState::Removed}}},
        {"the chain file removed and one from the middle",
         [](Chain& c, const QStringList& n) {
             QFile::remove(c.at(ChainFileName()));
             QFile::remove(c.at(n[1]));
         },
         {{-1, ChainState::Removed}, {-(2 + 2), ChainState::Removed}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QDir(folder()).removeRecursively();
        QStringList names = fill(4);
        k.tamper(*this, names);
        names << "20260401-090130-000-TT-101.json";
        if (QFileInfo::exists(at("20260401-090230-000-TT-101.json")))
            names.last() = "20260401-090230-000-TT-101.json";
        std::vector<std::pair<QString, ChainState>> expected;
        for (const auto& [index, state] : k.expected) {
            if (index == -1)
                expected.emplace_back(ChainFileName(), state);
            else if (index < -1)
                expected.emplace_back("after " + names[-index - 2], state);
            else
                expected.emplace_back(names[index], state);
        }
        std::sort(expected.begin(), expected.end());
        auto found = verify();
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
        EXPECT_TRUE(VerifyFolder(folder()).failed());
    }
}

// Records written before records had a hash are listed, and no failure; the chain starts
// after them.
TEST_F(Chain, OldRecordsAreUncheckedAndTheChainStartsAfterThem) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString old = "20260301-080000-000-TT-101.json";
    WriteJson(at(old), QJsonObject{{"time", "2026-03-01T08:00:00.000+08:00"},
                                   {"tag", "TT-101"},
                                   {"result", "pass"}});
    const QStringList names = fill(2);
    EXPECT_TRUE(ReadJson(at(names[0])).value("previous").isNull());
    EXPECT_EQ(verify(),
              (std::vector<std::pair<QString, ChainState>>{{old, ChainState::Unchecked}}));
    EXPECT_FALSE(VerifyFolder(folder()).failed());
}

// A record that could not be filed goes to the unsaved folder off the chain, the head left
// where it was; moved into its folder later it is told as recovered, and is no failure. A
// record without the fallback's mark and off the chain is one put in.
TEST_F(Chain, ARecordFromTheUnsavedFolderIsRecoveredNotInserted) {
    const ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(dir.filePath("state")));
    const QStringList names = fill(2);
    const QByteArray chainBefore = ReadAll(at(ChainFileName()));
    // records.csv made a folder: the record cannot be filed there, after the lock was taken.
    const QString blocked = folder() + "/blocked.csv";
    ASSERT_TRUE(QDir().mkpath(blocked));
    const RecordWritten w = WriteRecord(Trim(5), blocked);
    ASSERT_FALSE(w.ok);
    ASSERT_FALSE(w.unsavedPath.isEmpty()) << w.failureText().toStdString();
    EXPECT_EQ(ReadAll(at(ChainFileName())), chainBefore);
    const QJsonObject kept = ReadJson(w.unsavedPath);
    EXPECT_TRUE(kept.value("previous").isNull());
    EXPECT_EQ(kept.value("sha256"), QJsonValue(RecordHash(kept)));
    EXPECT_EQ(kept.value(UnsavedKey()), QJsonValue(w.error));

    const QString moved = QFileInfo(w.unsavedPath).fileName();
    ASSERT_TRUE(QFile::rename(w.unsavedPath, at(moved)));
    EXPECT_EQ(verify(),
              (std::vector<std::pair<QString, ChainState>>{{moved, ChainState::Recovered}}));
    EXPECT_FALSE(VerifyFolder(folder()).failed());
    // The next record follows the head as it was.
    const RecordWritten next = WriteRecord(Trim(6), csv());
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(ReadJson(next.jsonPath).value("previous"), ReadJson(at(names[1])).value("sha256"));
    EXPECT_EQ(verify().size(), 1u);

    // Without the mark it is a record put in after the fact.
    QJsonObject unmarked = ReadJson(at(moved));
    unmarked.remove(UnsavedKey());
    unmarked.insert("sha256", RecordHash(unmarked));
    WriteJson(at(moved), unmarked);
    EXPECT_EQ(verify(),
              (std::vector<std::pair<QString, ChainState>>{{moved, ChainState::Inserted}}));
    // With it, but edited afterwards, it is changed.
    QJsonObject edited = kept;
    edited.insert("operator", "someone else");
    WriteJson(at(moved), edited);
    EXPECT_EQ(verify(),
              (std::vector<std::pair<QString, ChainState>>{{moved, ChainState::Changed}}));
}

// A chain file that cannot take the record's line is found before the work, and a record
// written all the same goes whole to the unsaved folder, the chain as it was.
TEST_F(Chain, AChainFileThatCannotBeWrittenIsFoundBeforeTheWork) {
    const ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(dir.filePath("state")));
    ASSERT_TRUE(QDir().mkpath(at(ChainFileName())));  // a folder: no one can append to it
    const QString why = CheckRecordCanBeFiled(csv());
    EXPECT_TRUE(why.contains(at(ChainFileName()))) << why.toStdString();
    const RecordWritten w = WriteRecord(Trim(0), csv());
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.error.contains(at(ChainFileName()))) << w.error.toStdString();
    EXPECT_FALSE(w.unsavedPath.isEmpty());
    // Nothing of it is left in the folder.
    EXPECT_EQ(QDir(folder()).entryList({"*.json"}, QDir::Files).size(), 0);
    EXPECT_TRUE(ReadAll(csv()).isEmpty());
}

// Two writers at once into one folder make one chain, in the order they wrote: each record
// names the one written just before it, whoever wrote that.
TEST_F(Chain, TwoWritersAtOnceMakeOneChain) {
    constexpr int kEach = 25;
    const auto writer = [this](int first) {
        for (int i = 0; i < kEach; ++i) {
            const RecordWritten w = WriteRecord(Trim(first + i, QString::number(first)), csv());
            EXPECT_TRUE(w.ok) << w.error.toStdString();
        }
    };
    std::thread a(writer, 0), b(writer, 1000);
    a.join();
    b.join();
    const std::vector<ChainEntry> lines = ParseChainFile(ReadAll(at(ChainFileName())));
    ASSERT_EQ(lines.size(), 2u * kEach);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QJsonObject record = ReadJson(at(lines[i].file));
        EXPECT_EQ(record.value("previous"), i == 0 ? QJsonValue() : QJsonValue(lines[i - 1].sha256))
            << i;
    }
    EXPECT_TRUE(verify().empty());
    EXPECT_EQ(VerifyFolder(folder()).records, 2 * kEach);
}

// A writer that died holding the lock does not stop the next one.
TEST_F(Chain, ALockLeftByAWriterThatDiedIsTakenOver) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(at(ChainLockFileName()));
        ::_exit(lock.tryLock(0) ? 0 : 1);  // ends without giving it up
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(at(ChainLockFileName())));
    const RecordWritten w = WriteRecord(Trim(0), csv());
    EXPECT_TRUE(w.ok) << w.error.toStdString();
    EXPECT_TRUE(verify().empty());
}

// The hash can be computed with another tool: Python's json with sorted keys, no spaces and
// UTF-8 gives the same canonical content, on a record as written.
TEST_F(Chain, PythonComputesTheSameHash) {
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    ModuleRecord r = Trim(0);
    r.operatorName = QStringLiteral("王工 \"quoted\"\n\tand a tab");
    r.warnings << QStringLiteral("TUR 低于 4");
    r.asFoundError[Item::Ch2] = -0.004;  // written as 0 (a negative zero)
    r.tolerance = 0.15;
    const RecordWritten w = WriteRecord(r, csv());
    ASSERT_TRUE(w.ok);
    QProcess p;
    p.start(python, {"-c",
                     "import hashlib, json, sys\n"
                     "r = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                     "r.pop('sha256')\n"
                     "print(hashlib.sha256(json.dumps(r, sort_keys=True, separators=(',', ':'), "
                     "ensure_ascii=False).encode()).hexdigest())",
                     w.jsonPath});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(),
              ReadJson(w.jsonPath).value("sha256").toString());
}

}  // namespace
}  // namespace kx72::test
