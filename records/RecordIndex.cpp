/*
 * Keeps an SQLite cache of the JSON record files in one folder and answers history queries from
 * it. An update compares size and modification time with the stored marks, reads the files that
 * differ and drops the rows of those that are gone. It then judges the chain and the drift over
 * the whole table, in the same transaction. The files stay the source: an index that cannot be
 * used is made anew from them, or kept in memory. rows() updates the index before it queries,
 * while findings() and lastUpdate() report what the latest update left.
 */
#include "RecordIndex.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>

namespace kx72::records {

Q_LOGGING_CATEGORY(lcRecords, "kx72.records")

using commission::ChainEntry;
using commission::ChainLink;

namespace {

// Another layout of the tables is another version: the index is made anew from the files.
constexpr int kSchemaVersion = 1;

// time_ms stays NULL for a file without a valid time, which keeps it out of the history but not
// out of the chain check. drift and chain have defaults because store() leaves them to judge(). A
// change to the columns needs another kSchemaVersion, or existing index files keep the old tables.
const char* const kSchema[] = {
    "CREATE TABLE files ("
    " name TEXT PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL,"
    " parsed INTEGER NOT NULL, hashed INTEGER NOT NULL, sha TEXT, actual TEXT, previous TEXT,"
    " unsaved INTEGER NOT NULL,"
    " time_ms INTEGER, time_offset INTEGER,"
    " kind TEXT, tag TEXT, serial TEXT, operator TEXT, passed INTEGER,"
    " af1 REAL, af2 REAL, al1 REAL, al2 REAL, of1 REAL, of2 REAL, ol1 REAL, ol2 REAL,"
    " instrument TEXT, tolerance REAL, module TEXT,"
    " drift INTEGER NOT NULL DEFAULT 0, chain INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX files_by_time ON files (time_ms, name)",
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)",
};

// What the index keeps of a file to tell that it changed.
struct FileMark {
    // -1 is no real file size, so a default mark differs from that of a file that could be
    // measured.
    qint64 size = -1;
    qint64 mtime = 0;
    bool operator==(const FileMark&) const = default;
};

// Modification times to the nanosecond where the file system keeps them.
FileMark MarkOf(const std::filesystem::directory_entry& entry) {
    // Either failure gives the default mark: the file is still listed, and is read again once its
    // size and time can be had.
    std::error_code error;
    FileMark mark;
    mark.size = static_cast<qint64>(entry.file_size(error));
    if (error)
        return {};
    const auto time = entry.last_write_time(error);
    if (error)
        return {};
    mark.mtime = static_cast<qint64>(time.time_since_epoch().count());
    return mark;
}

// Wide characters on Windows, Qt's file name encoding elsewhere, so that names outside ASCII reach
// the same file through std::filesystem as through QFile.
std::filesystem::path PathOf(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The JSON files of a folder, by name; none (and why in error) when it cannot be listed.
std::optional<std::map<QString, FileMark>> ListFolder(const QString& folder, QString& error) {
    std::map<QString, FileMark> out;
    std::error_code code;
    // A folder that cannot be opened must come back as an error and not as an empty list, which
    // update() would take as all records removed.
    std::filesystem::directory_iterator it(PathOf(folder), code);
    if (code) {
        error = QCoreApplication::translate("RecordIndex", "无法读取记录文件夹 %1: %2")
                    .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(code.message()));
        return std::nullopt;
    }
    for (const std::filesystem::directory_entry& entry : it) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
#ifdef Q_OS_WIN
        const QString name = QString::fromStdWString(entry.path().filename().wstring());
#else
        const QString name = QFile::decodeName(entry.path().filename().string().c_str());
#endif
        // The ending is compared without case, so A.JSON counts as well.
        if (!name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
            continue;
        out[name] = MarkOf(entry);
    }
    return out;
}

// A number written as a string, a null or a missing key gives none, so it cannot pass for an error
// of 0.
std::optional<double> NumberOf(const QJsonValue& v) {
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// A typed NULL stands for a missing figure, and OptionalOf() turns it back into none: 0.0 and no
// figure stay apart in the table.
QVariant Column(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

std::optional<double> OptionalOf(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

// -1 for another name; callers must test for it before they index a PerChannel.
int ChannelIndex(const QString& name) {
    if (name == QLatin1String("ch1"))
        return 0;
    if (name == QLatin1String("ch2"))
        return 1;
    return -1;
}

// A record file as the index keeps it.
struct Entry {
    FileMark mark;
    ChainLink link;
    bool record = false;  // a JSON object with a time: a row of the history
    qint64 timeMs = 0;
    int timeOffset = 0;
    QString kind, tag, serial, operatorName, instrument;
    bool passed = false;
    PerChannel asFound, asLeft, offsetFound, offsetLeft;
    double tolerance = 0.2;
};

// What the history shows of a record's JSON.
void TakeRecord(Entry& e, const QJsonObject& o) {
    const QDateTime time =
        QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    // Without a valid time the other fields are still filled in, but store() writes NULL for the
    // time and rows() leaves the file out.
    e.record = time.isValid();
    e.timeMs = time.toMSecsSinceEpoch();
    e.timeOffset = time.offsetFromUtc();
    e.kind = o.value(QStringLiteral("kind")).toString();
    e.tag = o.value(QStringLiteral("tag")).toString();
    e.serial = o.value(QStringLiteral("serial")).toString();
    e.operatorName = o.value(QStringLiteral("operator")).toString();
    e.passed = o.value(QStringLiteral("result")).toString() == QLatin1String("pass");
    e.instrument =
        o.value(QStringLiteral("instrument")).toObject().value(QStringLiteral("id")).toString();
    // A record written before records had their own tolerance was judged by its profile's.
    const QJsonValue tolerance =
        o.contains(QStringLiteral("tolerance"))
            ? o.value(QStringLiteral("tolerance"))
            : o.value(QStringLiteral("profile")).toObject().value(QStringLiteral("tolerance"));
    // The profile is asked just when the record has no tolerance key. A value that is there but is
    // no number gives 0.2, as does one found in neither place.
    e.tolerance = tolerance.toDouble(0.2);

    const QJsonObject found = o.value(QStringLiteral("as_found_error")).toObject();
    const QJsonObject asFound = o.value(QStringLiteral("as_found")).toObject();
    const QJsonObject asLeft = o.value(QStringLiteral("as_left")).toObject();
    // Index 0 is ch1 and offset1 in the JSON, index 1 is ch2 and offset2.
    for (int c = 0; c < 2; ++c) {
        const QString ch = QStringLiteral("ch%1").arg(c + 1);
        const QString offset = QStringLiteral("offset%1").arg(c + 1);
        e.asFound[c] = NumberOf(found.value(ch));
        e.offsetFound[c] = NumberOf(asFound.value(offset));
        e.offsetLeft[c] = NumberOf(asLeft.value(offset));
    }
    // After the work: each channel's last trim.
    for (const QJsonValue& t : o.value(QStringLiteral("trims")).toArray()) {
        const QJsonObject trim = t.toObject();
        // Later trims overwrite earlier ones, so the order in the array decides: errors after of
        // 0.08 and then 0.02 leave 0.02. A last trim without a number leaves none.
        const int c = ChannelIndex(trim.value(QStringLiteral("channel")).toString());
        if (c >= 0)
            e.asLeft[c] = NumberOf(trim.value(QStringLiteral("error_after")));
    }
    // A check changes nothing: found and left are its worst point.
    if (e.kind == QLatin1String("check")) {
        const int c = ChannelIndex(o.value(QStringLiteral("channel")).toString());
        // Compared without sign but kept with it: points of 0.05, -0.12 and 0.08 give -0.12.
        // Points without a numeric error are passed over.
        std::optional<double> worst;
        for (const QJsonValue& p : o.value(QStringLiteral("points")).toArray())
            if (const auto error = NumberOf(p.toObject().value(QStringLiteral("error"))))
                if (!worst || std::fabs(*error) > std::fabs(*worst))
                    worst = error;
        if (c >= 0) {
            // The left figure is replaced outright, while a found error that the record states
            // itself is kept.
            e.asLeft[c] = worst;
            if (!e.asFound[c])
                e.asFound[c] = worst;
        }
    }
}

// mark was taken before the file is read. If the file is written in between, the next listing
// shows another mark and it is read again; a mark taken after the read could hide that change.
Entry ReadEntry(const QString& path, const QString& name, const FileMark& mark) {
    Entry e;
    e.mark = mark;
    QFile file(path);
    // A file that cannot be opened gives no bytes and fails to parse like a broken one. It still
    // gets an entry, so the chain check sees it.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        e.link = commission::LinkOf(name, bytes);
        return e;
    }
    const QJsonObject o = document.object();
    e.link = commission::LinkOf(name, o);
    TakeRecord(e, o);
    return e;
}

// Whole thousandths, so that a difference right on a limit does not depend on binary rounding:
// 0.15 and 0.05 become 150 and 50, exactly 100 apart.
long long Milli(double v) {
    return std::llround(v * 1000.0);
}

// Stored in the meta table so that an update that finds nothing changed can give the findings
// without judging again. The state is kept as its number, as in the chain column: if the values of
// ChainState move, kSchemaVersion must move too.
QString FindingsJson(const std::vector<ChainFinding>& findings) {
    QJsonArray out;
    for (const ChainFinding& f : findings)
        out.append(QJsonObject{{QStringLiteral("file"), f.file},
                               {QStringLiteral("state"), static_cast<int>(f.state)},
                               {QStringLiteral("after"), f.after}});
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// Text that is empty or holds no JSON array gives no findings.
std::vector<ChainFinding> FindingsFromJson(const QString& text) {
    std::vector<ChainFinding> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        out.push_back({o.value(QStringLiteral("file")).toString(),
                       static_cast<ChainState>(o.value(QStringLiteral("state")).toInt()),
                       o.value(QStringLiteral("after")).toString()});
    }
    return out;
}

// Qt keeps database connections by name in one table for the whole process, so each connection
// takes a number of its own from here.
QAtomicInteger<quint64> gConnections;

// A record's time again, in the offset from UTC it was written with.
QDateTime TimeAt(qint64 ms, int offsetSeconds) {
    // One zone per offset, so that a long history does not construct one for each row; kept per
    // thread, so no lock is needed. An offset of 28800 seconds is UTC+08:00.
    static thread_local std::map<int, QTimeZone> zones;
    auto zone = zones.find(offsetSeconds);
    if (zone == zones.end())
        zone = zones.emplace(offsetSeconds, QTimeZone(offsetSeconds)).first;
    return QDateTime::fromMSecsSinceEpoch(ms, zone->second);
}

}  // namespace

// Drift is judged among records that share this key. With neither serial nor tag it is empty, and
// judge() then marks no drift, since it would compare records of unrelated modules.
QString ModuleKey(const QString& serial, const QString& tag) {
    return serial.isEmpty() ? tag : serial;
}

QString IndexFileFor(const QString& folder) {
    // Made absolute and cleaned first, so that records, ./records and records/ under one working
    // directory lead to the same index file.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // 16 hex digits are the first 8 bytes of the hash: a short name of fixed length without the
    // separators of the path.
    const QByteArray id =
        QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/kx72/records-") + QString::fromLatin1(id) + QStringLiteral(".sqlite");
}

// The connection is opened at the first use and then stays open between updates. last and findings
// describe the latest update.
struct RecordIndex::State {
    QString folder, database;
    QString connection;
    QString error;
    QString sqlError;
    bool open = false;
    UpdateCount last;
    std::vector<ChainFinding> findings;

    // With false the handle is fetched without opening the database; opening is left to connect().
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    ~State() { close(); }

    void close() {
        if (connection.isEmpty())
            return;
        {
            // The handle has to be gone before removeDatabase(), which otherwise finds the
            // connection still in use; the inner block ends its life in time.
            QSqlDatabase d = db();
            d.close();
        }
        QSqlDatabase::removeDatabase(connection);
        connection.clear();
        open = false;
    }

    // A query that must work; false when it did not (the index is then damaged).
    bool exec(const QString& sql) {
        QSqlQuery q(db());
        if (q.exec(sql))
            return true;
        // Copied here because the query, and its error with it, is gone by the time a caller asks
        // why().
        sqlError = q.lastError().text();
        return false;
    }

    bool run(QSqlQuery& q) {
        if (q.exec())
            return true;
        sqlError = q.lastError().text();
        return false;
    }

    // The database's reason for the last statement that failed.
    QString why() const {
        const QString text = db().lastError().text();
        return text.isEmpty() ? sqlError : text;
    }

    // Opens the database file; ":memory:" when it cannot be had (a cache that cannot be
    // written): the index is then made from the files at every start.
    bool connect(const QString& file) {
        // An earlier connection goes first, so the same State can move on to a remade file or to
        // memory.
        close();
        connection = QStringLiteral("kx72-records-%1").arg(gConnections.fetchAndAddRelaxed(1));
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        d.setDatabaseName(file);
        // Another kx72ctl or the window may be bringing the same index up to date.
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        open = d.open();
        if (!open)
            error = d.lastError().text();
        return open;
    }

    int schemaVersion() {
        // -1 means unreadable and leads to remake(). 0 is what SQLite reports where no version was
        // set, as in a new file.
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            return -1;
        // A file that is no database answers the first read with an error.
        QSqlQuery probe(db());
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return -1;
        return q.value(0).toInt();
    }

    bool createSchema() {
        // Dropping files also drops files_by_time, so both can be created again.
        if (!exec(QStringLiteral("DROP TABLE IF EXISTS files")) ||
            !exec(QStringLiteral("DROP TABLE IF EXISTS meta")))
            return false;
        for (const char* sql : kSchema)
            if (!exec(QString::fromLatin1(sql)))
                return false;
        // Written last: a new file in which a table could not be made still has version 0, so the
        // next opening creates the tables again instead of taking them as complete.
        return exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    }

    // Opens the index, made anew when it is missing, of another version or damaged.
    bool ready() {
        if (open)
            return true;
        error.clear();
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
            error = QCoreApplication::translate("RecordIndex",
                                                "无法使用记录索引: 缺少 Qt 的 SQLite 驱动");
            return false;
        }
        if (openFile())
            return true;
        qCWarning(lcRecords, "the records index %s cannot be used (%s): kept in memory",
                  qPrintable(database), qPrintable(error));
        // The index in memory takes the file's place, so the file's failure stays in the log and
        // does not reach error().
        error.clear();
        last = {};
        last.rebuilt = true;
        if (connect(QStringLiteral(":memory:")) && createSchema())
            return true;
        error = QCoreApplication::translate("RecordIndex", "记录索引 %1 无法建立: %2")
                    .arg(database, why());
        close();
        return false;
    }

    // The index's own file, made anew when it is missing, damaged or of another version.
    bool openFile() {
        // SQLite creates a missing file but not its folder.
        QDir().mkpath(QFileInfo(database).absolutePath());
        // Asked before connect(), which may create the file.
        const bool existed = QFileInfo::exists(database);
        if (!connect(database))
            return false;
        // With a write-ahead log, readers can go on while another process writes. NORMAL syncs
        // less often; a commit lost in a power failure is made up at the next update, because the
        // old marks still differ from the files.
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        const int version = schemaVersion();
        if (version == kSchemaVersion)
            return true;
        if (version < 0) {
            qCWarning(lcRecords, "the records index %s is damaged: made anew from the records",
                      qPrintable(database));
            // A damaged file may not even let its tables be dropped, so it is removed. A readable
            // one of another version gets new tables further down.
            return remake() || fail();
        }
        if (existed && version != 0)
            qCInfo(lcRecords, "the records index %s is of another version: made anew",
                   qPrintable(database));
        else
            qCInfo(lcRecords, "the records index %s is made from the records",
                   qPrintable(database));
        last.rebuilt = true;
        return createSchema() || fail();
    }

    // Why the file could not be used, for the line in the log.
    bool fail() {
        // Read before close() takes the connection away; a reason already set by connect() is
        // kept.
        if (error.isEmpty())
            error = why();
        close();
        return false;
    }

    // The file removed and made again.
    bool remake() {
        // Closed first, since Windows does not remove a file that SQLite holds open. SQLite's side
        // files go as well, because a log left behind would belong to a database that is gone.
        close();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(database + QLatin1String(suffix));
        // Counts made against the old index are void: the update that follows starts from an empty
        // table and counts again.
        last = {};
        last.rebuilt = true;
        if (!connect(database))
            return false;
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        return createSchema();
    }

    // None both for a missing key and for a failed query. For the chain's mark either one means
    // that the chain is judged again.
    std::optional<QString> meta(const QString& key) {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec() || !q.next())
            return std::nullopt;
        return q.value(0).toString();
    }

    bool setMeta(const QString& key, const QString& value) {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)"));
        q.addBindValue(key);
        q.addBindValue(value);
        return run(q);
    }

    // A failed read gives no value and leads to remake(), while an empty map is a new index whose
    // files are all still to be read.
    std::optional<std::unordered_map<QString, FileMark>> marks() {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT name, size, mtime FROM files")))
            return std::nullopt;
        std::unordered_map<QString, FileMark> out;
        while (q.next())
            out[q.value(0).toString()] = {q.value(1).toLongLong(), q.value(2).toLongLong()};
        return out;
    }

    bool store(const QString& name, const Entry& e) {
        QSqlQuery q(db());
        // Values are bound by position, so the addBindValue() calls must keep the order of the 27
        // columns. REPLACE removes the old row of that name, which puts drift and chain back to 0
        // until judge() runs in the same transaction.
        q.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO files (name, size, mtime, parsed, hashed, sha, actual,"
            " previous, unsaved, time_ms, time_offset, kind, tag, serial, operator, passed,"
            " af1, af2, al1, al2, of1, of2, ol1, ol2, instrument, tolerance, module)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
            " ?, ?, ?)"));
        q.addBindValue(name);
        q.addBindValue(e.mark.size);
        q.addBindValue(e.mark.mtime);
        q.addBindValue(e.link.parsed ? 1 : 0);
        q.addBindValue(e.link.hashed ? 1 : 0);
        q.addBindValue(e.link.sha256);
        q.addBindValue(e.link.actual);
        q.addBindValue(e.link.previous ? QVariant(*e.link.previous)
                                       : QVariant(QMetaType(QMetaType::QString)));
        q.addBindValue(e.link.unsaved ? 1 : 0);
        q.addBindValue(e.record ? QVariant(e.timeMs) : QVariant(QMetaType(QMetaType::LongLong)));
        q.addBindValue(e.timeOffset);
        q.addBindValue(e.kind);
        q.addBindValue(e.tag);
        q.addBindValue(e.serial);
        q.addBindValue(e.operatorName);
        q.addBindValue(e.passed ? 1 : 0);
        // Gives af1, af2, al1, al2, of1, of2, ol1, ol2; rows() reads the eight back in this order.
        for (const PerChannel* figures : {&e.asFound, &e.asLeft, &e.offsetFound, &e.offsetLeft})
            for (const std::optional<double>& v : *figures) q.addBindValue(Column(v));
        q.addBindValue(e.instrument);
        q.addBindValue(e.tolerance);
        q.addBindValue(ModuleKey(e.serial, e.tag));
        return run(q);
    }

    bool forget(const QString& name) {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("DELETE FROM files WHERE name = ?"));
        q.addBindValue(name);
        return run(q);
    }

    // The chain's findings and the drift marks, over every file of the index.
    bool judge() {
        // links takes all files for the chain check, rows those with a time for the marks. The
        // whole table is read even for one new file, since a record added or removed can change
        // the drift of the module's next one.
        std::vector<ChainLink> links;
        struct Judged {
            QString name, module;
            qint64 timeMs;
            PerChannel asFound;
            double tolerance;
            int drift = 0, chain = 0;
            int oldDrift, oldChain;
        };
        std::vector<Judged> rows;
        {
            // The inner block ends the SELECT before the same table is updated below.
            QSqlQuery q(db());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral(
                    "SELECT name, parsed, hashed, sha, actual, previous, unsaved, time_ms,"
                    " time_offset, module, af1, af2, tolerance, drift, chain FROM files"
                    " ORDER BY name")))
                return false;
            while (q.next()) {
                ChainLink l;
                l.file = q.value(0).toString();
                l.parsed = q.value(1).toBool();
                l.hashed = q.value(2).toBool();
                l.sha256 = q.value(3).toString();
                l.actual = q.value(4).toString();
                if (!q.value(5).isNull())
                    l.previous = q.value(5).toString();
                l.unsaved = q.value(6).toBool();
                if (!q.value(7).isNull())
                    l.time = TimeAt(q.value(7).toLongLong(), q.value(8).toInt());
                links.push_back(l);
                // A file without a time takes part in the chain check but gets no marks; a finding
                // about it shows in findings alone.
                if (q.value(7).isNull())
                    continue;
                rows.push_back({l.file,
                                q.value(9).toString(),
                                q.value(7).toLongLong(),
                                {OptionalOf(q.value(10)), OptionalOf(q.value(11))},
                                q.value(12).toDouble(),
                                0,
                                0,
                                q.value(13).toInt(),
                                q.value(14).toInt()});
            }
        }
        QFile chainFile(QDir(folder).filePath(commission::ChainFileName()));
        // A chain file that exists but cannot be opened gives no entries and still counts as
        // present.
        const bool present = chainFile.exists();
        std::vector<ChainEntry> chain;
        if (present && chainFile.open(QIODevice::ReadOnly))
            chain = commission::ParseChainFile(chainFile.readAll());
        findings = commission::VerifyLinks(links, chain, present);
        // Findings without a file name have no row to mark. Of several for one file, the last one
        // counts.
        std::unordered_map<QString, ChainState> stateOf;
        for (const ChainFinding& f : findings)
            if (!f.file.isEmpty())
                stateOf[f.file] = f.state;

        // Puts a module's records side by side in time order, the name deciding between equal
        // times, so that the search back from i can stop at the first other module.
        std::sort(rows.begin(), rows.end(), [](const Judged& a, const Judged& b) {
            return std::tie(a.module, a.timeMs, a.name) < std::tie(b.module, b.timeMs, b.name);
        });
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Judged& r = rows[i];
            const auto state = stateOf.find(r.name);
            // A file that no finding names counts as Verified.
            r.chain =
                static_cast<int>(state == stateOf.end() ? ChainState::Verified : state->second);
            if (r.module.isEmpty())
                continue;
            for (int c = 0; c < 2 && !r.drift; ++c) {
                if (!r.asFound[c])
                    continue;
                // The module's last record before it with this channel's error as found.
                for (std::size_t j = i; j-- > 0 && rows[j].module == r.module;) {
                    if (!rows[j].asFound[c])
                        continue;
                    // Drift is a rise, signs aside, of more than half the earlier record's
                    // tolerance. With 0.2 and an earlier error of 0.05, -0.16 rises by 160 - 50 =
                    // 110, and 220 > 200 marks it; 0.15 rises by 100, and 200 > 200 does not. An
                    // error that shrank gives a negative rise and no mark.
                    const long long rise =
                        Milli(std::fabs(*r.asFound[c])) - Milli(std::fabs(*rows[j].asFound[c]));
                    r.drift = 2 * rise > Milli(rows[j].tolerance) ? 1 : 0;
                    break;
                }
            }
        }
        QSqlQuery update(db());
        update.prepare(QStringLiteral("UPDATE files SET drift = ?, chain = ? WHERE name = ?"));
        for (const Judged& r : rows) {
            // Rows whose marks stay the same are not written, so one new record does not rewrite
            // the table.
            if (r.drift == r.oldDrift && r.chain == r.oldChain)
                continue;
            update.addBindValue(r.drift);
            update.addBindValue(r.chain);
            update.addBindValue(r.name);
            if (!run(update))
                return false;
        }
        return setMeta(QStringLiteral("findings"), FindingsJson(findings));
    }

    // The chain file's mark: when it moves, the chain is judged again.
    QString chainMark() {
        // A size and a time joined cannot read "none", so the chain file's appearing or vanishing
        // counts as a move too.
        const QFileInfo info(QDir(folder).filePath(commission::ChainFileName()));
        if (!info.exists())
            return QStringLiteral("none");
        std::error_code error;
        const auto time = std::filesystem::last_write_time(PathOf(info.filePath()), error);
        return QStringLiteral("%1 %2")
            .arg(info.size())
            .arg(error ? 0 : static_cast<qint64>(time.time_since_epoch().count()));
    }

    // Brings the index up to date; false with error when the folder or the index failed.
    bool update(bool mayRemake) {
        if (!ready())
            return false;
        QString listError;
        const auto files = ListFolder(folder, listError);
        if (!files) {
            error = listError;
            return false;
        }
        auto known = marks();
        if (!known) {
            if (!mayRemake)
                return false;
            qCWarning(lcRecords, "the records index %s cannot be read: made anew from the records",
                      qPrintable(database));
            // The second run gets false, so a failure there ends the update instead of starting
            // another remake.
            return remake() && update(false);
        }
        std::vector<QString> gone;
        for (const auto& [name, mark] : *known)
            if (!files->count(name))
                gone.push_back(name);
        std::vector<std::pair<QString, FileMark>> fresh;
        // A file with the same size but another time counts as changed. Files with equal marks are
        // not opened at all.
        for (const auto& [name, mark] : *files) {
            const auto k = known->find(name);
            if (k == known->end())
                ++last.added;
            else if (!(k->second == mark))
                ++last.changed;
            else
                continue;
            fresh.emplace_back(name, mark);
        }
        last.removed = static_cast<int>(gone.size());
        // Read before the chain is judged: if the chain file changes meanwhile, its mark differs
        // at the next update. A new index has no stored mark, which counts as moved, so it is
        // judged even when the folder is empty.
        const QString chain = chainMark();
        const bool chainMoved = meta(QStringLiteral("chain")) != chain;
        if (fresh.empty() && gone.empty() && !chainMoved) {
            findings = FindingsFromJson(meta(QStringLiteral("findings")).value_or(QString()));
            return true;
        }
        // Rows, findings and the chain's mark are committed together. Stored apart, a failure in
        // between could leave a new mark beside old findings, which the next update would take as
        // current.
        QSqlDatabase d = db();
        if (!d.transaction())
            return failed(mayRemake);
        bool ok = true;
        for (const QString& name : gone) ok = ok && forget(name);
        const QDir dir(folder);
        for (const auto& [name, mark] : fresh)
            ok = ok && store(name, ReadEntry(dir.filePath(name), name, mark));
        // judge() reads the table, so it has to follow the deletes and the stores.
        ok = ok && judge() && setMeta(QStringLiteral("chain"), chain) &&
             setMeta(QStringLiteral("folder"), folder);
        if (!ok || !d.commit()) {
            d.rollback();
            return failed(mayRemake);
        }
        return true;
    }

    bool failed(bool mayRemake) {
        // Taken before remake() closes the connection that holds the reason.
        const QString reason = why();
        if (!mayRemake) {
            error = QCoreApplication::translate("RecordIndex", "记录索引 %1 无法更新: %2")
                        .arg(database, reason);
            return false;
        }
        qCWarning(lcRecords, "the records index %s cannot be written (%s): made anew",
                  qPrintable(database), qPrintable(reason));
        return remake() && update(false);
    }
};

RecordIndex::RecordIndex(const QString& folder, const QString& database)
    : state_(std::make_unique<State>()) {
    // Made absolute at once, so that a later change of the working directory does not lead to
    // another folder.
    state_->folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    state_->database = database.isEmpty() ? IndexFileFor(state_->folder) : database;
}

// Defined here, where State is complete: unique_ptr needs the whole type to delete it.
RecordIndex::~RecordIndex() = default;

bool RecordIndex::update() {
    // Cleared here and not in State::update(), which runs a second time after a remake and must
    // keep the rebuilt mark set there.
    state_->error.clear();
    state_->last = {};
    return state_->update(true);
}

bool RecordIndex::rebuild() {
    state_->error.clear();
    state_->last = {};
    if (!state_->ready())
        return false;
    // Emptied tables make the files look new and hold no mark of the chain, so the update below
    // reads and judges everything. When they cannot be made again in place, the file itself is
    // replaced.
    if (!state_->createSchema() && !state_->remake())
        return false;
    // createSchema() does not set this itself, and update(true) adds its counts to last without
    // clearing it.
    state_->last.rebuilt = true;
    return state_->update(true);
}

std::vector<HistoryRow> RecordIndex::rows(const HistoryFilter& filter) {
    std::vector<HistoryRow> out;
    // Updating first finds the records written since the last call. When it fails the list is
    // empty; rows of the older state are not given.
    if (!update())
        return out;
    // A condition is added for each filter that is set, and its value is bound further down under
    // the same test. The two sets of tests must stay alike, or a placeholder is left without its
    // value.
    QString sql = QStringLiteral(
        "SELECT name, time_ms, time_offset, kind, tag, serial, operator, passed,"
        " af1, af2, al1, al2, of1, of2, ol1, ol2, instrument, tolerance, drift, chain"
        " FROM files WHERE time_ms IS NOT NULL");
    if (!filter.serial.isEmpty())
        sql += QStringLiteral(" AND serial = :serial");
    if (!filter.tag.isEmpty())
        sql += QStringLiteral(" AND tag = :tag");
    // Compared in milliseconds of UTC, so records written in different offsets are ordered
    // rightly. A record at exactly since is included.
    if (filter.since.isValid())
        sql += QStringLiteral(" AND time_ms >= :since");
    sql += QStringLiteral(" ORDER BY time_ms, name");
    QSqlQuery q(state_->db());
    q.setForwardOnly(true);
    q.prepare(sql);
    if (!filter.serial.isEmpty())
        q.bindValue(QStringLiteral(":serial"), filter.serial);
    if (!filter.tag.isEmpty())
        q.bindValue(QStringLiteral(":tag"), filter.tag);
    if (filter.since.isValid())
        q.bindValue(QStringLiteral(":since"), filter.since.toMSecsSinceEpoch());
    if (!q.exec()) {
        state_->error = QCoreApplication::translate("RecordIndex", "记录索引 %1 无法读取: %2")
                            .arg(state_->database, q.lastError().text());
        return out;
    }
    const QDir dir(state_->folder);
    while (q.next()) {
        HistoryRow r;
        r.file = q.value(0).toString();
        r.path = dir.filePath(r.file);
        r.time = TimeAt(q.value(1).toLongLong(), q.value(2).toInt());
        r.kind = q.value(3).toString();
        r.tag = q.value(4).toString();
        r.serial = q.value(5).toString();
        r.operatorName = q.value(6).toString();
        r.passed = q.value(7).toBool();
        // Columns 8 to 15 are af1 to ol2, and instrument follows at 16. A column put into the
        // SELECT before them shifts all these numbers.
        int column = 8;
        for (PerChannel* figures : {&r.asFoundError, &r.asLeftError, &r.offsetFound, &r.offsetLeft})
            for (std::optional<double>& v : *figures) v = OptionalOf(q.value(column++));
        r.instrument = q.value(16).toString();
        r.tolerance = q.value(17).toDouble();
        r.drift = q.value(18).toBool();
        r.chain = static_cast<ChainState>(q.value(19).toInt());
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<ChainFinding> RecordIndex::findings() const {
    // As the latest update judged them or read them back from the index; empty before the first
    // one.
    return state_->findings;
}

QString RecordIndex::error() const {
    return state_->error;
}

const QString& RecordIndex::folder() const {
    return state_->folder;
}

const QString& RecordIndex::database() const {
    return state_->database;
}

RecordIndex::UpdateCount RecordIndex::lastUpdate() const {
    return state_->last;
}

}  // namespace kx72::records
