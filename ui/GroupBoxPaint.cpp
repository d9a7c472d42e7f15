#include "GroupBoxPaint.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace kx72 {
namespace {

// The application's style, with the frame of a group box drawn from the style's own frame
// picture, read once; the style then draws the rest (its title) as before. Whether that gives
// the very pixels is checked once against the style itself, by drawing a frame both ways; where
// it does not, the style draws the whole box as before.
class FrameCachingStyle : public QProxyStyle {
public:
    explicit FrameCachingStyle(const QString& base)
        : QProxyStyle(base),
          picture_(QPixmap::fromImage(QImage(
              QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png")))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box || !(box->subControls & SC_GroupBoxFrame) ||
            !drawsAsTheStyle()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        drawFrame(*box, painter, widget);
        QStyleOptionGroupBox rest(*box);
        rest.subControls &= ~SC_GroupBoxFrame;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
    }

    bool drawsFromThePicture() const { return drawsAsTheStyle(); }

private:
    // Where the style puts the frame, drawn as the style draws it: below the title.
    void drawFrame(const QStyleOptionGroupBox& box, QPainter* painter,
                   const QWidget* widget) const {
        constexpr int kTopMargin = 3;
        const QRect rect = subControlRect(CC_GroupBox, &box, SC_GroupBoxFrame, widget);
        const bool checkable = box.subControls & SC_GroupBoxCheckBox;
        const int top = !checkable && box.text.isEmpty()
                            ? kTopMargin
                            : std::max(pixelMetric(PM_ExclusiveIndicatorHeight, &box, widget),
                                       box.fontMetrics.height()) +
                                  kTopMargin;
        qDrawBorderPixmap(painter, rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), picture_);
    }

    // Once: a box with a title and one without, drawn both ways over the window's colour.
    bool drawsAsTheStyle() const {
        if (checked_ >= 0)
            return checked_ == 1 || checking_;
        checked_ = 0;
        if (picture_.isNull() || !baseStyle())
            return false;
        checking_ = true;
        bool same = true;
        for (const QString& title :
             {QStringLiteral("\u504f\u79fb Reset") /* a title with a CJK glyph, for the probe */,
              QString()}) {
            QImage drawn[2];
            for (int way = 0; way < 2; ++way) {
                QGroupBox probe(title);
                probe.setStyle(way == 0 ? baseStyle() : const_cast<FrameCachingStyle*>(this));
                probe.resize(209, 117);
                drawn[way] = QImage(probe.size(), QImage::Format_RGB32);
                drawn[way].fill(probe.palette().window().color());
                probe.render(&drawn[way], QPoint(), QRegion(), QWidget::DrawChildren);
            }
            same = same && drawn[0] == drawn[1];
        }
        checking_ = false;
        checked_ = same ? 1 : 0;
        return same;
    }

    QPixmap picture_;
    mutable int checked_ = -1;
    mutable bool checking_ = false;
};

// How large the corners are that a framed text box of the style leaves to what is behind it
// (rounded ones); every other pixel of it the text box paints itself. Found once by drawing
// one over two backgrounds; -1 when it leaves more than corners.
int OpenCorner() {
    static const int corner = [] {
        QLineEdit probe;
        probe.setText(QStringLiteral("25.3"));
        probe.resize(113, 25);
        QImage a(probe.size(), QImage::Format_ARGB32), b(probe.size(), QImage::Format_ARGB32);
        a.fill(Qt::red);
        b.fill(Qt::green);
        probe.render(&a, QPoint(), QRegion(), QWidget::DrawChildren);
        probe.render(&b, QPoint(), QRegion(), QWidget::DrawChildren);
        const int w = a.width(), h = a.height();
        for (int c = 0; c <= 6; ++c) {
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                for (int x = 0; x < w && same; ++x) {
                    const bool inCorner = (x < c || x >= w - c) && (y < c || y >= h - c);
                    same = inCorner || a.pixel(x, y) == b.pixel(x, y);
                }
            if (same)
                return c + 1;  // and a pixel to spare
        }
        return -1;
    }();
    return corner;
}

// The part of a text box that it paints itself, in its parent's coordinates.
QRegion PaintedByItself(const QLineEdit& edit, int corner) {
    const QRect r = edit.geometry();
    QRegion region(r);
    for (const QPoint& at : {r.topLeft(), QPoint(r.right() - corner + 1, r.top()),
                             QPoint(r.left(), r.bottom() - corner + 1),
                             QPoint(r.right() - corner + 1, r.bottom() - corner + 1)})
        region -= QRect(at, QSize(corner, corner));
    return region;
}

// Drops a frame's paint that falls wholly on what one of its text boxes paints itself: the
// text box paints every pixel of it over whatever the frame would have drawn.
class CoveredPaintFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const int corner = OpenCorner();
        if (corner < 0)
            return false;
        const QRegion& dirty = static_cast<QPaintEvent*>(event)->region();
        for (QObject* child : watched->children()) {
            auto* edit = qobject_cast<QLineEdit*>(child);
            if (edit && edit->isVisible() && edit->hasFrame() && edit->styleSheet().isEmpty() &&
                !edit->testAttribute(Qt::WA_TranslucentBackground) &&
                PaintedByItself(*edit, corner).intersected(dirty) == dirty)
                return true;
        }
        return false;
    }
};

}  // namespace

namespace {
QPointer<FrameCachingStyle> theStyle;
}  // namespace

bool GroupBoxFramesFromTheirPicture() {
    return theStyle && theStyle->drawsFromThePicture();
}

void LightenGroupBoxPaint(QGroupBox* box) {
    QPointer<FrameCachingStyle>& style = theStyle;
    static QPointer<CoveredPaintFilter> filter;
    if (!style) {
        QStyle* base = QApplication::style();
        style = new FrameCachingStyle(base ? base->name() : QString());
        style->setParent(qApp);
    }
    if (!filter)
        filter = new CoveredPaintFilter(qApp);
    box->setStyle(style);
    box->installEventFilter(filter);
}

}  // namespace kx72
