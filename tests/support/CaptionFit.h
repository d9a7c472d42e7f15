#pragma once
// Whether every caption fits its control with the font the control really has: the text of
// buttons, check boxes, labels, list entries and frame titles against the room the style
// gives it. A fixed layout cuts a caption that does not fit; a longer language shows it.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <algorithm>
#include <string>
#include <vector>

namespace kx72::test {

struct CaptionMisfit {
    QString widget;  // objectName, or the class when it has none
    QString text;
    int needed;
    int room;
};

inline std::string Describe(const std::vector<CaptionMisfit>& misfits) {
    std::string out;
    for (const CaptionMisfit& m : misfits) {
        out += m.widget.toStdString() + " \"" + m.text.toStdString() + "\" needs " +
               std::to_string(m.needed) + " px, has " + std::to_string(m.room) + "\n";
    }
    return out;
}

namespace detail {

inline QString NameOf(const QWidget& w) {
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className())
                                    : w.objectName();
}

// The widest line; an ampersand that marks a mnemonic takes no room.
inline int TextWidth(const QFontMetrics& metrics, QString text) {
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    int widest = 0;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n"))))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

}  // namespace detail

// Every shown control under root whose caption is wider than its room.
inline std::vector<CaptionMisfit> CaptionsThatDoNotFit(const QWidget& root) {
    std::vector<CaptionMisfit> misfits;
    const auto check = [&misfits](const QWidget& w, const QString& text, int needed, int room) {
        if (needed > room)
            misfits.push_back({detail::NameOf(w), text, needed, room});
    };
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root) || w->width() <= 0)
            continue;
        const QFontMetrics metrics = w->fontMetrics();
        if (const auto* b = qobject_cast<const QPushButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            const QRect room =
                b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            check(*w, b->text(), detail::TextWidth(metrics, b->text()) + icon, room.width());
        } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            const auto* b = static_cast<const QAbstractButton*>(w);
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            const QStyle::SubElement element = qobject_cast<const QCheckBox*>(w)
                                                   ? QStyle::SE_CheckBoxContents
                                                   : QStyle::SE_RadioButtonContents;
            const QRect room = b->style()->subElementRect(element, &option, b);
            check(*w, b->text(), detail::TextWidth(metrics, b->text()), room.width());
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            // Wrapped and rich text flow to the label's width; a plain line does not.
            if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText ||
                (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
                continue;
            check(*w, l->text(), detail::TextWidth(metrics, l->text()),
                  l->contentsRect().width() - 2 * l->margin());
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            if (g->title().isEmpty())
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(g);
            option.text = g->title();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, g);
            // The title ends before the frame's edge and before any control that stands on the
            // title's line (the frames' Reset buttons); controls just below it may touch it.
            int room = g->width() - label.left();
            for (const QWidget* child : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->isVisibleTo(&root) && child->geometry().top() < label.center().y() &&
                    child->geometry().left() >= label.left())
                    room = std::min(room, child->geometry().left() - label.left());
            }
            check(*w, g->title(), detail::TextWidth(g->fontMetrics(), g->title()), room);
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(c);
            option.editable = c->isEditable();
            option.subControls = QStyle::SC_All;
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, c);
            QStringList texts;
            for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
            if (c->isEditable())
                texts << c->currentText();
            for (const QString& text : texts) {
                if (!text.isEmpty())
                    check(*w, text, detail::TextWidth(metrics, text), field.width());
            }
        }
    }
    return misfits;
}

}  // namespace kx72::test
