// Paints that cost no more than what changed, and look as they looked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>

#include "Fonts.h"
#include "GroupBoxPaint.h"
#include "TrendWidget.h"

namespace kx72::test {
namespace {

// Counts the paints that reach a widget's own paintEvent: installed first, it runs after the
// filters installed later.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QRegion last;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            last = static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

struct Frame {
    QWidget window;
    QGroupBox* box;
    QLineEdit* edit;
    PaintCounter counter;
    Frame(const QString& title, bool lightened) {
        window.resize(260, 150);
        window.setFont(SongFont(9));
        box = new QGroupBox(title, &window);
        box->setFont(SongFont(10.5));
        box->setGeometry(10, 10, 209, 117);
        edit = new QLineEdit(QStringLiteral("25.3"), box);
        edit->setAlignment(Qt::AlignCenter);
        edit->setGeometry(7, 21, 113, 25);
        box->installEventFilter(&counter);
        if (lightened)
            LightenGroupBoxPaint(box);
    }
    QImage picture() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The frame drawn from the picture read once looks as the style's own, with a title, without
// one and disabled.
TEST(GroupBoxPaint, LooksAsTheStyleDrawsIt) {
    RegisterSongFontSubstitutions();
    for (const QString& title :
         {QStringLiteral("偏移值设置"), QStringLiteral("Offsets"), QString()})
        for (const bool enabled : {true, false}) {
            Frame plain(title, false), light(title, true);
            plain.box->setEnabled(enabled);
            light.box->setEnabled(enabled);
            EXPECT_EQ(light.picture(), plain.picture()) << title.toStdString() << enabled;
        }
    // The style of these tests draws its frames from that picture: they are not the style's
    // own paint passing for it.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0) {
        EXPECT_TRUE(GroupBoxFramesFromTheirPicture());
    }
}

// A caret's blink, inside the text box, is the text box's alone; a change of the whole text box
// (its corners show the frame) and a change beside it still paint the frame there.
TEST(GroupBoxPaint, ABlinkInsideATextBoxLeavesTheFrameAlone) {
    Frame frame(QStringLiteral("偏移值设置"), true);
    frame.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame.window));
    frame.window.repaint();
    const QImage before = frame.picture();

    struct Case {
        QRect rect;  // in the text box
        bool reachesFrame;
        const char* what;
    };
    const QRect edit = frame.edit->rect();
    for (const Case& c :
         {Case{QRect(55, 6, 2, 13), false, "a caret"},
          Case{edit.adjusted(4, 4, -4, -4), false, "the text"},
          Case{edit, true, "the whole text box"}, Case{QRect(0, 0, 3, 3), true, "a corner"}}) {
        const int paints = frame.counter.paints;
        frame.edit->repaint(c.rect);
        EXPECT_EQ(frame.counter.paints > paints, c.reachesFrame) << c.what;
    }
    const int paints = frame.counter.paints;
    frame.box->repaint(QRect(150, 60, 20, 20));  // beside the text box
    EXPECT_GT(frame.counter.paints, paints);
    EXPECT_EQ(frame.picture(), before);
}

// What the window shows, as painted bit by bit, against a paint of the whole trend now.
struct ShownTrend {
    TrendWidget trend{{{QStringLiteral("CH1"), QColor(0xd0, 0x30, 0x30)},
                       {QStringLiteral("CH2"), QColor(0x20, 0x60, 0xd0)},
                       {QStringLiteral("NTC"), QColor(0x30, 0x90, 0x30), true}}};
    PaintCounter counter;
    int partial = 0, whole = 0;
    ShownTrend() {
        trend.resize(778, 325);
        trend.installEventFilter(&counter);
    }
    void paintNow() {
        const int before = counter.paints;
        QCoreApplication::processEvents();
        if (counter.paints > before)
            ++((QRegion(trend.rect()) - counter.last).isEmpty() ? whole : partial);
    }
    QImage onScreen() {
        return trend.screen()
            ->grabWindow(trend.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage wholePaint() { return trend.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Values that wander inside the range the first samples set, a gap now and then, a lone value
// between gaps, two samples in one bucket: once the run fills the span, most samples repaint a few
// columns, and what the window shows is a paint of the whole trend, pixel for pixel, at every step.
TEST(TrendPaint, ASampleRepaintsItsColumnsAndTheResultIsTheWholePicture) {
    ShownTrend t;
    const auto sample = [](std::uint64_t ms) -> std::vector<std::optional<double>> {
        // A gap, a lone value (a dot) and a gap again for CH1, a gap in the others.
        if (ms % 7300 < 100 || (ms % 7300 >= 1000 && ms % 7300 < 1100))
            return {std::nullopt, 24.9, std::nullopt};
        if (ms % 7300 < 1000)
            return {25.2, 24.85, std::nullopt};
        const double wave = static_cast<double>(ms / 100 % 37) / 37.0;
        return {25.0 + 0.4 * wave, 24.8 + 0.2 * wave, 31.0 + wave};
    };
    // Extremes first, so that the axes stay; the span filled before the window shows.
    t.trend.addSample(0, {24.0, 24.0, 30.0});
    t.trend.addSample(50, {26.0, 26.0, 33.0});
    std::uint64_t ms = 100;
    for (; ms <= 600000; ms += 100) t.trend.addSample(ms, sample(ms));
    t.trend.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.trend));
    t.paintNow();
    for (int i = 0; i < 400; ++i, ms += 100) {
        t.trend.addSample(ms, sample(ms));
        if (i % 50 == 7)
            t.trend.addSample(ms + 1, {25.1, 24.85, 31.2});  // the same bucket
        t.paintNow();
        ASSERT_EQ(t.onScreen(), t.wholePaint()) << "after " << ms << " ms";
    }
    // A column is some 1.03 s at ten minutes over the plot: nine samples in ten paint columns.
    EXPECT_GT(t.partial, 300);
    EXPECT_LT(t.whole, 60);
}

// A change of what the whole trend looks like, between two samples that would repaint a few
// columns, is painted whole: the window shows the new picture, not a mix of the old and new.
TEST(TrendPaint, AChangeOfTheViewBetweenSamplesIsPaintedWhole) {
    struct Case {
        const char* what;
        std::function<void(TrendWidget&)> change;
    };
    const std::vector<Case> cases = {
        {"a series hidden", [](TrendWidget& w) { w.setSeriesHidden(1, true); }},
        {"resized", [](TrendWidget& w) { w.resize(700, 300); }},
        {"a shorter span", [](TrendWidget& w) { w.setSpanMs(30000); }},
        {"another palette",
         [](TrendWidget& w) {
             QPalette palette = w.palette();
             palette.setColor(QPalette::Base, QColor(0xf0, 0xf0, 0xe0));
             w.setPalette(palette);
         }},
        {"another font", [](TrendWidget& w) { w.setFont(SongFont(12)); }},
    };
    for (const Case& c : cases) {
        ShownTrend t;
        std::uint64_t ms = 0;
        const auto sample = [&] {
            t.trend.addSample(ms, {25.0 + static_cast<double>(ms / 100 % 9) / 10, 24.8, 31.0});
            ms += 100;
        };
        while (ms <= 610000) sample();
        t.trend.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.trend));
        t.paintNow();
        for (int i = 0; i < 5; ++i) {
            sample();
            t.paintNow();
        }
        ASSERT_GT(t.partial, 0) << c.what;
        c.change(t.trend);
        t.paintNow();
        for (int i = 0; i < 5; ++i) {
            sample();
            t.paintNow();
            ASSERT_EQ(t.onScreen(), t.wholePaint()) << c.what << ", sample " << i;
        }
    }
}

// A paint of a part of the trend (an expose, a sample's columns) draws in that part what the
// whole paint draws there, the labels it cuts through too: texts outside it are left out.
TEST(TrendPaint, APaintOfAPieceIsThatPieceOfTheWholePicture) {
    ShownTrend t;
    for (std::uint64_t ms = 0; ms <= 120000; ms += 100)
        t.trend.addSample(ms, {25.0 + static_cast<double>(ms / 100 % 9) / 10, 24.8, 31.0});
    const QImage whole = t.wholePaint();
    const QRectF plot = t.trend.plotArea();
    const int bottom = static_cast<int>(plot.bottom());
    const int right = static_cast<int>(plot.right());
    struct Case {
        const char* what;
        QRect part;
    };
    for (const Case& c : {Case{"the left labels, cut in half", QRect(20, 0, 12, 325)},
                          Case{"a corner of the legend", QRect(60, 3, 9, 9)},
                          Case{"one time label's edge", QRect(0, bottom + 6, 778, 3)},
                          Case{"the right labels' first pixels", QRect(right + 3, 0, 4, 325)},
                          Case{"a sample's columns", QRect(right - 20, 19, 18, 290)},
                          Case{"the bottom right corner", QRect(700, 290, 78, 35)}}) {
        QImage part(whole.size(), QImage::Format_RGB32);
        part.fill(Qt::magenta);
        // The part where it is in the widget (render puts it at the offset given).
        t.trend.render(&part, c.part.topLeft(), QRegion(c.part));
        for (int y = c.part.top(); y <= c.part.bottom(); ++y)
            for (int x = c.part.left(); x <= c.part.right(); ++x)
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << c.what << " at " << x << "," << y;
    }
}

// The value axes follow the points kept as they come and go (an extreme that leaves at the
// left edge, a gap that takes a bucket's value, a series hidden and shown), as worked out
// afresh from the runs of every shown series at each step.
TEST(TrendPaint, TheAxesFollowThePointsKept) {
    TrendWidget trend({{QStringLiteral("CH1"), Qt::red},
                       {QStringLiteral("CH2"), Qt::blue},
                       {QStringLiteral("NTC"), Qt::green, true}});
    trend.setSpanMs(20000);
    const auto afresh = [&](bool right) -> std::optional<std::pair<double, double>> {
        std::optional<std::pair<double, double>> raw;
        for (std::size_t s = 0; s < 3; ++s) {
            if ((s == 2) != right || trend.seriesHidden(s))
                continue;
            for (const TrendWidget::Run& r : trend.runs(s))
                raw = raw ? std::make_pair(std::min(raw->first, r.lo), std::max(raw->second, r.hi))
                          : std::make_pair(r.lo, r.hi);
        }
        if (!raw)
            return raw;
        const double middle = (raw->first + raw->second) / 2;
        const double half = std::max(0.5, (raw->second - raw->first) / 2) * 1.08;
        return std::make_pair(middle - half, middle + half);
    };
    int steps = 0;
    for (std::uint64_t ms = 0; ms < 90000; ms += 50, ++steps) {
        // A peak now and then that leaves at the left edge a span later; a higher one that a
        // gap in its bucket takes at once; CH2 hidden for a while.
        const double ch1 = ms % 37000 == 0       ? 30.0
                           : ms % 37000 == 18500 ? 31.0
                                                 : 25.0 + static_cast<double>(ms % 700) / 1000;
        std::optional<double> ch2 = 24.0 - static_cast<double>(ms % 1100) / 500;
        if (ms % 4100 == 50)
            ch2.reset();
        trend.addSample(ms, {ch1, ch2, 31.0 + static_cast<double>(ms % 17000) / 4000});
        if (ms % 2300 == 0 || ms % 37000 == 18500)  // the same bucket: CH1's value goes
            trend.addSample(ms + 1, {std::nullopt, 27.0, 30.0});
        if (ms == 30000)
            trend.setSeriesHidden(1, true);
        if (ms == 50000)
            trend.setSeriesHidden(1, false);
        if (ms == 70000)
            trend.setSeriesHidden(2, true);
        for (const bool right : {false, true})
            ASSERT_EQ(trend.valueRange(right), afresh(right)) << ms << (right ? " right" : " left");
    }
    EXPECT_EQ(steps, 1800);
}

// Until the run fills the span the time axis spans the run (ten seconds at least): in the first
// ten seconds a sample that keeps the value axis repaints its columns, after them every sample
// moves every point and the whole trend is painted. The picture is the whole one at every step.
TEST(TrendPaint, WhileTheRunIsShorterThanTheSpanTheWholeTrendIsPainted) {
    ShownTrend t;
    t.trend.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.trend));
    int partialInTheFirstTenSeconds = 0;
    for (std::uint64_t ms = 0; ms < 30000; ms += 100) {
        t.trend.addSample(ms, {25.0 + static_cast<double>(ms % 900) / 1000.0, 24.8, 31.0});
        t.paintNow();
        if (ms == 10000)
            partialInTheFirstTenSeconds = t.partial;
        if (ms % 1300 == 0) {
            ASSERT_EQ(t.onScreen(), t.wholePaint()) << "after " << ms << " ms";
        }
    }
    EXPECT_GT(partialInTheFirstTenSeconds, 50);
    EXPECT_EQ(t.partial, partialInTheFirstTenSeconds);
    EXPECT_EQ(t.onScreen(), t.wholePaint());
}

}  // namespace
}  // namespace kx72::test
