// "参考仪器…": the register as a table, opened from the menu without a port; added, edited and
// removed rows written whole and read back; an expired instrument in red with its date; ids that
// are not valid or taken twice refused before anything is written; a file with unreadable lines
// kept unless the operator agrees to lose them.

#include <QAbstractItemDelegate>
#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "Instruments.h"
#include "InstrumentsDialog.h"
#include "MainWindowFixture.h"
#include "ToolPort.h"

namespace kx72::test {
namespace {

using commission::Instrument;

const QColor kRed(0xC0, 0x00, 0x00);
const QDate kToday(2026, 3, 10);

const QByteArray kTwoInstruments =
    "[PRT-07]\n"
    "description = Pt100 reference thermometer\n"
    "certificate = C-2025-118\n"
    "uncertainty = 0.03\n"
    "valid_until = 2026-09-30\n"
    "kind = probe\n"
    "\n"
    "[BLOCK-2]\n"
    "description = dry block\n"
    "certificate = C-2024-007\n"
    "uncertainty = 0.1\n"
    "valid_until = 2026-03-09\n"
    "kind = dry block\n";

class InstrumentsDialogTest : public MainWindowTest {
protected:
    InstrumentsDialogTest() {
        file = settings.dir() + "/refs/references.ini";
        settings.set("Config/ReferencesFile", file);
    }

    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(settings.dir() + "/refs");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray fileBytes() const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The dialog from the menu of a window whose port is closed.
    InstrumentsDialog& open() {
        load();
        window->findChild<QAction*>("actInstruments")->trigger();
        dialog = qobject_cast<InstrumentsDialog*>(window->toolWindow("actInstruments"));
        EXPECT_NE(dialog, nullptr);
        time.recordedDialogs().messages.clear();  // the load's, if any
        dialog->today = [] { return kToday; };
        dialog->reload();
        return *dialog;
    }

    template <typename T>
    T* part(const char* name) const {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableWidget* table() const { return part<QTableWidget>("tblInstruments"); }
    QTableWidgetItem* cell(int row, int column) const { return table()->item(row, column); }
    void click(const char* name) { QTest::mouseClick(part<QPushButton>(name), Qt::LeftButton); }

    // A row typed in as the operator types it, the date through the column's date editor.
    void type(int row, const QStringList& texts, const QDate& date) {
        for (int column :
             {InstrumentsDialog::Id, InstrumentsDialog::Description, InstrumentsDialog::Certificate,
              InstrumentsDialog::Uncertainty, InstrumentsDialog::Kind}) {
            const int at = column == InstrumentsDialog::Kind ? 4 : column;
            cell(row, column)->setText(texts.value(at));
        }
        setDate(row, date);
    }
    void setDate(int row, const QDate& date) {
        QAbstractItemDelegate* delegate =
            table()->itemDelegateForColumn(InstrumentsDialog::ValidUntil);
        const QModelIndex index = table()->model()->index(row, InstrumentsDialog::ValidUntil);
        std::unique_ptr<QWidget> editor(
            delegate->createEditor(table()->viewport(), QStyleOptionViewItem(), index));
        auto* dates = qobject_cast<QDateEdit*>(editor.get());
        ASSERT_NE(dates, nullptr);
        delegate->setEditorData(dates, index);
        dates->setDate(date);
        delegate->setModelData(dates, table()->model(), index);
    }

    QString file;
    InstrumentsDialog* dialog = nullptr;
};

TEST_F(InstrumentsDialogTest, TheRegisterIsShownWithTheExpiredOneInRed) {
    writeFile(kTwoInstruments);
    open();
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowTitle(), "参考仪器");
    EXPECT_FALSE(window->toolPort().held());
    EXPECT_EQ(part<QLabel>("lblFile")->text(), "文件: " + file);
    ASSERT_EQ(table()->rowCount(), 2);
    struct Row {
        int row;
        QStringList texts;
        bool red;
        QString tip;
    };
    const Row rows[] = {
        {0,
         {"PRT-07", "Pt100 reference thermometer", "C-2025-118", "0.03", "2026-09-30", "probe"},
         false,
         ""},
        // Expired the day before: red, with its date.
        {1,
         {"BLOCK-2", "dry block", "C-2024-007", "0.1", "2026-03-09 (已过期)", "dry block"},
         true,
         "已过期: 有效期至 2026-03-09"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        for (int column = 0; column < InstrumentsDialog::Columns; ++column) {
            EXPECT_EQ(cell(r.row, column)->text(), r.texts[column]);
            EXPECT_EQ(cell(r.row, column)->foreground().color() == kRed, r.red) << column;
            EXPECT_EQ(cell(r.row, column)->toolTip(), r.tip);
        }
    }
    EXPECT_FALSE(part<QListWidget>("lstUnread")->isVisible());

    // A date moved on is no longer expired; a date moved back is.
    setDate(1, QDate(2027, 1, 31));
    EXPECT_EQ(cell(1, InstrumentsDialog::ValidUntil)->text(), "2027-01-31");
    EXPECT_NE(cell(1, InstrumentsDialog::Id)->foreground().color(), kRed);
    setDate(0, kToday.addDays(-1));
    EXPECT_EQ(cell(0, InstrumentsDialog::Id)->foreground().color(), kRed);
    setDate(0, kToday);  // valid through its last day
    EXPECT_NE(cell(0, InstrumentsDialog::Id)->foreground().color(), kRed);
    EXPECT_TRUE(dialog->modified());
}

// Added, edited and removed rows are written whole and read back as the trim reads them.
TEST_F(InstrumentsDialogTest, AddEditRemoveAndSaveRoundTrip) {
    writeFile(kTwoInstruments);
    open();
    click("cmdAdd");
    ASSERT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(table()->currentRow(), 2);
    EXPECT_EQ(table()->currentColumn(), InstrumentsDialog::Id);
    type(2, {"CAL_3.a", "calibrator; 4-wire", "K-1", "0.05", "simulator"}, QDate(2027, 5, 1));
    cell(0, InstrumentsDialog::Uncertainty)->setText(" 0.025 ");
    table()->setCurrentCell(1, 0);
    click("cmdRemove");
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_TRUE(dialog->modified());

    click("cmdSave");
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
    EXPECT_TRUE(time.recordedDialogs().questions.empty());
    EXPECT_FALSE(dialog->modified());
    EXPECT_EQ(part<QLabel>("lblStatus")->text(), "已保存 2 台参考仪器: " + file);

    const commission::InstrumentsReading back = commission::ReadInstruments(file);
    EXPECT_TRUE(back.errors.empty());
    ASSERT_EQ(back.instruments.size(), 2u);
    const Instrument& first = back.instruments[0];
    EXPECT_EQ(first.id, "PRT-07");
    EXPECT_EQ(first.uncertainty, 0.025);
    EXPECT_EQ(first.validUntil, QDate(2026, 9, 30));
    const Instrument& added = back.instruments[1];
    EXPECT_EQ(added.id, "CAL_3.a");
    EXPECT_EQ(added.description, "calibrator; 4-wire");
    EXPECT_EQ(added.certificate, "K-1");
    EXPECT_EQ(added.uncertainty, 0.05);
    EXPECT_EQ(added.validUntil, QDate(2027, 5, 1));
    EXPECT_EQ(added.kind, "simulator");
    // The table shows what the file now holds.
    EXPECT_EQ(cell(1, InstrumentsDialog::ValidUntil)->text(), "2027-05-01");

    // Saved empty, the register is empty, not gone.
    table()->setCurrentCell(0, 0);
    click("cmdRemove");
    table()->setCurrentCell(0, 0);
    click("cmdRemove");
    click("cmdSave");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(commission::ReadInstruments(file).instruments.empty());
    EXPECT_TRUE(commission::ReadInstruments(file).errors.empty());
}

// What cannot go into the register is refused with the row and why; the file is left as it was.
TEST_F(InstrumentsDialogTest, BadRowsAreRefusedBeforeAnythingIsWritten) {
    writeFile(kTwoInstruments);
    struct Case {
        const char *id, *u;
        bool date;
        const char* says;
        int column;
    };
    const Case cases[] = {
        {"", "0.05", true, "未保存: 第 3 行: 请填写编号", InstrumentsDialog::Id},
        {"REF 9", "0.05", true,
         "未保存: 第 3 行: 编号 \"REF 9\" 无效 (只可用字母、数字、-、_ 和 .)",
         InstrumentsDialog::Id},
        {"[X]", "0.05", true, "未保存: 第 3 行: 编号 \"[X]\" 无效 (只可用字母、数字、-、_ 和 .)",
         InstrumentsDialog::Id},
        {"PRT-07", "0.05", true, "未保存: 编号 PRT-07 出现了两次: 第 1 行和第 3 行",
         InstrumentsDialog::Id},
        // Told apart by the file, not by a person choosing from a list.
        {"block-2", "0.05", true, "未保存: 编号 block-2 出现了两次: 第 2 行和第 3 行",
         InstrumentsDialog::Id},
        {"NEW-1", "", true, "未保存: 第 3 行 (NEW-1): 不确定度 U 应为 0..1000 ℃ 的数",
         InstrumentsDialog::Uncertainty},
        {"NEW-1", "-0.1", true, "未保存: 第 3 行 (NEW-1): 不确定度 U 应为 0..1000 ℃ 的数",
         InstrumentsDialog::Uncertainty},
        {"NEW-1", "0,1", true, "未保存: 第 3 行 (NEW-1): 不确定度 U 应为 0..1000 ℃ 的数",
         InstrumentsDialog::Uncertainty},
        {"NEW-1", "0.05", false, "未保存: 第 3 行 (NEW-1): 请填写有效期",
         InstrumentsDialog::ValidUntil},
    };
    open();
    click("cmdAdd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        type(2, {c.id, "d", "c", c.u, "k"}, QDate(2027, 1, 1));
        if (!c.date)
            cell(2, InstrumentsDialog::ValidUntil)->setData(Qt::UserRole, QDate());
        time.recordedDialogs().messages.clear();
        click("cmdSave");
        ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().messages[0].text, c.says);
        EXPECT_EQ(part<QLabel>("lblStatus")->text(), c.says);
        EXPECT_EQ(fileBytes(), kTwoInstruments);
        EXPECT_TRUE(dialog->modified());
        // The faulty cell is where the operator goes on.
        EXPECT_EQ(table()->currentRow(), 2);
        EXPECT_EQ(table()->currentColumn(), c.column);
    }
    // Mended, it saves.
    type(2, {"NEW-1", "d", "c", "0.05", "k"}, QDate(2027, 1, 1));
    click("cmdSave");
    EXPECT_EQ(commission::ReadInstruments(file).instruments.size(), 3u);
}

// Lines the file holds that could not be read are shown with their line, and are not lost
// without the operator's yes.
TEST_F(InstrumentsDialogTest, UnreadLinesAreShownAndKeptUnlessTheOperatorAgrees) {
    const QByteArray spoilt = kTwoInstruments +
                              "uncertainty = lots\n"
                              "[bad id]\n"
                              "description = lost with its section\n";
    writeFile(spoilt);
    open();
    EXPECT_EQ(table()->rowCount(), 2);
    auto* unread = part<QListWidget>("lstUnread");
    EXPECT_TRUE(unread->isVisible());
    ASSERT_EQ(unread->count(), 2);
    EXPECT_EQ(unread->item(0)->text(), "第 14 行: uncertainty 应为 ℃ 的非负数: lots");
    EXPECT_TRUE(unread->item(1)->text().startsWith("第 15 行: 参考仪器编号 bad id 无效"))
        << unread->item(1)->text().toStdString();
    EXPECT_EQ(part<QLabel>("lblUnread")->text(), "文件中有 2 处无法读取, 保存时这些行将丢失:");

    cell(0, InstrumentsDialog::Description)->setText("edited");
    time.recordedDialogs().answer = false;
    click("cmdSave");
    ASSERT_EQ(time.recordedDialogs().questions.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().questions[0].text,
              "参考仪器文件 " + file +
                  " 中有 2 处无法读取 (见列表)。保存将重写整个文件, 这些行将丢失。仍要保存?");
    EXPECT_FALSE(time.recordedDialogs().yesFirst[0]) << "no is the safe answer";
    EXPECT_EQ(fileBytes(), spoilt);
    EXPECT_TRUE(dialog->modified());
    EXPECT_EQ(part<QLabel>("lblStatus")->text(), "未保存: 无法读取的行保留在文件中");

    time.recordedDialogs().answer = true;
    click("cmdSave");
    EXPECT_EQ(time.recordedDialogs().questions.size(), 2u);
    const commission::InstrumentsReading back = commission::ReadInstruments(file);
    EXPECT_TRUE(back.errors.empty());
    ASSERT_EQ(back.instruments.size(), 2u);
    EXPECT_EQ(back.instruments[0].description, "edited");
    EXPECT_FALSE(unread->isVisible());
    // The file is whole now: the next save asks nothing.
    click("cmdSave");
    EXPECT_EQ(time.recordedDialogs().questions.size(), 2u);
}

// Edits not saved are not dropped without a question; without edits the file is read afresh
// at each opening.
TEST_F(InstrumentsDialogTest, UnsavedEditsAreAskedAboutAndTheFileIsReadAgainAtOpening) {
    open();
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(part<QLabel>("lblStatus")->text(), "还没有参考仪器: 按 \"添加\" 登记一台");
    click("cmdAdd");
    time.recordedDialogs().answer = false;
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->isVisible());
    click("cmdReload");
    EXPECT_EQ(table()->rowCount(), 1);
    ASSERT_EQ(time.recordedDialogs().questions.size(), 2u);
    EXPECT_EQ(time.recordedDialogs().questions[0].text,
              "有未保存的修改, 关闭会丢失它们。仍要关闭?");
    EXPECT_EQ(time.recordedDialogs().questions[1].text,
              "有未保存的修改, 重新读取会丢失它们。仍要重新读取?");

    time.recordedDialogs().answer = true;
    EXPECT_TRUE(dialog->close());
    writeFile(kTwoInstruments);
    window->findChild<QAction*>("actInstruments")->trigger();
    EXPECT_EQ(window->toolWindow("actInstruments"), dialog);
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_FALSE(dialog->modified());
}

}  // namespace
}  // namespace kx72::test
