/*
 * Answers size requests and paints from a short, most-recent-first list of texts, each entry
 * filled in lazily by the first call that needs a hint or a layout. sizeHint, minimumSizeHint and
 * paintEvent all reach the list through kept(), which empties it when the label's look has
 * changed. Pixmaps, movies and whatever drawnHere() refuses go to QLabel.
 */
#include "ReadingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "LaidOutText.h"

namespace kx72 {

ReadingLabel::ReadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

ReadingLabel::~ReadingLabel() = default;

ReadingLabel::Look ReadingLabel::currentLook() const {
    return Look{font(),       alignment(),       margin(),   indent(),
                frameWidth(), contentsMargins(), wordWrap(), textFormat()};
}

ReadingLabel::Kept& ReadingLabel::kept(const QString& text) const {
    const Look look = currentLook();
    // look_ starts empty, so the first call lands here too. Comparing on every call also catches
    // setters, such as setIndent, that changeEvent does not watch.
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
    // Dropping the last entry first keeps the list at eight. The reference handed out holds only
    // until the next call of kept(), which may move or remove entries.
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
    // An indent of -1, QLabel's default, passes this test; only a set, positive one is left to
    // QLabel.
    if (t.isEmpty() || !isEnabled() || !pixmap().isNull() || movie() || wordWrap() ||
        frameWidth() != 0 || margin() != 0 || indent() > 0 || !styleSheet().isEmpty() ||
        style()->inherits("QStyleSheetStyle"))
        return false;
    if (textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText ||
        (textFormat() == Qt::AutoText && Qt::mightBeRichText(t)))
        return false;
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        return false;
    return LaidOutText::Plain(t);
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
        // Made with the painter's font for this widget; later paints of the same text reuse it
        // until the entry goes.
        k.layout = std::make_unique<LaidOutText>(k.text, painter.font(), this);
    }
    k.layout->draw(painter, QRectF(contentsRect()), alignment());
}

}  // namespace kx72
