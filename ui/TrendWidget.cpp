#include "TrendWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace kx72 {
namespace {

constexpr double kLeftMargin = 52, kRightMargin = 10, kTopMargin = 20, kBottomMargin = 22;

// A step of about a fifth of the range, 1, 2 or 5 times a power of ten.
double NiceStep(double range) {
    const double raw = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
}

std::uint64_t TimeStep(std::uint64_t spanMs) {
    static constexpr std::array<std::uint64_t, 13> steps = {1000,   2000,    5000,   10000,  15000,
                                                            30000,  60000,   120000, 300000, 600000,
                                                            900000, 1800000, 3600000};
    for (std::uint64_t step : steps)
        if (step * 6 >= spanMs)
            return step;
    return steps.back();
}

// Time since the start: "4:30", "1:04:30".
QString ElapsedText(std::uint64_t ms) {
    const std::uint64_t s = ms / 1000;
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TrendWidget::TrendWidget(std::vector<Series> series, QWidget* parent)
    : QWidget(parent),
      series_(std::move(series)),
      times_(capacity()),
      cells_(capacity() * series_.size()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::uint64_t TrendWidget::bucketMs() const {
    return std::max<std::uint64_t>(1, spanMs_ / kBuckets);
}

void TrendWidget::setSpanMs(std::uint64_t ms) {
    spanMs_ = std::max<std::uint64_t>(ms, 1000);
    lastBucket_.reset();
    dropOld();
    update();
}

void TrendWidget::clear() {
    first_ = count_ = 0;
    latestMs_ = 0;
    lastBucket_.reset();
    update();
}

void TrendWidget::addSample(std::uint64_t atMs, const std::vector<std::optional<double>>& values) {
    atMs = std::max(atMs, latestMs_);
    latestMs_ = atMs;
    const std::uint64_t bucket = atMs / bucketMs();
    const bool merge = count_ > 0 && lastBucket_ == bucket;
    if (!merge) {
        if (count_ == capacity()) {
            first_ = (first_ + 1) % capacity();
            --count_;
        }
        ++count_;
        times_[slot(count_ - 1)] = atMs;
        for (std::size_t s = 0; s < series_.size(); ++s) cellAt(count_ - 1, s) = Cell{};
        lastBucket_ = bucket;
    }
    for (std::size_t s = 0; s < series_.size(); ++s) {
        Cell& cell = cellAt(count_ - 1, s);
        const std::optional<double> v = s < values.size() ? values[s] : std::nullopt;
        if (!v) {
            cell.gap = true;
            continue;
        }
        const auto f = static_cast<float>(*v);
        cell.lo = cell.value ? std::min(cell.lo, f) : f;
        cell.hi = cell.value ? std::max(cell.hi, f) : f;
        cell.value = true;
    }
    dropOld();
    update();
}

std::uint64_t TrendWidget::leftMs() const {
    // Until the run is as long as the span the curves fill in from the left.
    return latestMs_ > spanMs_ ? latestMs_ - spanMs_ : 0;
}

void TrendWidget::dropOld() {
    // One point before the left edge stays, so that a line comes in from the edge.
    const std::uint64_t left = leftMs();
    while (count_ > 1 && timeAt(1) <= left) {
        first_ = (first_ + 1) % capacity();
        --count_;
    }
}

std::vector<TrendWidget::Run> TrendWidget::runs(std::size_t series) const {
    std::vector<Run> out;
    bool open = false;
    for (std::size_t i = 0; i < count_; ++i) {
        const Cell& c = cellAt(i, series);
        if (c.gap || !c.value) {
            open = false;
            continue;
        }
        if (!open) {
            out.push_back(Run{timeAt(i), timeAt(i), c.lo, c.hi, 0});
            open = true;
        }
        Run& run = out.back();
        run.toMs = timeAt(i);
        run.lo = std::min<double>(run.lo, c.lo);
        run.hi = std::max<double>(run.hi, c.hi);
        ++run.points;
    }
    return out;
}

std::optional<std::pair<double, double>> TrendWidget::valueRange() const {
    std::optional<std::pair<double, double>> range;
    for (std::size_t i = 0; i < count_; ++i)
        for (std::size_t s = 0; s < series_.size(); ++s) {
            const Cell& c = cellAt(i, s);
            if (c.gap || !c.value)
                continue;
            if (!range)
                range = std::make_pair<double, double>(c.lo, c.hi);
            range->first = std::min<double>(range->first, c.lo);
            range->second = std::max<double>(range->second, c.hi);
        }
    if (!range)
        return range;
    // At least a degree, and a little room above and below.
    const double middle = (range->first + range->second) / 2;
    const double half = std::max(0.5, (range->second - range->first) / 2) * 1.08;
    return std::make_pair(middle - half, middle + half);
}

QRectF TrendWidget::plotArea() const {
    return QRectF(kLeftMargin, kTopMargin, std::max(1.0, width() - kLeftMargin - kRightMargin),
                  std::max(1.0, height() - kTopMargin - kBottomMargin));
}

double TrendWidget::xOf(std::uint64_t atMs) const {
    return xIn(plotArea(), leftMs(), atMs);
}

double TrendWidget::xIn(const QRectF& plot, std::uint64_t edgeMs, std::uint64_t atMs) const {
    return plot.left() + (static_cast<double>(atMs) - static_cast<double>(edgeMs)) * plot.width() /
                             static_cast<double>(spanMs_);
}

void TrendWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QRectF plot = plotArea();
    const QColor grid = palette().mid().color();
    const QColor text = palette().text().color();

    // Legend above the plot.
    double legendX = plot.left();
    for (const Series& s : series_) {
        p.fillRect(QRectF(legendX, 6, 14, 4), s.color);
        p.setPen(text);
        // As wide as the name: a longer one (another language) is not cut off.
        const int advance = p.fontMetrics().horizontalAdvance(s.name);
        const QRectF label(legendX + 18, 0, std::max(80, advance + 4), kTopMargin - 2);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, s.name);
        legendX += 22 + advance + 12;
    }

    // Time axis: time since the start.
    const std::uint64_t left = leftMs();
    const std::uint64_t step = TimeStep(spanMs_);
    p.setPen(QPen(grid, 1, Qt::DotLine));
    for (std::uint64_t t = (left + step - 1) / step * step; t <= left + spanMs_; t += step) {
        const double x = xIn(plot, left, t);
        p.setPen(QPen(grid, 1, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(text);
        // Centred under its line, but inside the widget at either end.
        const double labelX = std::max(0.0, std::min(x - 40, width() - 80.0));
        p.drawText(QRectF(labelX, plot.bottom() + 2, 80, kBottomMargin - 2), Qt::AlignCenter,
                   ElapsedText(t));
    }

    const auto range = valueRange();
    if (!range) {
        p.setPen(QPen(grid));
        p.drawRect(plot);
        p.setPen(text);
        p.drawText(plot, Qt::AlignCenter, tr("无数据"));
        return;
    }
    const double lo = range->first, hi = range->second;
    const auto yOf = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    const double valueStep = NiceStep(hi - lo);
    const int decimals = valueStep < 1 ? 1 : 0;
    for (double v = std::ceil(lo / valueStep) * valueStep; v <= hi; v += valueStep) {
        const double y = yOf(v);
        p.setPen(QPen(grid, 1, Qt::DotLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(text);
        // -0.0 reads as 0.0.
        const double shown = std::abs(v) < valueStep / 1000 ? 0.0 : v;
        p.drawText(QRectF(0, y - 8, kLeftMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(shown, 'f', decimals));
    }
    p.setPen(QPen(grid));
    p.drawRect(plot);

    // The curves, one column of the plot at a time: the lowest and highest value of the
    // points that fall into it, so that drawing costs the plot's width, not the points kept.
    p.setClipRect(plot);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF line;
    line.reserve(static_cast<int>(2 * plot.width()) + 4);
    for (std::size_t s = 0; s < series_.size(); ++s) {
        // A one-pixel cosmetic pen: a wider one goes through the stroker, some 50 ms a paint
        // for ten minutes of 100 ms samples, against 1 ms.
        QPen pen(series_[s].color, 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        line.clear();
        int column = INT_MIN;
        double columnLo = 0, columnHi = 0;
        const auto flushColumn = [&] {
            if (column == INT_MIN)
                return;
            line << QPointF(column, yOf(columnLo));
            if (columnHi != columnLo)
                line << QPointF(column, yOf(columnHi));
            column = INT_MIN;
        };
        const auto flushLine = [&] {
            flushColumn();
            if (line.size() == 1) {
                // A value alone between gaps: a dot.
                p.setBrush(series_[s].color);
                p.drawEllipse(line.front(), 1.8, 1.8);
                p.setBrush(Qt::NoBrush);
            } else if (line.size() > 1) {
                p.drawPolyline(line);
            }
            line.clear();
        };
        for (std::size_t i = 0; i < count_; ++i) {
            const Cell& c = cellAt(i, s);
            if (c.gap) {
                flushLine();
                continue;
            }
            if (!c.value)
                continue;
            const int x = static_cast<int>(std::lround(xIn(plot, left, timeAt(i))));
            if (x != column) {
                flushColumn();
                column = x;
                columnLo = c.lo;
                columnHi = c.hi;
            } else {
                columnLo = std::min<double>(columnLo, c.lo);
                columnHi = std::max<double>(columnHi, c.hi);
            }
        }
        flushLine();
    }
}

}  // namespace kx72
