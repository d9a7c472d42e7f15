// "调试记录" over a small folder of records filed as the tools file them: the filter as one
// types, the sort by a header, the drift mark, records the chain finds changed or gone, the
// plot of the chosen module, and the PDF a double click makes and opens.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "EnglishScope.h"
#include "MainWindowFixture.h"
#include "Record.h"
#include "RecordChain.h"
#include "RecordFile.h"
#include "RecordHistoryPlot.h"
#include "RecordsDialog.h"
#include "RecordsFolderScope.h"

namespace kx72::test {
namespace {

using commission::ChainState;
using commission::Item;
using commission::ModuleRecord;

const QColor kRed(0xC0, 0x00, 0x00);

QDateTime At(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

struct Filed {
    const char* time;
    const char* tag;
    const char* serial;
    const char* operatorName;
    bool passed;
    std::optional<double> ch1, ch2;  // as found
};

// Two records of SN-001 with a drift between them on ch1 (0.05 to 0.20, more than half the
// tolerance of 0.2), one of another serial, one known by its tag only.
const std::vector<Filed> kFolder = {
    {"2026-01-10T09:00:00", "TT-101", "SN-001", "alice", true, 0.05, -0.03},
    {"2026-02-01T10:30:00", "PT-9", "sn-777", "Bob", true, 0.01, std::nullopt},
    {"2026-02-15T14:00:00", "TT-102", "", "carol", true, -0.02, 0.02},
    {"2026-03-10T08:15:00", "TT-101", "SN-001", "dave", false, 0.20, 0.00},
};

ModuleRecord RecordOf(const Filed& f) {
    ModuleRecord r;
    r.time = At(f.time);
    r.kind = QStringLiteral("trim");
    r.tag = QString::fromUtf8(f.tag);
    r.serial = QString::fromUtf8(f.serial);
    r.operatorName = QString::fromUtf8(f.operatorName);
    r.port = QStringLiteral("COM1");
    r.passed = f.passed;
    r.tolerance = 0.2;
    if (f.ch1)
        r.asFoundError[Item::Ch1] = *f.ch1;
    if (f.ch2)
        r.asFoundError[Item::Ch2] = *f.ch2;
    return r;
}

class RecordsDialogTest : public MainWindowTest {
protected:
    // The folder filed, the window loaded, the dialog opened from the menu.
    RecordsDialog& open(const std::vector<Filed>& records = kFolder) {
        for (const Filed& f : records) paths.push_back(folder.write(RecordOf(f)));
        return openFromMenu();
    }
    RecordsDialog& openFromMenu() {
        if (!window) {
            lib.setOpenable(1);
            load();
        }
        window->findChild<QAction*>("actRecords")->trigger();
        dialog = qobject_cast<RecordsDialog*>(window->toolWindow("actRecords"));
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog && dialog->isVisible());
        return *dialog;
    }

    std::vector<QString> column(RecordsDialog::Column c) const {
        std::vector<QString> out;
        for (int row = 0; row < dialog->shownCount(); ++row)
            out.push_back(dialog->cellText(row, c));
        return out;
    }
    int rowOfSerialAndTime(const QString& serial, const char* time) const {
        for (int row = 0; row < dialog->shownCount(); ++row) {
            const records::HistoryRow* r = dialog->shownRecord(row);
            if (r && r->serial == serial && r->time == At(time))
                return row;
        }
        ADD_FAILURE() << "no row of " << serial.toStdString() << " at " << time;
        return -1;
    }
    int rowOfFile(const QString& file) const {
        for (int row = 0; row < dialog->shownCount(); ++row)
            if (dialog->cellText(row, RecordsDialog::File) == file)
                return row;
        return -1;
    }
    QVariant cellData(int row, RecordsDialog::Column c, int role) const {
        QAbstractItemModel* model = dialog->table()->model();
        return model->data(model->index(row, c), role);
    }
    void clickHeader(RecordsDialog::Column c) {
        QHeaderView* header = dialog->table()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    void doubleClick(int row) {
        QTableView* table = dialog->table();
        const QRect cell = table->visualRect(table->model()->index(row, RecordsDialog::Tag));
        ASSERT_TRUE(cell.isValid());
        // As the window system gives one: a click, then the second press as a double click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    std::vector<RecordedMessage>& messages() { return time.recordedDialogs().messages; }

    RecordsFolderScope folder{settings};
    std::vector<QString> paths;
    RecordsDialog* dialog = nullptr;
};

TEST_F(RecordsDialogTest, ShowsEveryRecordOfTheFolderNewestFirstWithItsColumns) {
    open();
    ASSERT_EQ(dialog->shownCount(), 4);
    EXPECT_EQ(column(RecordsDialog::Time),
              (std::vector<QString>{"2026-03-10 08:15:00", "2026-02-15 14:00:00",
                                    "2026-02-01 10:30:00", "2026-01-10 09:00:00"}));
    EXPECT_EQ(column(RecordsDialog::Tag),
              (std::vector<QString>{"TT-101", "TT-102", "PT-9", "TT-101"}));
    EXPECT_EQ(column(RecordsDialog::Serial),
              (std::vector<QString>{"SN-001", "", "sn-777", "SN-001"}));
    EXPECT_EQ(column(RecordsDialog::Operator),
              (std::vector<QString>{"dave", "carol", "Bob", "alice"}));
    EXPECT_EQ(column(RecordsDialog::Result),
              (std::vector<QString>{"未通过", "通过", "通过", "通过"}));
    EXPECT_EQ(dialog->cellText(0, RecordsDialog::File), QFileInfo(paths[3]).fileName());
    EXPECT_EQ(dialog->status(), "共 4 条记录");
    EXPECT_TRUE(dialog->error().isEmpty());
}

// Only the later SN-001 record grew its error by more than half the tolerance.
TEST_F(RecordsDialogTest, TheDriftIsMarkedOnTheRecordThatDrifted) {
    open();
    EXPECT_EQ(column(RecordsDialog::Drift), (std::vector<QString>{"漂移", "", "", ""}));
    EXPECT_FALSE(cellData(0, RecordsDialog::Drift, Qt::ToolTipRole).toString().isEmpty());
    // A drift is no chain failure: the row keeps the table's colour.
    EXPECT_FALSE(cellData(0, RecordsDialog::Drift, Qt::ForegroundRole).isValid());
}

TEST_F(RecordsDialogTest, TheFilterKeepsTheRowsWhoseTagOrSerialContainsTheTextAsTyped) {
    open();
    struct Case {
        const char* typed;
        std::vector<QString> serials;  // newest first
    };
    const std::vector<Case> cases = {
        {"tt-10", {"SN-001", "", "SN-001"}},  // tags, in another case
        {"SN-0", {"SN-001", "SN-001"}},       // a serial's start
        {"777", {"sn-777"}},                  // a serial's end
        {"pt-9", {"sn-777"}},                 // a tag of that one
        {" SN-001 ", {"SN-001", "SN-001"}},   // spaces around it do not count
        {"alice", {}},                        // the operator is not filtered by
        {"", {"SN-001", "", "sn-777", "SN-001"}},
    };
    auto* box = dialog->findChild<QLineEdit*>("txtFilter");
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        box->clear();
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        EXPECT_EQ(column(RecordsDialog::Serial), c.serials) << c.typed;
    }
    QTest::keyClicks(box, "SN");
    EXPECT_EQ(dialog->status(), "共 4 条记录, 显示 3 条");
}

TEST_F(RecordsDialogTest, AClickOnAHeaderSortsByItsColumn) {
    open();
    // Time sorts as time, not as text; a second click turns the order round.
    clickHeader(RecordsDialog::Time);
    EXPECT_EQ(column(RecordsDialog::Operator),
              (std::vector<QString>{"alice", "Bob", "carol", "dave"}));
    clickHeader(RecordsDialog::Time);
    EXPECT_EQ(column(RecordsDialog::Operator),
              (std::vector<QString>{"dave", "carol", "Bob", "alice"}));
    // A text column starts from A, in any case ("Bob" after "alice").
    dialog->sortBy(RecordsDialog::Time, Qt::AscendingOrder);
    clickHeader(RecordsDialog::Serial);
    EXPECT_EQ(column(RecordsDialog::Serial),
              (std::vector<QString>{"", "SN-001", "SN-001", "sn-777"}));
    clickHeader(RecordsDialog::Serial);
    EXPECT_EQ(column(RecordsDialog::Serial),
              (std::vector<QString>{"sn-777", "SN-001", "SN-001", ""}));
    clickHeader(RecordsDialog::Operator);
    EXPECT_EQ(column(RecordsDialog::Operator),
              (std::vector<QString>{"alice", "Bob", "carol", "dave"}));
}

// Times whose text order is not their time order: a time zone ahead of the others.
TEST_F(RecordsDialogTest, TimesSortAsTimesWhateverTheirZone) {
    ModuleRecord east = RecordOf(kFolder[0]);
    east.time =
        QDateTime(QDate(2026, 1, 10), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);  // 01:00 UTC
    east.operatorName = "east";
    ModuleRecord west = RecordOf(kFolder[0]);
    west.time = QDateTime(QDate(2026, 1, 10), QTime(3, 0), Qt::OffsetFromUTC, 0);  // 03:00 UTC
    west.operatorName = "west";
    folder.write(west);
    folder.write(east);
    openFromMenu();
    dialog->sortBy(RecordsDialog::Time, Qt::AscendingOrder);
    EXPECT_EQ(column(RecordsDialog::Operator), (std::vector<QString>{"east", "west"}));
}

// What the chain finds is red with its word as the tooltip; an old record without a hash is
// not, nor one that is simply verified.
TEST_F(RecordsDialogTest, RecordsTheChainFindsChangedOrGoneAreRed) {
    open();
    // Bob's record edited after it was filed, dave's removed.
    QJsonObject edited = RecordsFolderScope::read(paths[1]);
    edited["operator"] = "mallory";
    RecordsFolderScope::overwrite(paths[1], QJsonDocument(edited).toJson());
    const QString removed = QFileInfo(paths[3]).fileName();
    ASSERT_TRUE(QFile::remove(paths[3]));
    dialog->findChild<QPushButton*>("cmdRefresh")->click();

    struct Case {
        QString file;
        bool red;
        QString tip;
    };
    const std::vector<Case> cases = {
        {QFileInfo(paths[1]).fileName(), true, commission::ChainStateWord(ChainState::Changed)},
        {removed, true, commission::ChainStateWord(ChainState::Removed)},
        {QFileInfo(paths[0]).fileName(), false, QString()},
        {QFileInfo(paths[2]).fileName(), false, QString()},
    };
    for (const Case& c : cases) {
        const int row = rowOfFile(c.file);
        ASSERT_GE(row, 0) << c.file.toStdString();
        for (int col = 0; col < RecordsDialog::Columns; ++col) {
            const auto column = static_cast<RecordsDialog::Column>(col);
            const QVariant colour = cellData(row, column, Qt::ForegroundRole);
            EXPECT_EQ(colour.isValid() && colour.value<QColor>() == kRed, c.red)
                << c.file.toStdString() << " column " << col;
            if (c.red) {
                EXPECT_EQ(cellData(row, column, Qt::ToolTipRole).toString(), c.tip);
            }
        }
    }
    // The record that is gone keeps a row of its own, with nothing to show but its name.
    const int gone = rowOfFile(removed);
    EXPECT_EQ(dialog->shownRecord(gone)->path, QString());
    EXPECT_EQ(dialog->cellText(gone, RecordsDialog::Result), "—");
    EXPECT_EQ(dialog->status(), "共 3 条记录; 2 条记录被更改、删除或事后放入 (红色)");
    // Its double click says it is gone, and makes nothing.
    dialog->openRecordPdf(gone);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "记录 " + removed + " 已不在记录文件夹中");
}

// Gone with its line of the chain file: the chain knows only that something stood before the
// record that followed it, and the row says so, at that record's time.
TEST_F(RecordsDialogTest, ARecordRemovedWithItsChainLineShowsBesideTheOneAfterIt) {
    open();
    const QString name = QFileInfo(paths[1]).fileName();
    QFile chain(folder.path(commission::ChainFileName()));
    ASSERT_TRUE(chain.open(QIODevice::ReadOnly));
    QByteArray kept;
    for (const QByteArray& line : chain.readAll().split('\n'))
        if (!line.isEmpty() && !line.endsWith(" " + name.toUtf8()))
            kept += line + '\n';
    chain.close();
    RecordsFolderScope::overwrite(chain.fileName(), kept);
    ASSERT_TRUE(QFile::remove(paths[1]));
    dialog->refresh();

    const int row = rowOfFile("(" + QFileInfo(paths[2]).fileName() + " 之前的记录)");
    ASSERT_GE(row, 0) << dialog->status().toStdString();
    EXPECT_EQ(dialog->cellText(row, RecordsDialog::Time), "2026-02-15 14:00:00");
    EXPECT_EQ(cellData(row, RecordsDialog::File, Qt::ForegroundRole).value<QColor>(), kRed);
    EXPECT_EQ(cellData(row, RecordsDialog::File, Qt::ToolTipRole).toString(),
              commission::ChainStateWord(ChainState::Removed));
    EXPECT_EQ(dialog->shownCount(), 4);
}

TEST_F(RecordsDialogTest, AnOldRecordWithoutAHashIsNotRed) {
    folder.writeUnchained(RecordOf(kFolder[1]), "old-record.json");
    open({kFolder[0]});
    const int row = rowOfFile("old-record.json");
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog->shownRecord(row)->chain, ChainState::Unchecked);
    EXPECT_FALSE(cellData(row, RecordsDialog::Tag, Qt::ForegroundRole).isValid());
    EXPECT_EQ(cellData(row, RecordsDialog::Tag, Qt::ToolTipRole).toString(),
              commission::ChainStateWord(ChainState::Unchecked));
    EXPECT_EQ(dialog->status(), "共 2 条记录");
}

TEST_F(RecordsDialogTest, ThePlotShowsTheChosenModulesErrorsAsFoundOverTime) {
    open();
    RecordHistoryPlot* plot = dialog->plot();
    EXPECT_FALSE(plot->chosen());  // none chosen

    // The later SN-001 record: the module's whole history, oldest first.
    dialog->chooseRow(rowOfSerialAndTime("SN-001", "2026-03-10T08:15:00"));
    EXPECT_TRUE(plot->chosen());
    EXPECT_EQ(plot->moduleKey(), "SN-001");
    ASSERT_EQ(plot->points().size(), 2u);
    using Points = std::vector<std::pair<QDateTime, double>>;
    EXPECT_EQ(plot->channelPoints(0),
              (Points{{At("2026-01-10T09:00:00"), 0.05}, {At("2026-03-10T08:15:00"), 0.20}}));
    EXPECT_EQ(plot->channelPoints(1),
              (Points{{At("2026-01-10T09:00:00"), -0.03}, {At("2026-03-10T08:15:00"), 0.00}}));
    for (const HistoryPoint& p : plot->points()) EXPECT_DOUBLE_EQ(p.tolerance, 0.2);
    // The band and zero are in view, the points inside the axes.
    const auto [lo, hi] = *plot->valueRange();
    EXPECT_LT(lo, -0.2);
    EXPECT_GT(hi, 0.2);
    const auto [from, to] = *plot->timeRange();
    EXPECT_LT(from, At("2026-01-10T09:00:00"));
    EXPECT_GT(to, At("2026-03-10T08:15:00"));

    // A module by its tag, with one record: its point. Ch2 not measured: no point there.
    dialog->chooseRow(rowOfSerialAndTime("sn-777", "2026-02-01T10:30:00"));
    EXPECT_EQ(plot->moduleKey(), "sn-777");
    EXPECT_EQ(plot->channelPoints(0), (Points{{At("2026-02-01T10:30:00"), 0.01}}));
    EXPECT_TRUE(plot->channelPoints(1).empty());
    dialog->chooseRow(rowOfSerialAndTime("", "2026-02-15T14:00:00"));
    EXPECT_EQ(plot->moduleKey(), "TT-102");
    EXPECT_EQ(plot->points().size(), 1u);

    // A filter that hides the chosen row leaves none chosen.
    dialog->setFilterText("SN-001");
    EXPECT_EQ(dialog->chosenRow(), -1);
    EXPECT_FALSE(plot->chosen());
}

// The filter leaves one record of a module in the table; the plot still shows all of them.
TEST_F(RecordsDialogTest, ThePlotTakesTheModulesRecordsTheFilterHides) {
    std::vector<Filed> records = kFolder;
    records[3].tag = "TT-999";  // the same serial under another tag
    open(records);
    dialog->setFilterText("TT-999");
    ASSERT_EQ(dialog->shownCount(), 1);
    dialog->chooseRow(0);
    EXPECT_EQ(dialog->plot()->points().size(), 2u);
}

TEST_F(RecordsDialogTest, ThePlotPaintsItsPointsInTheTrendsColours) {
    open();
    dialog->chooseRow(rowOfSerialAndTime("SN-001", "2026-03-10T08:15:00"));
    RecordHistoryPlot* plot = dialog->plot();
    ASSERT_GT(plot->width(), 100);
    const QImage image = plot->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QPoint ch1 = plot->pointAt(At("2026-01-10T09:00:00"), 0.05).toPoint();
    const QPoint ch2 = plot->pointAt(At("2026-01-10T09:00:00"), -0.03).toPoint();
    const qreal ratio = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor(ch1 * ratio), QColor(0xd0, 0x30, 0x30));
    EXPECT_EQ(image.pixelColor(ch2 * ratio), QColor(0x20, 0x60, 0xd0));
    // None chosen and a module without an error as found paint their word, and do not crash.
    dialog->chooseRow(-1);
    EXPECT_FALSE(plot->grab().toImage().isNull());
    plot->setHistory("X", {HistoryPoint{At("2026-01-01T00:00:00"), {}, 0.2, "x.json"}});
    EXPECT_FALSE(plot->valueRange().has_value());
    EXPECT_FALSE(plot->grab().toImage().isNull());
}

TEST_F(RecordsDialogTest, ADoubleClickMakesTheMissingPdfBesideTheRecordAndOpensIt) {
    open();
    std::vector<QString> opened;
    dialog->opener = [&opened](const QString& path, std::function<void(const QString&)> done) {
        opened.push_back(path);
        done(QString());
    };
    const int row = rowOfSerialAndTime("sn-777", "2026-02-01T10:30:00");
    const QString pdf = RecordPdfPath(paths[1]);
    ASSERT_FALSE(QFileInfo::exists(pdf));
    doubleClick(row);
    EXPECT_EQ(opened, std::vector<QString>{pdf});
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_TRUE(messages().empty());
    // The PDF there is opened as it is, not made again.
    ASSERT_TRUE(QFile::resize(pdf, 4));
    doubleClick(row);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(QFileInfo(pdf).size(), 4);
}

// The host's opener is the dialog's: its failure is said with the PDF's path.
TEST_F(RecordsDialogTest, AFailingOpenerSaysWhy) {
    open();
    time.recordedShell().folderFailure = "xdg-open 以状态 3 结束";
    const QString pdf = RecordPdfPath(paths[0]);
    dialog->openRecordPdf(rowOfSerialAndTime("SN-001", "2026-01-10T09:00:00"));
    ASSERT_FALSE(time.recordedShell().opens.empty());
    EXPECT_EQ(time.recordedShell().opens.back().target, pdf);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "无法打开 " + pdf + ": xdg-open 以状态 3 结束");
    EXPECT_EQ(messages()[0].title, "调试记录");
}

// The record went bad after the table showed it: no PDF, and the box says why.
TEST_F(RecordsDialogTest, APdfThatCannotBeMadeSaysWhyAndOpensNothing) {
    open();
    bool opened = false;
    dialog->opener = [&opened](const QString&, std::function<void(const QString&)>) {
        opened = true;
    };
    RecordsFolderScope::overwrite(paths[2], "not json");
    dialog->openRecordPdf(rowOfSerialAndTime("", "2026-02-15T14:00:00"));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(QFileInfo::exists(RecordPdfPath(paths[2])));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.startsWith("无法生成 PDF " + RecordPdfPath(paths[2]) + ": "))
        << messages()[0].text.toStdString();
    EXPECT_GT(messages()[0].text.size(), ("无法生成 PDF " + RecordPdfPath(paths[2]) + ": ").size());
}

// Each opening brings the index up to date: a record filed while the dialog was closed shows.
TEST_F(RecordsDialogTest, OpeningAgainShowsWhatWasFiledMeanwhile) {
    open({kFolder[0]});
    EXPECT_EQ(dialog->shownCount(), 1);
    dialog->chooseRow(0);
    dialog->close();
    folder.write(RecordOf(kFolder[3]));
    openFromMenu();
    EXPECT_EQ(dialog->shownCount(), 2);
    // The record chosen before stays chosen, and its module's plot has the new record.
    ASSERT_GE(dialog->chosenRow(), 0);
    EXPECT_EQ(dialog->shownRecord(dialog->chosenRow())->time, At(kFolder[0].time));
    EXPECT_EQ(dialog->plot()->points().size(), 2u);
}

TEST_F(RecordsDialogTest, AnUnreadableFolderIsSaidInTheDialog) {
    QFile blocker(folder.path("../not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings.set("Config/RecordsFolder", blocker.fileName());
    openFromMenu();
    EXPECT_EQ(dialog->shownCount(), 0);
    EXPECT_FALSE(dialog->error().isEmpty());
    EXPECT_TRUE(dialog->status().startsWith("记录无法读取: ")) << dialog->status().toStdString();
    EXPECT_FALSE(dialog->plot()->chosen());
}

TEST_F(RecordsDialogTest, AnEmptyFolderSaysSo) {
    openFromMenu();
    EXPECT_EQ(dialog->shownCount(), 0);
    EXPECT_EQ(dialog->status(), "记录文件夹中还没有记录");
}

TEST_F(RecordsDialogTest, SpeaksEnglishUnderEnglish) {
    EnglishScope english;
    ASSERT_TRUE(english.loaded());
    open();
    EXPECT_EQ(dialog->windowTitle(), "Records");
    QAbstractItemModel* model = dialog->table()->model();
    QStringList headers;
    for (int c = 0; c < RecordsDialog::Columns; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Time", "Tag", "Serial no.", "Operator", "Result", "Drift",
                                    "Record file"}));
    EXPECT_EQ(column(RecordsDialog::Result),
              (std::vector<QString>{"Failed", "Passed", "Passed", "Passed"}));
    EXPECT_EQ(column(RecordsDialog::Drift), (std::vector<QString>{"Drift", "", "", ""}));
    EXPECT_EQ(dialog->status(), "4 records");
}

// The records need no port: the entry stays usable while a search drives the port.
TEST_F(RecordsDialogTest, TheEntryIsUsableWhileASearchRuns) {
    lib.setOpenable(1);
    load();
    window->control<QPushButton>("Command1")->click();
    ASSERT_TRUE(window->searching());
    EXPECT_TRUE(window->findChild<QAction*>("actRecords")->isEnabled());
    openFromMenu();
    ASSERT_TRUE(time.advanceUntil([&] { return !window->searching(); }, 60000));
}

}  // namespace
}  // namespace kx72::test
