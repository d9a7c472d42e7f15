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
// picture, read once. It is drawn as the style draws it; whether that gives the very pixels
// is checked once, against the style itself, and where it does not the style draws as before.
class FrameCachingStyle : public QProxyStyle {
public:
    explicit FrameCachingStyle(const QString& base)
        : QProxyStyle(base),
          picture_(QPixmap::fromImage(QImage(
              QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png")))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameGroupBox && option && drawsAsTheStyle(widget)) {
            drawFrame(option, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    // The frame starts below the title, as the style's does.
    void drawFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
        constexpr int kTopMargin = 3;
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        const int top = box && !box->isCheckable() && box->title().isEmpty()
                            ? kTopMargin
                            : std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                       option->fontMetrics.height()) +
                                  kTopMargin;
        qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6),
                          picture_);
    }

    // Once: a frame with a title and one without, drawn both ways over the window's colour.
    bool drawsAsTheStyle(const QWidget* widget) const {
        if (checked_ < 0) {
            checked_ = 0;
            if (picture_.isNull() || name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive))
                return false;
            bool same = true;
            for (const QString& title : {QStringLiteral("偏移值设置"), QString()}) {
                QGroupBox probe(title);
                probe.setFont(widget ? widget->font() : probe.font());
                probe.resize(209, 117);
                QStyleOptionGroupBox option;
                option.initFrom(&probe);
                option.rect = QRect(0, 0, 209, 100);
                QImage a(probe.size(), QImage::Format_RGB32), b(probe.size(), QImage::Format_RGB32);
                a.fill(probe.palette().window().color());
                b.fill(probe.palette().window().color());
                QPainter pa(&a);
                QProxyStyle::drawPrimitive(PE_FrameGroupBox, &option, &pa, &probe);
                pa.end();
                QPainter pb(&b);
                drawFrame(&option, &pb, &probe);
                pb.end();
                same = same && a == b;
            }
            checked_ = same ? 1 : 0;
        }
        return checked_ == 1;
    }

    QPixmap picture_;
    mutable int checked_ = -1;
};

// How far inside its edge a framed text box of the style paints every pixel itself: found
// once by drawing one over two backgrounds. -1 when it never does.
int OpaqueInset() {
    static const int inset = [] {
        QLineEdit probe;
        probe.setText(QStringLiteral("25.3"));
        probe.resize(113, 25);
        QImage a(probe.size(), QImage::Format_ARGB32), b(probe.size(), QImage::Format_ARGB32);
        a.fill(Qt::red);
        b.fill(Qt::green);
        probe.render(&a, QPoint(), QRegion(), QWidget::DrawChildren);
        probe.render(&b, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int inset = 0; inset <= 4; ++inset) {
            bool same = true;
            for (int y = inset; y < a.height() - inset && same; ++y)
                for (int x = inset; x < a.width() - inset && same; ++x)
                    same = a.pixel(x, y) == b.pixel(x, y);
            if (same)
                return inset + 1;  // and a pixel to spare
        }
        return -1;
    }();
    return inset;
}

// Drops a frame's paint that falls wholly inside the opaque inside of one of its text boxes:
// the text box paints every pixel of it over whatever the frame would have drawn.
class CoveredPaintFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        auto* box = static_cast<QWidget*>(watched);
        const QRect dirty = static_cast<QPaintEvent*>(event)->region().boundingRect();
        const int inset = OpaqueInset();
        if (inset < 0)
            return false;
        for (QObject* child : box->children()) {
            auto* edit = qobject_cast<QLineEdit*>(child);
            if (edit && edit->isVisible() && edit->hasFrame() && edit->styleSheet().isEmpty() &&
                !edit->testAttribute(Qt::WA_TranslucentBackground) &&
                edit->geometry().adjusted(inset, inset, -inset, -inset).contains(dirty))
                return true;
        }
        return false;
    }
};

}  // namespace

void LightenGroupBoxPaint(QGroupBox* box) {
    static QPointer<QStyle> style;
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
