#pragma once
// A trend of a few readings over the last minutes, drawn with QPainter. Samples are kept one
// point per time bucket (the span over kBuckets), so memory and painting stay bounded however
// long the run and however short the interval; the oldest point goes first. A reading without
// a value (a sensor fault, no answer) breaks its line: a gap, never a number. Until the run
// fills the span, the time axis spans the run so far. A series may have an axis of its own on
// the right (the module's temperature beside two channels half a degree apart), and a click on
// a series' legend entry hides it and shows it again.
//
// A sample repaints only what it changed where it can: once the run fills the span the plot
// moves by whole columns (its left edge on a column's boundary), so that between two moves a
// sample changes the newest columns alone; a change of the axes, the span shown or the size
// repaints the whole trend.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "LaidOutText.h"

class QPainter;

namespace kx72 {

class TrendWidget : public QWidget {
    Q_OBJECT
public:
    struct Series {
        QString name;
        QColor color;
        bool rightAxis = false;  // drawn against the axis on the right
    };
    explicit TrendWidget(std::vector<Series> series, QWidget* parent = nullptr);

    // How far back the trend reaches (10 minutes by default). Points already kept stay in
    // their buckets; the buckets of new ones follow the new span.
    void setSpanMs(std::uint64_t ms);
    std::uint64_t spanMs() const { return spanMs_; }
    std::uint64_t bucketMs() const;

    // A sample at atMs (ms since the run began, never less than the last): one value per
    // series in degrees, none for a gap. Two samples in one bucket become one point (its
    // lowest and highest value); a gap in a bucket wins over a value, so that a short fault
    // still shows.
    void addSample(std::uint64_t atMs, const std::vector<std::optional<double>>& values);
    void clear();

    static constexpr std::size_t kBuckets = 6000;
    std::size_t pointCount() const { return count_; }
    // Points never exceed this, however long the run.
    static constexpr std::size_t capacity() { return kBuckets + 2; }

    // A stretch of one series drawn without a break.
    struct Run {
        std::uint64_t fromMs = 0, toMs = 0;
        double lo = 0, hi = 0;
        std::size_t points = 0;
    };
    std::vector<Run> runs(std::size_t series) const;
    // The value axis as drawn (lowest, highest), on the left or the right; none before the
    // first value of a shown series on that side.
    std::optional<std::pair<double, double>> valueRange(bool right = false) const;
    // The time the plot's width stands for now: the run so far (10 s at least) until it
    // reaches the span.
    std::uint64_t shownSpanMs() const;
    // A series hidden by a click on its legend entry (or by this) draws nothing and leaves the
    // axes to the others.
    void setSeriesHidden(std::size_t series, bool hidden);
    bool seriesHidden(std::size_t series) const { return hidden_.at(series); }
    // The legend entry of a series, where a click toggles it.
    QRectF legendRect(std::size_t series) const;
    // Where the curves are drawn, and the column of a moment in it.
    QRectF plotArea() const;
    double xOf(std::uint64_t atMs) const;
    // The moment at the plot's left edge as drawn: the run's start until the run fills the
    // span, then the oldest moment shown, on a column's boundary.
    double edgeMs() const;

    QSize sizeHint() const override { return {640, 260}; }
    QSize minimumSizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Cell {
        float lo = 0, hi = 0;
        bool value = false;  // lo..hi hold a value
        bool gap = false;
    };
    std::size_t slot(std::size_t i) const { return (first_ + i) % capacity(); }
    std::uint64_t timeAt(std::size_t i) const { return times_[slot(i)]; }
    const Cell& cellAt(std::size_t i, std::size_t series) const {
        return cells_[slot(i) * series_.size() + series];
    }
    Cell& cellAt(std::size_t i, std::size_t series) {
        return cells_[slot(i) * series_.size() + series];
    }
    void dropOld();
    void dropFirst();  // the oldest point goes

    // The lowest and highest value of the shown series on one side, kept as points come and
    // go: every point is looked at again only when one that held an extreme has gone.
    struct Extremes {
        bool known = false;  // else to be worked out
        bool any = false;    // a value at all
        double lo = 0, hi = 0;
    };
    const Extremes& extremes(bool right) const;
    bool counts(std::size_t series, bool right) const;
    static void take(Extremes& e, const Cell& c);
    mutable std::array<Extremes, 2> extremes_;
    std::uint64_t leftMs() const;  // the oldest moment the span reaches
    // xOf with the plot and its left edge worked out once, for a paint's every point.
    double xIn(const QRectF& plot, double edgeMs, std::uint64_t atMs) const;

    // Everything but the newest points that decides the picture: when a sample leaves it as it
    // was painted, only the newest columns need painting again.
    struct View {
        QSize size;
        double edge = 0;
        std::uint64_t shown = 0;
        std::optional<std::pair<double, double>> left, right;
        std::vector<bool> hidden;
        qint64 palette = 0;
        bool operator==(const View&) const = default;
    };
    View currentView() const;
    // What the last sample changed, given the view it was painted in.
    void updateChanged(std::size_t droppedPoints);
    std::optional<View> painted_;
    // The legend's name widths in the font they were measured in.
    mutable std::vector<int> legendAdvance_;
    // The texts the paints draw (names, times, values), each shaped once in the font it is
    // drawn in; a paint draws them as QPainter::drawText does.
    void drawLabel(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
                   const QString& text);
    static constexpr std::size_t kMostLabels = 64;
    std::vector<LaidOutText> labels_;

    bool anyRightAxis() const;

    std::vector<Series> series_;
    std::vector<bool> hidden_;
    std::uint64_t spanMs_ = 10 * 60 * 1000;
    // A ring of points: times_[k] and cells_[k * series + s].
    std::vector<std::uint64_t> times_;
    std::vector<Cell> cells_;
    std::optional<std::uint64_t> lastBucket_;  // of the newest point, at the span in force
    std::size_t first_ = 0, count_ = 0;
    std::uint64_t latestMs_ = 0;
};

}  // namespace kx72
