/*
 * Leads an operator through correcting a module's channel offsets against reference temperatures,
 * or checking a channel at several points, and files a record of the outcome. One window holds a
 * stack of pages, and the current step decides which page, buttons and table are seen. The work on
 * the module runs as coroutines over a borrowed port link: a trim measures, stops for the
 * operator's confirmation, writes, then finishes by reading the module again, filing the record
 * and giving the port back. Results gather in shared outcome and record members that the page
 * texts are built from. Cancel, a stop from the port's owner and a vanished link are looked for
 * between requests, and they still lead through the same finish.
 */
#include "TrimWizard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Commissioning.h"
#include "FrameCodec.h"
#include "Host.h"
#include "MakerInfo.h"
#include "ModuleLink.h"
#include "OpenFolder.h"
#include "PortLender.h"
#include "RecordPdf.h"
#include "ToolPort.h"
#include "TrimWizardTexts.h"
#include "cComm.h"

namespace kx72 {

using namespace commission;

namespace trimwizard {

// The helpers here share the class's context: one entry per text in the translation.
QString Tr(const char* text) {
    // The text arrives here as a variable, which Qt's string extraction cannot follow, so callers
    // mark their literals with QT_TRANSLATE_NOOP under this same context. A context spelled
    // differently there would leave the text untranslated.
    return QCoreApplication::translate("kx72::TrimWizard", text);
}

// The window's title, and the name it borrows the port under.
QString ToolName() {
    return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "偏移校准"));
}

// Only Ch2 is told apart; every other item gets the name of channel 1, so pass nothing but the two
// channels.
QString ChannelName(Item channel) {
    return channel == Item::Ch2 ? Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "通道2"))
                                : Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "通道1"));
}

// Degrees with a fixed number of decimals; never "-0.0".
QString Fixed(double v, int decimals) {
    // Rounding comes before the zero test: -0.04 at one decimal becomes -0.4, rounds to -0 and
    // compares equal to 0, so "0.0" is printed. Testing v itself would let "-0.0" through.
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(v * scale) / scale;
    return QString::number(r == 0 ? 0.0 : r, 'f', decimals);
}
// A temperature: one decimal ("24.4", "25.0").
QString Degrees(double v) {
    return Fixed(v, 1);
}
// The settled mean the new offset is computed from, with three decimals, so that the proposal
// can be checked by hand ("25.348").
QString MeanDegrees(double v) {
    return Fixed(v, 3);
}
// An error, and the tolerance it is judged against: at 0.01, as they are recorded and judged.
QString ErrorDegrees(double v) {
    return Fixed(v, 2);
}
// What the operator typed (a reference, a band): one decimal, more when it has more.
QString TypedDegrees(double v) {
    // Takes the first precision that reproduces the value within 1e-9. 25 passes at one decimal
    // ("25.0"); 25.25 would become 25.3 there, so it passes at two ("25.25"); 25.125 fails both
    // and falls through to three.
    for (int decimals = 1; decimals < 3; ++decimals)
        if (std::abs(v - std::round(v * std::pow(10.0, decimals)) / std::pow(10.0, decimals)) <
            1e-9)
            return Fixed(v, decimals);
    return Fixed(v, 3);
}

// Offsets are kept in whole tenths of a degree, so -128 reads "-12.8". An offset that was not read
// shows a dash rather than a number.
QString OffsetText(Item, const Value& tenths) {
    return tenths.known() ? Degrees(tenths.number / 10.0) : QStringLiteral("—");
}

// Gives no value when the text does not parse as a decimal, so callers must test the result before
// using it.
std::optional<double> Number(const QLineEdit* box) {
    return ParseDecimal(box->text().trimmed().toStdString());
}

// The write may have left another offset in the module than it found: it was answered, or
// its answer (or the read-back) was lost, or the read-back showed something else.
bool MayHaveChanged(const SettingResult& s) {
    if (s.outcome == Outcome::Written || s.outcome == Outcome::Verified)
        return true;
    // A failure for another reason, or a skipped write, counts as no change, and offerRestore()
    // then leaves that channel out of its question.
    return s.outcome == Outcome::Failed &&
           (s.reason == Reason::NoAnswer || s.reason == Reason::Mismatch);
}

// The object name lets findChild() and style sheets reach the widget; the two helpers below do the
// same for boxes and buttons.
QLabel* NamedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* NamedBox(const char* name, const QString& text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// An interrupted end leaves the switch for the last return, where stopped picks the wording:
// interrupted from outside, or cancelled by the operator. Without a default case, a compiler can
// warn when a new end is not handled.
QString EndText(TrimEnd end, bool stopped) {
    switch (end) {
        case TrimEnd::Pass:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "合格"));
        case TrimEnd::Fail:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "不合格"));
        case TrimEnd::Unsettled:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "读数未稳定"));
        case TrimEnd::Fault:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "故障 (传感器)"));
        case TrimEnd::OutOfRange:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "偏移超出范围"));
        case TrimEnd::NoAnswer:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "模块无应答"));
        case TrimEnd::Exception:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "模块拒绝了请求"));
        case TrimEnd::WriteFailed:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "写入失败"));
        case TrimEnd::Interrupted:
            break;
    }
    return stopped ? Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "已中断"))
                   : Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "已取消"));
}

// Fail, and a value outside the enumeration, both end at the last return, so a doubtful verdict
// never reads as a pass.
QString VerdictText(PointVerdict verdict) {
    switch (verdict) {
        case PointVerdict::Pass:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "合格"));
        case PointVerdict::Conditional:
            return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "有条件"));
        case PointVerdict::Fail:
            break;
    }
    return Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "不合格"));
}

// The colour is a style sheet value, to be put after "color: ", and falls back to the failing
// colour just as VerdictText() falls back to the failing word.
QString VerdictColor(PointVerdict verdict) {
    switch (verdict) {
        case PointVerdict::Pass:
            return kPass;
        case PointVerdict::Conditional:
            return kConditional;
        case PointVerdict::Fail:
            break;
    }
    return kFail;
}

// What a trim came to, in a word: its verdict once it was judged.
QString TrimEndText(const TrimResult& t, bool stopped) {
    // A conditional verdict comes with the end value Fail, so the judgement has to be looked at
    // first; EndText() alone would call it a plain failure.
    if (t.end == TrimEnd::Fail && t.judgement && t.judgement->verdict == PointVerdict::Conditional)
        return VerdictText(PointVerdict::Conditional);
    return EndText(t.end, stopped);
}

QString RuleName(DecisionRule rule) {
    return rule == DecisionRule::Guarded ? Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "保护带判定"))
                                         : Tr(QT_TRANSLATE_NOOP("kx72::TrimWizard", "简单判定"));
}

}  // namespace trimwizard

using namespace trimwizard;

// As a child of the lender's widget the wizard is destroyed with it, and Qt::Window still makes it
// a window of its own. The order matters: the controls must exist before the instruments are
// listed, and keepOneSize() overwrites texts and state, so it runs before the first step is shown.
TrimWizard::TrimWizard(PortLender& window) : QWidget(&window.lenderWidget()), window_(window) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("trimWizard"));
    setWindowTitle(ToolName());
    buildControls();
    connect(&window_.toolPort(), &ToolPort::StopRequested, this, &TrimWizard::onStopRequested);
    listInstruments();
    keepOneSize();
    showStep(Step::Setup);
}

// Relies on the order in which buildSetupPage() adds the two entries: 0 is the trim, 1 the check.
TrimWizard::Mode TrimWizard::mode() const {
    return cboMode_->currentIndex() == 1 ? Mode::Check : Mode::Trim;
}

// Fills the members with made-up results as wide as they get, lets the ordinary show functions
// write their texts, and notes the largest size hint. It overwrites outcome_, options_ and
// record_, and only outcome_ and record_.passed get their former values back, so it belongs in
// construction, before any work has results to lose.
void TrimWizard::keepOneSize() {
    // The longest the pages can be: both channels, the widest figures, every remark, a check's
    // points and warnings; the pages' texts are made by the same code that shows them later.
    const TrimOutcome saved = outcome_;
    const bool savedPassed = record_.passed;
    outcome_.channels.clear();
    Instrument widest;
    widest.id = QStringLiteral("REF-0000-0000");
    // Three decimals, the most that TypedDegrees() prints.
    widest.uncertainty = 0.125;
    for (const Item channel : {Item::Ch1, Item::Ch2}) {
        ChannelTrim c;
        c.measured = true;
        TrimResult& t = c.trim;
        t.channel = channel;
        t.end = TrimEnd::Fail;
        t.reference = -199.99;
        t.before.mean = -199.999;
        t.errorBefore = -12.8;
        t.errorAfter = -12.8;
        // Tenths of a degree: the texts become "-12.8" and "12.7".
        t.offsetOld = Value::of(-128);
        t.offsetNew = Value::of(127);
        t.written = true;
        t.judgement = JudgePoint(-12.8, 12.8, DecisionRule::Guarded, widest);
        t.detail = QCoreApplication::translate("Trim", "新偏移值已写入");
        outcome_.channels.push_back(c);
    }
    options_.tolerance = 12.8;
    options_.instrument = widest;
    options_.rule = DecisionRule::Guarded;
    record_.passed = false;
    record_.warnings = QStringList{TurWarning(1.0), SpanErrorWarning()};
    showConfirm();
    showResult();
    const QString recordText = tr("记录: %1")
                                   .arg(RecordsFolder() + QStringLiteral("/") +
                                        QStringLiteral("20261231-235959-999-A-0000.json"));
    lblRecord_->setText(recordText);
    // Tries every page with and without the table. expandedTo() keeps the larger width and the
    // larger height separately, so the result may be bigger than any single layout needed.
    const auto measure = [this](QSize& most) {
        for (int i = 0; i < pages_->count(); ++i) {
            pages_->setCurrentIndex(i);
            for (const bool table : {false, true}) {
                tblPoints_->setVisible(table);
                most = most.expandedTo(sizeHint());
            }
        }
    };
    QSize most;
    measure(most);
    // A check: its setup rows, its point's prompt and its points.
    nominals_.assign(20, -199.99);
    // From here showResult() takes its branch for a check, so the second round measures other
    // texts than the first. The size found so far is kept and can only grow.
    checking_ = true;
    checkChannel_ = Item::Ch2;
    points_.assign(1, CheckPointResult{});
    showPoint();
    // The change of index runs modeChosen(), which swaps the reference rows for the row of points
    // and may put the check's time limit in its box. Setting the index back to 0 further down
    // undoes both.
    cboMode_->setCurrentIndex(1);
    afterTrim_ = QStringLiteral("20261231-235959-999-A-0000.json");
    showAfterTrim();
    record_.afterTrim = afterTrim_;
    showResult();
    lblRecord_->setText(recordText);
    measure(most);

    checking_ = false;
    afterTrim_.clear();
    nominals_.clear();
    points_.clear();
    cboMode_->setCurrentIndex(0);
    showAfterTrim();
    outcome_ = saved;
    // A fresh record drops the invented warnings and the invented name of an earlier record; only
    // the passed flag is carried over.
    record_ = ModuleRecord{};
    record_.passed = savedPassed;
    options_ = TrimOptions{};
    // The invented texts must go, or a page could show them before real ones are written. The
    // table's rows are removed for the same reason.
    for (QLabel* l :
         {lblConfirm_, lblResult_, lblVerdict_, lblRecord_, lblJudging_, lblWarnings_, lblPoint_})
        l->clear();
    tblPoints_->setRowCount(0);
    pages_->setCurrentIndex(0);
    // One size through the pages: the window neither jumps nor cuts a text off.
    setFixedSize(most);
}

// Nothing of the main window is touched here: as its child this goes when it is half gone.
TrimWizard::~TrimWizard() {
    // Nothing of the work runs again once the window goes.
    work_.reset();
}

// The coroutine is moved into the member before it starts, so the window owns it while it is
// suspended and the destructor can end it. There is one slot only: a new run replaces what was
// there, which is why the callers here start one only from a step that waits for the operator.
void TrimWizard::run(Work<> work) {
    work_ = std::move(work);
    work_.start();
}

// Builds the first page. The signals are connected after the widgets and their starting values are
// in place, so the handlers that depend on them are called once by hand.
void TrimWizard::buildSetupPage() {
    auto* setup = new QWidget(pages_);
    setup->setObjectName(QStringLiteral("pageSetup"));
    auto* form = new QFormLayout(setup);
    setupForm_ = form;
    cboMode_ = new QComboBox(setup);
    cboMode_->setObjectName(QStringLiteral("cboMode"));
    cboMode_->addItems({tr("偏移校准"), tr("多点核查")});
    form->addRow(tr("方式:"), cboMode_);
    cboChannel_ = new QComboBox(setup);
    cboChannel_->setObjectName(QStringLiteral("cboChannel"));
    // The positions have a meaning elsewhere: 0 is channel 1, 1 is channel 2 and 2 is both, as
    // readInputs(), modeChosen() and the enabling of the reference boxes take them.
    cboChannel_->addItems({tr("通道1"), tr("通道2"), tr("两个通道")});
    form->addRow(tr("通道:"), cboChannel_);
    txtReference1_ = NamedBox("txtReference1", QString(), setup);
    txtReference2_ = NamedBox("txtReference2", QString(), setup);
    form->addRow(tr("通道1参考温度 (℃):"), txtReference1_);
    form->addRow(tr("通道2参考温度 (℃):"), txtReference2_);
    txtPoints_ = NamedBox("txtPoints", QString(), setup);
    txtPoints_->setPlaceholderText(QStringLiteral("0, 50, 100"));
    form->addRow(tr("核查点 (℃):"), txtPoints_);
    cboInstrument_ = new QComboBox(setup);
    cboInstrument_->setObjectName(QStringLiteral("cboInstrument"));
    form->addRow(tr("参考仪器:"), cboInstrument_);
    txtTolerance_ = NamedBox("txtTolerance", QStringLiteral("0.2"), setup);
    form->addRow(tr("允差 (±℃):"), txtTolerance_);
    cboRule_ = new QComboBox(setup);
    cboRule_->setObjectName(QStringLiteral("cboRule"));
    // The rule's name travels as the entry's data and chosenRule() reads it back, so neither the
    // translation nor the order of the entries affects which rule applies.
    cboRule_->addItem(tr("简单判定: |误差| ≤ 允差"), DecisionRuleName(DecisionRule::Simple));
    cboRule_->addItem(tr("保护带判定: |误差| + U ≤ 允差"), DecisionRuleName(DecisionRule::Guarded));
    form->addRow(tr("判定规则:"), cboRule_);
    lblTur_ = NamedLabel("lblTur", setup);
    lblTur_->setWordWrap(true);
    lblTur_->setStyleSheet(QStringLiteral("color: ") + kConditional);
    form->addRow(lblTur_);
    txtSerial_ = NamedBox("txtSerial", QString(), setup);
    txtSerial_->setToolTip(tr("模块铭牌上的序列号"));
    txtOperator_ = NamedBox("txtOperator", QString(), setup);
    txtTag_ = NamedBox("txtTag", QString(), setup);
    form->addRow(tr("序列号:"), txtSerial_);
    form->addRow(tr("操作员:"), txtOperator_);
    form->addRow(tr("标签:"), txtTag_);
    lblAfterTrim_ = NamedLabel("lblAfterTrim", setup);
    form->addRow(lblAfterTrim_);
    chkAdvanced_ = new QCheckBox(tr("高级"), setup);
    chkAdvanced_->setObjectName(QStringLiteral("chkAdvanced"));
    form->addRow(chkAdvanced_);
    grpAdvanced_ = new QGroupBox(setup);
    grpAdvanced_->setObjectName(QStringLiteral("grpAdvanced"));
    auto* advanced = new QFormLayout(grpAdvanced_);
    // The boxes start from the same defaults the settling code has. modeChosen() later compares
    // the limit's text with QString::number() of the default, so the limit must be written in that
    // same form here.
    const SettleOptions defaults;
    txtBand_ = NamedBox("txtBand", QString::number(defaults.band), grpAdvanced_);
    txtHold_ = NamedBox("txtHold", QString::number(defaults.holdS), grpAdvanced_);
    txtLimit_ = NamedBox("txtLimit", QString::number(defaults.limitS), grpAdvanced_);
    advanced->addRow(tr("稳定带宽 (±℃):"), txtBand_);
    advanced->addRow(tr("保持时间 (s):"), txtHold_);
    advanced->addRow(tr("时限 (s):"), txtLimit_);
    form->addRow(grpAdvanced_);
    grpAdvanced_->setVisible(false);
    connect(chkAdvanced_, &QCheckBox::toggled, grpAdvanced_, &QWidget::setVisible);
    // Index 0 leaves only the first box enabled, 1 only the second, and 2 both.
    const auto channelsChosen = [this](int index) {
        txtReference1_->setEnabled(index != 1);
        txtReference2_->setEnabled(index != 0);
    };
    connect(cboChannel_, qOverload<int>(&QComboBox::currentIndexChanged), this, channelsChosen);
    // The first index was set when the entries were added, before the connection was made, so no
    // signal came for it.
    channelsChosen(cboChannel_->currentIndex());
    connect(cboMode_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TrimWizard::modeChosen);
    connect(cboInstrument_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TrimWizard::showTurWarning);
    connect(txtTolerance_, &QLineEdit::textChanged, this, &TrimWizard::showTurWarning);
    pages_->addWidget(setup);
    // Must stay last: it changes rows and reads boxes that are created throughout this function,
    // the time limit among them.
    modeChosen();
}

// Added after the other four pages, which gives it index 4, the number showStep() uses for
// Step::Point.
void TrimWizard::buildPointPage() {
    auto* point = new QWidget(pages_);
    point->setObjectName(QStringLiteral("pagePoint"));
    auto* column = new QVBoxLayout(point);
    lblPoint_ = NamedLabel("lblPoint", point);
    lblPoint_->setWordWrap(true);
    txtPointReference_ = NamedBox("txtPointReference", QString(), point);
    auto* form = new QFormLayout;
    form->addRow(tr("参考仪器读数 (℃):"), txtPointReference_);
    column->addWidget(lblPoint_);
    column->addLayout(form);
    column->addStretch();
    pages_->addWidget(point);
}

// The order in which pages are added is their index in showStep(): setup 0, settling 1,
// confirmation 2, result 3, point 4. A page put in between would shift the numbers there.
void TrimWizard::buildControls() {
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    buildSetupPage();

    auto* settle = new QWidget(pages_);
    settle->setObjectName(QStringLiteral("pageSettle"));
    auto* settleColumn = new QVBoxLayout(settle);
    lblStep_ = NamedLabel("lblStep", settle);
    lblSample_ = NamedLabel("lblSample", settle);
    lblSamples_ = NamedLabel("lblSamples", settle);
    lblSpread_ = NamedLabel("lblSpread", settle);
    lblTimeLeft_ = NamedLabel("lblTimeLeft", settle);
    barSettle_ = new QProgressBar(settle);
    barSettle_->setObjectName(QStringLiteral("barSettle"));
    barSettle_->setTextVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{lblStep_, lblSample_, lblSamples_, lblSpread_,
                                                      lblTimeLeft_, barSettle_})
        settleColumn->addWidget(w);
    settleColumn->addStretch();
    pages_->addWidget(settle);

    auto* confirm = new QWidget(pages_);
    confirm->setObjectName(QStringLiteral("pageConfirm"));
    auto* confirmColumn = new QVBoxLayout(confirm);
    lblConfirm_ = NamedLabel("lblConfirm", confirm);
    confirmColumn->addWidget(lblConfirm_);
    confirmColumn->addStretch();
    pages_->addWidget(confirm);

    auto* result = new QWidget(pages_);
    result->setObjectName(QStringLiteral("pageResult"));
    auto* resultColumn = new QVBoxLayout(result);
    lblVerdict_ = NamedLabel("lblVerdict", result);
    lblResult_ = NamedLabel("lblResult", result);
    QFont bold = lblVerdict_->font();
    bold.setBold(true);
    lblVerdict_->setFont(bold);
    lblJudging_ = NamedLabel("lblJudging", result);
    lblJudging_->setWordWrap(true);
    lblWarnings_ = NamedLabel("lblWarnings", result);
    lblWarnings_->setWordWrap(true);
    lblWarnings_->setStyleSheet(QStringLiteral("color: ") + kConditional);
    lblRecord_ = NamedLabel("lblRecord", result);
    // Lets the operator select the record's path with the mouse and copy it.
    lblRecord_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRecord_->setWordWrap(true);
    cmdSavePdf_ = NamedButton("cmdSavePdf", tr("保存 PDF…"), result);
    connect(cmdSavePdf_, &QPushButton::clicked, this, &TrimWizard::saveRecordPdf);
    for (QLabel* l : {lblVerdict_, lblResult_, lblJudging_, lblWarnings_})
        resultColumn->addWidget(l);
    auto* recordRow = new QHBoxLayout;
    recordRow->addWidget(lblRecord_, 1);
    recordRow->addWidget(cmdSavePdf_, 0, Qt::AlignTop);
    resultColumn->addLayout(recordRow);
    resultColumn->addStretch();
    pages_->addWidget(result);
    buildPointPage();

    // The judged points, below the pages that show them: a check's as they come, each trim's
    // on the result.
    tblPoints_ = new QTableWidget(0, 6, this);
    tblPoints_->setObjectName(QStringLiteral("tblPoints"));
    tblPoints_->setHorizontalHeaderLabels(
        {tr("点"), tr("参考 (℃)"), tr("读数 (℃)"), tr("误差 (℃)"), tr("判定"), tr("说明")});
    tblPoints_->verticalHeader()->hide();
    // The row height follows the font, and the table's fixed height below is worked out from it,
    // so this has to come first.
    tblPoints_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    tblPoints_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPoints_->setSelectionMode(QAbstractItemView::NoSelection);
    tblPoints_->setFocusPolicy(Qt::NoFocus);
    tblPoints_->horizontalHeader()->setStretchLastSection(true);
    // Room for the header and five rows, with 4 pixels to spare; further rows scroll. With a
    // header of 24 and rows of 20 that is 24 + 5 * 20 + 4 = 128 pixels.
    tblPoints_->setFixedHeight(tblPoints_->horizontalHeader()->sizeHint().height() +
                               5 * tblPoints_->verticalHeader()->defaultSectionSize() + 4);
    tblPoints_->setVisible(false);

    // The buttons are all created here and sit in one row; showStep() decides which of them are
    // seen.
    cmdStart_ = NamedButton("cmdStart", tr("开始"), this);
    cmdMeasure_ = NamedButton("cmdMeasure", tr("测量"), this);
    cmdWrite_ = NamedButton("cmdWrite", tr("写入"), this);
    cmdCancel_ = NamedButton("cmdCancel", tr("取消"), this);
    cmdCheckAfter_ = NamedButton("cmdCheckAfter", tr("再核查其他点"), this);
    cmdAgain_ = NamedButton("cmdAgain", tr("重新校准"), this);
    cmdOpenFolder_ = NamedButton("cmdOpenFolder", tr("打开记录文件夹"), this);
    connect(cmdStart_, &QPushButton::clicked, this, &TrimWizard::start);
    // Typed the reference, Enter: the start, as a technician with one hand on the calibrator
    // expects.
    for (QLineEdit* box : {txtReference1_, txtReference2_, txtTolerance_, txtPoints_, txtSerial_})
        connect(box, &QLineEdit::returnPressed, this, &TrimWizard::start);
    connect(cmdMeasure_, &QPushButton::clicked, this, &TrimWizard::measurePoint);
    // Enter in the reference box does the same as the measure button, so a point can be taken from
    // the keyboard.
    connect(txtPointReference_, &QLineEdit::returnPressed, this, &TrimWizard::measurePoint);
    connect(cmdWrite_, &QPushButton::clicked, this, &TrimWizard::write);
    connect(cmdCancel_, &QPushButton::clicked, this, &TrimWizard::cancel);
    connect(cmdCheckAfter_, &QPushButton::clicked, this, &TrimWizard::checkAfterTrim);
    connect(cmdAgain_, &QPushButton::clicked, this, [this] {
        // A check of its own from here: the one that followed the trim has been made.
        afterTrim_.clear();
        showAfterTrim();
        showStep(Step::Setup);
    });
    connect(cmdOpenFolder_, &QPushButton::clicked, this, [this] {
        // The folder of the record just filed, or the general one when filing failed and there is
        // no path to go by.
        const QString folder =
            recordJson_.isEmpty() ? RecordsFolder() : QFileInfo(recordJson_).absolutePath();
        OpenFolderOrSay(window_.host(), folder, ToolName());
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b :
         {cmdStart_, cmdMeasure_, cmdWrite_, cmdCancel_, cmdCheckAfter_, cmdAgain_, cmdOpenFolder_})
        buttons->addWidget(b);
    auto* column = new QVBoxLayout(this);
    column->addWidget(pages_);
    column->addWidget(tblPoints_);
    column->addLayout(buttons);
}

// Runs on each change of mode and once while the page is built. It shows the rows the mode needs
// and moves choices that do not fit it; text typed into a hidden row stays there for a change
// back.
void TrimWizard::modeChosen() {
    const bool check = mode() == Mode::Check;
    setupForm_->setRowVisible(txtReference1_, !check);
    setupForm_->setRowVisible(txtReference2_, !check);
    setupForm_->setRowVisible(txtPoints_, check);
    // A check is of one channel.
    if (auto* model = qobject_cast<QStandardItemModel*>(cboChannel_->model()))
        model->item(2)->setEnabled(!check);
    // Disabling an entry does not unselect it, so a choice of both channels is moved to channel 1.
    // That in turn runs the handler that enables the reference boxes.
    if (check && cboChannel_->currentIndex() == 2)
        cboChannel_->setCurrentIndex(0);
    // Each mode's own time limit, unless the operator typed another.
    const QString trimLimit = QString::number(SettleOptions{}.limitS);
    // The limit is swapped only while its text equals the other mode's default. A limit typed by
    // hand survives the change, unless it happens to be that very number.
    const QString checkLimit = QString::number(CheckOptions{}.settle.limitS);
    if (check && txtLimit_->text().trimmed() == trimLimit)
        txtLimit_->setText(checkLimit);
    if (!check && txtLimit_->text().trimmed() == checkLimit)
        txtLimit_->setText(trimLimit);
    // The link to an earlier trim record has a meaning only for a check that follows it, so going
    // back to trimming drops it.
    if (!check) {
        afterTrim_.clear();
        showAfterTrim();
    }
    // The focus moves only while the setup page is really in use; the calls made during
    // construction find the window not yet visible and leave it alone.
    if (step_ == Step::Setup && isVisible())
        (check                         ? txtPoints_
         : txtReference1_->isEnabled() ? txtReference1_
                                       : txtReference2_)
            ->setFocus();
}

// Hides the whole row when no trim record precedes the check, so that no empty line is left in the
// form.
void TrimWizard::showAfterTrim() {
    lblAfterTrim_->setText(afterTrim_.isEmpty() ? QString()
                                                : tr("接续校准记录: %1").arg(afterTrim_));
    setupForm_->setRowVisible(lblAfterTrim_, !afterTrim_.isEmpty());
}

// Reads the register again and rebuilds the list. The selection is remembered by instrument id,
// not by position, because entries may have been added or removed in the meantime.
void TrimWizard::listInstruments() {
    const QString keep = cboInstrument_->currentData().toString();
    instruments_ = ReadInstruments(ReferencesFile()).instruments;
    // Clearing and filling the box would report several passing selections. With those signals
    // held back, the warning is worked out once, at the end, by a direct call.
    const QSignalBlocker quiet(cboInstrument_);
    cboInstrument_->clear();
    cboInstrument_->addItem(tr("无参考仪器"), QString());
    const QDate today = QDate::currentDate();
    for (const Instrument& i : instruments_) {
        const QString u = TypedDegrees(i.uncertainty);
        const QString date = i.validUntil.toString(Qt::ISODate);
        // Three cases in this order: no valid date at all, a date that has passed, and a date
        // still ahead. The missing date must be tested first, as there is nothing to print for it.
        const QString text = !i.validUntil.isValid() ? tr("%1 (U ±%2 ℃, 无有效期)").arg(i.id, u)
                             : i.expired(today)
                                 ? tr("%1 (U ±%2 ℃, 已过期: %3)").arg(i.id, u, date)
                                 : tr("%1 (U ±%2 ℃, 有效期至 %3)").arg(i.id, u, date);
        cboInstrument_->addItem(text, i.id);
        const int at = cboInstrument_->count() - 1;
        // Shown, so that the operator sees why it cannot be used; refused at the start.
        if (i.expired(today))
            cboInstrument_->setItemData(at, QBrush(QColor(kFail)), Qt::ForegroundRole);
        // The tooltip joins only the parts that have text, so an instrument with no certificate
        // leaves no stray separator.
        QStringList about;
        for (const QString& part : {i.description, i.certificate, i.kind})
            if (!part.isEmpty())
                about << part;
        cboInstrument_->setItemData(at, about.join(QStringLiteral("; ")), Qt::ToolTipRole);
    }
    const int found = cboInstrument_->findData(keep);
    // An instrument that has left the register is not found (-1), and the choice falls back to the
    // first entry, which stands for no instrument.
    cboInstrument_->setCurrentIndex(found >= 0 ? found : 0);
    showTurWarning();
}

void TrimWizard::showTurWarning() {
    // Before the work starts: what its verdicts will be worth with this instrument.
    const QString id = cboInstrument_->currentData().toString();
    const auto found = std::find_if(instruments_.begin(), instruments_.end(),
                                    [&](const Instrument& i) { return i.id == id; });
    const auto tolerance = Number(txtTolerance_);
    // Stays without a value when no listed instrument is chosen or the tolerance is not a number
    // above zero; the label is then emptied, so an earlier warning does not linger while the
    // operator types.
    std::optional<double> tur;
    if (found != instruments_.end() && tolerance && *tolerance > 0)
        tur = TestUncertaintyRatio(*tolerance, *found);
    lblTur_->setText(tur && *tur < kTurWarningBelow ? TurWarning(*tur) : QString());
}

// Spontaneous show events come from the window system, such as a restore from the taskbar, and do
// not reread the register. A window shown again in the middle of a step is left as it is.
void TrimWizard::showEvent(QShowEvent* event) {
    // Opened again from the menu: the register as it is now.
    if (!event->spontaneous() && step_ == Step::Setup)
        listInstruments();
    QWidget::showEvent(event);
}

// Moves the wizard to a step and brings page, buttons, table and focus in line with it. Texts and
// results should be in place before the call: for the last step it looks at recordJson_, outcome_
// and the cancel and stop flags to decide what is offered.
void TrimWizard::showStep(Step step) {
    step_ = step;
    const bool working = step == Step::Measuring || step == Step::Writing;
    switch (step) {
        case Step::Setup:
            pages_->setCurrentIndex(0);
            break;
        case Step::Measuring:
        case Step::Writing:
        case Step::Finishing:
            pages_->setCurrentIndex(1);
            break;
        case Step::Confirm:
            pages_->setCurrentIndex(2);
            break;
        case Step::Done:
            pages_->setCurrentIndex(3);
            break;
        case Step::Point:
            pages_->setCurrentIndex(4);
            break;
    }
    // Each return to the setup reads the register afresh, so an instrument added during the last
    // run can be chosen.
    if (step == Step::Setup)
        listInstruments();
    // A check shows its points on every step after the setup. A trim shows the table only with its
    // result, and only when it has channels to list.
    tblPoints_->setVisible(checking_ ? step != Step::Setup
                                     : step == Step::Done && !outcome_.channels.empty());
    cmdStart_->setVisible(step == Step::Setup);
    cmdMeasure_->setVisible(step == Step::Point);
    cmdWrite_->setVisible(step == Step::Confirm);
    cmdCancel_->setVisible(working || step == Step::Confirm || step == Step::Point);
    // cancel() disables the button while a step winds down, so it has to be enabled again for the
    // next one.
    cmdCancel_->setEnabled(true);
    cmdAgain_->setText(checking_ ? tr("重新核查") : tr("重新校准"));
    cmdAgain_->setVisible(step == Step::Done);
    // A check of its own after a trim that was filed and ran to its end.
    cmdCheckAfter_->setVisible(step == Step::Done && !checking_ && !recordJson_.isEmpty() &&
                               !cancelled_ && !stopped_);
    cmdOpenFolder_->setVisible(step == Step::Done);
    // The next thing to do has the focus: the reference to type, the write to confirm.
    if (step == Step::Setup) {
        if (mode() == Mode::Check)
            txtPoints_->setFocus();
        else
            (txtReference1_->isEnabled() ? txtReference1_ : txtReference2_)->setFocus();
    } else if (step == Step::Confirm) {
        cmdWrite_->setFocus();
    } else if (step == Step::Point) {
        txtPointReference_->setFocus();
    }
}

// Fills in one entry per chosen channel, channel 1 first, and then reads the figures. On the first
// bad input it tells the operator and returns false. The output may be half filled by then, so the
// caller must drop it.
bool TrimWizard::readInputs(TrimOptions& options, std::vector<ChannelTrim>& channels) {
    Dialogs& dialogs = window_.host().dialogs();
    const QString title = ApplicationTitle();
    const int chosen = cboChannel_->currentIndex();
    for (const Item item : {Item::Ch1, Item::Ch2}) {
        // Index 1 leaves out channel 1 and index 0 leaves out channel 2; index 2 matches neither
        // test and keeps both.
        if ((item == Item::Ch1 && chosen == 1) || (item == Item::Ch2 && chosen == 0))
            continue;
        // The limits themselves are accepted: -200 and 850 pass, 850.1 does not. Text that is not
        // a number is refused with the same message.
        const auto reference = Number(item == Item::Ch1 ? txtReference1_ : txtReference2_);
        if (!reference || *reference < -200 || *reference > 850) {
            dialogs.MsgBox(tr("%1参考温度应为 -200..850 ℃ 的数").arg(ChannelName(item)), title,
                           Dialogs::Icon::Information);
            return false;
        }
        ChannelTrim c;
        c.trim.channel = item;
        c.trim.reference = *reference;
        channels.push_back(c);
    }
    return readFigures(options.tolerance, options.settle);
}

// The boxes are read in turn up to the first bad one, and the figures before it have already been
// stored when false is returned. Use the outputs only after true.
bool TrimWizard::readFigures(double& tolerance, SettleOptions& settle) {
    const auto positive = [](const QLineEdit* box, double& into) {
        const auto v = Number(box);
        // Written as !(*v > 0) so that a value that is not a number is refused too, as it fails
        // every comparison. The upper bound of 100000 keeps a time limit in milliseconds at 1e8,
        // well within an int.
        if (!v || !(*v > 0) || *v > 100000)
            return false;
        into = *v;
        return true;
    };
    if (!positive(txtTolerance_, tolerance) || !positive(txtBand_, settle.band) ||
        !positive(txtHold_, settle.holdS) || !positive(txtLimit_, settle.limitS)) {
        window_.host().dialogs().MsgBox(tr("允差、稳定带宽、保持时间和时限应为大于 0 的数"),
                                        ApplicationTitle(), Dialogs::Icon::Information);
        return false;
    }
    return true;
}

// Returning true does not promise an instrument: the output stays empty when none was chosen and
// none is required. The date is taken at this moment, as the list may have been filled on an
// earlier day.
bool TrimWizard::chooseInstrument(std::optional<Instrument>& instrument) {
    // Known and valid today, or none when none is required: refused before anything is done.
    const InstrumentChoice choice =
        ChooseInstrument(cboInstrument_->currentData().toString(), QDate::currentDate());
    if (!choice.refusal.isEmpty()) {
        window_.host().dialogs().MsgBox(choice.refusal, ApplicationTitle(),
                                        Dialogs::Icon::Information);
        return false;
    }
    instrument = choice.instrument;
    return true;
}

// Asked between requests to decide whether to go on. link_ becomes null when the link object is
// destroyed, so it must be tested before it is used.
bool TrimWizard::halted() const {
    return cancelled_ || stopped_ || !link_ || link_->interrupted();
}

// Clears what the last run left behind and takes down who, what and with which instrument. The
// flags must be reset before the work starts, since halted() would otherwise still see an earlier
// cancel and end the new run at once.
void TrimWizard::beginRecord(double tolerance, DecisionRule rule,
                             const std::optional<Instrument>& instrument,
                             const SettleOptions& settle) {
    cancelled_ = stopped_ = asFoundRead_ = false;
    recordJson_.clear();
    recordError_.clear();
    record_ = ModuleRecord{};
    record_.time = QDateTime::currentDateTime();
    record_.operatorName = txtOperator_->text().trimmed();
    record_.tag = txtTag_->text().trimmed();
    record_.serial = txtSerial_->text().trimmed();
    record_.port = window_.toolPort().portName();
    record_.device = window_.toolPort().deviceName();
    // A port without a device name is filed under the port's own name, so the field is filled
    // either way.
    if (record_.device.isEmpty())
        record_.device = record_.port;
    record_.instrument = instrument;
    record_.tolerance = tolerance;
    record_.decisionRule = rule;
    record_.settling = settle;
}

// Checks inputs and instrument first, then claims the port, and only then replaces the members. A
// refusal at any of these points leaves the previous result and record untouched.
void TrimWizard::start() {
    if (step_ != Step::Setup && step_ != Step::Done)
        return;
    if (mode() == Mode::Check) {
        startCheck();
        return;
    }
    TrimOptions options;
    std::vector<ChannelTrim> channels;
    if (!readInputs(options, channels) || !chooseInstrument(options.instrument))
        return;
    options.rule = chosenRule();
    ModuleLink* link = claimPortFor(DefaultRecordFile());
    if (!link)
        return;
    checking_ = false;
    options_ = options;
    outcome_ = TrimOutcome{};
    outcome_.channels = channels;
    beginRecord(options.tolerance, options.rule, options.instrument, options.settle);
    // Comes after beginRecord(), which puts a new record in place and would wipe a kind set
    // earlier.
    record_.kind = QStringLiteral("trim");

    showStep(Step::Measuring);
    lblStep_->setText(tr("读取模块…"));
    for (QLabel* l : {lblSample_, lblSamples_, lblSpread_, lblTimeLeft_}) l->clear();
    run(measure());
}

// First half of a trim: reads the module as found, then lets each channel settle and works out its
// new offset. Nothing is written here. It ends at the confirmation page, in the writing when no
// offset would change, or in finish() when no channel was measured or the run was halted.
Work<> TrimWizard::measure() {
    std::optional<RequestEnd> worst;
    const std::vector<Item> all(kAllItems.begin(), kAllItems.end());
    outcome_.asFound = co_await ReadItems(*link_, all, &worst);
    // Only a missing answer counts as not read. When nothing went wrong worst holds no value,
    // which compares unequal to NoAnswer, and a module that answered with a refusal is still there
    // to work with.
    asFoundRead_ = worst != RequestEnd::NoAnswer;
    if (!asFoundRead_) {
        // No module: the record says so, as kx72ctl's does.
        const bool quiet = halted();
        for (ChannelTrim& c : outcome_.channels)
            c.trim.end = quiet ? TrimEnd::Interrupted : TrimEnd::NoAnswer;
        // Whether to stay quiet was settled before this call, because finish() lets go of the link
        // and halted() is true from then on. Asked afterwards, it would suppress the message every
        // time.
        co_await finish();
        if (!quiet)
            window_.host().dialogs().Tell(tr("模块无应答"), ApplicationTitle(),
                                          Dialogs::Icon::Information);
        co_return;
    }
    // A local of the coroutine, so it stays alive across the waits below while samples come in.
    const SampledFn told = [this](const Sample& s, const SettleWindow& w) { sampled(s, w); };
    // One channel after the other over the single link. After a halt the loop goes on only to mark
    // the remaining channels, so that none of them is left with an end it never reached.
    for (ChannelTrim& c : outcome_.channels) {
        if (halted()) {
            c.trim.end = TrimEnd::Interrupted;
            continue;
        }
        settling(c, false);
        c.measured =
            co_await MeasureTrim(*link_, c.trim.channel, c.trim.reference, options_, c.trim, told);
    }
    const bool any = std::any_of(outcome_.channels.begin(), outcome_.channels.end(),
                                 [](const ChannelTrim& c) { return c.measured; });
    // Nothing to confirm when no offset would change: nothing will be written.
    const bool anyChange = std::any_of(
        outcome_.channels.begin(), outcome_.channels.end(),
        [](const ChannelTrim& c) { return c.measured && c.trim.offsetNew != c.trim.offsetOld; });
    // Measured, but with old and new offsets equal: the confirmation page is skipped, and
    // writeOffsets() still runs for the measured channels to take the trim to its end.
    if (!halted() && any && !anyChange) {
        showStep(Step::Writing);
        co_await writeOffsets();
        co_return;
    }
    if (!halted() && any) {
        // The coroutine ends with the question on the screen and the port still held. The next
        // move belongs to write(), cancel() or onStopRequested(), each of which starts new work.
        showConfirm();
        showStep(Step::Confirm);
        co_return;
    }
    co_await finish();
}

// The link can vanish while the question is on the screen, so it is tested again before anything
// is started.
void TrimWizard::write() {
    if (step_ != Step::Confirm || !link_)
        return;
    showStep(Step::Writing);
    run(writeOffsets());
}

// Second half of a trim. Channels that were not measured have no new offset and are passed over.
Work<> TrimWizard::writeOffsets() {
    const SampledFn told = [this](const Sample& s, const SettleWindow& w) { sampled(s, w); };
    for (ChannelTrim& c : outcome_.channels) {
        if (!c.measured)
            continue;
        // Leaving the loop here is enough: the channels not reached have no write result, and
        // finish() marks those as interrupted and not written.
        if (halted())
            break;
        settling(c, true);
        c.write = co_await WriteTrim(*link_, c.trim, options_, told);
    }
    co_await finish();
}

// Has three cases. At the confirmation or between two points nothing is running, so the ending is
// started here. During a measurement or a write the running coroutine is told to stop and ends by
// itself. At any other step, or on a second call, nothing happens, so closeEvent() can call it at
// any time.
void TrimWizard::cancel() {
    if (step_ == Step::Confirm) {
        cancelled_ = true;
        run(finish());
        return;
    }
    if (step_ == Step::Point) {
        cancelled_ = true;
        run(finishCheck());
        return;
    }
    if ((step_ != Step::Measuring && step_ != Step::Writing) || cancelled_)
        return;
    // The step under way ends with its request; nothing new goes out.
    cancelled_ = true;
    lblStep_->setText(tr("正在取消…"));
    cmdCancel_->setEnabled(false);
    // The flag is set before the interrupt, so that code woken by it already finds halted() true.
    if (link_)
        link_->interrupt();
}

// The signal comes from the shared port, so a stop meant for a link that is not this window's must
// be passed over.
void TrimWizard::onStopRequested() {
    // Another tool's port is none of this window's business.
    if (!link_ || window_.toolPort().link() != link_.data())
        return;
    // Set before finish() is started: with this flag it skips both the restore question and the
    // last read, so the port is given back without waiting for the operator or the module.
    stopped_ = true;
    // Waiting for the operator nothing runs: let go now. A step under way sees the link
    // interrupted and finishes by itself.
    if (step_ == Step::Confirm)
        run(finish());
    else if (step_ == Step::Point)
        run(finishCheck());
}

// The window closes without waiting. cancel() only sets the ending going, and the record is filed
// while the window is out of sight, as long as the object lives.
void TrimWizard::closeEvent(QCloseEvent* event) {
    cancel();
    event->accept();
}

// Checks and trims keep separate settling options; the texts and the progress bar ask here so that
// they show the limits of the run under way.
const SettleOptions& TrimWizard::settleOptions() const {
    return checking_ ? checkOptions_.settle : options_.settle;
}

// Resets the page for a new wait. The sample count starts again too, so the number shown belongs
// to one settling phase, not to the run.
void TrimWizard::settlingStarts(const QString& what) {
    samplesSoFar_ = 0;
    lblStep_->setText(what);
    for (QLabel* l : {lblSample_, lblSamples_, lblSpread_}) l->clear();
    const double limitS = settleOptions().limitS;
    // Whole milliseconds, rounded: 600 s gives 600000.5, cut to 600000. The cap of 2.0e9 stays
    // below the largest int, as converting a larger double would be undefined.
    const int limitMs = static_cast<int>(std::min(limitS * 1000.0 + 0.5, 2.0e9));
    // At least 1, because a progress bar with the range 0 to 0 shows a busy animation instead of
    // progress.
    barSettle_->setRange(0, std::max(1, limitMs));
    barSettle_->setValue(0);
    lblTimeLeft_->setText(tr("剩余时间: %1 s").arg(std::ceil(limitS)));
}

// The same page serves both waits of a channel: after is false for the reading before the write
// and true for the one that follows it. In the second case offsetNew must already be set, since
// the text names it.
void TrimWizard::settling(const ChannelTrim& channel, bool after) {
    const Item item = channel.trim.channel;
    settlingStarts(after ? tr("%1: 写入偏移 %2 ℃, 等待读数稳定 (校准后)")
                               .arg(ChannelName(item), OffsetText(item, channel.trim.offsetNew))
                         : tr("%1: 等待读数稳定 (校准前)").arg(ChannelName(item)));
}

// Called for each sample while a channel settles. The reading comes in tenths (244 is shown as
// "24.4"), whereas the window's spread is already in degrees and is not divided.
void TrimWizard::sampled(const Sample& sample, const SettleWindow& window) {
    ++samplesSoFar_;
    lblSample_->setText(tr("最新读数: %1 ℃").arg(Degrees(sample.value.number / 10.0)));
    lblSamples_->setText(tr("样本: %1 (窗口内 %2)").arg(samplesSoFar_).arg(window.samples));
    lblSpread_->setText(tr("波动: %1 ℃ (带宽 ±%2 ℃)")
                            .arg(Degrees(window.spread), TypedDegrees(settleOptions().band)));
    // With a limit of 600 s and a sample at 12300 ms, 587.7 s are left and 588 is shown. A sample
    // after the limit gives 0, never a negative time.
    const double leftS = std::max(0.0, settleOptions().limitS - sample.atMs / 1000.0);
    lblTimeLeft_->setText(tr("剩余时间: %1 s").arg(std::ceil(leftS)));
    // Held at the maximum, because QProgressBar ignores a value outside its range and a late
    // sample would leave the bar short of its end.
    barSettle_->setValue(std::min(barSettle_->maximum(), static_cast<int>(sample.atMs)));
}

// Writes the question put before the write. A channel that could not be measured stays in the list
// with its reason and the remark that it will not be written, so the operator sees what the
// confirmation covers.
void TrimWizard::showConfirm() {
    QStringList lines;
    for (const ChannelTrim& c : outcome_.channels) {
        const TrimResult& t = c.trim;
        const QString name = ChannelName(t.channel);
        if (!c.measured) {
            QString line = name + QStringLiteral(": ") + EndText(t.end, stopped_);
            if (!t.detail.isEmpty())
                line += QStringLiteral(", ") + t.detail;
            lines << line + tr(", 不写入");
            continue;
        }
        // A measured channel must have its error before the trim, as it is read here without a
        // test. The figures differ in precision: the mean has three decimals, the reference as
        // many as were typed, and an error of 0.348 appears as 0.35.
        lines << tr("%1: 读数 %2 ℃, 参考 %3 ℃, 误差 %4 ℃")
                     .arg(name, MeanDegrees(t.before.mean), TypedDegrees(t.reference),
                          ErrorDegrees(*t.errorBefore));
        if (t.offsetNew == t.offsetOld)
            lines << tr("      偏移 %1 ℃, 偏移值无需更改").arg(OffsetText(t.channel, t.offsetOld));
        else
            lines << tr("      偏移 %1 → %2 ℃")
                         .arg(OffsetText(t.channel, t.offsetOld),
                              OffsetText(t.channel, t.offsetNew));
    }
    lines << tr("写入新偏移值?");
    lblConfirm_->setText(lines.join(QLatin1Char('\n')));
}

// The common ending of a trim, whether it was written, cancelled, stopped or unanswered. The order
// carries meaning: offering to restore comes before the last read, so that the record shows the
// offsets really left behind; the record is filed while the port is still held; and the result
// page comes last because it shows where the record went.
Work<> TrimWizard::finish() {
    showStep(Step::Finishing);
    if (!link_)
        stopped_ = true;  // the port went with the main window
    lblStep_->setText(tr("正在结束…"));
    // Worked out after stopped_ has been settled above, or a lost port would be reported as the
    // operator's cancel.
    const QString why = stopped_ ? tr("已中断") : tr("已取消");
    for (ChannelTrim& c : outcome_.channels) {
        TrimResult& t = c.trim;
        // Measured but never written, as after a cancel at the confirmation page: whatever end the
        // measurement had set is replaced, since the trim did not take place.
        if (c.measured && (!c.write || c.write->outcome == Outcome::Skipped)) {
            t.end = TrimEnd::Interrupted;
            t.detail = why + tr(", 未写入");
        } else if (t.end == TrimEnd::Interrupted) {
            t.detail = t.detail.isEmpty() ? why : why + QStringLiteral("; ") + t.detail;
        }
    }

    co_await offerRestore();
    // As left, unless the main window wants its port back at once, or as found got no answer.
    if (link_ && asFoundRead_ && !stopped_ && !window_.toolPort().stopping()) {
        // A cancel has left the link interrupted, so it must be resumed before it can serve this
        // last read.
        link_->resume();
        std::optional<RequestEnd> worst;
        const std::vector<Item> all(kAllItems.begin(), kAllItems.end());
        outcome_.asLeft = co_await ReadItems(*link_, all, &worst);
        outcome_.left = worst == RequestEnd::NoAnswer ? AsLeftRead::Unanswered : AsLeftRead::Read;
    }
    // Comes before the port is let go, because the record takes the baud rate from the open link.
    fileRecord();
    letGoOfPort();
    showResult();
    showStep(Step::Done);
}

// Gives the port back only if it still lends out this window's link; by now it may have been taken
// back or lent to another tool. link_ is cleared before the release, so nothing set off by the
// release finds the window still holding a link.
void TrimWizard::letGoOfPort() {
    if (link_ && window_.toolPort().link() == link_.data()) {
        link_.clear();
        window_.toolPort().release();
    }
    link_.clear();
}

// After a cancel, asks whether to put the old offsets back where a write may have reached the
// module. The pointers lead into outcome_.channels, so that vector must not grow or shrink until
// this is done.
Work<> TrimWizard::offerRestore() {
    std::vector<ChannelTrim*> changed;
    for (ChannelTrim& c : outcome_.channels)
        if (c.write && MayHaveChanged(*c.write))
            changed.push_back(&c);
    // Only after the operator's own cancel: a stop lets go of the port at once.
    if (!cancelled_ || stopped_ || changed.empty() || !link_ || window_.toolPort().stopping())
        co_return;
    QStringList olds;
    for (const ChannelTrim* c : changed)
        olds << QStringLiteral("%1 %2 ℃").arg(ChannelName(c->trim.channel),
                                              OffsetText(c->trim.channel, c->trim.offsetOld));
    // The operator may take long to answer. The link can go or a stop can come meanwhile, which is
    // why both are tested again for each channel below.
    const bool yes =
        co_await Asked(window_.host().dialogs(),
                       tr("已取消, 新偏移值可能已写入。恢复原偏移值 (%1)?").arg(olds.join(", ")),
                       ApplicationTitle());
    for (ChannelTrim* c : changed) {
        TrimResult& t = c->trim;
        // From here the field has a value, which sets a channel whose restore was in question
        // apart from one where it never was. It turns true only after the module has confirmed the
        // old offset.
        c->restored = false;
        if (!yes) {
            t.detail = tr("已取消; 新偏移值保留");
            continue;
        }
        if (!link_ || stopped_) {
            t.detail = tr("已取消; 未能恢复原偏移值 (已中断)");
            continue;
        }
        link_->resume();
        ApplyOptions o;
        // One offset is to be put back, so the rest of the module is not read for it.
        o.readEverything = false;
        WantedSettings old;
        old.emplace_back(OffsetOf(t.channel), t.offsetOld);
        const ApplyResult back = co_await Apply(*link_, old, o);
        const SettingResult& s = back.settings.front();
        // Unchanged counts as restored as well: the module already held the old offset, as happens
        // when the cancelled write never took effect.
        c->restored = s.outcome == Outcome::Verified || s.outcome == Outcome::Unchanged;
        t.detail = *c->restored ? tr("已取消; 已恢复原偏移值")
                                : tr("已取消; 恢复原偏移值失败 (%1)")
                                      .arg(s.detail.isEmpty() ? ReasonName(s.reason) : s.detail);
    }
}

void TrimWizard::fileRecord() {
    // As kx72ctl's trim files it.
    outcome_.interrupted = cancelled_ || stopped_;
    // The interrupted flag is set first, as the record is filled from the outcome in this call.
    TakeTrims(record_, outcome_, options_);
    writeRecordTo(DefaultRecordFile());
}

// Files the record, then has a PDF made beside it, and keeps both paths and both errors for the
// result page. An empty recordJson_ is the sign for a record that was not filed: the check that
// would follow the trim is then not offered and a PDF cannot be saved.
void TrimWizard::writeRecordTo(const QString& file) {
    // The rate the module answers at now, as kx72ctl's records give it.
    if (link_ && link_->comm().PortOpen())
        record_.baudNow = link_->comm().Baudrate();
    const RecordWritten written = WriteRecord(record_, file);
    recordJson_ = written.ok ? written.jsonPath : QString();
    recordError_ = written.ok ? QString() : written.failureText();
    const RecordPdfBeside pdf = WritePdfBesideRecord(recordJson_);
    recordPdf_ = pdf.path;
    recordPdfError_ = pdf.error;
}

// A stop comes before a cancel and a cancel before the verdict, so an unfinished run is never
// shown as passed, even when record_.passed is set.
void TrimWizard::showVerdict() {
    lblVerdict_->setText(stopped_         ? tr("已中断")
                         : cancelled_     ? tr("已取消")
                         : record_.passed ? tr("合格")
                                          : tr("不合格"));
    // Pass and fail at a glance; a stop or a cancel is neither.
    const bool judged = !stopped_ && !cancelled_;
    lblVerdict_->setStyleSheet(
        !judged ? QString() : QStringLiteral("color: ") + (record_.passed ? kPass : kFail));
}

// Puts together one line per channel from whatever the trim reached. A channel that ended before
// its first mean has no error to show, and the second error appears only if there was a reading
// after the write.
void TrimWizard::showResult() {
    if (checking_) {
        showCheckResult();
        return;
    }
    QStringList lines;
    for (const ChannelTrim& c : outcome_.channels) {
        const TrimResult& t = c.trim;
        QString line = ChannelName(t.channel) + QStringLiteral(": ") + TrimEndText(t, stopped_);
        if (t.errorBefore) {
            line += tr(", 误差 %1").arg(ErrorDegrees(*t.errorBefore));
            if (t.errorAfter)
                line += QStringLiteral(" → %1").arg(ErrorDegrees(*t.errorAfter));
            line += tr(" ℃ (允差 ±%1 ℃)").arg(ErrorDegrees(options_.tolerance));
        }
        if (t.written)
            line +=
                tr(", 偏移 %1 → %2 ℃")
                    .arg(OffsetText(t.channel, t.offsetOld), OffsetText(t.channel, t.offsetNew));
        if (!t.detail.isEmpty())
            line += QStringLiteral(", ") + t.detail;
        // An interrupted channel is left out because finish() or offerRestore() has already put
        // into its detail what became of the write.
        if (!t.written && t.end != TrimEnd::Interrupted)
            line += tr(", 未写入");
        lines << line;
    }
    lblResult_->setText(lines.join(QLatin1Char('\n')));
    showVerdict();
    showJudged();
    showJudging();
    showRecordFiles();
}

// Rebuilds the whole text from the stored paths and errors, so it can be called again after a PDF
// has been saved later. A failed PDF is reported beside the record's path and does not hide it.
void TrimWizard::showRecordFiles() {
    QString text = recordJson_.isEmpty() ? tr("记录未写入: %1").arg(recordError_)
                                         : tr("记录: %1").arg(recordJson_);
    if (!recordPdf_.isEmpty())
        text += QLatin1Char('\n') + tr("PDF: %1").arg(recordPdf_);
    if (!recordPdfError_.isEmpty())
        text += QLatin1Char('\n') + recordPdfError_;
    lblRecord_->setText(text);
    cmdSavePdf_->setEnabled(!recordJson_.isEmpty());
}

void TrimWizard::saveRecordPdf() {
    if (recordJson_.isEmpty())
        return;
    // An empty answer means that no file was saved. The earlier PDF path or error then stays on
    // the page as it was.
    const QString pdf = SaveRecordPdfAs(window_.host().dialogs(), recordJson_, ToolName());
    if (pdf.isEmpty())
        return;
    recordPdf_ = pdf;
    recordPdfError_.clear();
    showRecordFiles();
}

// Falls back to the simple rule when the entry's data names no known rule.
DecisionRule TrimWizard::chosenRule() const {
    return DecisionRuleFromName(cboRule_->currentData().toString()).value_or(DecisionRule::Simple);
}

// Returns null after a refusal, in which case link_ is left as it was and the caller simply gives
// up. On success link_ is set as well, and the port stays claimed until letGoOfPort().
ModuleLink* TrimWizard::claimPortFor(const QString& recordFile) {
    // Nothing is done to a module whose record could not be filed.
    if (const QString why = CheckRecordCanBeFiled(recordFile); !why.isEmpty()) {
        window_.host().dialogs().MsgBox(tr("记录无法保存, 未对模块做任何操作: %1").arg(why),
                                        ApplicationTitle(), Dialogs::Icon::Information);
        return nullptr;
    }
    ModuleLink* link = window_.toolPort().acquire(ToolName(), this);
    if (link)
        link_ = link;
    return link;
}

}  // namespace kx72
