// A reading's label: each text laid out once while it is among those kept, and drawn and
// measured as a plain QLabel draws and measures it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

#include "Fonts.h"
#include "LaidOutText.h"
#include "ReadingLabel.h"

namespace kx72::test {
namespace {

QImage Picture(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QFont BigFont() {
    QFont big = SongFont(9);
    big.setPointSize(26);
    big.setBold(true);
    return big;
}

// Both labels set up alike; the picture of one against the other's.
struct Pair {
    QLabel plain;
    ReadingLabel reading{QString()};
    void apply(const std::function<void(QLabel&)>& setUp) {
        setUp(plain);
        setUp(reading);
    }
};

// The texts the readings and their figures show, in the sizes, fonts and alignments of the
// window and beside them: too narrow for the text, too low, each corner.
TEST(ReadingLabel, DrawsAndMeasuresAsAPlainLabel) {
    RegisterSongFontSubstitutions();
    struct Look {
        const char* what;
        QFont font;
        Qt::Alignment alignment;
        QSize size;
    };
    const std::vector<Look> looks = {
        {"the readings", BigFont(), Qt::AlignCenter, {209, 41}},
        {"the figures", SongFont(9), Qt::AlignCenter, {209, 18}},
        {"too narrow, too low", BigFont(), Qt::AlignCenter, {40, 20}},
        {"left top", SongFont(10.5), Qt::AlignLeft | Qt::AlignTop, {120, 30}},
        {"right bottom", SongFont(10.5), Qt::AlignRight | Qt::AlignBottom, {120, 30}},
        {"leading, centred vertically", BigFont(), Qt::AlignLeading | Qt::AlignVCenter, {160, 50}},
        {"narrow on the right", SongFont(12), Qt::AlignRight | Qt::AlignVCenter, {30, 30}},
    };
    const std::vector<QString> texts = {
        QStringLiteral("25.3"),       QStringLiteral("-0.1"),     QStringLiteral("--"),
        QStringLiteral("无应答"),     QStringLiteral("异常应答"), QStringLiteral("最小 24.8"),
        QStringLiteral("平均 25.04"), QStringLiteral("No reply"), QStringLiteral("1234.5"),
    };
    int compared = 0;
    for (const Look& look : looks)
        for (const QString& text : texts) {
            Pair pair;
            pair.apply([&](QLabel& l) {
                l.setFont(look.font);
                l.setAlignment(look.alignment);
                l.resize(look.size);
                l.setText(text);
            });
            EXPECT_EQ(pair.reading.sizeHint(), pair.plain.sizeHint()) << look.what;
            EXPECT_EQ(pair.reading.minimumSizeHint(), pair.plain.minimumSizeHint()) << look.what;
            ASSERT_EQ(Picture(pair.reading), Picture(pair.plain))
                << look.what << ": " << text.toStdString();
            EXPECT_EQ(pair.reading.layoutsMade(), 1) << "drawn by QLabel: " << look.what;
            ++compared;
        }
    EXPECT_EQ(compared, 63);
}

// What it leaves to QLabel looks as QLabel's own: a style sheet's colour, a disabled label, a
// margin, a frame, rich text, a mnemonic, two lines.
TEST(ReadingLabel, WhatItDoesNotDrawItselfIsQLabelsOwn) {
    struct Case {
        const char* what;
        std::function<void(QLabel&)> setUp;
    };
    const std::vector<Case> cases = {
        {"a style sheet", [](QLabel& l) { l.setStyleSheet(QStringLiteral("color: #c00000")); }},
        {"disabled", [](QLabel& l) { l.setEnabled(false); }},
        {"a margin", [](QLabel& l) { l.setMargin(4); }},
        {"a frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); }},
        {"rich text", [](QLabel& l) { l.setText(QStringLiteral("<b>25.3</b>")); }},
        {"a mnemonic", [](QLabel& l) { l.setText(QStringLiteral("&25.3")); }},
        {"two lines", [](QLabel& l) { l.setText(QStringLiteral("25.3\n25.4")); }},
    };
    for (const Case& c : cases) {
        Pair pair;
        pair.apply([&](QLabel& l) {
            l.setFont(BigFont());
            l.setAlignment(Qt::AlignCenter);
            l.resize(209, 80);
            l.setText(QStringLiteral("故障 (传感器)"));
            c.setUp(l);
        });
        EXPECT_EQ(pair.reading.sizeHint(), pair.plain.sizeHint()) << c.what;
        EXPECT_EQ(Picture(pair.reading), Picture(pair.plain)) << c.what;
        EXPECT_EQ(pair.reading.layoutsMade(), 0) << c.what;
    }
}

// A reading that goes back and forth between a few values is laid out and measured once per
// value, in a layout as in the window; a new font lays it out again, and the ninth value sends
// away the one least lately seen.
TEST(ReadingLabel, ATextSeenLatelyIsNotLaidOutAgain) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* label = new ReadingLabel(QStringLiteral("--"), &window);
    label->setFont(BigFont());
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const int layouts = label->layoutsMade(), measurements = label->measurementsMade();
    EXPECT_EQ(layouts, 1);
    const QStringList values = {QStringLiteral("25.3"), QStringLiteral("25.4"),
                                QStringLiteral("25.2")};
    for (int i = 0; i < 30; ++i) {
        label->setText(values[i % 3]);
        label->repaint();
        QCoreApplication::processEvents();  // the layout asks for the sizes
    }
    EXPECT_EQ(label->layoutsMade() - layouts, 3);
    // The size hint and the smallest one of each text.
    EXPECT_LE(label->measurementsMade() - measurements, 6);

    label->setFont(SongFont(12));
    label->repaint();
    EXPECT_EQ(label->layoutsMade() - layouts, 4);

    // Eight texts kept: "25.2" is the least lately seen once eight more have come.
    for (int i = 0; i < static_cast<int>(ReadingLabel::kKept); ++i) {
        label->setText(QString::number(30 + i));
        label->repaint();
    }
    const int before = label->layoutsMade();
    label->setText(QStringLiteral("37"));  // still kept
    label->repaint();
    EXPECT_EQ(label->layoutsMade(), before);
    label->setText(QStringLiteral("25.2"));
    label->repaint();
    EXPECT_EQ(label->layoutsMade(), before + 1);

    // A fault's colour is the style sheet's to draw; once it is gone the label draws again.
    label->setStyleSheet(QStringLiteral("color: #c00000"));
    label->setText(QStringLiteral("25.1"));
    label->repaint();
    EXPECT_EQ(label->layoutsMade(), before + 1);
    label->setStyleSheet(QString());
    label->repaint();
    EXPECT_EQ(label->layoutsMade(), before + 2);
}

// A line laid out once draws what QPainter::drawText draws, in rectangles off the pixel grid
// (the trend's labels sit on its grid lines), in every alignment, wider and narrower than the
// text, and again after the first time.
TEST(LaidOutText, DrawsAsQPainterDrawsText) {
    RegisterSongFontSubstitutions();
    struct Box {
        QRectF rect;
        Qt::Alignment alignment;
    };
    const std::vector<Box> boxes = {
        {QRectF(0, 37.62, 48, 16), Qt::AlignRight | Qt::AlignVCenter},
        {QRectF(736.4, 101.3, 42, 16), Qt::AlignLeft | Qt::AlignVCenter},
        {QRectF(313.25, 305, 80, 20), Qt::AlignCenter},
        {QRectF(70, 0, 24, 18), Qt::AlignLeft | Qt::AlignVCenter},  // narrower than the text
        {QRectF(10.5, 3.5, 200, 40), Qt::AlignTrailing | Qt::AlignBottom},
        {QRectF(0, 0, 300, 8), Qt::AlignHCenter | Qt::AlignTop},  // lower than the text
    };
    const std::vector<QString> texts = {QStringLiteral("25.4"),    QStringLiteral("-0.0"),
                                        QStringLiteral("1:04:30"), QStringLiteral("模块温度"),
                                        QStringLiteral("无数据"),  QStringLiteral("CH1")};
    const std::vector<QFont> fonts = {SongFont(9), QFont(QStringLiteral("DejaVu Sans"), 8),
                                      SongFont(10.5, true)};
    QImage plain(800, 340, QImage::Format_RGB32), laid(800, 340, QImage::Format_RGB32);
    for (const QFont& font : fonts)
        for (const QString& text : texts)
            for (const Box& box : boxes) {
                plain.fill(Qt::white);
                {
                    QPainter p(&plain);
                    p.setFont(font);
                    p.setPen(QColor(0x30, 0x90, 0x30));
                    p.drawText(box.rect, box.alignment, text);
                }
                std::unique_ptr<LaidOutText> line;
                for (int again = 0; again < 2; ++again) {
                    laid.fill(Qt::white);
                    QPainter p(&laid);
                    p.setFont(font);
                    p.setPen(QColor(0x30, 0x90, 0x30));
                    if (!line)
                        line = std::make_unique<LaidOutText>(text, p.font(), &laid);
                    line->draw(p, box.rect, box.alignment);
                    // The painter as it was: a cut text leaves no clip behind.
                    EXPECT_FALSE(p.hasClipping());
                    p.end();
                    ASSERT_EQ(laid, plain)
                        << text.toStdString() << " in " << font.family().toStdString() << " at "
                        << box.rect.x() << "," << box.rect.y() << (again ? ", again" : "");
                }
            }
}

}  // namespace
}  // namespace kx72::test
