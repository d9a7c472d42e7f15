/*
 * Turns a module's calibration records into a chart of two channels' errors over time, with the
 * tolerance as a band around zero. ModuleHistory picks and sorts the points, setHistory stores
 * them, and a repaint derives everything else from points_. timeRange and valueRange give the axes
 * and pointAt maps through both, so band, grid and curves share one scale. The points must be in
 * time order, since the first and last are taken as the ends of the time axis. With no record
 * chosen or no error to show, paintEvent stops after the legend and a message.
 */
#include "RecordHistoryPlot.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>

namespace kx72 {
namespace {

// The left margin holds the value labels, the top one the legend and the bottom one the date
// labels.
constexpr double kLeftMargin = 58, kRightMargin = 14, kTopMargin = 22, kBottomMargin = 24;
// The trend's colours for the two channels, so that a channel looks the same in every window.
const std::array<QColor, 2> kChannelColors = {QColor(0xd0, 0x30, 0x30), QColor(0x20, 0x60, 0xd0)};
const QColor kBandColor(0x40, 0xa0, 0x40, 0x38);
const QColor kBandEdge(0x40, 0xa0, 0x40);
// A lone record gets a day either side; points never sit on the plot's edge.
constexpr qint64 kLoneRecordPadMs = 12LL * 3600 * 1000;
constexpr double kTimePad = 0.04;
constexpr int kLeastLabelWidth = 96;  // "2026-12-31" with room between

// A step of about a fifth of the range, 1, 2 or 5 times a power of ten.
double NiceStep(double range) {
    // The range must be above zero for the logarithm. A range of 0.77 gives raw 0.154, magnitude
    // 0.1 and norm 1.54, so the step is 0.2.
    const double raw = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
}

// A step of the date axis: so many hours, days or months.
struct TimeStep {
    enum Unit { Hours, Days, Months } unit;
    int count;
    // A month counts as 30 days, which is good enough for choosing a step; the ticks themselves
    // advance by the calendar.
    qint64 approxMs() const {
        const qint64 hour = 3600 * 1000;
        return count * (unit == Hours ? hour : unit == Days ? 24 * hour : 30 * 24 * hour);
    }
};

TimeStep StepFor(qint64 spanMs, int most) {
    // Kept from shortest to longest, because the search below takes the first step that fits.
    static constexpr std::array<TimeStep, 16> steps = {{{TimeStep::Hours, 1},
                                                        {TimeStep::Hours, 2},
                                                        {TimeStep::Hours, 3},
                                                        {TimeStep::Hours, 6},
                                                        {TimeStep::Hours, 12},
                                                        {TimeStep::Days, 1},
                                                        {TimeStep::Days, 2},
                                                        {TimeStep::Days, 7},
                                                        {TimeStep::Days, 14},
                                                        {TimeStep::Months, 1},
                                                        {TimeStep::Months, 2},
                                                        {TimeStep::Months, 3},
                                                        {TimeStep::Months, 6},
                                                        {TimeStep::Months, 12},
                                                        {TimeStep::Months, 24},
                                                        {TimeStep::Months, 60}}};
    // The whole-number quotient must stay below the number of labels that fit, as one more tick
    // than that can fall in the span. Ten days with room for 7 labels: one-day steps give 10,
    // two-day steps give 5, so two days are chosen. Room for less than one label counts as one.
    for (const TimeStep& step : steps)
        if (spanMs / step.approxMs() < std::max(1, most))
            return step;
    return steps.back();
}

// The ticks of a step from the first whole step at or after from, up to to.
std::vector<QDateTime> Ticks(const QDateTime& from, const QDateTime& to, TimeStep step) {
    std::vector<QDateTime> ticks;
    QDateTime t;
    const QDate day = from.date();
    switch (step.unit) {
        case TimeStep::Hours:
            // Rounds down to a multiple of the step within the day: 14:20 with a step of 6 hours
            // starts at 12:00. A start before the range is fine, since the loop below skips it.
            t = QDateTime(day, QTime(from.time().hour() / step.count * step.count, 0));
            break;
        case TimeStep::Days:
            t = QDateTime(day, QTime(0, 0));
            break;
        case TimeStep::Months:
            // Rounds down to the first month of the step's group, counted from January: August
            // with a step of 3 gives 7 / 3 * 3 + 1 = 7, so July.
            t = QDateTime(
                QDate(day.year(), (day.month() - 1) / step.count * step.count % 12 + 1, 1),
                QTime(0, 0));
            if (step.count >= 12)
                t = QDateTime(QDate(day.year(), 1, 1), QTime(0, 0));
            break;
    }
    // Days and months go through the calendar functions, so ticks stay on midnight and on the
    // first of the month whatever the month's length.
    const auto next = [&step](const QDateTime& at) {
        switch (step.unit) {
            case TimeStep::Hours:
                return at.addSecs(3600LL * step.count);
            case TimeStep::Days:
                return at.addDays(step.count);
            case TimeStep::Months:
                break;
        }
        return at.addMonths(step.count);
    };
    // The guard ends the walk after 1000 steps at the latest, counting those before the range.
    for (int guard = 0; t <= to && guard < 1000; ++guard, t = next(t))
        if (t >= from)
            ticks.push_back(t);
    return ticks;
}

}  // namespace

std::vector<HistoryPoint> ModuleHistory(const std::vector<records::HistoryRow>& rows,
                                        const QString& moduleKey,
                                        const records::HistoryRow* chosen) {
    std::vector<HistoryPoint> points;
    const auto take = [&points](const records::HistoryRow& row) {
        // A record without a valid time has no place on the axis and would upset the sort, so it
        // is left out.
        if (row.time.isValid())
            points.push_back({row.time, row.asFoundError, row.tolerance, row.file});
    };
    // Without a key, records cannot be told to belong to the same module, so the chosen one stands
    // alone; with none chosen the result is empty.
    if (moduleKey.isEmpty()) {
        if (chosen)
            take(*chosen);
        return points;
    }
    for (const records::HistoryRow& row : rows)
        if (row.moduleKey() == moduleKey)
            take(row);
    // Stable, so records with equal times keep the order of the rows.
    std::stable_sort(points.begin(), points.end(),
                     [](const HistoryPoint& a, const HistoryPoint& b) { return a.time < b.time; });
    return points;
}

RecordHistoryPlot::RecordHistoryPlot(QWidget* parent) : QWidget(parent) {
    // Qt then does not erase the background before a paint; paintEvent has to fill the whole
    // widget itself, and does so first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Takes the points as they come, without sorting them. An empty key is allowed and shows as a dash
// in the legend.
void RecordHistoryPlot::setHistory(const QString& moduleKey, std::vector<HistoryPoint> points) {
    chosen_ = true;
    moduleKey_ = moduleKey;
    points_ = std::move(points);
    update();
}

void RecordHistoryPlot::clear() {
    chosen_ = false;
    moduleKey_.clear();
    points_.clear();
    update();
}

// Records without an error for this channel are skipped, so the curve joins the neighbours on
// either side directly. Any channel but 0 or 1 makes at() throw.
std::vector<std::pair<QDateTime, double>> RecordHistoryPlot::channelPoints(int channel) const {
    std::vector<std::pair<QDateTime, double>> out;
    for (const HistoryPoint& point : points_)
        if (const auto& e = point.error.at(static_cast<std::size_t>(channel)))
            out.emplace_back(point.time, *e);
    return out;
}

bool RecordHistoryPlot::anyError() const {
    return std::any_of(points_.begin(), points_.end(), [](const HistoryPoint& p) {
        return p.error[0].has_value() || p.error[1].has_value();
    });
}

std::optional<std::pair<QDateTime, QDateTime>> RecordHistoryPlot::timeRange() const {
    // An error somewhere also means that points_ is not empty, which front() and back() below
    // need.
    if (!anyError())
        return std::nullopt;
    // The band spans every record, also one without an error, so the axis does too.
    QDateTime first = points_.front().time, last = points_.back().time;
    qint64 span = first.msecsTo(last);
    // One record, or several at the same moment, would give a span of zero and pointAt would
    // divide by it. Half a day either side makes it 24 hours.
    if (span <= 0) {
        first = first.addMSecs(-kLoneRecordPadMs);
        last = last.addMSecs(kLoneRecordPadMs);
        span = first.msecsTo(last);
    }
    // The pad is taken at each end: 100 days of records get 4 more days before and 4 after.
    const auto pad = static_cast<qint64>(static_cast<double>(span) * kTimePad);
    return std::make_pair(first.addMSecs(-pad), last.addMSecs(pad));
}

std::optional<std::pair<double, double>> RecordHistoryPlot::valueRange() const {
    if (!anyError())
        return std::nullopt;
    // Zero and the whole band are always in view, however small the errors.
    double lo = 0, hi = 0;
    for (const HistoryPoint& point : points_) {
        lo = std::min(lo, -point.tolerance);
        hi = std::max(hi, point.tolerance);
        for (const auto& e : point.error)
            if (e) {
                lo = std::min(lo, *e);
                hi = std::max(hi, *e);
            }
    }
    // Adds a tenth around the middle: -0.2 to 0.5 has half 0.35, widened to 0.385 around 0.15, so
    // the axis runs from -0.235 to 0.535. The floor of 0.05 keeps the range above zero when all
    // errors and tolerances are zero.
    const double half = std::max(0.05, (hi - lo) / 2) * 1.1;
    const double middle = (hi + lo) / 2;
    return std::make_pair(middle - half, middle + half);
}

QRectF RecordHistoryPlot::plotArea() const {
    // At least one pixel each way, so that a widget smaller than its margins still has a plot of
    // positive size.
    return QRectF(kLeftMargin, kTopMargin, std::max(1.0, width() - kLeftMargin - kRightMargin),
                  std::max(1.0, height() - kTopMargin - kBottomMargin));
}

// Works out both ranges anew on each call, so there is no stored scale to refresh when the points
// change.
QPointF RecordHistoryPlot::pointAt(const QDateTime& time, double value) const {
    const QRectF plot = plotArea();
    const auto times = timeRange();
    const auto values = valueRange();
    if (!times || !values)
        return plot.center();
    const double span = static_cast<double>(times->first.msecsTo(times->second));
    const double x =
        plot.left() + static_cast<double>(times->first.msecsTo(time)) * plot.width() / span;
    // Widget coordinates grow downwards, so larger values are subtracted from the bottom edge.
    const double y =
        plot.bottom() - (value - values->first) / (values->second - values->first) * plot.height();
    return {x, y};
}

void RecordHistoryPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QRectF plot = plotArea();
    paintLegend(p);
    // Past this test both ranges exist and points_ has a front, which the band and axis methods
    // rely on without checking again.
    if (!chosen_ || !anyError()) {
        p.setPen(QPen(palette().mid().color()));
        p.drawRect(plot);
        p.setPen(palette().text().color());
        p.drawText(plot, Qt::AlignCenter,
                   !chosen_ ? tr("未选择记录") : tr("该模块的记录没有调试前误差"));
        return;
    }
    // Painted from back to front: the band, the grid over it, the frame, and the curves on top.
    paintBand(p, plot);
    paintValueAxis(p, plot);
    paintTimeAxis(p, plot);
    p.setPen(QPen(palette().mid().color()));
    p.drawRect(plot);
    paintChannels(p);
}

void RecordHistoryPlot::paintLegend(QPainter& p) const {
    const QFontMetrics metrics = fontMetrics();
    const QColor text = palette().text().color();
    double x = kLeftMargin;
    const auto entry = [&](const QColor& color, const QString& name, bool band) {
        if (band)
            p.fillRect(QRectF(x, 4, 14, 10), kBandColor);
        else
            p.fillRect(QRectF(x, 7, 14, 4), color);
        p.setPen(text);
        const int advance = metrics.horizontalAdvance(name);
        p.drawText(QRectF(x + 18, 0, advance + 2, kTopMargin - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   name);
        // Moves past the swatch, the name and a gap. After the last entry x marks where the room
        // for the module's name begins.
        x += 18 + advance + 16;
    };
    entry(kChannelColors[0], QStringLiteral("CH1"), false);
    entry(kChannelColors[1], QStringLiteral("CH2"), false);
    entry(kBandColor, tr("允差"), true);
    // The unit of the value axis, and the module the plot is of, at the right.
    p.setPen(text);
    p.drawText(QRectF(0, 0, kLeftMargin - 4, kTopMargin - 2), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("°C"));
    if (chosen_) {
        const QString module =
            moduleKey_.isEmpty() ? tr("模块: —") : tr("模块: %1").arg(moduleKey_);
        // The module gets what the legend leaves, possibly nothing. Eliding in the middle keeps
        // both ends of the key readable.
        const QRectF room(x, 0, std::max(0.0, width() - kRightMargin - x), kTopMargin - 2);
        p.drawText(room, Qt::AlignRight | Qt::AlignVCenter,
                   metrics.elidedText(module, Qt::ElideMiddle, static_cast<int>(room.width())));
    }
}

void RecordHistoryPlot::paintBand(QPainter& p, const QRectF& plot) const {
    // Each record's ± tolerance at its time, held flat out to the plot's edges.
    QPolygonF upper, lower;
    // The first tolerance is carried to the left edge, as the range begins before the first
    // record.
    upper << QPointF(plot.left(), pointAt(points_.front().time, points_.front().tolerance).y());
    lower << QPointF(plot.left(), pointAt(points_.front().time, -points_.front().tolerance).y());
    for (const HistoryPoint& point : points_) {
        upper << pointAt(point.time, point.tolerance);
        lower << pointAt(point.time, -point.tolerance);
    }
    upper << QPointF(plot.right(), upper.back().y());
    lower << QPointF(plot.right(), lower.back().y());
    // Along the upper edge from left to right and back along the lower one, which makes one closed
    // outline to fill.
    QPolygonF band = upper;
    for (auto it = lower.rbegin(); it != lower.rend(); ++it) band << *it;
    p.save();
    // The clip is undone by restore(); otherwise it would cut off the axis labels, which lie
    // outside the plot.
    p.setClipRect(plot);
    p.setPen(Qt::NoPen);
    p.setBrush(kBandColor);
    p.drawPolygon(band);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBandEdge, 1, Qt::DashLine));
    p.drawPolyline(upper);
    p.drawPolyline(lower);
    p.restore();
}

void RecordHistoryPlot::paintValueAxis(QPainter& p, const QRectF& plot) const {
    const auto [lo, hi] = *valueRange();
    const double step = NiceStep(hi - lo);
    // A step of 0.2 gets one decimal, 0.05 two. The range is never below about 0.11, which gives a
    // step of 0.02, so two decimals always suffice.
    const int decimals = step < 0.1 ? 2 : step < 1 ? 1 : 0;
    const QColor grid = palette().mid().color();
    // Starts at the first multiple of the step inside the range: from -0.235 with step 0.2 the
    // lines are at -0.2, 0, 0.2 and 0.4.
    for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
        // Only the height is used, so any record's time would do.
        const double y = pointAt(points_.front().time, v).y();
        p.setPen(QPen(grid, 1, Qt::DotLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(palette().text().color());
        // -0.00 reads as 0.00.
        const double shown = std::abs(v) < step / 1000 ? 0.0 : v;
        p.drawText(QRectF(0, y - 8, kLeftMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(shown, 'f', decimals));
    }
    // Zero, where a module that keeps its calibration stays.
    const double zero = pointAt(points_.front().time, 0).y();
    p.setPen(QPen(palette().text().color(), 1));
    p.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
}

void RecordHistoryPlot::paintTimeAxis(QPainter& p, const QRectF& plot) const {
    const auto [from, to] = *timeRange();
    const qint64 span = from.msecsTo(to);
    // A plot 700 pixels wide has room for 7 labels of 96 pixels.
    const int most = static_cast<int>(plot.width() / kLeastLabelWidth);
    const TimeStep step = StepFor(span, most);
    const bool withTime = step.unit == TimeStep::Hours;
    // Steps of a year or more have their ticks on 1 January, so the year alone names them. Hour
    // steps drop the year to keep the label short.
    const QString format = withTime ? QStringLiteral("MM-dd hh:mm")
                           : step.unit == TimeStep::Months && step.count >= 12
                               ? QStringLiteral("yyyy")
                               : QStringLiteral("yyyy-MM-dd");
    const QColor grid = palette().mid().color();
    for (const QDateTime& tick : Ticks(from, to, step)) {
        const double x = pointAt(tick, 0).x();
        p.setPen(QPen(grid, 1, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(palette().text().color());
        const double half = kLeastLabelWidth / 2.0;
        // Labels near the edges are pushed inwards to stay in the widget. The inner maximum keeps
        // the upper bound from falling below the lower, which std::clamp does not allow.
        const double labelX = std::clamp(x - half, 0.0, std::max(0.0, width() - 2 * half));
        p.drawText(QRectF(labelX, plot.bottom() + 2, 2 * half, kBottomMargin - 2), Qt::AlignCenter,
                   tick.toString(format));
    }
}

void RecordHistoryPlot::paintChannels(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int channel = 0; channel < 2; ++channel) {
        QPolygonF line;
        for (const auto& [time, error] : channelPoints(channel)) line << pointAt(time, error);
        const QColor color = kChannelColors[static_cast<std::size_t>(channel)];
        p.setPen(QPen(color, 1.5));
        p.setBrush(Qt::NoBrush);
        // A single point has no line to draw and shows only as its dot.
        if (line.size() > 1)
            p.drawPolyline(line);
        // The brush is set after the line, so that only the dots are filled.
        p.setBrush(color);
        for (const QPointF& point : line) p.drawEllipse(point, 3, 3);
    }
    p.restore();
}

}  // namespace kx72
