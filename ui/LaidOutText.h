#pragma once
// A line of text shaped once and drawn again and again, as QPainter::drawText(rect, alignment,
// text) draws it: the same glyphs in the same places, pixel for pixel. QPainter::drawText
// shapes its text anew at every call; a label that a widget draws at every paint with the same
// text need not.

#include <QFont>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QPaintDevice;
class QTextLayout;

namespace kx72 {

class LaidOutText {
public:
    // Laid out in the font as a painter on the device draws it (QPainter::font()).
    LaidOutText(const QString& text, const QFont& font, const QPaintDevice* device);
    ~LaidOutText();
    LaidOutText(LaidOutText&&) noexcept;
    LaidOutText& operator=(LaidOutText&&) noexcept;

    // Whether a text is drawn here as QPainter::drawText draws it: one line, left to right,
    // without a mnemonic, a tab or a line break. Others are for QPainter::drawText.
    static bool Plain(const QString& text);

    const QString& text() const { return text_; }
    const QFont& font() const { return font_; }

    // As QPainter::drawText(rect, alignment, text), alignment being one of each direction (a
    // leading and trailing alignment as left to right), with the painter's pen.
    void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const;

private:
    QString text_;
    QFont font_;
    std::unique_ptr<QTextLayout> layout_;
};

}  // namespace kx72
