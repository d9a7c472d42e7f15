// "偏移校准" on virtual time against the simulated module: the steps one after another, a
// pass, a fail, an offset out of range, a cancel at each step with the offer to put the old
// offset back, the main window taking its port back, and the record each run leaves.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "PdfText.h"
#include "Record.h"
#include "RecordFile.h"
#include "Registers.h"
#include "SimulatedModule.h"
#include "SysfsFixture.h"
#include "ToolPort.h"
#include "TrimWizard.h"
#include "TrimWizardFixture.h"

namespace kx72::test {
namespace {

class TrimWizardTest : public TrimWizardFixture {};

TEST_F(TrimWizardTest, ItsOwnWindowWithDefaultsAndChecksWhatIsTyped) {
    open();
    EXPECT_TRUE(wizard->isWindow());
    EXPECT_EQ(wizard->parentWidget(), window.get());
    EXPECT_FALSE(wizard->isModal());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->windowTitle(), "偏移校准");
    EXPECT_EQ(part<QLineEdit>("txtTolerance")->text(), "0.2");
    EXPECT_EQ(part<QLineEdit>("txtBand")->text(), "0.1");
    EXPECT_EQ(part<QLineEdit>("txtHold")->text(), "10");
    EXPECT_EQ(part<QLineEdit>("txtLimit")->text(), "120");
    EXPECT_FALSE(part<QGroupBox>("grpAdvanced")->isVisible());
    part<QCheckBox>("chkAdvanced")->click();
    EXPECT_TRUE(part<QGroupBox>("grpAdvanced")->isVisible());

    // One reference per channel chosen.
    auto* channels = part<QComboBox>("cboChannel");
    EXPECT_EQ(channels->count(), 3);
    for (const auto& [index, one, two] :
         {std::tuple{0, true, false}, std::tuple{1, false, true}, std::tuple{2, true, true}}) {
        channels->setCurrentIndex(index);
        EXPECT_EQ(part<QLineEdit>("txtReference1")->isEnabled(), one) << index;
        EXPECT_EQ(part<QLineEdit>("txtReference2")->isEnabled(), two) << index;
    }

    // What cannot be a reference or a positive figure is said, and the port is not taken.
    struct Case {
        int channels;
        const char *reference1, *reference2, *field, *value, *says;
    };
    const Case cases[] = {
        {0, "", "", nullptr, nullptr, "通道1参考温度应为 -200..850 ℃ 的数"},
        {0, "25,5", "", nullptr, nullptr, "通道1参考温度应为 -200..850 ℃ 的数"},
        {0, "851", "", nullptr, nullptr, "通道1参考温度应为 -200..850 ℃ 的数"},
        {2, "25", "abc", nullptr, nullptr, "通道2参考温度应为 -200..850 ℃ 的数"},
        {1, "", "-200.5", nullptr, nullptr, "通道2参考温度应为 -200..850 ℃ 的数"},
        {0, "25", "", "txtTolerance", "0", "允差、稳定带宽、保持时间和时限应为大于 0 的数"},
        {0, "25", "", "txtBand", "-0.1", "允差、稳定带宽、保持时间和时限应为大于 0 的数"},
        {0, "25", "", "txtLimit", "", "允差、稳定带宽、保持时间和时限应为大于 0 的数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        fill(c.channels, c.reference1, c.reference2);
        type("txtTolerance", "0.2");
        type("txtBand", "0.1");
        type("txtLimit", "120");
        if (c.field)
            type(c.field, c.value);
        time.recordedDialogs().messages.clear();
        click("cmdStart");
        ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().messages[0].text, c.says);
        EXPECT_FALSE(portLent());
        EXPECT_EQ(wizard->step(), TrimWizard::Step::Setup);
    }
    EXPECT_TRUE(module->heard.empty());
}

// The steps one after another: the settling shown as it goes, the new offset shown and
// written only on "写入", the second settled reading, the pass and the record.
TEST_F(TrimWizardTest, StepByStepToAPass) {
    open();
    fill();
    type("txtOperator", "Wang");
    type("txtTag", "A-0017");
    struct Seen {
        QString sample, samples, spread, left, step;
        int bar = 0, barMax = 0;
        bool held = false, buttons = true;
        int lastRead = 0;
    } seen;
    at(1800, [&] {
        seen = {label("lblSample"),
                label("lblSamples"),
                label("lblSpread"),
                label("lblTimeLeft"),
                label("lblStep"),
                part<QProgressBar>("barSettle")->value(),
                part<QProgressBar>("barSettle")->maximum(),
                portLent(),
                deviceButtonsEnabled(),
                lastRead};
    });
    click("cmdStart");

    // While it settled.
    EXPECT_EQ(seen.step, "通道1: 等待读数稳定 (校准前)");
    EXPECT_EQ(seen.sample, QString("最新读数: %1 ℃").arg(seen.lastRead / 10.0));
    EXPECT_EQ(seen.samples, "样本: 4 (窗口内 4)");  // at 0, 0.5, 1 and 1.5 s
    EXPECT_EQ(seen.spread, "波动: 0.0 ℃ (带宽 ±0.1 ℃)");
    EXPECT_EQ(seen.left, "剩余时间: 119 s");
    EXPECT_GT(seen.bar, 1500);
    EXPECT_LT(seen.bar, 1800);
    EXPECT_EQ(seen.barMax, 120000);
    EXPECT_TRUE(seen.held);
    EXPECT_FALSE(seen.buttons);

    // The confirmation: nothing written yet, the port still the wizard's.
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
    EXPECT_EQ(
        label("lblConfirm"),
        "通道1: 读数 24.400 ℃, 参考 25.0 ℃, 误差 -0.60 ℃\n      偏移 0.1 → 0.7 ℃\n写入新偏移值?");
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(portLent());
    EXPECT_FALSE(part<QPushButton>("cmdStart")->isVisible());

    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(writesTo(Register::Channel1Offset), std::vector<int>{7});
    EXPECT_EQ(module->state().channel1Offset, 7);
    EXPECT_EQ(label("lblVerdict"), "合格");
    EXPECT_EQ(label("lblResult"),
              "通道1: 合格, 误差 -0.60 → 0.00 ℃ (允差 ±0.20 ℃), 偏移 0.1 → 0.7 ℃");
    EXPECT_EQ(label("lblRecord"), "记录: " + wizard->recordJsonPath());
    EXPECT_TRUE(wizard->recordJsonPath().startsWith(settings.dir() + "/records/"));

    // The record, as kx72ctl's trim files it.
    const QJsonObject r = record();
    EXPECT_EQ(r.value("operator").toString(), "Wang");
    EXPECT_EQ(r.value("tag").toString(), "A-0017");
    EXPECT_EQ(r.value("port").toString(), "COM1");
    EXPECT_EQ(r.value("result").toString(), "pass");
    EXPECT_FALSE(r.value("interrupted").toBool());
    EXPECT_EQ(r.value("as_found").toObject().value("offset1").toDouble(), 0.1);
    EXPECT_EQ(r.value("as_left").toObject().value("offset1").toDouble(), 0.7);
    EXPECT_EQ(r.value("as_left").toObject().value("ch1").toDouble(), 25.0);
    const QJsonArray s = r.value("settings").toArray();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].toObject().value("name").toString(), "offset1");
    EXPECT_EQ(s[0].toObject().value("result").toString(), "verified");
    EXPECT_EQ(s[0].toObject().value("found").toDouble(), 0.1);
    EXPECT_EQ(s[0].toObject().value("wanted").toDouble(), 0.7);
    EXPECT_EQ(s[0].toObject().value("left").toDouble(), 0.7);
    const QJsonObject t = trim();
    EXPECT_EQ(t.value("channel").toString(), "ch1");
    EXPECT_EQ(t.value("reference").toDouble(), 25.0);
    EXPECT_EQ(t.value("reading").toDouble(), 24.4);
    EXPECT_EQ(t.value("offset_old").toDouble(), 0.1);
    EXPECT_EQ(t.value("offset_new").toDouble(), 0.7);
    EXPECT_EQ(t.value("error_before").toDouble(), -0.6);
    EXPECT_EQ(t.value("error_after").toDouble(), 0.0);
    EXPECT_EQ(t.value("result").toString(), "pass");
    EXPECT_TRUE(t.value("written").toBool());
    EXPECT_EQ(t.value("settle_after").toObject().value("result").toString(), "settled");
    EXPECT_FALSE(t.contains("restored"));
    const auto rows = commission::ReadRecordRows(settings.dir() + "/records/records.csv");
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->front().at("result"), "pass");
    EXPECT_EQ(rows->front().at("offset1_left"), "0.7");

    // The port is the window's again.
    EXPECT_FALSE(portLent());
    EXPECT_TRUE(deviceButtonsEnabled());
    EXPECT_TRUE(monitorAfterStart().endsWith("偏移校准 已交还串口, 请重新读取\r\n"));
    click("cmdOpenFolder");
    ASSERT_EQ(time.recordedShell().opens.size(), 1u);
    EXPECT_EQ(time.recordedShell().opens[0].target, settings.dir() + "/records");
    click("cmdAgain");
    EXPECT_EQ(wizard->step(), TrimWizard::Step::Setup);
    EXPECT_EQ(part<QLineEdit>("txtReference1")->text(), "25");
}

// The window keeps one size through its pages; a pass is green, and the record carries the
// rate the module answers at.
TEST_F(TrimWizardTest, OneSizeThroughThePagesAPassInGreenAndTheRateInTheRecord) {
    open();
    fill();
    const QSize setup = wizard->size();
    QSize measuring;
    at(1000, [&] { measuring = wizard->size(); });
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
    EXPECT_EQ(measuring, setup);
    EXPECT_EQ(wizard->size(), setup);
    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(wizard->size(), setup);
    EXPECT_EQ(part<QLabel>("lblVerdict")->styleSheet(), "color: #208020");
    EXPECT_EQ(record().value("baud_now").toInt(), 9600);
}

// From the keyboard: the reference box has the focus, Enter in it starts, and the write has the
// focus at the confirmation.
TEST_F(TrimWizardTest, TheReferenceAndEnterStartIt) {
    open();
    wizard->activateWindow();
    EXPECT_EQ(wizard->focusWidget(), part<QLineEdit>("txtReference1"));
    type("txtHold", "2");
    type("txtReference1", "25");
    QTest::keyClick(part<QLineEdit>("txtReference1"), Qt::Key_Return);
    drain();
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
    EXPECT_EQ(wizard->focusWidget(), part<QPushButton>("cmdWrite"));
}

// A module that reads the reference already: nothing to confirm and nothing written; the trim
// passes by its tolerance and says the offset needed no change.
TEST_F(TrimWizardTest, AnOffsetThatWouldNotChangeIsNotWritten) {
    open();
    fill(0, "24.4");  // channel 1 reads 24.4 with its offset of +0.1
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(label("lblResult").contains("偏移值无需更改")) << label("lblResult").toStdString();
    EXPECT_EQ(label("lblVerdict"), "合格");
    EXPECT_EQ(trim().value("result").toString(), "pass");
    EXPECT_FALSE(trim().value("written").toBool());
    const QJsonArray settings = record().value("settings").toArray();
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(settings[0].toObject().value("result").toString(), "unchanged");
}

// The channel moves on after the write: out of tolerance, the trim fails and the new offset
// stays written.
TEST_F(TrimWizardTest, AFailKeepsTheNewOffsetAndSaysSo) {
    open(0);
    module->measured = [this](int channel, std::uint64_t) {
        return channel == 1 ? (writes() > 0 ? 240 : 245) : kRaw2;
    };
    fill();
    type("txtTolerance", "0.3");
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(module->state().channel1Offset, 5);
    EXPECT_EQ(label("lblVerdict"), "不合格");
    EXPECT_EQ(part<QLabel>("lblVerdict")->styleSheet(), "color: #c00000");
    EXPECT_EQ(
        label("lblResult"),
        "通道1: 不合格, 误差 -0.50 → -0.50 ℃ (允差 ±0.30 ℃), 偏移 0.0 → 0.5 ℃, 新偏移值已写入");
    const QJsonObject r = record();
    EXPECT_EQ(r.value("result").toString(), "fail");
    EXPECT_FALSE(r.value("interrupted").toBool());
    EXPECT_EQ(trim().value("result").toString(), "fail");
    EXPECT_EQ(trim().value("error_after").toDouble(), -0.5);
    EXPECT_EQ(trim().value("detail").toString(), "新偏移值已写入");
    EXPECT_TRUE(trim().value("written").toBool());
    EXPECT_EQ(r.value("as_left").toObject().value("offset1").toDouble(), 0.5);
    EXPECT_FALSE(portLent());
}

// The record names the device the port stands for, not the port list's tooltip, which for
// an FTDI adapter with a slow latency timer carries a note for the operator.
TEST_F(TrimWizardTest, TheRecordNamesTheDeviceNotThePortTooltip) {
    QTemporaryDir sysfs;
    AddTty(sysfs.path(), "ttyUSB0", "ftdi_sio", "16\n");
    qputenv("KX72_SYSFS_ROOT", QFile::encodeName(sysfs.path()));
    lib.setDeviceName(1, "/dev/ttyUSB0");
    open();
    qunsetenv("KX72_SYSFS_ROOT");
    ASSERT_TRUE(window->control<PortList>("ComboPort")
                    ->itemData(0, Qt::ToolTipRole)
                    .toString()
                    .contains('\n'));
    fill();
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(record().value("port").toString(), "COM1");
    EXPECT_EQ(record().value("device").toString(), "/dev/ttyUSB0");
}

// An offset the module cannot take: said, nothing written, no confirmation asked.
TEST_F(TrimWizardTest, AnOffsetOutOfRangeWritesNothing) {
    open(0);
    fill(0, "40");  // 24.3 against 40: +15.7
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(label("lblVerdict"), "不合格");
    EXPECT_EQ(label("lblResult"),
              "通道1: 偏移超出范围, 误差 -15.70 ℃ (允差 ±0.20 ℃), 新偏移值 15.7 "
              "超出 -12.8..12.7, 未写入");
    const QJsonObject r = record();
    EXPECT_EQ(r.value("result").toString(), "fail");
    EXPECT_TRUE(r.value("settings").toArray().isEmpty());
    EXPECT_EQ(trim().value("result").toString(), "out_of_range");
    EXPECT_EQ(trim().value("offset_new").toDouble(), 15.7);
    EXPECT_FALSE(trim().value("written").toBool());
    EXPECT_FALSE(portLent());
}

// Both channels in one run and one record: channel 1 is written and passes, channel 2 would
// need an offset beyond the range and is left alone.
TEST_F(TrimWizardTest, BothChannelsOneWrittenOneRefused) {
    open();
    fill(2, "25", "15");
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
    EXPECT_EQ(label("lblConfirm"),
              "通道1: 读数 24.400 ℃, 参考 25.0 ℃, 误差 -0.60 ℃\n      偏移 0.1 → 0.7 ℃\n"
              "通道2: 偏移超出范围, 新偏移值 -15 超出 -12.8..12.7, 不写入\n写入新偏移值?");
    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(writesTo(Register::Channel1Offset), std::vector<int>{7});
    EXPECT_TRUE(writesTo(Register::Channel2Offset).empty());
    EXPECT_EQ(label("lblVerdict"), "不合格");
    const QJsonObject r = record();
    ASSERT_EQ(r.value("trims").toArray().size(), 2);
    EXPECT_EQ(trim(0).value("channel").toString(), "ch1");
    EXPECT_EQ(trim(0).value("result").toString(), "pass");
    EXPECT_EQ(trim(1).value("channel").toString(), "ch2");
    EXPECT_EQ(trim(1).value("result").toString(), "out_of_range");
    ASSERT_EQ(r.value("settings").toArray().size(), 1);
    EXPECT_EQ(r.value("settings").toArray()[0].toObject().value("name").toString(), "offset1");
}

// A cancel at each step writes nothing more; after the write it offers the old offset back,
// and the record says what was chosen.
TEST_F(TrimWizardTest, ACancelAtEachStep) {
    enum class When { SettlingBefore, ClosingTheWizard, Confirmation, Writing, SettlingAfter };
    struct Case {
        const char* name;
        When when;
        bool answer;
        std::vector<int> writes;  // to channel 1's offset
        bool asked;
        const char* detail;
        std::optional<bool> restored;
        double offsetLeft;
    };
    const Case cases[] = {
        {"settling before", When::SettlingBefore, true, {}, false, "已取消", {}, 0.1},
        {"closing the wizard", When::ClosingTheWizard, true, {}, false, "已取消", {}, 0.1},
        {"at the confirmation", When::Confirmation, true, {}, false, "已取消, 未写入", {}, 0.1},
        {"writing, kept", When::Writing, false, {7}, true, "已取消; 新偏移值保留", false, 0.7},
        {"writing, restored",
         When::Writing,
         true,
         {7, 1},
         true,
         "已取消; 已恢复原偏移值",
         true,
         0.1},
        {"settling after, kept",
         When::SettlingAfter,
         false,
         {7},
         true,
         "已取消; 新偏移值保留",
         false,
         0.7},
        {"settling after, restored",
         When::SettlingAfter,
         true,
         {7, 1},
         true,
         "已取消; 已恢复原偏移值",
         true,
         0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        hands.clear();
        time.recordedDialogs().questions.clear();
        time.recordedDialogs().answer = c.answer;
        open();
        fill();
        const auto cancel = [this] { click("cmdCancel"); };
        if (c.when == When::SettlingBefore)
            at(1000, cancel);
        if (c.when == When::ClosingTheWizard)
            at(1000, [this] { wizard->close(); });
        click("cmdStart");
        if (c.when == When::Writing)
            once([this] { return writes() == 1; }, cancel);
        if (c.when == When::SettlingAfter)
            at(1000, cancel);
        if (wizard->step() == TrimWizard::Step::Confirm) {
            if (c.when == When::Confirmation)
                click("cmdCancel");
            else
                click("cmdWrite");
        }
        ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
        EXPECT_EQ(writesTo(Register::Channel1Offset), c.writes);
        EXPECT_EQ(module->state().channel1Offset, std::lround(c.offsetLeft * 10));
        ASSERT_EQ(time.recordedDialogs().questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(time.recordedDialogs().questions[0].text,
                      "已取消, 新偏移值可能已写入。恢复原偏移值 (通道1 0.1 ℃)?");
        }
        EXPECT_EQ(label("lblVerdict"), "已取消");
        const QJsonObject r = record();
        EXPECT_TRUE(r.value("interrupted").toBool());
        EXPECT_EQ(r.value("result").toString(), "fail");
        EXPECT_EQ(trim().value("result").toString(), "interrupted");
        EXPECT_EQ(trim().value("detail").toString(), c.detail);
        EXPECT_EQ(trim().contains("restored"), c.restored.has_value());
        if (c.restored) {
            EXPECT_EQ(trim().value("restored").toBool(), *c.restored);
        }
        // As left is read after a cancel: what the module was left holding.
        EXPECT_EQ(r.value("as_left").toObject().value("offset1").toDouble(), c.offsetLeft);
        const QJsonArray s = r.value("settings").toArray();
        ASSERT_EQ(s.size(), c.writes.empty() ? 0 : 1);
        if (!c.writes.empty()) {
            EXPECT_EQ(s[0].toObject().value("wanted").toDouble(), 0.7);
            EXPECT_EQ(s[0].toObject().value("left").toDouble(), c.offsetLeft);
        }
        // A cancel is no failure of the module's.
        EXPECT_FALSE(monitorAfterStart().contains("无应答")) << monitorAfterStart().toStdString();
        EXPECT_FALSE(portLent());
        EXPECT_TRUE(deviceButtonsEnabled());
    }
}

// "关闭", or the main window's close, while the wizard works: it stops at once, asks nothing,
// reads nothing more, records the run as interrupted and lets go of the port.
TEST_F(TrimWizardTest, TheMainWindowTakesItsPortBack) {
    enum class When { SettlingBefore, Confirmation, SettlingAfter };
    struct Case {
        const char* name;
        When when;
        bool closeWindow;
        std::vector<int> writes;
        const char* detail;
    };
    const Case cases[] = {
        {"关闭 while settling before", When::SettlingBefore, false, {}, "已中断"},
        {"关闭 at the confirmation", When::Confirmation, false, {}, "已中断, 未写入"},
        {"关闭 while settling after", When::SettlingAfter, false, {7}, "已中断; 新偏移值已写入"},
        {"the window closed while settling", When::SettlingBefore, true, {}, "已中断"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        hands.clear();
        time.recordedDialogs().questions.clear();
        time.recordedDialogs().answer = true;
        open();
        fill();
        const auto stop = [this, &c] {
            if (c.closeWindow)
                window->close();
            else
                window->control<QPushButton>("cmdClosePort")->click();
        };
        if (c.when == When::SettlingBefore)
            at(1000, stop);
        click("cmdStart");
        if (c.when == When::Confirmation) {
            ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
            stop();
        }
        if (c.when == When::SettlingAfter) {
            at(1000, stop);
            click("cmdWrite");
        }
        ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
        EXPECT_EQ(writesTo(Register::Channel1Offset), c.writes);
        EXPECT_TRUE(time.recordedDialogs().questions.empty());
        EXPECT_EQ(label("lblVerdict"), "已中断");
        const QJsonObject r = record();
        EXPECT_TRUE(r.value("interrupted").toBool());
        EXPECT_EQ(r.value("result").toString(), "fail");
        EXPECT_EQ(trim().value("result").toString(), "interrupted");
        EXPECT_EQ(trim().value("detail").toString(), c.detail);
        EXPECT_FALSE(trim().contains("restored"));
        EXPECT_TRUE(r.value("as_left").toObject().value("offset1").isNull());

        EXPECT_FALSE(portLent());
        EXPECT_FALSE(lib.isOpen(1));
        if (c.closeWindow) {
            QCoreApplication::processEvents();  // the close that waited for the wizard
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(window->lentPort(), nullptr);
        } else {
            EXPECT_TRUE(deviceButtonsEnabled());
            EXPECT_TRUE(window->control<QPushButton>("cmdOpenPort")->isEnabled());
        }
    }
}

// "保存 PDF…" beside the record's path: asked where, from the JSON's path with .pdf; the page
// goes where the operator chose and reads back with the module and the record's file. A cancel
// writes nothing, a place that cannot be written says why.
TEST_F(TrimWizardTest, TheResultPageSavesTheRecordAsPdf) {
    if (PdfToTextProgram().isEmpty())
        GTEST_SKIP() << "pdftotext is missing: it comes with poppler-utils (scripts/setup.sh)";
    open();
    fill();
    type("txtTag", "A-0017");
    EXPECT_FALSE(part<QPushButton>("cmdSavePdf")->isVisible());
    click("cmdStart");
    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    const QString json = wizard->recordJsonPath();
    ASSERT_FALSE(json.isEmpty());
    EXPECT_FALSE(QFile::exists(RecordPdfPath(json))) << "Config/RecordPdf is off by default";
    RecordingDialogs& dialogs = time.recordedDialogs();

    dialogs.saveAnswer.clear();  // cancelled
    click("cmdSavePdf");
    ASSERT_EQ(dialogs.saveQuestions.size(), 1u);
    EXPECT_EQ(dialogs.saveQuestions[0].text, RecordPdfPath(json));
    EXPECT_EQ(dialogs.saveQuestions[0].title, "保存 PDF");
    EXPECT_FALSE(QFile::exists(RecordPdfPath(json)));
    EXPECT_EQ(label("lblRecord"), "记录: " + json);

    ASSERT_TRUE(QDir().mkpath(settings.dir() + "/customer"));
    const QString chosen = settings.dir() + "/customer/A-0017 trim.pdf";
    dialogs.saveAnswer = chosen;
    click("cmdSavePdf");
    std::string problem;
    const QString text = PdfText(chosen, false, &problem).simplified();
    ASSERT_FALSE(text.isEmpty()) << problem;
    for (const QString& expected : {QString("A-0017"), QString("通过"), QString("偏移校准"),
                                    "记录文件: " + QFileInfo(json).fileName()})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    EXPECT_EQ(label("lblRecord"), "记录: " + json + "\nPDF: " + chosen);
    EXPECT_TRUE(dialogs.messages.empty());

    const QString nowhere = settings.dir() + "/missing-folder/A-0017.pdf";
    dialogs.saveAnswer = nowhere;
    click("cmdSavePdf");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("PDF 未保存: 无法创建 " + nowhere + ": "))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(dialogs.messages[0].title, "偏移校准");
    EXPECT_EQ(label("lblRecord"), "记录: " + json + "\nPDF: " + chosen);  // the one written
}

// With Config/RecordPdf=true the record's page is written beside its JSON as soon as it is
// filed, and the result page says where.
TEST_F(TrimWizardTest, WithRecordPdfTheRecordsPageGoesBesideIt) {
    if (PdfToTextProgram().isEmpty())
        GTEST_SKIP() << "pdftotext is missing: it comes with poppler-utils (scripts/setup.sh)";
    settings.set("Config/RecordPdf", "true");
    open();
    fill();
    type("txtTag", "A-0018");
    click("cmdStart");
    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    const QString json = wizard->recordJsonPath();
    const QString pdf = RecordPdfPath(json);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(pdf.startsWith(settings.dir() + "/records/"));
    EXPECT_EQ(label("lblRecord"), "记录: " + json + "\nPDF: " + pdf);
    const QString text = PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains("A-0018")) << text.toStdString();
    EXPECT_TRUE(text.contains("记录文件: " + QFileInfo(json).fileName())) << text.toStdString();
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
}

// A module that does not answer: the trim still leaves its record, which says so, and nothing
// was written.
TEST_F(TrimWizardTest, AModuleThatDoesNotAnswerLeavesARecordOfIt) {
    open();
    module->present = false;
    fill();
    click("cmdStart");
    EXPECT_EQ(wizard->step(), TrimWizard::Step::Done);
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().messages[0].text, "模块无应答");
    ASSERT_FALSE(wizard->recordJsonPath().isEmpty());
    const QJsonObject r = record();
    EXPECT_EQ(r.value("result").toString(), "fail");
    EXPECT_FALSE(r.value("interrupted").toBool());
    EXPECT_EQ(trim().value("result").toString(), "no_answer");
    EXPECT_FALSE(trim().value("written").toBool());
    EXPECT_TRUE(r.value("settings").toArray().isEmpty());
    EXPECT_EQ(label("lblVerdict"), "不合格");
    EXPECT_EQ(writes(), 0);
    // The port comes back once an answer to the last request can no longer come late.
    EXPECT_TRUE(time.advanceUntil([&] { return !portLent(); }, 3000));
    EXPECT_TRUE(deviceButtonsEnabled());
}

// A module that refuses the channel's reading: the trim ends as the module's refusal, named with
// its exception, not as a module that did not answer; nothing is written.
TEST_F(TrimWizardTest, AModuleThatRefusesTheReadingSaysSoWithItsException) {
    open();
    fill();
    refuseChannelReads();
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(label("lblResult"),
              "通道1: 模块拒绝了请求, 异常应答: 功能码 83, 异常码 02 (非法数据地址), 未写入");
    EXPECT_EQ(label("lblVerdict"), "不合格");
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
    EXPECT_EQ(writes(), 0);
    const QJsonObject r = record();
    EXPECT_EQ(r.value("result").toString(), "fail");
    EXPECT_EQ(trim().value("result").toString(), "exception");
    EXPECT_EQ(trim().value("detail").toString(), "异常应答: 功能码 83, 异常码 02 (非法数据地址)");
    EXPECT_EQ(trim().value("settle_before").toObject().value("result").toString(), "exception");
}

// A records folder that cannot be written: nothing is done to the module.
TEST_F(TrimWizardTest, ARecordThatCannotBeFiledStopsItBeforeTheModuleIsTouched) {
    open();
    QFile blocker(settings.dir() + "/plain-file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings.set("Config/RecordsFolder", blocker.fileName() + "/records");
    fill();
    click("cmdStart");
    EXPECT_EQ(wizard->step(), TrimWizard::Step::Setup);
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_TRUE(time.recordedDialogs().messages[0].text.startsWith(
        "记录无法保存, 未对模块做任何操作: 无法创建记录文件夹 " + blocker.fileName()))
        << time.recordedDialogs().messages[0].text.toStdString();
    EXPECT_TRUE(module->heard.empty());
    EXPECT_FALSE(portLent());
}

}  // namespace
}  // namespace kx72::test
