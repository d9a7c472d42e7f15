/*
 * Lays out one line of text once, so that it can be drawn repeatedly without being laid out again.
 * The constructor builds the line, and draw() only works out its place in the given rectangle and
 * clips it where it does not fit. Plain() tells which texts suit this single left-to-right line.
 */
#include "LaidOutText.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace kx72 {

LaidOutText::LaidOutText(const QString& text, const QFont& font, const QPaintDevice* device)
    : text_(text), font_(font), layout_(std::make_unique<QTextLayout>(text, font, device)) {
    // As QPainter::drawText lays out a line in a rectangle: left to right, aligned by position
    // (not by the layout), as wide as it comes.
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout_->setTextOption(option);
    // Keeps the shaped glyphs after endLayout(), so draw() can reuse them.
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    QTextLine line = layout_->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout_->endLayout();
}

LaidOutText::~LaidOutText() = default;
// A moved-from object has no layout left, so draw() must not be called on it until it is assigned
// again.
LaidOutText::LaidOutText(LaidOutText&&) noexcept = default;
LaidOutText& LaidOutText::operator=(LaidOutText&&) noexcept = default;

// One such character anywhere is enough to refuse: "25.3" passes, "A&B" and an empty text do not.
bool LaidOutText::Plain(const QString& text) {
    return !text.isEmpty() && !text.isRightToLeft() &&
           std::none_of(text.begin(), text.end(), [](QChar c) {
               return c == u'&' || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) ||
                      c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
           });
}

void LaidOutText::draw(QPainter& painter, const QRectF& r, Qt::Alignment alignment) const {
    const QTextLine line = layout_->lineAt(0);
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment);
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    const qreal yoff = (align & Qt::AlignBottom)    ? r.height() - height
                       : (align & Qt::AlignVCenter) ? (r.height() - height) / 2
                                                    : 0;
    const qreal boundsX = (align & Qt::AlignRight)     ? r.width() - width
                          : (align & Qt::AlignHCenter) ? (r.width() - width) / 2
                                                       : 0;
    // A text wider or higher than its rectangle is cut at its edge, as QPainter cuts it.
    const bool cut = !r.contains(QRectF(r.x() + boundsX, r.y() + yoff, width, height));
    if (cut) {
        painter.save();
        // Intersecting keeps a clip the caller has already set.
        painter.setClipRect(r, Qt::IntersectClip);
    }
    // The fit is judged by the natural width but the start by the advance, and the two can differ:
    // right-aligned in 100, a width of 52 puts the bounds at 48, while an advance of 50 starts the
    // text at 50.
    const qreal advance = line.horizontalAdvance();
    const qreal xoff = (align & Qt::AlignRight)     ? r.width() - advance
                       : (align & Qt::AlignHCenter) ? (r.width() - advance) / 2
                                                    : 0;
    line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
    if (cut)
        painter.restore();
}

}  // namespace kx72
