// The index of a records folder of 10,000 records (500 modules, 20 records each, filed as the
// tool files them, every one on the chain): the first query after a start with the index up
// to date (in process and as a whole kx72ctl history), a full rebuild, the update after one
// record more, and verifying the folder's chain.
//
// Goals: the first query with the index up to date under 200 ms, a full rebuild under 10 s.
//
// Run: build/bench/records/kx72_bench_records

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <memory>

#include "Record.h"
#include "RecordChain.h"
#include "RecordIndex.h"

namespace kx72 {
namespace {

using namespace commission;

constexpr int kRecords = 10000;
constexpr int kModules = 500;

// A trim record as the tool writes it: a profile, the snapshots as found and as left, a trim
// of each channel with its judgement, an instrument.
QJsonObject Template() {
    ModuleRecord r;
    r.kind = QStringLiteral("trim");
    r.operatorName = QStringLiteral("王工");
    r.port = QStringLiteral("COM3");
    r.device = QStringLiteral("/dev/ttyUSB0");
    const ProfileReading profile = ReadProfile(
        "[profile]\naddress = 7\ntype1 = PT100\ntype2 = PT100\nbaud = 9600\n"
        "reference1 = 25.0\nreference2 = 25.0\ntolerance = 0.2\n",
        "/srv/line3.ini");
    r.profile = profile.profile;
    for (Item item : kAllItems) {
        r.asFound[item] = Value::of(item == Item::Baud ? 9600 : 3);
        r.asLeft[item] = Value::of(item == Item::Baud ? 9600 : 2);
    }
    Instrument instrument;
    instrument.id = QStringLiteral("TB-07");
    instrument.certificate = QStringLiteral("K-2026-0412");
    instrument.uncertainty = 0.02;
    instrument.validUntil = QDate(2027, 6, 30);
    r.instrument = instrument;
    for (const char* channel : {"ch1", "ch2"})
        r.trims.append(QJsonObject{{"channel", channel},
                                   {"reference", 25.0},
                                   {"reading", 25.12},
                                   {"offset_old", 0.3},
                                   {"offset_new", 0.2},
                                   {"error_before", 0.12},
                                   {"error_after", 0.01},
                                   {"result", "pass"},
                                   {"tolerance", 0.2},
                                   {"uncertainty", 0.02},
                                   {"tur", 10},
                                   {"decision_rule", "simple"},
                                   {"verdict", "pass"}});
    r.passed = true;
    return RecordJson(r);
}

// The folder, made once for the whole run.
struct Folder {
    QTemporaryDir dir;
    QString records, cache;
    Folder() {
        records = dir.filePath("records");
        cache = dir.filePath("cache");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        QDir().mkpath(records);
        const QJsonObject base = Template();
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), QTimeZone(8 * 3600));
        QByteArray chain;
        QJsonValue previous;
        for (int i = 0; i < kRecords; ++i) {
            QJsonObject o = base;
            const int module = i % kModules;
            const QDateTime time = start.addSecs(3600LL * i);
            const QString tag = QStringLiteral("TT-%1").arg(module, 3, 10, QLatin1Char('0'));
            o.insert("time", RecordTimeText(time));
            o.insert("tag", tag);
            o.insert("serial", QStringLiteral("SN-%1").arg(module, 5, 10, QLatin1Char('0')));
            o.insert("as_found_error",
                     QJsonObject{{"ch1", 0.01 * (i % 37)}, {"ch2", -0.01 * (i % 23)}});
            o.insert("csv", records + "/records.csv");
            o.insert("previous", previous);
            const QString sha = RecordHash(o);
            o.insert("sha256", sha);
            const QString name = time.toString("yyyyMMdd-HHmmss-zzz") + "-" + tag + ".json";
            QFile f(records + "/" + name);
            f.open(QIODevice::WriteOnly);
            f.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
            chain += (sha + " " + name + "\n").toUtf8();
            previous = sha;
        }
        QFile c(records + "/" + ChainFileName());
        c.open(QIODevice::WriteOnly);
        c.write(chain);
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

void RemoveIndex() {
    const QString database = records::IndexFileFor(TheFolder().records);
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(database + suffix);
}

// A full rebuild: the index removed, the first query makes it from the 10,000 files.
void BM_FullRebuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RemoveIndex();
        state.ResumeTiming();
        records::RecordIndex index(TheFolder().records);
        const auto rows = index.rows();
        if (rows.size() != kRecords || !index.lastUpdate().rebuilt)
            state.SkipWithError("the rebuild did not give every record");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// A start with the index up to date: a new index (its own connection), every row.
void BM_FirstQueryUpToDate(benchmark::State& state) {
    {
        records::RecordIndex warm(TheFolder().records);
        warm.rows();
    }
    for (auto _ : state) {
        records::RecordIndex index(TheFolder().records);
        const auto rows = index.rows();
        if (rows.size() != kRecords || index.lastUpdate().rebuilt || index.lastUpdate().added != 0)
            state.SkipWithError("the index was not up to date");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_FirstQueryUpToDate)->Unit(benchmark::kMillisecond);

// The same for one module's 20 records.
void BM_FirstQueryOneModule(benchmark::State& state) {
    records::HistoryFilter filter;
    filter.serial = QStringLiteral("SN-00042");
    for (auto _ : state) {
        records::RecordIndex index(TheFolder().records);
        const auto rows = index.rows(filter);
        if (rows.size() != kRecords / kModules)
            state.SkipWithError("not the module's records");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_FirstQueryOneModule)->Unit(benchmark::kMillisecond);

// kx72ctl history --serial as a whole process, its start included, with the index up to date.
void BM_KxctlHistoryProcess(benchmark::State& state) {
    const QString program = qEnvironmentVariable("KX72CTL", QStringLiteral(KX72CTL_DEFAULT));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString config = TheFolder().dir.filePath("config");
    QDir().mkpath(config + "/kx72");
    QFile ini(config + "/kx72/kx72.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write(("[Config]\nRecordsFolder=" + TheFolder().records + "\n").toUtf8());
    ini.close();
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_CACHE_HOME", TheFolder().cache);
    {
        records::RecordIndex warm(TheFolder().records);
        warm.rows();
    }
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, {"--json", "history", "--serial", "SN-00042"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0 ||
            p.readAllStandardOutput().count('\n') != kRecords / kModules) {
            state.SkipWithError(p.readAllStandardError().constData());
            break;
        }
    }
}
BENCHMARK(BM_KxctlHistoryProcess)->Unit(benchmark::kMillisecond)->Iterations(10);

// One record more since the last query: read, and the chain and drift judged again.
void BM_UpdateAfterOneRecord(benchmark::State& state) {
    records::RecordIndex index(TheFolder().records);
    index.rows();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ModuleRecord r;
        r.time = QDateTime(QDate(2030, 1, 1), QTime(8, 0)).addSecs(60 * n++);
        r.kind = QStringLiteral("trim");
        r.serial = QStringLiteral("SN-00001");
        r.asFoundError[Item::Ch1] = 0.1;
        if (!WriteRecord(r, TheFolder().records + "/records.csv").ok)
            state.SkipWithError("no record written");
        state.ResumeTiming();
        index.update();
        if (index.lastUpdate().added != 1)
            state.SkipWithError("the new record was not taken in");
    }
}
BENCHMARK(BM_UpdateAfterOneRecord)->Unit(benchmark::kMillisecond)->Iterations(10);

// records verify over the folder: every file read and hashed.
void BM_VerifyFolder(benchmark::State& state) {
    for (auto _ : state) {
        const ChainVerification v = VerifyFolder(TheFolder().records);
        if (v.failed())
            state.SkipWithError("the chain of the folder as made fails");
        benchmark::DoNotOptimize(v.records);
    }
}
BENCHMARK(BM_VerifyFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kx72

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    kx72::TheFolder();
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
