#pragma once
// One module's error as found, record by record over time, drawn with QPainter as the trend
// is: a line per channel through its records' points, the tolerance band of each record around
// zero, axes in °C and in dates. It answers whether a module drifts between calibrations.

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "RecordIndex.h"

class QPainter;

namespace kx72 {

// What the plot draws of one record.
struct HistoryPoint {
    QDateTime time;
    records::PerChannel error;  // as found; none where the record did not measure it
    double tolerance = 0.2;     // ± °C the record was judged against
    QString file;
};

// The records of the module key, oldest first, that have a valid time. A key of "" (a record
// with neither serial nor tag) tells no module: only the record at chosen, when given, is
// taken.
std::vector<HistoryPoint> ModuleHistory(const std::vector<records::HistoryRow>& rows,
                                        const QString& moduleKey,
                                        const records::HistoryRow* chosen = nullptr);

class RecordHistoryPlot : public QWidget {
    Q_OBJECT
public:
    explicit RecordHistoryPlot(QWidget* parent = nullptr);

    // The module shown and its records; clear() for none chosen.
    void setHistory(const QString& moduleKey, std::vector<HistoryPoint> points);
    void clear();
    bool chosen() const { return chosen_; }
    const QString& moduleKey() const { return moduleKey_; }
    const std::vector<HistoryPoint>& points() const { return points_; }

    // The points of a channel (0: ch1, 1: ch2) as they are joined: time and error.
    std::vector<std::pair<QDateTime, double>> channelPoints(int channel) const;
    // The axes as drawn: none while nothing is drawn.
    std::optional<std::pair<QDateTime, QDateTime>> timeRange() const;
    std::optional<std::pair<double, double>> valueRange() const;
    QRectF plotArea() const;
    // Where a record's time and an error fall in the widget.
    QPointF pointAt(const QDateTime& time, double value) const;

    QSize sizeHint() const override { return {720, 260}; }
    QSize minimumSizeHint() const override { return {360, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool anyError() const;
    void paintTimeAxis(QPainter& p, const QRectF& plot) const;
    void paintValueAxis(QPainter& p, const QRectF& plot) const;
    void paintBand(QPainter& p, const QRectF& plot) const;
    void paintChannels(QPainter& p) const;
    void paintLegend(QPainter& p) const;

    bool chosen_ = false;
    QString moduleKey_;
    std::vector<HistoryPoint> points_;
};

}  // namespace kx72
