#include "TrendWidget.h"

#include <QMouseEvent>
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
// Room for the labels of an axis on the right.
constexpr double kRightAxisMargin = 46;
// The shortest time the plot stands for, so that the first samples are not spread over it.
constexpr std::uint64_t kShortestShownSpanMs = 10000;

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
      hidden_(series_.size(), false),
      times_(capacity()),
      cells_(capacity() * series_.size()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::uint64_t TrendWidget::bucketMs() const {
    return std::max<std::uint64_t>(1, spanMs_ / kBuckets);
}

TrendWidget::View TrendWidget::currentView() const {
    return View{size(),           edgeMs(), shownSpanMs(),       valueRange(false),
                valueRange(true), hidden_,  palette().cacheKey()};
}

void TrendWidget::updateChanged(std::size_t droppedPoints) {
    if (!painted_ || !isVisible() || count_ == 0 || !(*painted_ == currentView())) {
        update();
        return;
    }
    const QRectF plot = plotArea();
    const double edge = edgeMs();
    const auto column = [&](std::size_t i) {
        return static_cast<int>(std::lround(xIn(plot, edge, timeAt(i))));
    };
    // From the newest point's column back two columns: the line between the newest and the
    // one before it changed, and so did the end of the line before that (it was the last, with
    // its cap, and is now joined). A lone dot reaches a little further.
    const std::size_t newest = count_ - 1;
    std::size_t before = newest;
    for (int columns = 0; columns < 2; ++columns) {
        const int from = column(before);
        while (before > 0 && column(before) == from) --before;
    }
    constexpr int kReach = 3;
    const int top = static_cast<int>(std::floor(plot.top())) - 1;
    const int bottom = static_cast<int>(std::ceil(plot.bottom())) + 1;
    QRegion dirty(
        QRect(QPoint(column(before) - kReach, top), QPoint(column(newest) + kReach, bottom)));
    // Points gone at the left edge took the line that came in from outside with them.
    if (droppedPoints > 0 && count_ > 1)
        dirty += QRect(QPoint(static_cast<int>(std::floor(plot.left())) - kReach, top),
                       QPoint(column(1) + kReach, bottom));
    update(dirty);
}

void TrendWidget::drawLabel(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
                            const QString& text) {
    const QFont& font = painter.font();
    if (!LaidOutText::Plain(text) || font.underline() || font.strikeOut() || font.overline()) {
        painter.drawText(box, alignment, text);
        return;
    }
    auto found = std::find_if(labels_.begin(), labels_.end(), [&](const LaidOutText& l) {
        return l.text() == text && l.font() == font;
    });
    if (found == labels_.end()) {
        // The times go on with the run: the oldest go all at once now and then.
        if (labels_.size() == kMostLabels)
            labels_.clear();
        labels_.emplace_back(text, font, this);
        found = labels_.end() - 1;
    }
    found->draw(painter, box, alignment);
}

void TrendWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        legendAdvance_.clear();
        labels_.clear();
    }
    // The next paint is a whole one.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange)
        painted_.reset();
    QWidget::changeEvent(event);
}

void TrendWidget::setSpanMs(std::uint64_t ms) {
    spanMs_ = std::max<std::uint64_t>(ms, 1000);
    lastBucket_.reset();
    dropOld();
    update();
}

void TrendWidget::clear() {
    first_ = count_ = 0;
    extremes_ = {};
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
        if (count_ == capacity())
            dropFirst();
        ++count_;
        times_[slot(count_ - 1)] = atMs;
        for (std::size_t s = 0; s < series_.size(); ++s) cellAt(count_ - 1, s) = Cell{};
        lastBucket_ = bucket;
    }
    for (std::size_t s = 0; s < series_.size(); ++s) {
        Cell& cell = cellAt(count_ - 1, s);
        const std::optional<double> v = s < values.size() ? values[s] : std::nullopt;
        Extremes& e = extremes_[series_[s].rightAxis ? 1 : 0];
        if (!v) {
            // A gap wins over the value the point had: an extreme may go with it.
            if (cell.value && !cell.gap)
                e.known = false;
            cell.gap = true;
            continue;
        }
        const auto f = static_cast<float>(*v);
        cell.lo = cell.value ? std::min(cell.lo, f) : f;
        cell.hi = cell.value ? std::max(cell.hi, f) : f;
        cell.value = true;
        if (e.known && counts(s, series_[s].rightAxis))
            take(e, cell);
    }
    const std::size_t before = count_;
    dropOld();
    updateChanged(before - count_);
}

double TrendWidget::edgeMs() const {
    const std::uint64_t left = leftMs();
    if (left == 0)
        return 0;
    // On the nearest column's boundary: the newest point stays within half a column of the
    // right edge, and the plot moves only by whole columns.
    const double perColumn = static_cast<double>(shownSpanMs()) / plotArea().width();
    return std::round(static_cast<double>(left) / perColumn) * perColumn;
}

std::uint64_t TrendWidget::leftMs() const {
    // Until the run is as long as the span the curves fill in from the left.
    return latestMs_ > spanMs_ ? latestMs_ - spanMs_ : 0;
}

void TrendWidget::dropOld() {
    // One point before the left edge stays, so that a line comes in from the edge.
    const std::uint64_t left = leftMs();
    while (count_ > 1 && timeAt(1) <= left) dropFirst();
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

bool TrendWidget::anyRightAxis() const {
    return std::any_of(series_.begin(), series_.end(), [](const Series& s) { return s.rightAxis; });
}

std::uint64_t TrendWidget::shownSpanMs() const {
    return std::min(spanMs_, std::max(latestMs_, kShortestShownSpanMs));
}

void TrendWidget::setSeriesHidden(std::size_t series, bool hidden) {
    if (series >= hidden_.size() || hidden_[series] == hidden)
        return;
    hidden_[series] = hidden;
    extremes_ = {};
    update();
}

QRectF TrendWidget::legendRect(std::size_t series) const {
    if (legendAdvance_.size() != series_.size()) {
        const QFontMetrics metrics = fontMetrics();
        legendAdvance_.clear();
        for (const Series& s : series_) legendAdvance_.push_back(metrics.horizontalAdvance(s.name));
    }
    double x = kLeftMargin;
    for (std::size_t s = 0; s < series_.size(); ++s) {
        const int advance = legendAdvance_[s];
        if (s == series)
            return QRectF(x, 0, 18 + advance + 4, kTopMargin - 2);
        x += 22 + advance + 12;
    }
    return {};
}

void TrendWidget::mousePressEvent(QMouseEvent* event) {
    for (std::size_t s = 0; s < series_.size(); ++s)
        if (legendRect(s).contains(event->position())) {
            setSeriesHidden(s, !hidden_[s]);
            return;
        }
    QWidget::mousePressEvent(event);
}

const TrendWidget::Extremes& TrendWidget::extremes(bool right) const {
    Extremes& e = extremes_[right ? 1 : 0];
    if (e.known)
        return e;
    e = Extremes{true, false, 0, 0};
    for (std::size_t i = 0; i < count_; ++i)
        for (std::size_t s = 0; s < series_.size(); ++s)
            if (counts(s, right))
                take(e, cellAt(i, s));
    return e;
}

bool TrendWidget::counts(std::size_t series, bool right) const {
    return !hidden_[series] && series_[series].rightAxis == right;
}

void TrendWidget::take(Extremes& e, const Cell& c) {
    if (c.gap || !c.value)
        return;
    e.lo = e.any ? std::min<double>(e.lo, c.lo) : c.lo;
    e.hi = e.any ? std::max<double>(e.hi, c.hi) : c.hi;
    e.any = true;
}

void TrendWidget::dropFirst() {
    // A point that held an extreme takes it along: the extremes are worked out again.
    for (std::size_t s = 0; s < series_.size(); ++s) {
        const Cell& c = cellAt(0, s);
        Extremes& e = extremes_[series_[s].rightAxis ? 1 : 0];
        if (e.known && e.any && !hidden_[s] && c.value && !c.gap && (c.lo <= e.lo || c.hi >= e.hi))
            e.known = false;
    }
    first_ = (first_ + 1) % capacity();
    --count_;
}

std::optional<std::pair<double, double>> TrendWidget::valueRange(bool right) const {
    const Extremes& e = extremes(right);
    if (!e.any)
        return std::nullopt;
    // At least a degree, and a little room above and below.
    const double middle = (e.lo + e.hi) / 2;
    const double half = std::max(0.5, (e.hi - e.lo) / 2) * 1.08;
    return std::make_pair(middle - half, middle + half);
}

QRectF TrendWidget::plotArea() const {
    const double right = anyRightAxis() ? kRightAxisMargin : kRightMargin;
    return QRectF(kLeftMargin, kTopMargin, std::max(1.0, width() - kLeftMargin - right),
                  std::max(1.0, height() - kTopMargin - kBottomMargin));
}

double TrendWidget::xOf(std::uint64_t atMs) const {
    return xIn(plotArea(), edgeMs(), atMs);
}

double TrendWidget::xIn(const QRectF& plot, double edgeMs, std::uint64_t atMs) const {
    return plot.left() +
           (static_cast<double>(atMs) - edgeMs) * plot.width() / static_cast<double>(shownSpanMs());
}

void TrendWidget::paintEvent(QPaintEvent* event) {
    // A paint of the whole trend is the picture a later sample's columns are painted into.
    if ((QRegion(rect()) - event->region()).isEmpty())
        painted_ = currentView();
    else if (!painted_ || !(*painted_ == currentView()))
        painted_.reset();
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QRectF plot = plotArea();
    // A text outside what is painted would only be shaped to be cut away (a sample's paint
    // covers a few columns of the plot, none of the labels). A few pixels of room for glyphs
    // that reach past their box.
    const QRegion& painted = event->region();
    const auto shows = [&](const QRectF& box) {
        return painted.intersects(box.toAlignedRect().adjusted(-4, -4, 4, 4));
    };
    const QColor grid = palette().mid().color();
    const QColor text = palette().text().color();

    // Legend above the plot; a hidden series' entry is struck through and grey.
    for (std::size_t s = 0; s < series_.size(); ++s) {
        const QRectF entry = legendRect(s);
        p.fillRect(QRectF(entry.left(), 6, 14, 4), hidden_[s] ? grid : series_[s].color);
        QFont font = p.font();
        font.setStrikeOut(hidden_[s]);
        p.setFont(font);
        p.setPen(hidden_[s] ? grid : text);
        // As wide as the name: a longer one (another language) is not cut off.
        const QRectF nameBox(entry.left() + 18, 0, entry.width(), kTopMargin - 2);
        if (shows(nameBox))
            drawLabel(p, nameBox, Qt::AlignLeft | Qt::AlignVCenter, series_[s].name);
        font.setStrikeOut(false);
        p.setFont(font);
    }

    // Time axis: time since the start.
    const double left = edgeMs();
    const std::uint64_t shown = shownSpanMs();
    const std::uint64_t step = TimeStep(shown);
    p.setPen(QPen(grid, 1, Qt::DotLine));
    const auto firstTick =
        static_cast<std::uint64_t>(std::ceil(left / static_cast<double>(step))) * step;
    for (std::uint64_t t = firstTick; static_cast<double>(t) <= left + static_cast<double>(shown);
         t += step) {
        const double x = xIn(plot, left, t);
        p.setPen(QPen(grid, 1, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(text);
        // Centred under its line, but inside the widget at either end.
        const double labelX = std::max(0.0, std::min(x - 40, width() - 80.0));
        const QRectF labelBox(labelX, plot.bottom() + 2, 80, kBottomMargin - 2);
        if (shows(labelBox))
            drawLabel(p, labelBox, Qt::AlignCenter, ElapsedText(t));
    }

    const std::array<std::optional<std::pair<double, double>>, 2> ranges = {valueRange(false),
                                                                            valueRange(true)};
    if (!ranges[0] && !ranges[1]) {
        p.setPen(QPen(grid));
        p.drawRect(plot);
        p.setPen(text);
        drawLabel(p, plot, Qt::AlignCenter, tr("无数据"));
        return;
    }
    const auto yIn = [&](bool right, double v) {
        const auto& [lo, hi] = *ranges[right ? 1 : 0];
        return plot.bottom() - (v - lo) / (hi - lo) * plot.height();
    };
    // The left axis draws the grid; the right one has its labels only, in its series' colour.
    for (const bool right : {false, true}) {
        if (!ranges[right ? 1 : 0])
            continue;
        const auto& [lo, hi] = *ranges[right ? 1 : 0];
        const double valueStep = NiceStep(hi - lo);
        const int decimals = valueStep < 1 ? 1 : 0;
        const auto rightSeries = std::find_if(series_.begin(), series_.end(),
                                              [](const Series& s) { return s.rightAxis; });
        for (double v = std::ceil(lo / valueStep) * valueStep; v <= hi; v += valueStep) {
            const double y = yIn(right, v);
            if (!right) {
                p.setPen(QPen(grid, 1, Qt::DotLine));
                p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            }
            p.setPen(right && rightSeries != series_.end() ? rightSeries->color : text);
            // -0.0 reads as 0.0.
            const double shownValue = std::abs(v) < valueStep / 1000 ? 0.0 : v;
            const QRectF label = right ? QRectF(plot.right() + 4, y - 8, kRightAxisMargin - 4, 16)
                                       : QRectF(0, y - 8, kLeftMargin - 4, 16);
            if (shows(label))
                drawLabel(p, label, (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                          QString::number(shownValue, 'f', decimals));
        }
    }
    p.setPen(QPen(grid));
    p.drawRect(plot);

    // The curves, one column of the plot at a time: the lowest and highest value of the
    // points that fall into it, so that drawing costs the plot's width, not the points kept.
    p.setRenderHint(QPainter::Antialiasing);
    const auto columnOf = [&](std::size_t i) {
        return static_cast<int>(std::lround(xIn(plot, left, timeAt(i))));
    };
    // A part paint draws, for each rectangle of it on its own (a sample's columns, the points
    // gone at the left), the points from a column before it to a column after it: whole
    // columns, and a line's ends outside it. The pixels inside are those of the whole paint.
    const auto firstAtOrAfter = [&](double x) {
        std::size_t lo = 0, hi = count_;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (columnOf(mid) < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    constexpr int kLead = 4;  // past a line's cap and a dot
    std::vector<std::pair<QRectF, std::pair<std::size_t, std::size_t>>> parts;
    if ((QRegion(rect()) - painted).isEmpty()) {
        parts.push_back({plot, {0, count_}});
    } else {
        for (const QRect& r : painted) {
            const QRectF clip = plot & QRectF(r);
            if (clip.isEmpty())
                continue;
            std::size_t from = firstAtOrAfter(r.left() - kLead);
            if (from > 0) {
                const int before = columnOf(from - 1);
                while (from > 0 && columnOf(from - 1) == before) --from;
            }
            std::size_t to = firstAtOrAfter(r.right() + kLead + 1);
            if (to < count_) {
                const int after = columnOf(to);
                while (to < count_ && columnOf(to) == after) ++to;
            }
            parts.push_back({clip, {from, to}});
        }
    }
    QPolygonF line;
    line.reserve(static_cast<int>(2 * plot.width()) + 4);
    for (const auto& [clip, points] : parts) {
        p.setClipRect(clip);
        for (std::size_t s = 0; s < series_.size(); ++s) {
            if (hidden_[s] || !ranges[series_[s].rightAxis ? 1 : 0])
                continue;
            const bool right = series_[s].rightAxis;
            const auto yOf = [&](double v) { return yIn(right, v); };
            // A one-pixel cosmetic pen: a wider one goes through the stroker, some 50 ms a
            // paint for ten minutes of 100 ms samples, against 1 ms.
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
            for (std::size_t i = points.first; i < points.second; ++i) {
                const Cell& c = cellAt(i, s);
                if (c.gap) {
                    flushLine();
                    continue;
                }
                if (!c.value)
                    continue;
                const int x = columnOf(i);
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
}

}  // namespace kx72
