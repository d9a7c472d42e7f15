// Paints that cost no more than what changed, and look as they looked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStyle>
#include <QTest>

#include "Fonts.h"
#include "GroupBoxPaint.h"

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

}  // namespace
}  // namespace kx72::test
