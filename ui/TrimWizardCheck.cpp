// The wizard's "多点核查", and the judged points both of its modes show.

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>

#include "FrameCodec.h"
#include "Host.h"
#include "MakerInfo.h"
#include "ModuleLink.h"
#include "PortLender.h"
#include "RecordPdf.h"
#include "ToolPort.h"
#include "TrimWizard.h"
#include "TrimWizardTexts.h"
#include "cComm.h"

namespace kx72 {

using namespace commission;
using namespace trimwizard;

namespace {

// The points of a check as typed: "0, 50, 100", with commas, semicolons or blanks between.
std::optional<std::vector<double>> ParsePoints(const QString& text) {
    // A run of separators counts as one, and the full-width comma, semicolon and the ideographic
    // comma of a Chinese keyboard count too, so "0，50; 100" gives three points. The pattern is
    // static, so it is compiled once.
    static const QRegularExpression between(QStringLiteral("[,;\\s\u3001\uFF0C\uFF1B]+"));
    std::vector<double> points;
    for (const QString& part : text.split(between, Qt::SkipEmptyParts)) {
        const auto v = ParseDecimal(part.toStdString());
        // The limits themselves are allowed. One bad part refuses the whole list, so the operator
        // never starts a check with fewer points than were typed.
        if (!v || *v < -200 || *v > 850)
            return std::nullopt;
        points.push_back(*v);
    }
    // Text of separators alone gets this far with no points. Refusing it keeps nominals_ from
    // being empty, which showPoint needs for its size() - 1.
    if (points.empty())
        return std::nullopt;
    return points;
}

}  // namespace

// Collects and checks every input into locals first, and claims the port last. A return before
// that leaves the points and the outcome of the previous run as they were. Only then is the state
// reset and beginCheck started.
void TrimWizard::startCheck() {
    if (cboChannel_->currentIndex() == 2) {
        window_.host().dialogs().MsgBox(tr("多点核查一次核查一个通道"), ApplicationTitle(),
                                        Dialogs::Icon::Information);
        return;
    }
    std::vector<double> nominals;
    CheckOptions options;
    if (!readPoints(nominals) || !readFigures(options.tolerance, options.settle) ||
        !chooseInstrument(options.instrument))
        return;
    options.rule = chosenRule();
    if (!claimPortFor(DefaultCheckFile()))
        return;
    // From here showJudged and showJudging take their figures from points_ and checkOptions_
    // instead of from the trim's outcome_ and options_.
    checking_ = true;
    checkChannel_ = cboChannel_->currentIndex() == 1 ? Item::Ch2 : Item::Ch1;
    nominals_ = nominals;
    // The size of points_ is also the index of the next nominal to measure, so it has to start
    // from zero together with the new nominals_.
    points_.clear();
    checkOptions_ = options;
    outcome_ = TrimOutcome{};
    beginRecord(options.tolerance, options.rule, options.instrument, options.settle);
    record_.afterTrim = afterTrim_;

    showJudged();
    showStep(Step::Measuring);
    lblStep_->setText(tr("读取模块…"));
    for (QLabel* l : {lblSample_, lblSamples_, lblSpread_, lblTimeLeft_}) l->clear();
    run(beginCheck());
}

// Writes nominals only on success; after the message the caller's list is untouched.
bool TrimWizard::readPoints(std::vector<double>& nominals) {
    const auto points = ParsePoints(txtPoints_->text());
    if (!points) {
        window_.host().dialogs().MsgBox(
            tr("核查点应为 -200..850 ℃ 的数, 以逗号分隔, 如 0, 50, 100"), ApplicationTitle(),
            Dialogs::Icon::Information);
        return false;
    }
    nominals = *points;
    return true;
}

// Reads all items once before the first point, so that the record holds the module's state as
// found. On success it ends by showing the first point and the work stops there; measurePoint
// starts the next piece when the operator is ready.
Work<> TrimWizard::beginCheck() {
    std::optional<RequestEnd> worst;
    const std::vector<Item> all(kAllItems.begin(), kAllItems.end());
    record_.asFound = co_await ReadItems(*link_, all, &worst);
    // An empty worst compares unequal to NoAnswer and so counts as read. Ends other than NoAnswer
    // also let the check go on.
    asFoundRead_ = worst != RequestEnd::NoAnswer;
    if (!asFoundRead_ || halted()) {
        // Noted before finishCheck, which may set stopped_ itself. An operator who halted the run
        // gets no message about a silent module.
        const bool quiet = halted();
        co_await finishCheck();
        if (!quiet)
            window_.host().dialogs().Tell(tr("模块无应答"), ApplicationTitle(),
                                          Dialogs::Icon::Information);
        co_return;
    }
    showPoint();
}

void TrimWizard::showPoint() {
    // Held to the last nominal so the index stays valid even when all points are done. With three
    // nominals and one point measured, next is 1 and the label reads 2/3.
    const std::size_t next = std::min(points_.size(), nominals_.size() - 1);
    const QString nominal = TypedDegrees(nominals_[next]);
    lblPoint_->setText(tr("%1, 第 %2/%3 点: 请将参考源调到 %4 ℃, 然后输入参考仪器的读数")
                           .arg(ChannelName(checkChannel_))
                           .arg(next + 1)
                           .arg(nominals_.size())
                           .arg(nominal));
    txtPointReference_->clear();
    txtPointReference_->setPlaceholderText(tr("空: 取标称值 %1").arg(nominal));
    showJudged();
    showStep(Step::Point);
}

// The guard ignores a call outside the Point step, without a link, or with no nominal left, so the
// index below is in range. A refused entry returns before the step changes, and the operator can
// correct it.
void TrimWizard::measurePoint() {
    if (step_ != Step::Point || !link_ || points_.size() >= nominals_.size())
        return;
    double reference = nominals_[points_.size()];
    const QString typed = txtPointReference_->text().trimmed();
    if (!typed.isEmpty()) {
        const auto v = ParseDecimal(typed.toStdString());
        if (!v || *v < -200 || *v > 850) {
            window_.host().dialogs().MsgBox(tr("参考仪器读数应为 -200..850 ℃ 的数 (空则取标称值)"),
                                            ApplicationTitle(), Dialogs::Icon::Information);
            return;
        }
        reference = *v;
    }
    showStep(Step::Measuring);
    run(checkPoint(reference));
}

// Measures one point, then either asks for the next through showPoint or ends the run through
// finishCheck. The nominal is looked up before the wait, while the size of points_ still names
// this point.
Work<> TrimWizard::checkPoint(double reference) {
    const double nominal = nominals_[points_.size()];
    settlingStarts(tr("%1, 第 %2/%3 点 (%4 ℃): 等待读数稳定")
                       .arg(ChannelName(checkChannel_))
                       .arg(points_.size() + 1)
                       .arg(nominals_.size())
                       .arg(TypedDegrees(nominal)));
    const SampledFn told = [this](const Sample& s, const SettleWindow& w) { sampled(s, w); };
    // The operator said the reference is at the point: whatever it settles at is taken.
    const CheckPointResult p = co_await CheckPointAt(*link_, checkChannel_, nominal, reference,
                                                     checkOptions_, std::nullopt, told);
    // A point cut short by a cancel or a stop was not measured: the record says interrupted.
    if (p.settle.end != SettleEnd::Interrupted)
        points_.push_back(p);
    showJudged();
    // Both flags are settled before finishCheck, as it can change stopped_; the messages follow
    // once the record is filed and the port is let go.
    const bool noAnswer = p.settle.end == SettleEnd::NoAnswer && !halted();
    // A module that refuses the channel's reading has nothing more to be checked by either.
    const bool refused = p.settle.end == SettleEnd::Exception && !halted();
    if (halted() || noAnswer || refused || points_.size() == nominals_.size()) {
        co_await finishCheck();
        if (noAnswer)
            window_.host().dialogs().Tell(tr("模块无应答"), ApplicationTitle(),
                                          Dialogs::Icon::Information);
        if (refused)
            window_.host().dialogs().Tell(tr("模块拒绝了请求: %1").arg(p.settle.refusal),
                                          ApplicationTitle(), Dialogs::Icon::Information);
        co_return;
    }
    showPoint();
}

// The order matters: stopped_ is settled before the record is filed, since fileCheckRecord passes
// it on as the interrupted flag, and the result is shown after the writing. Nothing is awaited
// here; co_return alone makes it a coroutine its callers can await.
Work<> TrimWizard::finishCheck() {
    showStep(Step::Finishing);
    if (!link_)
        stopped_ = true;  // the port went with the main window
    lblStep_->setText(tr("正在结束…"));
    fileCheckRecord();
    letGoOfPort();
    showResult();
    showStep(Step::Done);
    co_return;
}

// Carries a finished trim over into a check. It does nothing unless a trim has ended and its
// record was written, since the check's record names that file. The wizard only returns to Setup;
// startCheck later copies afterTrim_ into the new record.
void TrimWizard::checkAfterTrim() {
    if (step_ != Step::Done || checking_ || recordJson_.isEmpty())
        return;
    const QString trim = QFileInfo(recordJson_).fileName();
    // The channel trimmed; after both, the operator chooses.
    if (outcome_.channels.size() == 1)
        cboChannel_->setCurrentIndex(outcome_.channels.front().trim.channel == Item::Ch2 ? 1 : 0);
    cboMode_->setCurrentIndex(1);
    afterTrim_ = trim;
    showAfterTrim();
    showStep(Step::Setup);
}

void TrimWizard::fileCheckRecord() {
    TakeCheck(record_, checkChannel_, points_, checkOptions_, cancelled_ || stopped_);
    writeRecordTo(DefaultCheckFile());
}

void TrimWizard::showCheckResult() {
    int passed = 0, failed = 0, conditional = 0;
    for (const CheckPointResult& p : points_) {
        // Each comparison adds 0 or 1. One pass, one fail and one conditional give 1, 1 and 1; the
        // conditional count is added to the line only when it is above zero.
        passed += p.judgement.verdict == PointVerdict::Pass;
        failed += p.judgement.verdict == PointVerdict::Fail;
        conditional += p.judgement.verdict == PointVerdict::Conditional;
    }
    QString line = tr("%1: 已核查 %2/%3 点, 合格 %4, 不合格 %5")
                       .arg(ChannelName(checkChannel_))
                       .arg(points_.size())
                       .arg(nominals_.size())
                       .arg(passed)
                       .arg(failed);
    if (conditional > 0)
        line += tr(", 有条件 %1").arg(conditional);
    QStringList lines{line};
    if (!asFoundRead_ && !stopped_ && !cancelled_)
        lines << tr("模块无应答");
    if (!record_.afterTrim.isEmpty())
        lines << tr("接续校准记录: %1").arg(record_.afterTrim);
    lblResult_->setText(lines.join(QLatin1Char('\n')));
    showVerdict();
    showJudged();
    showJudging();
    showRecordFiles();
}

// Builds the rows of either mode in one common shape, then fills the table from scratch. It is
// called again after each point, so the table grows as the check runs.
void TrimWizard::showJudged() {
    struct Row {
        QString point, reference, reading, error, verdict, detail, color;
    };
    std::vector<Row> rows;
    const QString none = QStringLiteral("—");
    if (checking_) {
        for (const CheckPointResult& p : points_)
            rows.push_back({TypedDegrees(p.nominal), ErrorDegrees(p.reference),
                            p.reading ? ErrorDegrees(*p.reading) : none,
                            p.error ? ErrorDegrees(*p.error) : none,
                            VerdictText(p.judgement.verdict), p.detail,
                            VerdictColor(p.judgement.verdict)});
    } else {
        // Each trim is judged by its error after.
        for (const ChannelTrim& c : outcome_.channels) {
            const TrimResult& t = c.trim;
            Row r{ChannelName(t.channel),
                  ErrorDegrees(t.reference),
                  none,
                  none,
                  QString(),
                  QString(),
                  QString()};
            if (t.errorAfter) {
                // A trim keeps the error, not the reading, so the reading is worked back:
                // reference 50.00 with error 0.12 shows 50.12.
                r.reading = ErrorDegrees(t.reference + *t.errorAfter);
                r.error = ErrorDegrees(*t.errorAfter);
            }
            // An interrupted trim shows how it ended even if it holds a judgement, and without the
            // fail colour.
            if (t.judgement && t.end != TrimEnd::Interrupted) {
                r.verdict = VerdictText(t.judgement->verdict);
                r.color = VerdictColor(t.judgement->verdict);
            } else {
                r.verdict = TrimEndText(t, stopped_);
                r.color = t.end == TrimEnd::Interrupted ? QString() : kFail;
            }
            rows.push_back(r);
        }
    }
    tblPoints_->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const QString texts[] = {r.point, r.reference, r.reading, r.error, r.verdict, r.detail};
        for (int column = 0; column < 6; ++column) {
            auto* cell = new QTableWidgetItem(texts[column]);
            cell->setTextAlignment(column == 5 ? Qt::AlignLeft | Qt::AlignVCenter
                                               : Qt::AlignCenter);
            cell->setToolTip(texts[column]);
            if (column == 4 && !r.color.isEmpty())
                cell->setForeground(QColor(r.color));
            // The table takes ownership of the cell and deletes the one it replaces.
            tblPoints_->setItem(static_cast<int>(i), column, cell);
        }
    }
    // The detail column is left out: its text can be long, and the tooltip holds it in full.
    for (int column = 0; column < 5; ++column) tblPoints_->resizeColumnToContents(column);
    // The test also guards size() - 1, which has no last row to name when the table is empty.
    if (!rows.empty())
        tblPoints_->scrollToItem(tblPoints_->item(static_cast<int>(rows.size()) - 1, 0));
}

void TrimWizard::showJudging() {
    const std::optional<Instrument>& instrument =
        checking_ ? checkOptions_.instrument : options_.instrument;
    const double tolerance = checking_ ? checkOptions_.tolerance : options_.tolerance;
    const DecisionRule rule = checking_ ? checkOptions_.rule : options_.rule;
    QStringList parts;
    parts << (instrument ? tr("参考仪器 %1 (U ±%2 ℃)")
                               .arg(instrument->id, TypedDegrees(instrument->uncertainty))
                         : tr("无参考仪器"));
    parts << tr("允差 ±%1 ℃").arg(ErrorDegrees(tolerance));
    const auto tur = TestUncertaintyRatio(tolerance, instrument);
    if (tur)
        parts << QStringLiteral("TUR %1").arg(QString::number(*tur, 'f', 2));
    parts << RuleName(rule);
    lblJudging_->setText(parts.join(QStringLiteral("; ")));
    // The record's warnings, and the window's own in case the record could not say them.
    // Without an instrument the line above says so already.
    QStringList warnings = record_.warnings;
    // Works on a copy, so the record keeps its own list of warnings.
    warnings.removeAll(NoInstrumentText());
    const auto warn = [&warnings](const QString& text) {
        // Only an identical text counts as a repeat.
        if (!warnings.contains(text))
            warnings << text;
    };
    if (tur && *tur < kTurWarningBelow)
        warn(TurWarning(*tur));
    if (checking_ && HasSpanError(points_, tolerance))
        warn(SpanErrorWarning());
    lblWarnings_->setText(warnings.join(QLatin1Char('\n')));
}

}  // namespace kx72
