// 调试记录… over a folder of 10,000 records filed by WriteRecord (500 modules, 20 records each
// over two years): the time to open the dialog with its index up to date and after the index
// was lost (made anew from the files), to filter as one types, and to choose a record (the
// plot of its module made and painted).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/ui/kx72_bench_records_dialog
// KX72_BENCH_RECORDS=N files N records instead.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "FakeSerialLibrary.h"
#include "Fonts.h"
#include "Record.h"
#include "RecordHistoryPlot.h"
#include "RecordIndex.h"
#include "RecordsDialog.h"
#include "TempSettings.h"
#include "VirtualTime.h"
#include "frmMain.h"

namespace kx72 {
namespace {

using commission::Item;

struct Folder {
    QTemporaryDir dir;
    QString records() const { return dir.path() + "/records"; }
};
Folder* folder = nullptr;

int RecordCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KX72_BENCH_RECORDS", &ok);
    return ok && n > 0 ? n : 10000;
}

// The records of 500 modules filed in time order, each module calibrated every five weeks
// or so; a module now and then drifts.
void FileRecords(int count) {
    const QDateTime start(QDate(2025, 1, 6), QTime(8, 0));
    const QString csv = folder->records() + "/records.csv";
    constexpr int kModules = 500;
    for (int i = 0; i < count; ++i) {
        const int module = i % kModules;
        commission::ModuleRecord r;
        r.time = start.addSecs(static_cast<qint64>(i) * 6300);  // two years over 10,000
        r.kind = QStringLiteral("trim");
        r.serial = QStringLiteral("SN-%1").arg(module, 4, 10, QLatin1Char('0'));
        r.tag = QStringLiteral("TT-%1").arg(100 + module % 37);
        r.operatorName = module % 3 == 0 ? QStringLiteral("alice") : QStringLiteral("bob");
        r.port = QStringLiteral("COM1");
        r.passed = i % 17 != 0;
        r.tolerance = 0.2;
        r.asFoundError[Item::Ch1] = ((i * 37) % 41 - 20) / 100.0;
        r.asFoundError[Item::Ch2] = ((i * 53) % 31 - 15) / 100.0;
        const commission::RecordWritten written = commission::WriteRecord(r, csv);
        if (!written.ok) {
            std::fprintf(stderr, "record %d not filed: %s\n", i, qPrintable(written.error));
            std::exit(1);
        }
    }
}

// A shown main window on virtual time, for the dialog to hang from.
struct Window {
    test::VirtualTime time;
    test::FakeSerialLibrary lib{time};
    std::unique_ptr<frmMain> window;
    Window() {
        lib.setOpenable(1);
        window = std::make_unique<frmMain>(time, lib);
        window->show();
    }
};
Window* host = nullptr;

// Opening: made, shown (which brings the index up to date and fills the table) and painted.
std::unique_ptr<RecordsDialog> Open() {
    auto dialog = std::make_unique<RecordsDialog>(*host->window);
    dialog->show();
    QApplication::processEvents();
    return dialog;
}

void BM_OpenIndexUpToDate(benchmark::State& state) {
    Open();  // the index is made once before the timing
    int rows = 0;
    for (auto _ : state) {
        auto dialog = Open();
        rows = dialog->shownCount();
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenIndexUpToDate)->Unit(benchmark::kMillisecond)->MinTime(2);

// The index's share of an opening: its query of every row, up to date, with nothing shown.
void BM_IndexRowsAlone(benchmark::State& state) {
    Open();
    std::size_t rows = 0;
    for (auto _ : state) {
        records::RecordIndex index(folder->records());
        rows = index.rows().size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_IndexRowsAlone)->Unit(benchmark::kMillisecond)->MinTime(2);

// The index lost (a new cache, a damaged file): the first opening makes it from the files.
void BM_OpenIndexMadeAnew(benchmark::State& state) {
    const QString database = records::IndexFileFor(folder->records());
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(database);
        state.ResumeTiming();
        auto dialog = Open();
        rows = dialog->shownCount();
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenIndexMadeAnew)->Unit(benchmark::kMillisecond)->Iterations(3);

// Typing a serial a key at a time and clearing the box again: each step is a keystroke, the
// table filtered and sorted, then painted. The mean per keystroke, and the slowest step.
void BM_FilterAsTyped(benchmark::State& state) {
    auto dialog = Open();
    const QStringList steps = {"S", "SN", "SN-", "SN-0", "SN-01", "SN-012", "SN-0123", ""};
    double slowestMs = 0, totalMs = 0;
    long keys = 0;
    QElapsedTimer step;
    for (auto _ : state) {
        for (const QString& text : steps) {
            step.start();
            dialog->setFilterText(text);
            QApplication::processEvents();
            const double ms = static_cast<double>(step.nsecsElapsed()) / 1e6;
            slowestMs = std::max(slowestMs, ms);
            totalMs += ms;
            ++keys;
        }
    }
    state.counters["ms_per_key"] = keys > 0 ? totalMs / static_cast<double>(keys) : 0;
    state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_FilterAsTyped)->Unit(benchmark::kMillisecond)->MinTime(2);

// Choosing a record: its module's history taken from every row, and the plot painted.
void BM_ChooseRecord(benchmark::State& state) {
    auto dialog = Open();
    int row = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        dialog->chooseRow(row);
        dialog->plot()->repaint();
        points = dialog->plot()->points().size();
        row = (row + 101) % dialog->shownCount();
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ChooseRecord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx72

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The records, the index and the window's settings in folders of the bench's own.
    kx72::test::TempSettings settings;
    kx72::Folder records;
    kx72::folder = &records;
    qputenv("XDG_CACHE_HOME", (records.dir.path() + "/cache").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (records.dir.path() + "/data").toLocal8Bit());
    QDir().mkpath(records.records());
    settings.set("Config/RecordsFolder", records.records());
    kx72::RegisterSongFontSubstitutions();

    QElapsedTimer filing;
    filing.start();
    const int count = kx72::RecordCount();
    kx72::FileRecords(count);
    std::fprintf(stderr, "%d records filed in %.1f s\n", count, filing.elapsed() / 1000.0);

    kx72::Window window;
    kx72::host = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kx72::host = nullptr;
    return 0;
}
