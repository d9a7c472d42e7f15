// "批量调试" on virtual time against the simulated module: modules one after another, the
// address counting up, failed settings, the same module put on again, a profile with errors,
// and the work stopped from the main window.

#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "EnglishScope.h"
#include "Instruments.h"
#include "MainWindowFixture.h"
#include "ModuleLink.h"
#include "PdfText.h"
#include "Record.h"
#include "RecordFile.h"
#include "Registers.h"
#include "SeriesDialog.h"
#include "SimulatedModule.h"
#include "SysfsFixture.h"
#include "ToolPort.h"

namespace kx72::test {
namespace {

const QColor kRed(0xC0, 0x00, 0x00);

class SeriesDialogTest : public MainWindowTest {
protected:
    SeriesDialogTest() { settings.set("Config/RecordsFolder", records.path()); }

    // The window open at 9600 with a module on COM1, and the dialog with this profile opened.
    SeriesDialog& openWith(const QByteArray& profile) {
        module = std::make_unique<SimulatedModule>(lib, time, 1);
        loadAndOpen(5);
        window->findChild<QAction*>("actSeries")->trigger();
        dialog = qobject_cast<SeriesDialog*>(window->toolWindow("actSeries"));
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        profilePath = writeFile("line.ini", profile);
        dialog->chooseOpenPath = [this](QWidget*, const QString&) { return profilePath; };
        click("openProfileButton");
        return *dialog;
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // A module put on in place of the one before.
    SimulatedModule& putOn(sim::ModuleState state = {}, sim::Faults faults = {}) {
        previous.push_back(std::move(module));
        module = std::make_unique<SimulatedModule>(lib, time, 1, state, faults);
        return *module;
    }

    template <typename T>
    T* child(const char* name) const {
        auto* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) {
        QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
        drain();
    }
    // Lets virtual time run while the dialog's work goes on.
    void drain() {
        if (dialog) {
            EXPECT_TRUE(time.advanceUntil([this] { return !dialog->working(); }, 3600000));
        }
    }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }

    // The module table's row of a caption ("站地址", "通道1传感器", ...): its cells.
    QStringList moduleRow(const QString& caption) const {
        auto* table = child<QTableWidget>("moduleTable");
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0) && table->item(r, 0)->text() == caption) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c)
                    cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
                return cells;
            }
        ADD_FAILURE() << "no row " << caption.toStdString();
        return {};
    }
    QColor moduleRowColor(const QString& caption) const {
        auto* table = child<QTableWidget>("moduleTable");
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == caption)
                return table->item(r, 3)->foreground().color();
        return {};
    }
    // The list of modules done, one line of cells per module, the record's cell as it shows.
    std::vector<QStringList> doneList() const {
        auto* list = child<QTableWidget>("seriesList");
        std::vector<QStringList> rows;
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c) cells << list->item(r, c)->text();
            rows.push_back(cells);
        }
        return rows;
    }
    std::vector<std::map<QString, QString>> csvRows() const {
        return commission::ReadRecordRows(records.path() + "/records.csv")
            .value_or(std::vector<std::map<QString, QString>>{});
    }

    QTemporaryDir records, files;
    QString profilePath;
    std::unique_ptr<SimulatedModule> module;
    std::vector<std::unique_ptr<SimulatedModule>> previous;
    SeriesDialog* dialog = nullptr;
};

const QByteArray kCountingProfile =
    "[profile]\n"
    "address = 20\n"
    "address_step = 1\n"
    "type1 = PT1000\n"
    "offset1 = -0.3\n";

// Two modules: the first takes every setting and its address, the second refuses the offset
// write; the list shows both, the failed setting is red with its reason, and the address
// counts up only after the module whose address took.
TEST_F(SeriesDialogTest, TwoModulesTheSecondRefusingAWrite) {
    openWith(kCountingProfile);
    child<QLineEdit>("operatorName")->setText("王工");
    child<QLineEdit>("tagTemplate")->setText("T{n}-{address}");

    click("nextButton");
    EXPECT_EQ(dialog->stage(), SeriesDialog::Stage::Previewed);
    EXPECT_TRUE(window->toolPort().held());
    EXPECT_EQ(window->toolPort().holder(), "批量调试");
    EXPECT_EQ(label("moduleTitle"), "第 1 台, 地址 20");
    EXPECT_EQ(child<QLineEdit>("moduleTag")->text(), "T1-20");
    EXPECT_EQ(moduleRow("站地址"), (QStringList{"站地址", "1 → 20", "", ""}));
    EXPECT_EQ(moduleRow("通道1传感器")[1], "PT100 → PT1000");
    EXPECT_EQ(moduleRow("通道1偏移")[1], "0 → -0.3");
    EXPECT_EQ(moduleRow("通道2传感器")[1], "PT100 (不变)");
    EXPECT_EQ(moduleRow("波特率")[1], "9600 (不变)");
    EXPECT_EQ(moduleRow("通道1温度")[1], "25.3");
    EXPECT_EQ(module->state().channel1SensorType, 0);  // nothing written before "应用"

    click("applyButton");
    EXPECT_EQ(dialog->stage(), SeriesDialog::Stage::Idle);
    EXPECT_FALSE(window->toolPort().held());  // given back between modules
    EXPECT_TRUE(button("Command8")->isEnabled());
    EXPECT_EQ(module->state().stationAddress, 20);
    EXPECT_EQ(module->state().channel1Offset, -3);
    EXPECT_EQ(moduleRow("站地址"), (QStringList{"站地址", "1 → 20", "20", "已校验"}));
    // A setting the profile does not name is only read.
    EXPECT_EQ(moduleRow("通道2传感器"), (QStringList{"通道2传感器", "PT100 (不变)", "PT100", ""}));
    EXPECT_EQ(moduleRow("通道1温度")[2], "25");  // 25.3 with the new offset
    EXPECT_TRUE(label("moduleStatus").startsWith("合格"));

    putOn().refuseWrites[Register::Channel1Offset] = 0x03;
    click("nextButton");
    EXPECT_TRUE(time.recordedDialogs().questions.empty());  // another module
    EXPECT_EQ(label("moduleTitle"), "第 2 台, 地址 21");
    EXPECT_EQ(child<QLineEdit>("moduleTag")->text(), "T2-21");
    child<QLineEdit>("moduleTag")->setText("T2-21-b");  // the operator's own tag for this one
    click("applyButton");
    EXPECT_EQ(moduleRow("通道1偏移")[3],
              "失败: exception, 异常应答: 功能码 86, 异常码 03 (非法数据值)");
    EXPECT_EQ(moduleRowColor("通道1偏移"), kRed);
    EXPECT_EQ(moduleRow("站地址")[3], "跳过: skipped");
    EXPECT_EQ(moduleRowColor("站地址"), kRed);
    EXPECT_EQ(moduleRow("通道1传感器")[3], "已校验");
    EXPECT_NE(moduleRowColor("通道1传感器"), kRed);
    EXPECT_TRUE(label("moduleStatus").startsWith("不合格"));
    EXPECT_EQ(module->state().stationAddress, 1);

    const auto list = doneList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].mid(0, 4), (QStringList{"1", "T1-20", "20", "合格"}));
    EXPECT_EQ(list[1].mid(0, 4), (QStringList{"2", "T2-21-b", "1", "不合格"}));
    EXPECT_EQ(child<QTableWidget>("seriesList")->item(1, 3)->foreground().color(), kRed);
    EXPECT_EQ(label("seriesSummary"), "本批 2 台: 合格 1, 不合格 1");

    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i][4], rows[i].at("json"));
        EXPECT_TRUE(QFile::exists(records.path() + "/" + rows[i].at("json")));
        EXPECT_EQ(rows[i].at("operator"), "王工");
        EXPECT_EQ(rows[i].at("port"), "COM1");
        EXPECT_EQ(rows[i].at("profile"), profilePath);
        EXPECT_EQ(rows[i].at("interrupted"), "false");
    }
    EXPECT_EQ(rows[0].at("result"), "pass");
    EXPECT_EQ(rows[0].at("address_result"), "verified");
    EXPECT_EQ(rows[1].at("result"), "fail");
    EXPECT_EQ(rows[1].at("tag"), "T2-21-b");
    EXPECT_EQ(rows[1].at("address_wanted"), "21");
    EXPECT_EQ(rows[1].at("offset1_reason"), "exception");

    // The second module's address did not take: the next one is given 21 again.
    putOn();
    click("nextButton");
    EXPECT_EQ(label("moduleTitle"), "第 3 台, 地址 21");
}

// A module whose type 1 and rate registers hold codes that are no values and whose channels
// are refused: they show as such, not as numbers; the type the profile sets is put right, the
// rest fail the module.
TEST_F(SeriesDialogTest, ValuesNotReadShowWhyAndFailTheModule) {
    openWith("[profile]\ntype1 = PT1000\n");
    sim::Faults faults;
    faults.heldWords = {{Register::Channel1SensorType, 253}, {Register::BaudCode, 40}};
    faults.exceptions = {{Register::Channel1Temperature, 0x04}};
    putOn({}, faults);
    click("nextButton");
    ASSERT_EQ(dialog->stage(), SeriesDialog::Stage::Previewed);
    EXPECT_EQ(moduleRow("通道1传感器")[1], "无效 → PT1000");
    EXPECT_EQ(moduleRow("波特率")[1], "无效 (不变)");
    EXPECT_EQ(moduleRow("通道1温度")[1], "异常应答");
    EXPECT_EQ(moduleRow("模块温度")[1], "31.5");

    click("applyButton");
    EXPECT_EQ(moduleRow("通道1传感器"),
              (QStringList{"通道1传感器", "无效 → PT1000", "PT1000", "已校验"}));
    EXPECT_NE(moduleRowColor("通道1传感器"), kRed);
    EXPECT_EQ(moduleRow("波特率"), (QStringList{"波特率", "无效 (不变)", "无效", "值无效"}));
    EXPECT_EQ(moduleRowColor("波特率"), kRed);
    EXPECT_EQ(moduleRow("通道2温度"),
              (QStringList{"通道2温度", "异常应答", "异常应答", "未能读出"}));
    EXPECT_EQ(moduleRowColor("通道2温度"), kRed);
    EXPECT_TRUE(label("moduleStatus").startsWith("不合格")) << label("moduleStatus").toStdString();
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("result"), "fail");
    EXPECT_EQ(rows[0].at("baud_left"), "invalid");
    EXPECT_EQ(rows[0].at("type1_found"), "invalid");
}

// The record names the device the port stands for, not the port list's tooltip, which for
// an FTDI adapter with a slow latency timer carries a note for the operator.
TEST_F(SeriesDialogTest, TheRecordNamesTheDeviceNotThePortTooltip) {
    QTemporaryDir sysfs;
    AddTty(sysfs.path(), "ttyUSB0", "ftdi_sio", "16\n");
    qputenv("KX72_SYSFS_ROOT", QFile::encodeName(sysfs.path()));
    lib.setDeviceName(1, "/dev/ttyUSB0");
    openWith(kCountingProfile);
    qunsetenv("KX72_SYSFS_ROOT");
    ASSERT_TRUE(window->control<PortList>("ComboPort")
                    ->itemData(0, Qt::ToolTipRole)
                    .toString()
                    .contains('\n'));
    click("nextButton");
    click("applyButton");
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("port"), "COM1");
    EXPECT_EQ(rows[0].at("device"), "/dev/ttyUSB0");
}

// The module as found holds what the last one was left with: the operator is asked, and the
// answer decides whether it is that module again (its address and tag) or the next one.
TEST_F(SeriesDialogTest, TheSameModuleAgainIsAsked) {
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "是" : "否");
        window.reset();
        previous.clear();
        module.reset();
        QFile::remove(records.path() + "/records.csv");
        time.recordedDialogs().questions.clear();
        time.recordedDialogs().answer = same;

        openWith(kCountingProfile);
        child<QLineEdit>("tagTemplate")->setText("T{n}-{address}");
        click("nextButton");
        click("applyButton");
        ASSERT_TRUE(label("moduleStatus").startsWith("合格"));
        EXPECT_TRUE(time.recordedDialogs().questions.empty());

        click("nextButton");  // nothing changed on the tray
        ASSERT_EQ(time.recordedDialogs().questions.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().questions[0].text, "是同一台模块吗?");
        EXPECT_EQ(time.recordedDialogs().questions[0].title, "批量调试");
        if (same) {
            EXPECT_EQ(label("moduleTitle"), "第 1 台, 地址 20 (再次)");
            EXPECT_EQ(child<QLineEdit>("moduleTag")->text(), "T1-20");
            EXPECT_EQ(moduleRow("站地址")[1], "20 (不变)");
            EXPECT_TRUE(label("moduleStatus").contains("按同一台模块再次调试"));
        } else {
            EXPECT_EQ(label("moduleTitle"), "第 2 台, 地址 21");
            EXPECT_EQ(child<QLineEdit>("moduleTag")->text(), "T2-21");
            EXPECT_EQ(moduleRow("站地址")[1], "20 → 21");
            EXPECT_TRUE(label("moduleStatus").contains("按新模块调试"));
        }
        click("applyButton");
        const auto list = doneList();
        const auto rows = csvRows();
        ASSERT_EQ(rows.size(), 2u);  // every piece of work has its record
        if (same) {
            // One module, its row showing its latest work and record.
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].mid(0, 4), (QStringList{"1", "T1-20", "20", "合格"}));
            EXPECT_EQ(list[0][4], rows[1].at("json"));
            EXPECT_EQ(rows[1].at("address_result"), "unchanged");
            EXPECT_EQ(rows[1].at("tag"), "T1-20");
        } else {
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list[1].mid(0, 4), (QStringList{"2", "T2-21", "21", "合格"}));
            EXPECT_EQ(rows[1].at("address_result"), "verified");
        }

        // A fresh module after it: the count goes on from the module before.
        putOn();
        click("nextButton");
        EXPECT_EQ(time.recordedDialogs().questions.size(), 1u);
        EXPECT_EQ(label("moduleTitle"), same ? "第 2 台, 地址 21" : "第 3 台, 地址 22");
        click("endButton");
        EXPECT_FALSE(window->toolPort().held());
    }
}

// The serial on each module's label, typed in its preview, goes on that module's record: the box
// is empty for the next module, keeps the serial for the same module again, and Enter in it
// applies.
TEST_F(SeriesDialogTest, TheSerialOfEachModuleGoesOnItsRecord) {
    openWith(kCountingProfile);
    const auto serialOnRecord = [this](std::size_t i) {
        const auto rows = csvRows();
        EXPECT_GT(rows.size(), i);
        if (rows.size() <= i)
            return QString("(no record)");
        QFile f(records.path() + "/" + rows[i].at("json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object().value("serial").toString();
    };
    auto* serial = child<QLineEdit>("moduleSerial");
    EXPECT_FALSE(serial->isEnabled());
    click("nextButton");
    ASSERT_EQ(dialog->stage(), SeriesDialog::Stage::Previewed);
    EXPECT_TRUE(serial->isEnabled());
    EXPECT_EQ(serial->text(), "");
    EXPECT_EQ(dialog->focusWidget(), serial);
    QTest::keyClicks(serial, " SN-1001 ");
    QTest::keyClick(serial, Qt::Key_Return);
    drain();
    ASSERT_EQ(dialog->stage(), SeriesDialog::Stage::Idle);
    EXPECT_FALSE(serial->isEnabled());
    EXPECT_EQ(serialOnRecord(0), "SN-1001");

    // The same module again: its serial again.
    time.recordedDialogs().answer = true;
    click("nextButton");
    ASSERT_EQ(time.recordedDialogs().questions.size(), 1u);
    EXPECT_EQ(serial->text(), "SN-1001");
    click("applyButton");
    EXPECT_EQ(serialOnRecord(1), "SN-1001");

    // The next module starts empty, and one left empty has none.
    putOn();
    click("nextButton");
    EXPECT_EQ(time.recordedDialogs().questions.size(), 1u);
    EXPECT_EQ(serial->text(), "");
    click("applyButton");
    EXPECT_EQ(serialOnRecord(2), "");
}

// A profile with errors names them by line and nothing is read or applied; once mended and
// saved it can be used, and not before it is saved.
// The profile dialogs open in the profiles' folder (the data folder until one was used), not in
// the folder the program was started from, and the folder last used is remembered; a long path
// is elided in the middle, its start and its file name kept.
TEST_F(SeriesDialogTest, ProfilesAreKeptInTheirFolderAndALongPathKeepsItsEnds) {
    module = std::make_unique<SimulatedModule>(lib, time, 1);
    settings.set("Config/ProfilesFolder", files.path() + "/profiles");
    loadAndOpen(5);
    window->findChild<QAction*>("actSeries")->trigger();
    dialog = qobject_cast<SeriesDialog*>(window->toolWindow("actSeries"));
    ASSERT_NE(dialog, nullptr);
    dialog->resize(1000, 680);          // its own size
    QCoreApplication::processEvents();  // its layout, at that size
    QString startedAt;
    const QString deep = files.path() + "/" + QString(60, 'd') + "/" + QString(60, 'e');
    ASSERT_TRUE(QDir().mkpath(deep));
    dialog->chooseSavePath = [&](QWidget*, const QString& start) {
        startedAt = start;
        return deep + "/line-7.ini";
    };
    click("saveProfileAsButton");
    EXPECT_EQ(startedAt, files.path() + "/profiles");
    EXPECT_EQ(dialog->profilePath(), deep + "/line-7.ini");
    EXPECT_EQ(settings.get("Config/ProfilesFolder"), deep);
    auto* box = child<QLineEdit>("profilePath");
    EXPECT_EQ(box->toolTip(), deep + "/line-7.ini");
    EXPECT_TRUE(box->text().contains("…")) << box->text().toStdString();
    EXPECT_TRUE(box->text().startsWith(files.path().left(4))) << box->text().toStdString();
    EXPECT_TRUE(box->text().endsWith("line-7.ini")) << box->text().toStdString();
}

TEST_F(SeriesDialogTest, AProfileWithErrorsIsRefusedLineByLine) {
    openWith(
        "[profile]\n"
        "address = 20\n"
        "typ1 = PT1000\n"
        "; a comment\n"
        "offset1 = 99\n");
    auto* errors = child<QListWidget>("profileErrors");
    ASSERT_EQ(errors->count(), 2);
    EXPECT_TRUE(errors->item(0)->text().startsWith("第 3 行: 未知的键 \"typ1\""));
    EXPECT_TRUE(errors->item(1)->text().startsWith("第 5 行: "));
    EXPECT_EQ(errors->item(0)->foreground().color(), kRed);
    EXPECT_EQ(label("profileStatus"), "配置有 2 处错误, 不能应用");
    EXPECT_FALSE(child<QPushButton>("nextButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("applyButton")->isEnabled());
    const std::size_t sent = writes().size();
    dialog->next();  // even called directly
    EXPECT_EQ(writes().size(), sent);
    EXPECT_FALSE(window->toolPort().held());
    EXPECT_EQ(dialog->stage(), SeriesDialog::Stage::Idle);

    // An error leads to its line.
    QTest::mouseClick(errors->viewport(), Qt::LeftButton, {},
                      errors->visualItemRect(errors->item(1)).center());
    EXPECT_EQ(child<QPlainTextEdit>("profileEdit")->textCursor().blockNumber(), 4);

    // Mended in the editor: usable only once saved.
    const QString mended = "[profile]\naddress = 20\ntype1 = PT1000\n; a comment\noffset1 = 9\n";
    child<QPlainTextEdit>("profileEdit")->setPlainText(mended);
    child<QPlainTextEdit>("profileEdit")->document()->setModified(true);
    EXPECT_EQ(errors->count(), 0);
    EXPECT_EQ(label("profileStatus"), "配置未保存, 保存后才能应用");
    EXPECT_FALSE(child<QPushButton>("nextButton")->isEnabled());
    click("saveProfileButton");
    QFile saved(profilePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), mended);
    EXPECT_EQ(label("profileStatus"), "配置无误");
    EXPECT_TRUE(child<QPushButton>("nextButton")->isEnabled());

    // "另存为…" names the file the records will name.
    const QString other = files.path() + "/other.ini";
    dialog->chooseSavePath = [&](QWidget*, const QString&) { return other; };
    click("saveProfileAsButton");
    EXPECT_EQ(dialog->profilePath(), other);
    EXPECT_EQ(child<QLineEdit>("profilePath")->toolTip(), other);
    EXPECT_TRUE(QFile::exists(other));

    // A file that cannot be read is told, and the editor keeps what it had.
    dialog->chooseOpenPath = [&](QWidget*, const QString&) { return files.path() + "/none.ini"; };
    click("openProfileButton");
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_TRUE(time.recordedDialogs().messages[0].text.startsWith("无法读取配置文件"));
    EXPECT_EQ(child<QPlainTextEdit>("profileEdit")->toPlainText(), mended);
    EXPECT_EQ(dialog->profilePath(), other);
    EXPECT_EQ(child<QLineEdit>("profilePath")->toolTip(), other);
}

// A profile that is no regular file is refused with its reason and never blocks the window: a
// FIFO chosen is told and the editor keeps what it had; a FIFO remembered from the last time
// leaves the editor empty when the dialog opens.
TEST_F(SeriesDialogTest, AProfileThatIsNoRegularFileIsRefusedWithItsReason) {
    const QString fifo = files.path() + "/fifo.ini";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    openWith(kCountingProfile);
    const QString opened = profilePath;
    dialog->chooseOpenPath = [&](QWidget*, const QString&) { return fifo; };
    click("openProfileButton");
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().messages[0].text,
              QStringLiteral("无法读取配置文件 %1: 不是普通文件").arg(fifo));
    EXPECT_EQ(child<QPlainTextEdit>("profileEdit")->toPlainText(), kCountingProfile);
    EXPECT_EQ(dialog->profilePath(), opened);
    EXPECT_EQ(label("profileStatus"), "配置无误");

    // The next start of the dialog finds the FIFO remembered.
    settings.set("Series/Profile", fifo);
    window->toolWindow("actSeries")->close();
    delete window->toolWindow("actSeries");
    window->findChild<QAction*>("actSeries")->trigger();
    auto* again = qobject_cast<SeriesDialog*>(window->toolWindow("actSeries"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->findChild<QLineEdit*>("profilePath")->text().isEmpty());
    EXPECT_TRUE(again->findChild<QPlainTextEdit*>("profileEdit")->toPlainText().isEmpty());
    EXPECT_EQ(time.recordedDialogs().messages.size(), 1u);
}

// The work stopped while the settings are being written: by "关闭" or the main window's close
// (the port's stop), by "结束", or by closing the dialog. What was done is filed as
// interrupted, and the port given back.
TEST_F(SeriesDialogTest, AStopDuringTheApplyFilesAnInterruptedRecord) {
    for (const char* how : {"关闭", "主窗口关闭", "结束", "窗口关闭"}) {
        SCOPED_TRACE(how);
        window.reset();
        previous.clear();
        module.reset();
        QFile::remove(records.path() + "/records.csv");
        openWith("[profile]\ntype1 = PT1000\ntype2 = PT1000\noffset1 = 1.5\n");
        click("nextButton");
        commission::ModuleLink* link = window->toolPort().link();
        ASSERT_NE(link, nullptr);
        bool stopped = false;
        QObject::connect(&link->queue(), &RequestQueue::Sent, [&](const Request& r) {
            if (stopped || r.frame.size() < 2 || r.frame[1] != 0x06)
                return;
            stopped = true;  // as the first write goes out
            const std::string h = how;
            if (h == "关闭")
                window->control<QPushButton>("cmdClosePort")->click();
            else if (h == "主窗口关闭")
                window->close();
            else if (h == "结束")
                QTest::mouseClick(child<QPushButton>("endButton"), Qt::LeftButton);
            else
                dialog->close();
        });
        click("applyButton");
        ASSERT_TRUE(stopped);
        QCoreApplication::processEvents();  // a close put off until the port was given back

        EXPECT_FALSE(window->toolPort().held());
        const auto rows = csvRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("interrupted"), "true");
        EXPECT_EQ(rows[0].at("result"), "fail");
        // The write that was out ended; nothing after it went.
        EXPECT_EQ(module->state().channel1SensorType, 1);
        EXPECT_EQ(module->state().channel2SensorType, 0);
        EXPECT_EQ(rows[0].at("type2_result"), "skipped");
        const auto list = doneList();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0][3], "不合格 (中断)");
        const std::string h = how;
        if (h == "关闭") {
            EXPECT_FALSE(lib.isOpen(1));
            EXPECT_TRUE(window->control<QPushButton>("cmdOpenPort")->isEnabled());
        } else if (h == "主窗口关闭") {
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_FALSE(lib.isOpen(1));
        } else if (h == "结束") {
            EXPECT_TRUE(lib.isOpen(1));  // the window's again
            EXPECT_TRUE(label("seriesSummary").endsWith("(已结束)"));
        } else {
            EXPECT_FALSE(dialog->isVisible());  // once its record was filed
            EXPECT_TRUE(lib.isOpen(1));
            EXPECT_TRUE(window->isVisible());
        }
    }
}

// "关闭" once every setting is written, while the module is read as left: the settings took,
// but the work was cut short all the same.
TEST_F(SeriesDialogTest, AStopWhileAsLeftIsReadIsInterruptedToo) {
    openWith("[profile]\ntype1 = PT1000\n");
    click("nextButton");
    bool written = false, stopped = false;
    QObject::connect(&window->toolPort().link()->queue(), &RequestQueue::Sent,
                     [&](const Request& r) {
                         written = written || r.frame[1] == 0x06;
                         // The first read of as left asks registers 1..5.
                         if (written && !stopped && r.frame[1] == 0x03 && r.frame[3] == 0x01 &&
                             r.frame[5] == 0x05) {
                             stopped = true;
                             window->control<QPushButton>("cmdClosePort")->click();
                         }
                     });
    click("applyButton");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(module->state().channel1SensorType, 1);
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("type1_result"), "verified");
    EXPECT_EQ(rows[0].at("interrupted"), "true");
    EXPECT_EQ(rows[0].at("result"), "fail");
    EXPECT_FALSE(window->toolPort().held());
    EXPECT_FALSE(lib.isOpen(1));
}

// "关闭" while a module is only shown: the port goes back at once and nothing is filed.
TEST_F(SeriesDialogTest, AStopBeforeTheApplyFilesNothing) {
    openWith(kCountingProfile);
    click("nextButton");
    ASSERT_TRUE(window->toolPort().held());
    window->control<QPushButton>("cmdClosePort")->click();
    EXPECT_FALSE(window->toolPort().held());
    EXPECT_FALSE(lib.isOpen(1));
    EXPECT_EQ(dialog->stage(), SeriesDialog::Stage::Idle);
    EXPECT_EQ(label("moduleStatus"), "主窗口收回了串口, 未应用");
    EXPECT_TRUE(csvRows().empty());
    EXPECT_EQ(module->state().stationAddress, 1);
}

// References in the profile trim their channels after the settings, before as left.
TEST_F(SeriesDialogTest, AProfileWithAReferenceTrimsItsChannel) {
    openWith("[profile]\nreference1 = 25.0\ntolerance = 0.2\n");
    module->measured = [](int channel, std::uint64_t) { return channel == 1 ? 247 : 248; };
    click("nextButton");
    EXPECT_EQ(moduleRow("通道1 校准"), (QStringList{"通道1 校准", "参考 25.0", "", ""}));
    click("applyButton");
    EXPECT_EQ(moduleRow("通道1 校准"),
              (QStringList{"通道1 校准", "参考 25.0", "偏移 0.3", "通过, 误差 0.0"}));
    EXPECT_EQ(module->state().channel1Offset, 3);
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("result"), "pass");
    EXPECT_EQ(rows[0].at("ch1"), "25");
}

// The reference instrument a profile names is chosen before a module is read and again before
// it is applied: one that may not be used is refused with why, and nothing is read or written;
// a valid one goes onto the trims and the record.
TEST_F(SeriesDialogTest, TheProfilesInstrumentIsChosenBeforeAnythingIsDone) {
    const QString references = files.path() + "/references.ini";
    settings.set("Config/ReferencesFile", references);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    commission::Instrument valid, expired;
    valid.id = "PRT-07";
    valid.uncertainty = 0.03;
    valid.validUntil = QDate::currentDate().addYears(1);
    expired.id = "OLD-1";
    expired.uncertainty = 0.03;
    expired.validUntil = yesterday;
    ASSERT_TRUE(commission::WriteInstruments(references, {valid, expired}));
    const QString refused = "配置的参考仪器不能使用, 未对模块做任何操作: ";
    struct Case {
        const char* name;
        QByteArray profile;
        bool required;
        QString says;  // "" when it runs
        QString instrument;
    };
    const Case cases[] = {
        {"expired", "[profile]\ninstrument = OLD-1\nreference1 = 25.0\n", false,
         refused + "参考仪器 OLD-1 已过期: 有效期至 " + yesterday.toString(Qt::ISODate), ""},
        {"unknown", "[profile]\ninstrument = NOPE\nreference1 = 25.0\n", false,
         refused + "未知的参考仪器 NOPE (参考仪器文件 " + references + ")", ""},
        {"required, none named", "[profile]\nreference1 = 25.0\n", true,
         refused + "须指定有效的参考仪器 (设置 Config/RequireInstrument=true): 未指定参考仪器", ""},
        {"required, but no trim to judge", "[profile]\ntype1 = PT1000\n", true, "", ""},
        {"valid", "[profile]\ninstrument = PRT-07\nreference1 = 25.0\n", true, "", "PRT-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        module.reset();
        QFile::remove(records.path() + "/records.csv");
        settings.set("Config/RequireInstrument", c.required ? "true" : "false");
        openWith(c.profile);
        module->measured = [](int channel, std::uint64_t) { return channel == 1 ? 247 : 248; };
        time.recordedDialogs().messages.clear();
        click("nextButton");
        if (!c.says.isEmpty()) {
            ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
            EXPECT_EQ(time.recordedDialogs().messages[0].text, c.says);
            EXPECT_EQ(dialog->stage(), SeriesDialog::Stage::Idle);
            EXPECT_FALSE(window->toolPort().held());
            EXPECT_TRUE(module->heard.empty());
            continue;
        }
        ASSERT_EQ(dialog->stage(), SeriesDialog::Stage::Previewed);
        click("applyButton");
        EXPECT_TRUE(time.recordedDialogs().messages.empty());
        const auto rows = csvRows();
        ASSERT_EQ(rows.size(), 1u);
        QFile f(records.path() + "/" + rows[0].at("json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
        EXPECT_EQ(r.value("kind").toString(), "apply");
        EXPECT_EQ(r.value("instrument").toObject().value("id").toString(), c.instrument);
        if (!c.instrument.isEmpty()) {
            const QJsonObject trim = r.value("trims").toArray().at(0).toObject();
            EXPECT_EQ(trim.value("uncertainty").toDouble(), 0.03);
            EXPECT_EQ(trim.value("verdict").toString(), "pass");
        }
    }

    // Expired between the module's reading and its apply: refused at 应用, nothing written.
    window.reset();
    module.reset();
    QFile::remove(records.path() + "/records.csv");
    settings.set("Config/RequireInstrument", "false");
    openWith("[profile]\ninstrument = PRT-07\nreference1 = 25.0\ntype1 = PT1000\n");
    click("nextButton");
    ASSERT_EQ(dialog->stage(), SeriesDialog::Stage::Previewed);
    valid.validUntil = yesterday;
    ASSERT_TRUE(commission::WriteInstruments(references, {valid}));
    time.recordedDialogs().messages.clear();
    click("applyButton");
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_TRUE(time.recordedDialogs().messages[0].text.startsWith(refused));
    EXPECT_EQ(dialog->stage(), SeriesDialog::Stage::Previewed);
    EXPECT_EQ(module->state().channel1SensorType, 0);
    EXPECT_TRUE(csvRows().empty());
}

// "保存 PDF…" beside the status: the record of the module chosen in the list of those done, or
// else of the last one, where the operator chooses; not before a module is done.
TEST_F(SeriesDialogTest, SavesTheRecordOfAModuleAsPdf) {
    if (PdfToTextProgram().isEmpty())
        GTEST_SKIP() << "pdftotext is missing: it comes with poppler-utils (scripts/setup.sh)";
    openWith(kCountingProfile);
    child<QLineEdit>("tagTemplate")->setText("T{n}-{address}");
    EXPECT_FALSE(child<QPushButton>("savePdfButton")->isEnabled());  // nothing filed yet
    click("nextButton");
    click("applyButton");
    EXPECT_TRUE(child<QPushButton>("savePdfButton")->isEnabled());
    putOn();
    click("nextButton");
    EXPECT_TRUE(child<QPushButton>("savePdfButton")->isEnabled());  // the one before, meanwhile
    click("applyButton");
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 2u);
    const QString json1 = records.path() + "/" + rows[0].at("json");
    const QString json2 = records.path() + "/" + rows[1].at("json");
    EXPECT_FALSE(QFile::exists(RecordPdfPath(json2))) << "Config/RecordPdf is off by default";
    RecordingDialogs& dialogs = time.recordedDialogs();

    struct Case {
        const char* name;
        int row;  // chosen in the list, -1 for none
        QString json, tag;
    };
    const Case cases[] = {{"none chosen: the last", -1, json2, "T2-21"},
                          {"the first chosen", 0, json1, "T1-20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* list = child<QTableWidget>("seriesList");
        list->clearSelection();
        if (c.row >= 0)
            list->selectRow(c.row);
        const QString chosen = files.path() + "/" + c.tag + ".pdf";
        dialogs.saveAnswer = chosen;
        const std::size_t asked = dialogs.saveQuestions.size();
        click("savePdfButton");
        ASSERT_EQ(dialogs.saveQuestions.size(), asked + 1);
        EXPECT_EQ(dialogs.saveQuestions.back().text, RecordPdfPath(c.json));
        EXPECT_EQ(dialogs.saveQuestions.back().title, "保存 PDF");
        std::string problem;
        const QString text = PdfText(chosen, false, &problem).simplified();
        ASSERT_FALSE(text.isEmpty()) << problem;
        EXPECT_TRUE(text.contains(c.tag)) << text.toStdString();
        EXPECT_TRUE(text.contains("记录文件: " + QFileInfo(c.json).fileName()))
            << text.toStdString();
        EXPECT_EQ(label("moduleStatus"),
                  QString("第 %1 台的 PDF 已保存: %2").arg(c.row < 0 ? 2 : 1).arg(chosen));
    }
    EXPECT_TRUE(dialogs.messages.empty());

    // Cancelled: nothing; a place that cannot be written: the reason.
    dialogs.saveAnswer.clear();
    const QString status = label("moduleStatus");
    click("savePdfButton");
    EXPECT_EQ(label("moduleStatus"), status);
    const QString nowhere = files.path() + "/missing-folder/T.pdf";
    dialogs.saveAnswer = nowhere;
    click("savePdfButton");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("PDF 未保存: 无法创建 " + nowhere + ": "))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(dialogs.messages[0].title, "批量调试");
}

// With Config/RecordPdf=true each module's page goes beside its record as it is filed; only
// "true" turns it on.
TEST_F(SeriesDialogTest, WithRecordPdfEachModulesPageGoesBesideItsRecord) {
    if (PdfToTextProgram().isEmpty())
        GTEST_SKIP() << "pdftotext is missing: it comes with poppler-utils (scripts/setup.sh)";
    settings.set("Config/RecordPdf", "1");
    openWith(kCountingProfile);
    child<QLineEdit>("tagTemplate")->setText("T{n}");
    click("nextButton");
    click("applyButton");
    settings.set("Config/RecordPdf", "true");
    for (int n = 2; n <= 3; ++n) {
        putOn();
        click("nextButton");
        click("applyButton");
    }
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(QFile::exists(RecordPdfPath(records.path() + "/" + rows[0].at("json"))));
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString pdf = RecordPdfPath(records.path() + "/" + rows[i].at("json"));
        ASSERT_TRUE(QFile::exists(pdf));
        const QString text = PdfText(pdf).simplified();
        EXPECT_TRUE(text.contains(QString("T%1").arg(i + 1))) << text.toStdString();
        EXPECT_TRUE(text.contains("记录文件: " + rows[i].at("json"))) << text.toStdString();
    }
    EXPECT_EQ(label("moduleStatus"), "合格, 记录: " + rows[2].at("json") + ", PDF: " +
                                         QFileInfo(RecordPdfPath(rows[2].at("json"))).fileName());
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
}

// Every text of the dialog a person reads: captions, titles, placeholders, tooltips, the
// tables' headers and cells.
QStringList ShownTexts(const QWidget& dialog) {
    QStringList texts{dialog.windowTitle()};
    for (const auto* w : dialog.findChildren<QLabel*>()) texts << w->text() << w->toolTip();
    for (const auto* w : dialog.findChildren<QAbstractButton*>())
        texts << w->text() << w->toolTip();
    for (const auto* w : dialog.findChildren<QGroupBox*>()) texts << w->title();
    for (const auto* w : dialog.findChildren<QLineEdit*>())
        texts << w->text() << w->placeholderText() << w->toolTip();
    for (const auto* w : dialog.findChildren<QPlainTextEdit*>()) texts << w->placeholderText();
    for (const auto* t : dialog.findChildren<QTableWidget*>()) {
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c))
                texts << t->horizontalHeaderItem(c)->text();
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (t->item(r, c))
                    texts << t->item(r, c)->text() << t->item(r, c)->toolTip();
    }
    return texts;
}

bool HasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x3000 && c.unicode() < 0xA000) ||
               (c.unicode() >= 0xFF00 && c.unicode() < 0xFFF0);
    });
}

// The dialog in English through a series: two modules (the second the first again), a
// trim, the end, and a record that cannot be filed. The values are in their places and no
// Chinese is left in what the dialog shows.
TEST_F(SeriesDialogTest, InEnglish) {
    EnglishScope english;
    ASSERT_TRUE(english.loaded());
    const auto noChinese = [&](const char* stage) {
        for (const QString& text : ShownTexts(*dialog))
            EXPECT_FALSE(HasChinese(text)) << stage << ": " << text.toStdString();
    };
    openWith(
        "[profile]\naddress = 20\naddress_step = 1\ntype1 = PT1000\n"
        "reference1 = 25.0\ntolerance = 0.2\n");
    module->measured = [](int channel, std::uint64_t) { return channel == 1 ? 247 : 248; };
    child<QLineEdit>("tagTemplate")->setText("T{n}-{address}");
    EXPECT_EQ(dialog->windowTitle(), "Series");
    EXPECT_EQ(child<QPushButton>("nextButton")->text(), "Next");
    EXPECT_EQ(child<QPushButton>("saveProfileAsButton")->text(), "Save as…");
    EXPECT_EQ(label("profileStatus"), "Profile OK");
    EXPECT_EQ(label("moduleTitle"), "Connect a module, press \"Next\"");
    noChinese("opened");

    click("nextButton");
    EXPECT_EQ(window->toolPort().holder(), "Series");
    EXPECT_EQ(label("moduleTitle"), "Module 1, address 20");
    EXPECT_EQ(moduleRow("Address"), (QStringList{"Address", "1 → 20", "", ""}));
    EXPECT_EQ(moduleRow("CH2 sensor")[1], "PT100 (unchanged)");
    EXPECT_EQ(moduleRow("CH1 trim"), (QStringList{"CH1 trim", "Reference 25.0", "", ""}));
    EXPECT_EQ(label("moduleStatus"), "Check, then press \"Apply\"");
    EXPECT_EQ(label("profileStatus"), "Profile OK (series in progress, editable after End)");
    noChinese("previewed");

    click("applyButton");
    EXPECT_EQ(moduleRow("Address")[3], "Verified");
    EXPECT_EQ(moduleRow("CH1 trim"),
              (QStringList{"CH1 trim", "Reference 25.0", "Offset 0.3", "Passed, error 0.0"}));
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(label("moduleStatus"), "Passed, record: " + rows[0].at("json"));
    EXPECT_EQ(doneList()[0].mid(0, 4), (QStringList{"1", "T1-20", "20", "Passed"}));
    EXPECT_EQ(label("seriesSummary"), "Series of 1: 1 passed, 0 failed");
    noChinese("applied");

    // The record's page is in English too.
    if (!PdfToTextProgram().isEmpty()) {
        const QString pdf = files.path() + "/T1-20.pdf";
        time.recordedDialogs().saveAnswer = pdf;
        click("savePdfButton");
        ASSERT_EQ(time.recordedDialogs().saveQuestions.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().saveQuestions[0].title, "Save PDF");
        const QString text = PdfText(pdf).simplified();
        for (const char* expected :
             {"KX72-P module record", "Passed", "T1-20", "As found / as left", "Record file: "})
            EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
        EXPECT_FALSE(HasChinese(text)) << text.toStdString();
        EXPECT_EQ(label("moduleStatus"), "PDF of module 1 saved: " + pdf);
        noChinese("PDF saved");
    }

    time.recordedDialogs().answer = true;
    click("nextButton");  // the same module, nothing changed
    ASSERT_EQ(time.recordedDialogs().questions.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().questions[0].text, "Is this the same module?");
    EXPECT_EQ(time.recordedDialogs().questions[0].title, "Series");
    EXPECT_EQ(label("moduleTitle"), "Module 1, address 20 (again)");
    EXPECT_EQ(label("moduleStatus"),
              "Same module again, address kept; check, then press \"Apply\"");
    noChinese("again");

    click("endButton");
    EXPECT_EQ(label("moduleStatus"), "Ended, not applied");
    EXPECT_EQ(label("seriesSummary"), "Series of 1: 1 passed, 0 failed (ended)");
    noChinese("ended");

    // A record that cannot be filed (the folder is a plain file): nothing is written to the
    // module, and the dialog says why.
    putOn();
    click("nextButton");
    settings.set("Config/RecordsFolder", writeFile("not-a-folder", "x"));
    const std::size_t heard = module->heard.size();
    click("applyButton");
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_TRUE(time.recordedDialogs().messages[0].text.startsWith(
        "Record cannot be saved, nothing done to the module: "))
        << time.recordedDialogs().messages[0].text.toStdString();
    EXPECT_TRUE(time.recordedDialogs().messages[0].text.contains("not-a-folder"));
    EXPECT_EQ(time.recordedDialogs().messages[0].title, "Series");
    EXPECT_EQ(dialog->stage(), SeriesDialog::Stage::Previewed);
    EXPECT_EQ(module->heard.size(), heard);
}

}  // namespace
}  // namespace kx72::test
