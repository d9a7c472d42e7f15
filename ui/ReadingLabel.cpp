#include "ReadingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace kx72 {

ReadingLabel::ReadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

ReadingLabel::~ReadingLabel() = default;

ReadingLabel::Look ReadingLabel::currentLook() const {
    return Look{font(),       alignment(),       margin(),   indent(),
                frameWidth(), contentsMargins(), wordWrap(), textFormat()};
}

ReadingLabel::Kept& ReadingLabel::kept(const QString& text) const {
    const Look look = currentLook();
    if (look_ != look) {
        kept_.clear();
        look_ = look;
    }
    const auto found =
        std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.text == text; });
    if (found != kept_.end()) {
        // The most recent first: the one that goes is the one least lately seen.
        std::rotate(kept_.begin(), found, found + 1);
        return kept_.front();
    }
    if (kept_.size() == kKept)
        kept_.pop_back();
    kept_.insert(kept_.begin(), Kept{text, nullptr, std::nullopt, std::nullopt});
    return kept_.front();
}

QSize ReadingLabel::sizeHint() const {
    if (!pixmap().isNull() || movie())
        return QLabel::sizeHint();
    Kept& k = kept(text());
    if (!k.hint) {
        ++measurementsMade_;
        k.hint = QLabel::sizeHint();
    }
    return *k.hint;
}

QSize ReadingLabel::minimumSizeHint() const {
    if (!pixmap().isNull() || movie())
        return QLabel::minimumSizeHint();
    Kept& k = kept(text());
    if (!k.minimumHint) {
        ++measurementsMade_;
        k.minimumHint = QLabel::minimumSizeHint();
    }
    return *k.minimumHint;
}

void ReadingLabel::changeEvent(QEvent* event) {
    // A style (a style sheet too) may give other fonts or room: nothing kept holds.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        kept_.clear();
    QLabel::changeEvent(event);
}

bool ReadingLabel::drawnHere() const {
    const QString t = text();
    if (t.isEmpty() || !isEnabled() || !pixmap().isNull() || movie() || wordWrap() ||
        frameWidth() != 0 || margin() != 0 || indent() > 0 || !styleSheet().isEmpty() ||
        style()->inherits("QStyleSheetStyle") || t.isRightToLeft())
        return false;
    if (textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText ||
        (textFormat() == Qt::AutoText && Qt::mightBeRichText(t)))
        return false;
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        return false;
    // One line, no mnemonic, no tab, no variants: what QPainter::drawText lays out as it stands.
    return std::none_of(t.begin(), t.end(), [](QChar c) {
        return c == u'&' || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

void ReadingLabel::paintEvent(QPaintEvent* event) {
    if (!drawnHere()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));

    Kept& k = kept(text());
    if (!k.layout) {
        ++layoutsMade_;
        // As QPainter::drawText lays out a line of text in a rectangle: left to right, aligned
        // by position (not by the layout), as wide as it comes.
        k.layout = std::make_unique<QTextLayout>(k.text, painter.font(), this);
        QTextOption textOption;
        textOption.setTextDirection(Qt::LeftToRight);
        textOption.setAlignment(Qt::AlignLeft);
        k.layout->setTextOption(textOption);
        k.layout->setCacheEnabled(true);
        k.layout->beginLayout();
        QTextLine line = k.layout->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        k.layout->endLayout();
    }
    const QTextLine line = k.layout->lineAt(0);
    const QRectF r(contentsRect());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    const qreal yoff = (align & Qt::AlignBottom)    ? r.height() - height
                       : (align & Qt::AlignVCenter) ? (r.height() - height) / 2
                                                    : 0;
    const qreal boundsX = (align & Qt::AlignRight)     ? r.width() - width
                          : (align & Qt::AlignHCenter) ? (r.width() - width) / 2
                                                       : 0;
    // A text wider or higher than the label is cut at its edge, as QPainter cuts it.
    if (!r.contains(QRectF(r.x() + boundsX, r.y() + yoff, width, height)))
        painter.setClipRect(r, Qt::IntersectClip);
    const qreal advance = line.horizontalAdvance();
    const qreal xoff = (align & Qt::AlignRight)     ? r.width() - advance
                       : (align & Qt::AlignHCenter) ? (r.width() - advance) / 2
                                                    : 0;
    line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
}

}  // namespace kx72
