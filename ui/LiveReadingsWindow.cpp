/*
 * Samples three readings through a serial port borrowed from the main window, and shows, charts
 * and optionally logs each sample. start() opens the log, borrows the port and takes the first
 * sample. From then on onTick() paces takeSample(), whose replies come back frame by frame through
 * onFinished() until the last one leads to sampleEnded(). finish() ends a run, but the port stays
 * borrowed until releaseWhenQuiet() finds no request out. active_ marks a run and releasing_ the
 * wait after it; a new run needs both to be false.
 */
#include "LiveReadingsWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextStream>
#include <QVBoxLayout>
#include <algorithm>

#include "Commissioning.h"
#include "Host.h"
#include "MakerInfo.h"
#include "ModuleLink.h"
#include "PortLender.h"
#include "ReadingLabel.h"
#include "Record.h"
#include "RequestQueue.h"
#include "Timer.h"
#include "ToolPort.h"
#include "TrendWidget.h"
#include "Watch.h"
#include "cComm.h"

namespace kx72 {

using commission::Item;
using commission::Value;

namespace {

// This order is shared: readings_, the trend series and the points handed to the trend all follow
// it by index. The constructor reads one entry for each element of readings_, so the two lengths
// must agree.
const std::vector<Item> kLiveItems{Item::Ch1, Item::Ch2, Item::Ntc};
// Begins the key of each request sent from here ("live 0", "live 1" and so on), by which
// onFinished() tells them from other requests on the same link.
constexpr char kKeyPrefix[] = "live ";

// A free function has no tr() of its own, so the translation context is named by hand and must
// match the class.
QString ReadingCaption(Item item) {
    return item == Item::Ch1 ? QStringLiteral("CH1")
           : item == Item::Ch2
               ? QStringLiteral("CH2")
               : QCoreApplication::translate("kx72::LiveReadingsWindow", "模块温度");
}

// Always one decimal: a large value that changes its width with every sample is hard to read.
QString TenthsText(std::int32_t tenths) {
    // The division is in floating point so that the last digit survives: 253 gives "25.3" and -5
    // gives "-0.5".
    return QString::number(tenths / 10.0, 'f', 1);
}

// Qt polishes a widget anew whenever its style sheet is set, even to the one it has: with
// every sample that would be a style change and a new layout of each label for nothing.
void SetStyleSheet(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

}  // namespace

// The request frames are built once here, because the items never change; every sample sends the
// same ones.
LiveReadingsWindow::LiveReadingsWindow(PortLender& window)
    : QWidget(&window.lenderWidget()),
      window_(window),
      timer_(window.host().createTimer()),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); }),
      frames_(commission::ReadFrames(kLiveItems)) {
    // A widget with a parent would be embedded in it. The flag makes this a window of its own,
    // while the parent still owns and deletes it.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("liveReadingsWindow"));
    setWindowTitle(ToolName());
    // The items must be set before buildControls(), which takes captions and object names from
    // them.
    for (std::size_t i = 0; i < readings_.size(); ++i) readings_[i].item = kLiveItems[i];
    buildControls();
    timer_->setEnabled(false);
    connect(timer_.get(), &Timer::Tick, this, &LiveReadingsWindow::onTick);
    // When the port is called back outside a run there is nothing to end: either no port is held
    // or its release is already under way.
    connect(&window.toolPort(), &ToolPort::StopRequested, this, [this] {
        if (running())
            finish(tr("已中断: 主窗口收回串口"));
    });
}

LiveReadingsWindow::~LiveReadingsWindow() {
    // The link is gone already when the main window unloaded under us; otherwise the port is
    // still ours to give back.
    timer_->setEnabled(false);
    // link_ is still set during a run and while a release is pending, so both cases end here. A
    // link that was destroyed has already cleared the QPointer.
    if (link_ && window_.toolPort().link() == link_.data())
        window_.toolPort().release();
}

// Creates every widget first and connects the signals last, because the handlers use widgets such
// as trend_ and logPath_ that are made along the way.
void LiveReadingsWindow::buildControls() {
    auto* column = new QVBoxLayout(this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("间隔"), this));
    intervalBox_ = new QSpinBox(this);
    intervalBox_->setObjectName(QStringLiteral("intervalBox"));
    // One millisecond to one hour. The lower end is only what the box accepts; start() raises the
    // value to what the line can carry. The upper end equals the cap in armTimer().
    intervalBox_->setRange(1, 3600000);
    intervalBox_->setSingleStep(100);
    intervalBox_->setSuffix(QStringLiteral(" ms"));
    intervalBox_->setValue(500);
    controls->addWidget(intervalBox_);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(tr("趋势"), this));
    spanBox_ = new QSpinBox(this);
    spanBox_->setObjectName(QStringLiteral("spanBox"));
    spanBox_->setRange(1, 60);
    spanBox_->setSuffix(tr(" 分钟"));
    spanBox_->setValue(10);
    controls->addWidget(spanBox_);
    controls->addStretch();
    startButton_ = new QPushButton(tr("开始"), this);
    startButton_->setObjectName(QStringLiteral("startButton"));
    stopButton_ = new QPushButton(tr("停止"), this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setEnabled(false);
    controls->addWidget(startButton_);
    controls->addWidget(stopButton_);
    column->addLayout(controls);

    auto* logRow = new QHBoxLayout;
    logBox_ = new QCheckBox(tr("记录到文件"), this);
    logBox_->setObjectName(QStringLiteral("logBox"));
    logPath_ = new QLineEdit(this);
    logPath_->setObjectName(QStringLiteral("logPath"));
    logPath_->setPlaceholderText(tr("默认存于记录文件夹"));
    logBrowse_ = new QPushButton(QStringLiteral("…"), this);
    logBrowse_->setObjectName(QStringLiteral("logBrowse"));
    logRow->addWidget(logBox_);
    logRow->addWidget(logPath_, 1);
    logRow->addWidget(logBrowse_);
    column->addLayout(logRow);

    auto* values = new QGridLayout;
    QFont big = font();
    big.setPointSize(26);
    big.setBold(true);
    // One grid column per reading: caption in row 0, the large value in row 1, the settled mark in
    // row 2 and the statistics in rows 3 to 5. Object names are the item's name plus a suffix such
    // as "Value" or "Mean".
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        Reading& r = readings_[i];
        const QString name = commission::ItemName(r.item);
        const int col = static_cast<int>(i);
        auto* caption = new QLabel(ReadingCaption(r.item) + QStringLiteral(" (℃)"), this);
        caption->setAlignment(Qt::AlignCenter);
        values->addWidget(caption, 0, col);
        // With every sample: labels that shape a text once, not at every paint.
        r.value = new ReadingLabel(QStringLiteral("--"), this);
        r.value->setObjectName(name + QStringLiteral("Value"));
        r.value->setFont(big);
        r.value->setAlignment(Qt::AlignCenter);
        r.value->setMinimumWidth(150);
        values->addWidget(r.value, 1, col);
        r.stable = new QLabel(this);
        r.stable->setObjectName(name + QStringLiteral("Stable"));
        r.stable->setAlignment(Qt::AlignCenter);
        values->addWidget(r.stable, 2, col);
        // Captures the loop's name and column by reference, which holds because it is called only
        // within the same pass.
        const auto stat = [&](const char* suffix, int row) {
            auto* label = new ReadingLabel(QStringLiteral("--"), this);
            label->setObjectName(name + QString::fromLatin1(suffix));
            label->setAlignment(Qt::AlignCenter);
            values->addWidget(label, row, col);
            return label;
        };
        r.min = stat("Min", 3);
        r.max = stat("Max", 4);
        r.mean = stat("Mean", 5);
    }
    column->addLayout(values);

    // The series stand in the order of readings_, since sampleEnded() passes its points by
    // position.
    trend_ = new TrendWidget({{QStringLiteral("CH1"), QColor(0xd0, 0x30, 0x30)},
                              {QStringLiteral("CH2"), QColor(0x20, 0x60, 0xd0)},
                              // Some degrees from the channels: on its own axis, so that the
                              // two keep their scale.
                              {ReadingCaption(Item::Ntc), QColor(0x30, 0x90, 0x30), true}},
                             this);
    trend_->setObjectName(QStringLiteral("trend"));
    column->addWidget(trend_, 1);

    status_ = new QLabel(tr("已停止"), this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setWordWrap(true);
    column->addWidget(status_);

    // Fills the labels before any sample; with samples_ at 0 a reading without a value shows "--"
    // and not a missing answer.
    for (std::size_t i = 0; i < readings_.size(); ++i) showReading(i);

    connect(startButton_, &QPushButton::clicked, this, [this] { start(); });
    connect(stopButton_, &QPushButton::clicked, this, &LiveReadingsWindow::stop);
    connect(spanBox_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int minutes) {
        // The box counts minutes and the trend milliseconds: 10 becomes 600000.
        trend_->setSpanMs(static_cast<std::uint64_t>(minutes) * 60000);
    });
    connect(logBrowse_, &QPushButton::clicked, this, [this] {
        // The file is appended to, never overwritten: no question about an existing one.
        const QString path = QFileDialog::getSaveFileName(
            this, tr("记录到文件"),
            logPath_->text().isEmpty() ? commission::RecordsFolder() : logPath_->text(),
            QStringLiteral("CSV (*.csv)"), nullptr, QFileDialog::DontConfirmOverwrite);
        // A cancelled dialog returns an empty path, which setLogFile() would take as a wish for no
        // log and untick the box.
        if (!path.isEmpty())
            setLogFile(path);
    });
}

int LiveReadingsWindow::intervalMs() const {
    return intervalBox_->value();
}

void LiveReadingsWindow::setIntervalMs(int ms) {
    intervalBox_->setValue(ms);
}

int LiveReadingsWindow::ShortestIntervalMs(std::int32_t rate) {
    return commission::ShortestReadIntervalMs(kLiveItems, rate);
}

void LiveReadingsWindow::setLogFile(const QString& path) {
    // The path decides the tick as well: an empty one turns logging off, another turns it on.
    logBox_->setChecked(!path.isEmpty());
    logPath_->setText(path);
}

QString LiveReadingsWindow::logFile() const {
    // A path left in the field while the box is unticked counts as no log. With the box ticked and
    // the field empty this is also "", until start() fills in a name.
    return logBox_->isChecked() ? logPath_->text() : QString();
}

const LiveReadingsWindow::Stats& LiveReadingsWindow::stats(Item reading) const {
    for (const Reading& r : readings_)
        if (r.item == reading)
            return r.stats;
    // The result is a reference, so an item that is not sampled here needs an empty object that
    // outlives the call.
    static const Stats none;
    return none;
}

bool LiveReadingsWindow::settled(Item reading) const {
    return std::any_of(readings_.begin(), readings_.end(),
                       [&](const Reading& r) { return r.item == reading && r.settled; });
}

void LiveReadingsWindow::setStatus(const QString& text) {
    status_->setText(text);
}

std::uint64_t LiveReadingsWindow::elapsedMs() const {
    // The difference is taken modulo 2^32, so it stays right when the tick counter wraps: a start
    // at 0xFFFFFF00 and a count of 0x100 give 512 ms.
    return static_cast<std::uint32_t>(window_.host().ticks().GetTickCount() - startTick_);
}

// Returns true at once when a run is already on. The log is opened before the port is borrowed, so
// a file that cannot be opened never takes the port; if the port is refused, the log is closed
// again. State of the last run is cleared only after both have succeeded, so a failed start leaves
// its values on show.
bool LiveReadingsWindow::start() {
    if (running())
        return true;
    if (releasing_)
        return false;  // the last request of the run before is still out
    if (logBox_->isChecked()) {
        // The generated name is written into the field and stays there, so a later run with the
        // box still ticked appends to the same file.
        if (logPath_->text().isEmpty())
            logPath_->setText(
                commission::RecordsFolder() +
                QStringLiteral("/live-%1.csv")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        openLog();
        // openLog() reports failure only by leaving log_ null; it has already shown the cause in a
        // message box.
        if (!log_) {
            setStatus(tr("记录文件无法打开"));
            return false;
        }
    }
    commission::ModuleLink* link = window_.toolPort().acquire(ToolName(), this);
    if (!link) {
        closeLog();
        setStatus(tr("未开始: 串口不可用"));
        return false;
    }
    // Both are set before the first sample goes out, because takeSample() sends through link_ and
    // running() reads active_.
    link_ = link;
    active_ = true;
    // A lost reply is a sample without values; sent again it would only make the next late.
    link->setRetries(0);
    // releaseWhenQuiet() undoes this connection, so a later run does not handle each reply twice.
    connect(link, &commission::ModuleLink::Finished, this, &LiveReadingsWindow::onFinished);

    // The shortest interval depends on the line's rate, which is known only once the link is here.
    const std::int32_t rate = link->comm().Baudrate();
    const int shortest = ShortestIntervalMs(rate);
    QString note;
    // The raised value goes back into the box, so what is shown is what is used. %3 stands twice
    // in the text and a single arg() fills both places.
    if (intervalMs() < shortest) {
        note = tr("间隔 %1 ms 过短: %2 bit/s 下最短 %3 ms, 已改为 %3 ms。")
                   .arg(intervalMs())
                   .arg(rate)
                   .arg(shortest);
        setIntervalMs(shortest);
    }
    // The run paces itself by this copy, so setIntervalMs() during a run takes effect only at the
    // next start.
    interval_ = intervalMs();
    setStatus(note + tr("采样中: %1 bit/s, 间隔 %2 ms").arg(rate).arg(interval_) +
              (log_ ? tr(", 记录到 ") + log_->fileName() : QString()));

    for (Reading& r : readings_) {
        r.stats = Stats{};
        r.recent.clear();
        r.settled = false;
    }
    latest_ = commission::Snapshot{};
    // samples_ must be 0 before showReading() below, which uses it to tell "not sampled yet" from
    // "no answer".
    samples_ = skipped_ = 0;
    outstanding_ = 0;
    trend_->clear();
    for (std::size_t i = 0; i < readings_.size(); ++i) showReading(i);
    // The span box stays enabled, as it changes only how much of the trend is shown.
    for (QWidget* w :
         std::initializer_list<QWidget*>{startButton_, intervalBox_, logBox_, logPath_, logBrowse_})
        w->setEnabled(false);
    stopButton_->setEnabled(true);

    // Time zero of the run: due times, the trend and the settling rule all count from this tick.
    startTick_ = window_.host().ticks().GetTickCount();
    nextDueMs_ = 0;
    takeSample();
    // The run may already have ended inside takeSample(), so the timer is armed only if it is
    // still on. Due times are multiples of the interval from the start: 500, 1000, 1500 ms at an
    // interval of 500.
    if (running()) {
        nextDueMs_ = static_cast<std::uint64_t>(interval_);
        armTimer();
    }
    return running();
}

void LiveReadingsWindow::stop() {
    finish(tr("已停止: %1 个样本").arg(samples_));
}

void LiveReadingsWindow::finish(const QString& why) {
    // Makes a second call harmless, so the first reason stays in the status line. active_ is
    // cleared before anything else for the same reason: a call that comes back here during the
    // steps below returns at once.
    if (!active_)
        return;
    active_ = false;
    timer_->setEnabled(false);
    // The sample that was out is dropped: it never ended.
    outstanding_ = 0;
    closeLog();
    // The start button is left out on purpose: it comes back in releaseWhenQuiet(), since start()
    // refuses while the port is being released.
    for (QWidget* w : std::initializer_list<QWidget*>{intervalBox_, logBox_, logPath_, logBrowse_})
        w->setEnabled(true);
    stopButton_->setEnabled(false);
    setStatus(why);
    // Nothing more goes out. A request already on the line is let finish before the port is
    // given back: its late reply would otherwise come to whoever has the port next, and pass
    // for the answer to the same request there.
    releasing_ = true;
    // releasing_ is already set, so a Finished signal raised by the interruption takes the release
    // branch of onFinished() and is not counted as part of a sample.
    if (link_)
        link_->interrupt();
    releaseWhenQuiet();
}

void LiveReadingsWindow::releaseWhenQuiet() {
    // With the link already destroyed there is nothing to wait for, and the window goes straight
    // back to idle.
    if (link_ && link_->queue().outstanding())
        return;  // onFinished comes back here
    releasing_ = false;
    // onFinished() may have armed the timer for one more tick, which is no longer needed.
    timer_->setEnabled(false);
    // link_ is cleared before release(), so a call back into this window from there finds no link
    // held.
    commission::ModuleLink* link = link_.data();
    link_ = nullptr;
    if (link) {
        disconnect(link, nullptr, this, nullptr);
        // The tool port may have let go of this link already; only a link it still holds is given
        // back.
        if (window_.toolPort().link() == link)
            window_.toolPort().release();
    }
    startButton_->setEnabled(true);
}

// The window closes at once even if a request is still out. The port follows when the line is
// quiet, or through the destructor if the window is deleted first.
void LiveReadingsWindow::closeEvent(QCloseEvent* event) {
    if (running())
        stop();
    event->accept();
}

void LiveReadingsWindow::armTimer() {
    const std::uint64_t now = elapsedMs();
    // Due at 1000 and now 700 gives a wait of 300 ms. A due time already reached gives 1 ms, so
    // the subtraction never goes below zero.
    const std::uint64_t wait = nextDueMs_ > now ? nextDueMs_ - now : 1;
    timer_->setEnabled(false);
    timer_->setInterval(static_cast<int>(std::min<std::uint64_t>(wait, 3600000)));
    timer_->setEnabled(true);
}

// The timer serves two purposes: it paces the samples of a run, and after a run it carries the
// release that onFinished() put off. It is switched off first, and armTimer() sets it anew for
// each due time.
void LiveReadingsWindow::onTick() {
    timer_->setEnabled(false);
    if (releasing_) {
        releaseWhenQuiet();
        return;
    }
    if (!running())
        return;
    // The run is still marked active but its link has been destroyed, so it is ended here with a
    // message.
    if (!link_) {
        finish(tr("已中断: 串口已收回"));
        return;
    }
    const std::uint64_t now = elapsedMs();
    // Never before its time, whatever the timer did.
    if (now >= nextDueMs_) {
        const auto interval = static_cast<std::uint64_t>(interval_);
        // The intervals that have come since the last was due: a late tick takes one sample,
        // and one that finds the last sample still out takes none.
        const std::uint64_t due = (now - nextDueMs_) / interval + 1;
        // With 1000 due, an interval of 500 and the time at 2100, due is 1100 / 500 + 1 = 3, for
        // 1000, 1500 and 2000. If the last sample is still out all three are skipped; otherwise
        // two are, and one sample is taken.
        if (outstanding_ > 0) {
            skipped_ += due;
        } else {
            skipped_ += due - 1;
            takeSample();
            if (!running())
                return;
        }
        // Moves on by whole intervals and not from the present time, so a late tick does not shift
        // those after it: in the example above the next is due at 2500.
        nextDueMs_ += due * interval;
    }
    armTimer();
}

// Sends all frames of one sample without waiting. Replies gather in gathering_, apart from
// latest_, so the window never shows a half-filled sample. The sample carries the time it was
// sent: elapsed time for the trend and the settling rule, the clock's time for the log.
void LiveReadingsWindow::takeSample() {
    sampleAtMs_ = elapsedMs();
    sampleEpochMs_ = clock_();
    gathering_ = commission::Snapshot{};
    // Set in full before the first submit(), so that a request ending early cannot bring the count
    // to 0 too soon.
    outstanding_ = static_cast<int>(frames_.size());
    // link_ is tested at each step because it turns null if the link is destroyed while
    // submitting; the next tick then ends the run.
    for (std::size_t i = 0; i < frames_.size() && link_; ++i)
        link_->submit(frames_[i], kKeyPrefix + std::to_string(i));
}

void LiveReadingsWindow::onFinished(const Request& request, const RequestResult& result) {
    if (releasing_) {
        // The link is inside its own signal: it goes on a tick of its own.
        timer_->setInterval(1);
        timer_->setEnabled(true);
        return;
    }
    // Lets through only replies to the sample now out. rfind() from position 0 can match only at
    // the very beginning, so this tests whether the key starts with the prefix.
    if (!link_ || outstanding_ == 0 || request.key.rfind(kKeyPrefix, 0) != 0)
        return;
    commission::TakeReadEnd(request.frame, result, kLiveItems, gathering_);
    // A request that failed counts down like one that was answered, so a lost reply still ends the
    // sample and leaves its values unknown.
    if (--outstanding_ == 0)
        sampleEnded();
}

void LiveReadingsWindow::sampleEnded() {
    ++samples_;
    // latest_ and samples_ are brought up to date before the loop, as showReading() reads both.
    latest_ = gathering_;
    // Seconds to milliseconds, rounded to the nearest: 2.5 becomes 2500.
    const auto holdMs = static_cast<std::uint64_t>(settle_.holdS * 1000.0 + 0.5);
    std::vector<std::optional<double>> points;
    points.reserve(readings_.size());
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        Reading& r = readings_[i];
        const Value v = latest_[r.item];
        if (v.known()) {
            Stats& s = r.stats;
            // The first value is taken as it is. Compared with the initial 0, a run that only saw
            // 253 would report a lowest value of 0.
            s.min = s.count > 0 ? std::min(s.min, v.number) : v.number;
            s.max = s.count > 0 ? std::max(s.max, v.number) : v.number;
            s.sum += v.number;
            ++s.count;
            // The rule looks back one hold from the last sample and needs one sample at least
            // that old: older ones are dropped.
            r.recent.push_back({sampleAtMs_, v});
            // With a hold of 30000 ms and samples every 500 ms from 0, the sample at 30500 finds
            // the second oldest, at 500, exactly one hold back, so the one at 0 goes. The oldest
            // one left still covers the whole hold.
            while (r.recent.size() >= 2 && r.recent.back().atMs - r.recent[1].atMs >= holdMs)
                r.recent.erase(r.recent.begin());
            r.settled = commission::JudgeSettling(r.recent, settle_).settled;
            points.emplace_back(v.number / 10.0);
        } else {
            // A fault or a sample that got no answer: the hold starts again after it.
            r.recent.clear();
            r.settled = false;
            // An empty point keeps the later readings in their own series.
            points.emplace_back(std::nullopt);
        }
        showReading(i);
    }
    trend_->addSample(sampleAtMs_, points);
    if (logStream_) {
        *logStream_ << commission::WatchCsvRow(sampleEpochMs_, latest_, kLiveItems) << '\n';
        logStream_->flush();  // for a reader that follows the file
        // Looked at after the flush, because text still in the stream's buffer has not yet met the
        // file. Both the stream and the file are asked.
        if (logStream_->status() != QTextStream::Ok || log_->error() != QFileDevice::NoError) {
            // Samples that reach no file are no record: the sampling stops and says so.
            const QString why =
                tr("记录文件写入失败: %1: %2").arg(log_->fileName(), log_->errorString());
            // The message is put together before this, as it needs the file's name and error.
            // Sampled still goes out for this sample, and the dialog comes last, when the run is
            // already over.
            closeLog();
            emit Sampled();
            finish(why);
            window_.host().dialogs().Tell(why, ApplicationTitle(), Dialogs::Icon::Information);
            return;
        }
    }
    emit Sampled();
}

// The cases are tried in order: a sensor fault, a value, an exception reply, nothing sampled yet,
// and last no answer. The empty style sheet takes away the red left by an earlier fault.
void LiveReadingsWindow::showReading(std::size_t index) {
    Reading& r = readings_[index];
    const Value v = latest_[r.item];
    if (v.kind == Value::Kind::Fault) {
        r.value->setText(tr("故障 (传感器)"));
        SetStyleSheet(r.value, QStringLiteral("color: #c00000"));
    } else {
        r.value->setText(v.known()                          ? TenthsText(v.number)
                         : v.kind == Value::Kind::Exception ? tr("异常应答")
                         : samples_ == 0                    ? QStringLiteral("--")
                                                            : tr("无应答"));
        SetStyleSheet(r.value, QString());
    }
    r.stable->setText(r.settled ? tr("稳定") : tr("未稳定"));
    SetStyleSheet(r.stable, r.settled ? QStringLiteral("color: white; background: #208020")
                                      : QStringLiteral("color: gray"));
    const Stats& s = r.stats;
    r.min->setText(tr("最小 ") + (s.count ? TenthsText(s.min) : QStringLiteral("--")));
    r.max->setText(tr("最大 ") + (s.count ? TenthsText(s.max) : QStringLiteral("--")));
    // Two decimals, because the mean of tenths can be finer than a tenth: a sum of 507 over 2
    // samples is 25.35.
    r.mean->setText(tr("平均 ") +
                    (s.count ? QString::number(s.mean(), 'f', 2) : QStringLiteral("--")));
}

void LiveReadingsWindow::openLog() {
    auto file = std::make_unique<QFile>(logPath_->text());
    QDir().mkpath(QFileInfo(*file).absolutePath());
    // An existing but empty file counts as new and gets the header. A file with rows is appended
    // to without one, so several runs can share one header.
    const bool fresh = !file->exists() || file->size() == 0;
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        window_.host().dialogs().MsgBox(
            tr("记录文件无法打开: %1: %2").arg(file->fileName(), file->errorString()),
            ApplicationTitle(), Dialogs::Icon::Information);
        return;
    }
    log_ = std::move(file);
    // The stream writes through a plain pointer to the file in log_, which must therefore outlive
    // it.
    logStream_ = std::make_unique<QTextStream>(log_.get());
    if (fresh)
        *logStream_ << commission::WatchCsvHeader(kLiveItems) << '\n';
    logStream_->flush();
}

void LiveReadingsWindow::closeLog() {
    // The stream goes first: its destructor still writes what is buffered to the file. Calling
    // this with no log open does nothing.
    logStream_.reset();
    log_.reset();
}

}  // namespace kx72
