#include "Progress.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "Program.h"

namespace kx72::cli {

using namespace commission;

namespace {

// The progress whose line is in view on a terminal, not yet ended; one at a time, as there is
// one stderr.
SettleProgress* gOpenLine = nullptr;

// A settle samples every half second; a drawing a second is enough to read.
constexpr std::uint64_t kRedrawMs = 1000;

// The columns of the terminal on stderr; none when it does not say.
std::optional<int> TerminalColumns() {
#ifdef Q_OS_WIN
    return std::nullopt;
#else
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return std::nullopt;
    return size.ws_col;
#endif
}

bool IsWide(char32_t c) {
    // The East Asian wide and fullwidth blocks, and the symbols of this line (℃, ±) that a
    // terminal set for East Asian widths draws wide: a line taken too wide only gets a space
    // more at its end, one taken too narrow would wrap and then not be redrawn in place.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD) || c == 0x2103 ||
           c == 0x00B1 || c == 0x00B0;
}

}  // namespace

SettleProgress::SettleProgress(const SettleOptions& options, bool terminal)
    : options_(options), terminal_(terminal) {}

SettleProgress::~SettleProgress() {
    finish();
}

bool SettleProgress::StderrIsTerminal() {
#ifdef Q_OS_WIN
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

void SettleProgress::BreakLine() {
    if (gOpenLine)
        gOpenLine->endLine();
}

int SettleProgress::displayWidth(const QString& text) {
    int width = 0;
    for (char32_t c : text.toUcs4()) width += IsWide(c) ? 2 : 1;
    return width;
}

namespace {

QString PhaseWord(SettlePhase phase) {
    switch (phase) {
        case SettlePhase::AsFound:
            return SettleProgress::tr("原始读数");
        case SettlePhase::AfterTrim:
            return SettleProgress::tr("校准后");
        case SettlePhase::BeforeTrim:
            break;
    }
    return SettleProgress::tr("校准前");
}

}  // namespace

QString SettleProgress::text(Item channel, const QString& stage, const Sample& sample,
                             const SettleWindow& window, const SettleOptions& options) {
    const auto limitMs = static_cast<std::uint64_t>(options.limitS * 1000.0 + 0.5);
    const std::uint64_t leftMs = limitMs > sample.atMs ? limitMs - sample.atMs : 0;
    const auto leftS = static_cast<long long>(std::ceil(static_cast<double>(leftMs) / 1000.0));
    return tr("%1 %2: 读数 %3 ℃, %4 个采样, 波动 %5 ℃ (带宽 ±%6), 剩余 %7 s")
        .arg(ItemName(channel), stage)
        .arg(sample.value.number / 10.0, 0, 'f', 1)
        .arg(window.samples)
        .arg(window.spread, 0, 'f', 1)
        .arg(QString::number(options.band))
        .arg(leftS);
}

void SettleProgress::sampled(Item channel, SettlePhase phase, const Sample& sample,
                             const SettleWindow& window) {
    sampledIn(channel, PhaseWord(phase), sample, window);
}

void SettleProgress::sampledIn(Item channel, const QString& stage, const Sample& sample,
                               const SettleWindow& window) {
    if (latest_ && (latest_->channel != channel || latest_->stage != stage ||
                    sample.atMs < latest_->sample.atMs))
        finish();
    latest_ = Shown{channel, stage, sample, window};
    latestDrawn_ = false;
    // One drawing in each second of the settle: the samples come on a grid, a little after
    // each point (a read takes its time), so that "a second after the last drawing" would miss
    // the sample that comes a millisecond early and wait half a second more. The first settled
    // sample is shown at once: it is the settle's last, but for a check's point that settled
    // away from its nominal, whose settled samples after it keep to the second (finish() shows
    // the last).
    const bool firstSettled = window.settled && !settledShown_;
    if (!drawnAt_ || sample.atMs / kRedrawMs != *drawnAt_ / kRedrawMs || firstSettled)
        draw(*latest_);
    settledShown_ = settledShown_ || window.settled;
}

SampledFn SettleProgress::of(Item channel, SettlePhase phase) {
    return [this, channel, phase](const Sample& sample, const SettleWindow& window) {
        sampled(channel, phase, sample, window);
    };
}

SampledFn SettleProgress::ofPoint(Item channel, int number, int count, double nominal) {
    const QString stage =
        tr("点 %1/%2 (%3 ℃)").arg(number).arg(count).arg(QString::number(nominal));
    return [this, channel, stage](const Sample& sample, const SettleWindow& window) {
        sampledIn(channel, stage, sample, window);
    };
}

void SettleProgress::finish() {
    if (latest_ && !latestDrawn_)
        draw(*latest_);
    endLine();
    latest_.reset();
    latestDrawn_ = false;
    drawnAt_.reset();
    settledShown_ = false;
}

void SettleProgress::draw(const Shown& state) {
    QString line = text(state.channel, state.stage, state.sample, state.window, options_);
    if (terminal_) {
        // A line that wrapped could not be drawn over: it is cut to the terminal's width.
        if (const auto columns = TerminalColumns())
            while (!line.isEmpty() && displayWidth(line) >= *columns) line.chop(1);
        const int width = displayWidth(line);
        // Spaces over what is left of a longer line before it.
        Err() << '\r' << line << QString(std::max(0, width_ - width), QLatin1Char(' '));
        width_ = std::max(width, 1);
        gOpenLine = this;
    } else {
        Err() << line << '\n';
    }
    Err().flush();
    drawnAt_ = state.sample.atMs;
    latestDrawn_ = true;
}

void SettleProgress::endLine() {
    if (width_ > 0) {
        Err() << '\n';
        Err().flush();
    }
    width_ = 0;
    if (gOpenLine == this)
        gOpenLine = nullptr;
}

}  // namespace kx72::cli
