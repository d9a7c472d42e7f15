// The trim wizard with the register of instruments, the decision rule and the serial, and its
// mode "多点核查", on virtual time against the simulated module: an instrument that may not be
// used refused before the module hears anything, each trim's verdict by its rule, a check of
// one channel at points brought to one after another, a check after a trim naming its record,
// and a check cut short.

#include <QAbstractItemModel>
#include <QDate>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableWidget>

#include "Calibration.h"
#include "Check.h"
#include "Instruments.h"
#include "Record.h"
#include "TrimWizardFixture.h"

namespace kx72::test {
namespace {

using commission::Instrument;

const QColor kGreen(0x20, 0x80, 0x20);
const QColor kRed(0xC0, 0x00, 0x00);
const QColor kOrange(0xC0, 0x60, 0x00);

Instrument MakeInstrument(const QString& id, double u, const QDate& validUntil) {
    Instrument i;
    i.id = id;
    i.description = id + " reference";
    i.certificate = "C-" + id;
    i.uncertainty = u;
    i.validUntil = validUntil;
    i.kind = "probe";
    return i;
}

class CalibrationWizardTest : public TrimWizardFixture {
protected:
    void SetUp() override {
        TrimWizardFixture::SetUp();
        references = settings.dir() + "/references.ini";
        settings.set("Config/ReferencesFile", references);
    }
    void registerInstruments(const std::vector<Instrument>& instruments) {
        ASSERT_TRUE(commission::WriteInstruments(references, instruments));
    }
    static QDate today() { return QDate::currentDate(); }

    void choose(const char* box, int index) { part<QComboBox>(box)->setCurrentIndex(index); }
    void chooseInstrument(const QString& id) {
        auto* box = part<QComboBox>("cboInstrument");
        const int at = box->findData(id);
        ASSERT_GE(at, 0) << id.toStdString();
        box->setCurrentIndex(at);
    }
    // The check mode, channel 1, these points and a hold of 2 s.
    void fillCheck(const QString& points) {
        choose("cboMode", 1);
        choose("cboChannel", 0);
        type("txtPoints", points);
        type("txtHold", "2");
    }
    // Channel 1 reads what the block holds, in tenths before the offset.
    void onBlock() {
        module->measured = [this](int channel, std::uint64_t) {
            return channel == 1 ? block : 300;
        };
    }

    std::vector<QStringList> judged() const {
        auto* table = part<QTableWidget>("tblPoints");
        std::vector<QStringList> rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c) cells << table->item(r, c)->text();
            rows.push_back(cells);
        }
        return rows;
    }
    QColor verdictColor(int row) const {
        return part<QTableWidget>("tblPoints")->item(row, 4)->foreground().color();
    }
    QJsonObject point(int i) const { return record().value("points").toArray().at(i).toObject(); }
    bool nothingWritten() const { return writes() == 0; }

    QString references;
    int block = 0;
};

// The register in the list, an expired instrument in red; what may not be used is refused with
// its id and date before the port is taken or the module hears a frame, in either mode.
TEST_F(CalibrationWizardTest, AnInstrumentThatMayNotBeUsedIsRefusedBeforeAnything) {
    const QDate yesterday = today().addDays(-1), nextYear = today().addYears(1);
    registerInstruments({MakeInstrument("PRT-07", 0.05, nextYear),
                         MakeInstrument("OLD-1", 0.1, yesterday),
                         MakeInstrument("GONE-1", 0.05, nextYear)});
    open();
    auto* list = part<QComboBox>("cboInstrument");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0), "无参考仪器");
    EXPECT_EQ(list->itemText(1),
              "PRT-07 (U ±0.05 ℃, 有效期至 " + nextYear.toString(Qt::ISODate) + ")");
    EXPECT_EQ(list->itemText(2),
              "OLD-1 (U ±0.1 ℃, 已过期: " + yesterday.toString(Qt::ISODate) + ")");
    EXPECT_EQ(list->itemData(2, Qt::ForegroundRole).value<QBrush>().color(), kRed);
    EXPECT_FALSE(list->itemData(1, Qt::ForegroundRole).isValid());
    EXPECT_EQ(list->itemData(1, Qt::ToolTipRole).toString(), "PRT-07 reference; C-PRT-07; probe");

    struct Case {
        const char* name;
        int mode;
        const char* id;
        bool required;
        QString says;
    };
    const Case cases[] = {
        {"expired, trim", 0, "OLD-1", false,
         "参考仪器 OLD-1 已过期: 有效期至 " + yesterday.toString(Qt::ISODate)},
        {"expired, check", 1, "OLD-1", false,
         "参考仪器 OLD-1 已过期: 有效期至 " + yesterday.toString(Qt::ISODate)},
        {"none where one is required", 0, "", true,
         "须指定有效的参考仪器 (设置 Config/RequireInstrument=true): 未指定参考仪器"},
        {"none where one is required, check", 1, "", true,
         "须指定有效的参考仪器 (设置 Config/RequireInstrument=true): 未指定参考仪器"},
        {"gone from the register since it was listed", 0, "GONE-1", false,
         "未知的参考仪器 GONE-1 (参考仪器文件 " + references + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.set("Config/RequireInstrument", c.required ? "true" : "false");
        registerInstruments({MakeInstrument("PRT-07", 0.05, nextYear),
                             MakeInstrument("OLD-1", 0.1, yesterday),
                             MakeInstrument("GONE-1", 0.05, nextYear)});
        if (c.mode == 0)
            fill();
        else
            fillCheck("0, 50");
        chooseInstrument(c.id);
        if (QString(c.id) == "GONE-1")
            registerInstruments({MakeInstrument("PRT-07", 0.05, nextYear)});
        time.recordedDialogs().messages.clear();
        click("cmdStart");
        ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().messages[0].text, c.says);
        EXPECT_EQ(wizard->step(), TrimWizard::Step::Setup);
        EXPECT_FALSE(portLent());
        EXPECT_TRUE(module->heard.empty());
        EXPECT_FALSE(QFile::exists(settings.dir() + "/records/records.csv"));
        EXPECT_FALSE(QFile::exists(settings.dir() + "/records/checks.csv"));
        choose("cboMode", 0);
    }

    // Required, and a valid one chosen: it runs.
    settings.set("Config/RequireInstrument", "true");
    fill();
    chooseInstrument("PRT-07");
    time.recordedDialogs().messages.clear();
    click("cmdStart");
    EXPECT_TRUE(time.recordedDialogs().messages.empty());
    EXPECT_EQ(wizard->step(), TrimWizard::Step::Confirm);
    EXPECT_FALSE(module->heard.empty());
}

// Each trim's verdict by the rule and the instrument's U: a pass green, a conditional its own
// word in orange and no pass; a low TUR warned before the start and on the result. The record
// carries the serial, the instrument, the tolerance, the rule and the settling criteria.
TEST_F(CalibrationWizardTest, EachTrimsVerdictByItsRuleAndTheSerialOnTheRecord) {
    struct Case {
        const char* name;
        int rule;
        double u;
        const char *verdict, *word, *overall, *result;
        QColor color;
        bool turLow;
    };
    const Case cases[] = {
        {"simple: U plays no part", 0, 0.25, "pass", "合格", "合格", "pass", kGreen, true},
        {"guarded: within, but not by U", 1, 0.25, "conditional", "有条件", "不合格", "fail",
         kOrange, true},
        {"guarded: within by U", 1, 0.05, "pass", "合格", "合格", "pass", kGreen, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        registerInstruments({MakeInstrument("PRT-07", c.u, today().addYears(1))});
        open();
        fill();
        chooseInstrument("PRT-07");
        choose("cboRule", c.rule);
        type("txtSerial", " SN-0042 ");
        type("txtTag", "TT-101");
        const double tur = commission::RoundTo(0.2 / c.u, 2);
        EXPECT_EQ(label("lblTur"), c.turLow ? commission::TurWarning(tur) : QString());
        click("cmdStart");
        ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
        click("cmdWrite");
        ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);

        EXPECT_TRUE(
            label("lblResult").startsWith(QString("通道1: ") + c.word + ", 误差 -0.60 → 0.00"))
            << label("lblResult").toStdString();
        EXPECT_EQ(label("lblVerdict"), c.overall);
        ASSERT_EQ(judged().size(), 1u);
        EXPECT_EQ(judged()[0], (QStringList{"通道1", "25.00", "25.00", "0.00", c.word, ""}));
        EXPECT_EQ(verdictColor(0), c.color);
        EXPECT_EQ(label("lblJudging"),
                  QString("参考仪器 PRT-07 (U ±%1 ℃); 允差 ±0.20 ℃; TUR %2; %3")
                      .arg(c.u)
                      .arg(tur, 0, 'f', 2)
                      .arg(c.rule == 1 ? "保护带判定" : "简单判定"));
        EXPECT_EQ(label("lblWarnings").contains(commission::TurWarning(tur)), c.turLow);

        const QJsonObject r = record();
        EXPECT_EQ(r.value("kind").toString(), "trim");
        EXPECT_EQ(r.value("serial").toString(), "SN-0042");
        EXPECT_EQ(r.value("tag").toString(), "TT-101");
        EXPECT_EQ(r.value("result").toString(), c.result);
        EXPECT_EQ(r.value("instrument").toObject().value("id").toString(), "PRT-07");
        EXPECT_EQ(r.value("instrument").toObject().value("uncertainty").toDouble(), c.u);
        EXPECT_EQ(trim().value("verdict").toString(), c.verdict);
        EXPECT_EQ(trim().value("decision_rule").toString(), c.rule == 1 ? "guarded" : "simple");
        EXPECT_EQ(trim().value("tolerance").toDouble(), 0.2);
        EXPECT_EQ(trim().value("tur").toDouble(), tur);
    }
}

// Without an instrument the work runs and says so; there is no TUR to warn of.
TEST_F(CalibrationWizardTest, WithoutAnInstrumentTheRecordSaysSo) {
    registerInstruments({MakeInstrument("PRT-07", 0.25, today().addYears(1))});
    open();
    fill();
    EXPECT_EQ(part<QComboBox>("cboInstrument")->currentText(), "无参考仪器");
    EXPECT_EQ(label("lblTur"), "");
    click("cmdStart");
    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(label("lblJudging"), "无参考仪器; 允差 ±0.20 ℃; 简单判定");
    EXPECT_EQ(label("lblWarnings"), "");
    EXPECT_TRUE(record().value("instrument").isNull());
    EXPECT_TRUE(trim().value("tur").isNull());
    EXPECT_EQ(record().value("serial").toString(), "");
}

// The setup of a check: its own rows, one channel, its own time limit; points that cannot be
// read are said and nothing is done.
TEST_F(CalibrationWizardTest, TheCheckSetupAndWhatIsTypedWrong) {
    open();
    choose("cboChannel", 2);
    choose("cboMode", 1);
    EXPECT_FALSE(part<QLineEdit>("txtReference1")->isVisibleTo(wizard));
    EXPECT_TRUE(part<QLineEdit>("txtPoints")->isVisibleTo(wizard));
    EXPECT_EQ(part<QLineEdit>("txtLimit")->text(), "1800");
    EXPECT_EQ(part<QComboBox>("cboChannel")->currentIndex(), 0);
    auto* channels = qobject_cast<QStandardItemModel*>(part<QComboBox>("cboChannel")->model());
    ASSERT_NE(channels, nullptr);
    EXPECT_FALSE(channels->item(2)->isEnabled());
    EXPECT_EQ(wizard->focusWidget(), part<QLineEdit>("txtPoints"));
    // Back to the trim: its rows and its limit; a limit typed is kept.
    choose("cboMode", 0);
    EXPECT_TRUE(part<QLineEdit>("txtReference1")->isVisibleTo(wizard));
    EXPECT_EQ(part<QLineEdit>("txtLimit")->text(), "120");
    EXPECT_TRUE(channels->item(2)->isEnabled());
    type("txtLimit", "600");
    choose("cboMode", 1);
    EXPECT_EQ(part<QLineEdit>("txtLimit")->text(), "600");
    type("txtLimit", "1800");

    const QString says = "核查点应为 -200..850 ℃ 的数, 以逗号分隔, 如 0, 50, 100";
    for (const char* points : {"", " , ", "0, abc", "-250, 0", "0, 851"}) {
        SCOPED_TRACE(points);
        fillCheck(points);
        time.recordedDialogs().messages.clear();
        click("cmdStart");
        ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().messages[0].text, says);
        EXPECT_EQ(wizard->step(), TrimWizard::Step::Setup);
    }
    EXPECT_TRUE(module->heard.empty());
    EXPECT_FALSE(portLent());

    // Full-width commas and semicolons as an input method types them, and blanks.
    fillCheck("");
    part<QLineEdit>("txtPoints")->setText("0，50；100 150");  // no key of its own to click
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Point);
    EXPECT_EQ(label("lblPoint"), "通道1, 第 1/4 点: 请将参考源调到 0.0 ℃, 然后输入参考仪器的读数");

    // A reference that is no temperature is said, and the point waits.
    for (const char* typed : {"abc", "50,2", "900"}) {
        SCOPED_TRACE(typed);
        type("txtPointReference", typed);
        time.recordedDialogs().messages.clear();
        click("cmdMeasure");
        ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().messages[0].text,
                  "参考仪器读数应为 -200..850 ℃ 的数 (空则取标称值)");
        EXPECT_EQ(wizard->step(), TrimWizard::Step::Point);
    }
    EXPECT_TRUE(judged().empty());
}

// A check of three points: each brought to in turn, its reading, error and verdict shown as it
// comes, the check's verdict and the span error at the end, the record in the checks file and
// nothing written to the module.
TEST_F(CalibrationWizardTest, AThreePointCheckAndItsRecord) {
    registerInstruments({MakeInstrument("PRT-07", 0.15, today().addYears(1))});
    open(0);
    onBlock();
    fillCheck("0, 50, 100");
    chooseInstrument("PRT-07");
    choose("cboRule", 1);
    type("txtSerial", "SN-2291");
    type("txtOperator", "Wang");
    EXPECT_EQ(label("lblTur"), commission::TurWarning(1.33));
    click("cmdStart");

    ASSERT_EQ(wizard->step(), TrimWizard::Step::Point);
    EXPECT_TRUE(portLent());
    EXPECT_EQ(label("lblPoint"), "通道1, 第 1/3 点: 请将参考源调到 0.0 ℃, 然后输入参考仪器的读数");
    EXPECT_EQ(part<QLineEdit>("txtPointReference")->placeholderText(), "空: 取标称值 0.0");
    EXPECT_EQ(wizard->focusWidget(), part<QLineEdit>("txtPointReference"));
    EXPECT_TRUE(part<QTableWidget>("tblPoints")->isVisibleTo(wizard));
    EXPECT_TRUE(judged().empty());

    // 0 ℃, the reference empty: the nominal.
    QString settlingStep;
    at(1000, [&] { settlingStep = label("lblStep"); });
    click("cmdMeasure");
    EXPECT_EQ(settlingStep, "通道1, 第 1/3 点 (0.0 ℃): 等待读数稳定");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Point);
    ASSERT_EQ(judged().size(), 1u);
    EXPECT_EQ(judged()[0], (QStringList{"0.0", "0.00", "0.00", "0.00", "合格", ""}));
    EXPECT_EQ(verdictColor(0), kGreen);
    EXPECT_EQ(label("lblPoint"), "通道1, 第 2/3 点: 请将参考源调到 50.0 ℃, 然后输入参考仪器的读数");

    // 50 ℃: the block reads 50.4 against a reference of 50.02, and Enter measures.
    block = 504;
    type("txtPointReference", "50.02");
    QTest::keyClick(part<QLineEdit>("txtPointReference"), Qt::Key_Return);
    drain();
    ASSERT_EQ(judged().size(), 2u);
    EXPECT_EQ(judged()[1], (QStringList{"50.0", "50.02", "50.40", "0.38", "不合格", ""}));
    EXPECT_EQ(verdictColor(1), kRed);

    // 100 ℃: 0.10 off, within the tolerance but not by U: conditional.
    block = 1001;
    click("cmdMeasure");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    ASSERT_EQ(judged().size(), 3u);
    EXPECT_EQ(judged()[2].mid(0, 5), (QStringList{"100.0", "100.00", "100.10", "0.10", "有条件"}));
    EXPECT_FALSE(judged()[2][5].isEmpty());
    EXPECT_EQ(verdictColor(2), kOrange);
    EXPECT_EQ(label("lblVerdict"), "不合格");
    EXPECT_EQ(part<QLabel>("lblVerdict")->styleSheet(), "color: #c00000");
    EXPECT_EQ(label("lblResult"), "通道1: 已核查 3/3 点, 合格 1, 不合格 1, 有条件 1");
    EXPECT_EQ(label("lblJudging"),
              "参考仪器 PRT-07 (U ±0.15 ℃); 允差 ±0.20 ℃; TUR 1.33; 保护带判定");
    EXPECT_TRUE(label("lblWarnings").contains(commission::SpanErrorWarning()));
    EXPECT_TRUE(label("lblWarnings").contains(commission::TurWarning(1.33)));
    EXPECT_EQ(part<QPushButton>("cmdAgain")->text(), "重新核查");
    EXPECT_FALSE(part<QPushButton>("cmdCheckAfter")->isVisible());
    EXPECT_FALSE(portLent());
    EXPECT_TRUE(nothingWritten());

    // The record: in the checks file, with its points as they were judged.
    EXPECT_EQ(label("lblRecord"), "记录: " + wizard->recordJsonPath());
    EXPECT_TRUE(wizard->recordJsonPath().startsWith(settings.dir() + "/records/"));
    // A row per point, each naming the record's JSON file.
    const auto checks = commission::ReadRecordRows(settings.dir() + "/records/checks.csv");
    ASSERT_TRUE(checks && checks->size() == 3);
    for (const auto& [row, verdict] : {std::pair{0, "pass"}, {1, "fail"}, {2, "conditional"}}) {
        EXPECT_EQ(checks->at(row).at("verdict"), verdict);
        EXPECT_EQ(checks->at(row).at("serial"), "SN-2291");
        EXPECT_EQ(checks->at(row).at("json"), QFileInfo(wizard->recordJsonPath()).fileName());
    }
    EXPECT_FALSE(QFile::exists(settings.dir() + "/records/records.csv"));
    const QJsonObject r = record();
    EXPECT_EQ(r.value("kind").toString(), "check");
    EXPECT_EQ(r.value("channel").toString(), "ch1");
    EXPECT_EQ(r.value("serial").toString(), "SN-2291");
    EXPECT_EQ(r.value("operator").toString(), "Wang");
    EXPECT_EQ(r.value("result").toString(), "fail");
    EXPECT_FALSE(r.value("interrupted").toBool());
    EXPECT_TRUE(r.value("span_error").toBool());
    EXPECT_EQ(r.value("after_trim").toString(), "");
    EXPECT_EQ(r.value("instrument").toObject().value("id").toString(), "PRT-07");
    EXPECT_EQ(r.value("as_found").toObject().value("offset1").toDouble(), 0.0);
    ASSERT_EQ(r.value("points").toArray().size(), 3);
    struct Point {
        double nominal, reference, reading, error;
        const char* verdict;
    };
    const Point points[] = {{0, 0, 0, 0, "pass"},
                            {50, 50.02, 50.4, 0.38, "fail"},
                            {100, 100, 100.1, 0.1, "conditional"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject p = point(i);
        EXPECT_EQ(p.value("nominal").toDouble(), points[i].nominal);
        EXPECT_EQ(p.value("reference").toDouble(), points[i].reference);
        EXPECT_EQ(p.value("reading").toDouble(), points[i].reading);
        EXPECT_EQ(p.value("error").toDouble(), points[i].error);
        EXPECT_EQ(p.value("verdict").toString(), points[i].verdict);
        EXPECT_EQ(p.value("tolerance").toDouble(), 0.2);
        EXPECT_EQ(p.value("uncertainty").toDouble(), 0.15);
        EXPECT_EQ(p.value("tur").toDouble(), 1.33);
        EXPECT_EQ(p.value("decision_rule").toString(), "guarded");
    }
}

// A point that does not settle fails with why and the check goes on; a module that stops
// answering ends it with its record; one that never answered leaves a record of no points.
TEST_F(CalibrationWizardTest, APointNotTakenFailsWithWhyAndAModuleGoneEndsTheCheck) {
    open(0);
    // Channel 1 swings by a degree from one sample to the next: it never settles.
    module->measured = [](int channel, std::uint64_t nowMs) {
        return channel == 1 ? (nowMs / 500 % 2 ? 250 : 260) : 300;
    };
    fillCheck("25, 50, 75");
    type("txtLimit", "5");
    const QSize size = wizard->size();
    click("cmdStart");
    click("cmdMeasure");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Point);
    EXPECT_EQ(wizard->size(), size);
    ASSERT_EQ(judged().size(), 1u);
    EXPECT_EQ(judged()[0],
              (QStringList{"25.0", "25.00", "—", "—", "不合格", "读数在 5 s 内未稳定"}));
    EXPECT_EQ(verdictColor(0), kRed);

    module->present = false;
    time.recordedDialogs().messages.clear();
    click("cmdMeasure");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(wizard->size(), size);
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().messages[0].text, "模块无应答");
    ASSERT_EQ(judged().size(), 2u);
    EXPECT_EQ(judged()[1][4], "不合格");
    EXPECT_EQ(judged()[1][5], "模块无应答");
    EXPECT_EQ(label("lblVerdict"), "不合格");
    EXPECT_EQ(label("lblResult"), "通道1: 已核查 2/3 点, 合格 0, 不合格 2");
    QJsonObject r = record();
    EXPECT_EQ(r.value("result").toString(), "fail");
    EXPECT_FALSE(r.value("interrupted").toBool());
    EXPECT_EQ(r.value("points").toArray().size(), 2);
    EXPECT_EQ(point(0).value("verdict").toString(), "fail");
    EXPECT_TRUE(point(0).value("reading").isNull());
    EXPECT_TRUE(time.advanceUntil([&] { return !portLent(); }, 3000));

    // No answer from the start: the record of a check with no point, and no prompt.
    click("cmdAgain");
    time.recordedDialogs().messages.clear();
    click("cmdStart");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().messages[0].text, "模块无应答");
    EXPECT_EQ(label("lblResult"), "通道1: 已核查 0/3 点, 合格 0, 不合格 0\n模块无应答");
    r = record();
    EXPECT_EQ(r.value("kind").toString(), "check");
    EXPECT_EQ(r.value("result").toString(), "fail");
    EXPECT_TRUE(r.value("points").toArray().isEmpty());
    EXPECT_TRUE(r.value("as_found").toObject().value("offset1").isNull());
}

// A module that refuses the channel's reading at a point: the point fails with the exception,
// the check ends there and says the module refused, not that it did not answer.
TEST_F(CalibrationWizardTest, AModuleThatRefusesThePointsReadingEndsTheCheckWithItsException) {
    open(0);
    onBlock();
    block = 250;
    fillCheck("25, 50");
    click("cmdStart");
    click("cmdMeasure");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Point);
    refuseChannelReads();
    time.recordedDialogs().messages.clear();
    click("cmdMeasure");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    const QString refusal = "异常应答: 功能码 83, 异常码 02 (非法数据地址)";
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_EQ(time.recordedDialogs().messages[0].text, "模块拒绝了请求: " + refusal);
    ASSERT_EQ(judged().size(), 2u);
    EXPECT_EQ(judged()[1], (QStringList{"50.0", "50.00", "—", "—", "不合格", refusal}));
    EXPECT_EQ(label("lblResult"), "通道1: 已核查 2/2 点, 合格 1, 不合格 1");
    EXPECT_EQ(label("lblVerdict"), "不合格");
    const QJsonObject r = record();
    EXPECT_EQ(r.value("result").toString(), "fail");
    EXPECT_FALSE(r.value("interrupted").toBool());
    EXPECT_EQ(point(1).value("settle").toObject().value("result").toString(), "exception");
    EXPECT_EQ(point(1).value("detail").toString(), refusal);
    EXPECT_TRUE(nothingWritten());
}

// "再核查其他点" after a trim: a check of its own, of the trimmed channel, that names the
// trim's record; a check begun afresh names none.
TEST_F(CalibrationWizardTest, ATrimThenACheckAtFurtherPointsNamesTheTrim) {
    open();
    fill();
    type("txtSerial", "SN-7");
    click("cmdStart");
    click("cmdWrite");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    const QString trimJson = wizard->recordJsonPath();
    const QString trimFile = QFileInfo(trimJson).fileName();
    ASSERT_FALSE(trimJson.isEmpty());
    ASSERT_EQ(module->state().channel1Offset, 7);

    click("cmdCheckAfter");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Setup);
    EXPECT_EQ(wizard->mode(), TrimWizard::Mode::Check);
    EXPECT_EQ(part<QComboBox>("cboChannel")->currentIndex(), 0);
    EXPECT_EQ(label("lblAfterTrim"), "接续校准记录: " + trimFile);
    EXPECT_TRUE(part<QLabel>("lblAfterTrim")->isVisibleTo(wizard));
    EXPECT_EQ(wizard->focusWidget(), part<QLineEdit>("txtPoints"));
    onBlock();
    type("txtPoints", "30, 40");
    block = 293;  // 30.0 with the new offset
    click("cmdStart");
    click("cmdMeasure");
    block = 393;
    click("cmdMeasure");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    EXPECT_EQ(label("lblVerdict"), "合格");
    EXPECT_EQ(label("lblResult"),
              "通道1: 已核查 2/2 点, 合格 2, 不合格 0\n接续校准记录: " + trimFile);
    EXPECT_NE(wizard->recordJsonPath(), trimJson);
    QJsonObject r = record();
    EXPECT_EQ(r.value("kind").toString(), "check");
    EXPECT_EQ(r.value("after_trim").toString(), trimFile);
    EXPECT_EQ(r.value("serial").toString(), "SN-7");
    EXPECT_EQ(r.value("result").toString(), "pass");
    EXPECT_FALSE(r.value("span_error").toBool());
    EXPECT_EQ(r.value("as_found").toObject().value("offset1").toDouble(), 0.7);
    // The trim's record is its own, in the records file; the check's is in the checks file, a
    // row per point.
    EXPECT_EQ(commission::ReadRecordRows(settings.dir() + "/records/records.csv")->size(), 1u);
    EXPECT_EQ(commission::ReadRecordRows(settings.dir() + "/records/checks.csv")->size(), 2u);

    click("cmdAgain");
    EXPECT_EQ(label("lblAfterTrim"), "");
    EXPECT_FALSE(part<QLabel>("lblAfterTrim")->isVisibleTo(wizard));
    type("txtPoints", "40");
    click("cmdStart");
    click("cmdMeasure");
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    r = record();
    EXPECT_EQ(r.value("after_trim").toString(), "");
    EXPECT_EQ(r.value("points").toArray().size(), 1);
}

// A check cut short at a point or while a point settles: the points measured so far, the
// record interrupted, the port given back.
TEST_F(CalibrationWizardTest, ACheckCutShort) {
    enum class When { AtThePoint, Settling, PortClosedAtThePoint, PortClosedSettling, Closed };
    struct Case {
        const char* name;
        When when;
        const char* verdict;
    };
    const Case cases[] = {
        {"cancel at the point", When::AtThePoint, "已取消"},
        {"cancel while it settles", When::Settling, "已取消"},
        {"关闭 at the point", When::PortClosedAtThePoint, "已中断"},
        {"关闭 while it settles", When::PortClosedSettling, "已中断"},
        {"the wizard closed while it settles", When::Closed, "已取消"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        hands.clear();
        open(0);
        onBlock();
        fillCheck("0, 50, 100");
        click("cmdStart");
        click("cmdMeasure");
        ASSERT_EQ(wizard->step(), TrimWizard::Step::Point);
        const auto closePort = [this] { window->control<QPushButton>("cmdClosePort")->click(); };
        switch (c.when) {
            case When::AtThePoint:
                click("cmdCancel");
                break;
            case When::PortClosedAtThePoint:
                closePort();
                break;
            case When::Settling:
                at(1000, [this] { click("cmdCancel"); });
                click("cmdMeasure");
                break;
            case When::PortClosedSettling:
                at(1000, closePort);
                click("cmdMeasure");
                break;
            case When::Closed:
                at(1000, [this] { wizard->close(); });
                click("cmdMeasure");
                break;
        }
        drain();
        ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
        EXPECT_EQ(label("lblVerdict"), c.verdict);
        EXPECT_EQ(label("lblResult"), "通道1: 已核查 1/3 点, 合格 1, 不合格 0");
        EXPECT_EQ(judged().size(), 1u);
        const QJsonObject r = record();
        EXPECT_EQ(r.value("kind").toString(), "check");
        EXPECT_TRUE(r.value("interrupted").toBool());
        EXPECT_EQ(r.value("result").toString(), "fail");
        EXPECT_EQ(r.value("points").toArray().size(), 1);
        EXPECT_FALSE(portLent());
        EXPECT_TRUE(time.recordedDialogs().questions.empty());
    }
}

}  // namespace
}  // namespace kx72::test
