#pragma once
// A label for a reading that changes with every sample and keeps coming back to the same few
// texts (25.3, 25.4, 25.3 ...). A plain QLabel shapes its text again for every size it is
// asked and for every paint. Here each text is laid out once and kept, with the sizes the
// label has for it: a text seen lately is measured and drawn from what was kept, pixel for
// pixel as QLabel draws it. What this does not draw itself (a style sheet, rich text, a
// frame, a margin, a disabled label) QLabel draws.

#include <QFont>
#include <QLabel>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kx72 {

class LaidOutText;

class ReadingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ReadingLabel(const QString& text, QWidget* parent = nullptr);
    ~ReadingLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The texts kept, the most recent first.
    static constexpr std::size_t kKept = 8;
    // How often a text was laid out for a paint, and measured for its sizes, since the start:
    // once per text while it stays among those kept.
    int layoutsMade() const { return layoutsMade_; }
    int measurementsMade() const { return measurementsMade_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Kept {
        QString text;
        std::unique_ptr<LaidOutText> layout;  // at its first paint
        std::optional<QSize> hint, minimumHint;
    };
    // What the sizes and the layout of a text follow besides the text; a change lets go of
    // everything kept.
    struct Look {
        QFont font;
        Qt::Alignment alignment;
        int margin = 0, indent = 0, frameWidth = 0;
        QMargins contents;
        bool wordWrap = false;
        Qt::TextFormat format = Qt::AutoText;
        bool operator==(const Look&) const = default;
    };
    Look currentLook() const;
    Kept& kept(const QString& text) const;
    // The label as this draws it: a plain line of text, nothing around it.
    bool drawnHere() const;

    mutable std::vector<Kept> kept_;
    mutable std::optional<Look> look_;
    mutable int layoutsMade_ = 0, measurementsMade_ = 0;
};

}  // namespace kx72
