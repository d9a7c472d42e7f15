/*
 * Builds the main window's controls from a single table. ApplyMainLayout() walks the rows of
 * MainLayoutTable() in order: CreateControl() makes the widget for a row's kind, then name,
 * position, font, tooltip and colour are applied alike to all. Controls are found by name, both
 * for a row's container and for the tab order set at the end, and the same map of names goes back
 * to the caller. A name that is not in the map makes at() throw, so the table and MainTabOrder()
 * must be changed together.
 */
#include "MainLayout.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <memory>

#include "Fonts.h"
#include "GroupBoxPaint.h"
#include "PortList.h"

namespace kx72 {

namespace {

using K = ControlKind;
using E = ListEntries;

// QT_TRANSLATE_NOOP only marks a text for the translation tools and leaves the pointer as it is;
// CaptionText() looks up the translation when the control is made.
const char* const kRangeTip = QT_TRANSLATE_NOOP("MainLayout", "设置范围为(-12.8~12.7)");
// Not marked for translation, so the lookup returns it unchanged.
const char* const kFrameRangeTip = "(-12.8-12.7)";
const char* const kNo43000Tip = QT_TRANSLATE_NOOP("MainLayout", "不支持43000");
// Shown in the edit field of the sensor type lists while nothing is chosen. It is not an entry, so
// it can never be picked.
const char* const kChoose = QT_TRANSLATE_NOOP("MainLayout", "请选择");

}  // namespace

// The table is built on the first call and shared afterwards. A container's row must stand before
// the rows inside it, because the parent is looked up while the rows are worked through. Positions
// are in twips and, for a row with a container, count from that container's corner. A font size of
// 0 means the window's font. A new control that takes the focus needs a place in MainTabOrder() as
// well.
const std::vector<ControlRow>& MainLayoutTable() {
    // clang-format off
    static const std::vector<ControlRow> table = {
        // name, kind, container, caption, left, top, width, height, font pt, tooltip, entries, notes, colour
        {"Label5", K::Label, nullptr, QT_TRANSLATE_NOOP("MainLayout", "KX72-P调试软件"), 225, 120, 10260, 615, 27.75, nullptr, E::None, Bold | Centred, 0x0000FF},
        {"Frame1", K::Frame, nullptr, QT_TRANSLATE_NOOP("MainLayout", "通迅口"), 240, 840, 3930, 1095, 9, nullptr, E::None, NoNote, kDefaultColour},
        {"Frame3", K::Frame, nullptr, QT_TRANSLATE_NOOP("MainLayout", "实时温度(℃)"), 270, 2160, 3135, 1755, 10.5, nullptr, E::None, NoNote, kDefaultColour},
        {"Frame2", K::Frame, nullptr, QT_TRANSLATE_NOOP("MainLayout", "偏移值设置"), 3600, 2160, 3135, 1755, 10.5, kFrameRangeTip, E::None, NoNote, kDefaultColour},
        {"Frame4", K::Frame, nullptr, QT_TRANSLATE_NOOP("MainLayout", "传感器类型设置"), 6840, 2115, 3675, 1755, 10.5, kFrameRangeTip, E::None, NoNote, kDefaultColour},
        {"Frame5", K::Frame, nullptr, QT_TRANSLATE_NOOP("MainLayout", "站地址设置"), 270, 3960, 3135, 855, 10.5, nullptr, E::None, NoNote, kDefaultColour},
        {"Frame7", K::Frame, nullptr, QT_TRANSLATE_NOOP("MainLayout", "波特率"), 3600, 3960, 3135, 855, 10.5, nullptr, E::None, NoNote, kDefaultColour},
        {"Frame6", K::Frame, nullptr, QT_TRANSLATE_NOOP("MainLayout", "模块温度"), 6840, 3960, 3135, 855, 10.5, nullptr, E::None, NoNote, kDefaultColour},
        {"txtMonitor", K::Monitor, nullptr, QT_TRANSLATE_NOOP("MainLayout", "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n"), 270, 4860, 10230, 1605, 9, nullptr, E::None, NoNote, kDefaultColour},
        {"Command23", K::Button, nullptr, "CLR", 9405, 4815, 825, 330, 0, nullptr, E::None, OnTop, kDefaultColour},

        {"ComboPort", K::List, "Frame1", "", 120, 240, 975, 300, 9, nullptr, E::None, RebuiltOnOpen, kDefaultColour},
        {"Combt", K::List, "Frame1", "", 1200, 240, 1215, 330, 10.5, kNo43000Tip, E::BaudRates, NoNote, kDefaultColour},
        {"Command1", K::Button, "Frame1", QT_TRANSLATE_NOOP("MainLayout", "自动查找"), 2475, 225, 1335, 735, 0, QT_TRANSLATE_NOOP("MainLayout", "请先关闭串口"), E::None, NoNote, kDefaultColour},
        {"cmdClosePort", K::Button, "Frame1", QT_TRANSLATE_NOOP("MainLayout", "关闭"), 480, 600, 555, 345, 9, nullptr, E::None, NoNote, kDefaultColour},
        {"cmdOpenPort", K::Button, "Frame1", QT_TRANSLATE_NOOP("MainLayout", "打开"), 1440, 585, 585, 345, 9, nullptr, E::None, NoNote, kDefaultColour},

        {"CH1", K::TextBox, "Frame3", "", 105, 315, 1695, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command8", K::Button, "Frame3", QT_TRANSLATE_NOOP("MainLayout", "读取"), 2025, 315, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"CH2", K::TextBox, "Frame3", "", 90, 765, 1695, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command9", K::Button, "Frame3", QT_TRANSLATE_NOOP("MainLayout", "读取"), 2010, 765, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command12", K::Button, "Frame3", QT_TRANSLATE_NOOP("MainLayout", "读取所有"), 675, 1260, 1665, 375, 10.5, nullptr, E::None, NoNote, kDefaultColour},

        {"Command3", K::Button, "Frame2", QT_TRANSLATE_NOOP("MainLayout", "设置"), 120, 360, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"just1", K::TextBox, "Frame2", "0", 1080, 360, 855, 375, 0, kRangeTip, E::None, NoNote, kDefaultColour},
        {"Command2", K::Button, "Frame2", QT_TRANSLATE_NOOP("MainLayout", "读取"), 2160, 360, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command13", K::Button, "Frame2", QT_TRANSLATE_NOOP("MainLayout", "设置"), 135, 810, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"just2", K::TextBox, "Frame2", "0", 1095, 810, 855, 375, 0, kRangeTip, E::None, NoNote, kDefaultColour},
        {"Command14", K::Button, "Frame2", QT_TRANSLATE_NOOP("MainLayout", "读取"), 2175, 810, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command19", K::Button, "Frame2", QT_TRANSLATE_NOOP("MainLayout", "设置所有"), 135, 1260, 1350, 375, 10.5, nullptr, E::None, NoNote, kDefaultColour},
        {"Command22", K::Button, "Frame2", QT_TRANSLATE_NOOP("MainLayout", "读取所有"), 1620, 1260, 1395, 375, 10.5, nullptr, E::None, NoNote, kDefaultColour},
        {"Command24", K::Button, "Frame2", "Reset", 2340, 0, 780, 330, 9, nullptr, E::None, NoNote, kDefaultColour},

        {"Command26", K::Button, "Frame4", QT_TRANSLATE_NOOP("MainLayout", "设置"), 135, 360, 735, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Array_type_CH1", K::EditableList, "Frame4", kChoose, 990, 360, 1215, 330, 10.5, nullptr, E::SensorTypes, NothingChosen, kDefaultColour},
        {"Command27", K::Button, "Frame4", QT_TRANSLATE_NOOP("MainLayout", "读取CH1"), 2295, 360, 1230, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command41", K::Button, "Frame4", QT_TRANSLATE_NOOP("MainLayout", "设置"), 135, 855, 735, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Array_type_CH2", K::EditableList, "Frame4", kChoose, 975, 855, 1215, 330, 10.5, nullptr, E::SensorTypes, NothingChosen, kDefaultColour},
        {"Command40", K::Button, "Frame4", QT_TRANSLATE_NOOP("MainLayout", "读取CH2"), 2295, 855, 1230, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command15", K::Button, "Frame4", QT_TRANSLATE_NOOP("MainLayout", "设置所有"), 135, 1260, 1350, 375, 10.5, nullptr, E::None, NoNote, kDefaultColour},
        {"Command11", K::Button, "Frame4", QT_TRANSLATE_NOOP("MainLayout", "读取所有"), 1620, 1260, 1395, 375, 10.5, nullptr, E::None, NoNote, kDefaultColour},
        {"Command10", K::Button, "Frame4", "Reset", 2745, 0, 780, 330, 9, nullptr, E::None, NoNote, kDefaultColour},

        {"Command21", K::Button, "Frame5", QT_TRANSLATE_NOOP("MainLayout", "设置"), 120, 360, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"fhGPRSaddr", K::TextBox, "Frame5", "1", 1080, 360, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command20", K::Button, "Frame5", QT_TRANSLATE_NOOP("MainLayout", "读取"), 2160, 360, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},

        {"Command6", K::Button, "Frame7", QT_TRANSLATE_NOOP("MainLayout", "设置"), 120, 360, 735, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"bt", K::List, "Frame7", "", 960, 360, 1215, 330, 10.5, kNo43000Tip, E::BaudRates, NothingChosen, kDefaultColour},
        {"Command7", K::Button, "Frame7", QT_TRANSLATE_NOOP("MainLayout", "读取"), 2280, 360, 735, 375, 0, nullptr, E::None, NoNote, kDefaultColour},

        {"NtcTemp", K::TextBox, "Frame6", "1", 240, 360, 1695, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
        {"Command25", K::Button, "Frame6", QT_TRANSLATE_NOOP("MainLayout", "读取"), 2160, 360, 855, 375, 0, nullptr, E::None, NoNote, kDefaultColour},
    };
    // clang-format on
    return table;
}

// Used by both Combt and bt, so a position in one list means the same rate in the other. Adding or
// moving an entry shifts the positions in both.
const std::vector<QString>& BaudRateEntries() {
    static const std::vector<QString> entries = {"300",   "600",   "1200",  "2400",
                                                 "4800",  "9600",  "19200", "38400",
                                                 "43000", "56000", "57600", "115200"};
    return entries;
}

// Shared by the lists of both channels, so a position means the same type in each.
const std::vector<QString>& SensorTypeEntries() {
    static const std::vector<QString> entries = {"PT100", "PT1000"};
    return entries;
}

// The order in which Tab moves through the window, which differs from the order of the table. It
// names every control of the table once, except the label and the frames.
const std::vector<const char*>& MainTabOrder() {
    static const std::vector<const char*> order = {
        "txtMonitor", "Command21",    "Command20",      "Command6",       "Command7",  "fhGPRSaddr",
        "bt",         "cmdClosePort", "cmdOpenPort",    "ComboPort",      "just1",     "Command2",
        "Command3",   "CH1",          "Command8",       "Combt",          "Command1",  "Command9",
        "CH2",        "Command12",    "Command13",      "Command14",      "just2",     "Command19",
        "Command22",  "Command23",    "Command24",      "Command10",      "Command11", "Command15",
        "Command41",  "Command40",    "Array_type_CH2", "Array_type_CH1", "Command27", "Command26",
        "Command25",  "NtcTemp",
    };
    return order;
}

namespace {

// The table's texts are marked for translation where they stand and shown in the program's
// language; an empty caption or a number stays as it is.
QString CaptionText(const char* text) {
    // The text must not be null, as its first character is read; ApplyMainLayout() tests a tooltip
    // before it passes it on.
    return *text ? QCoreApplication::translate("MainLayout", text) : QString();
}

// Returns a reference, so the empty list for rows without entries is static as well.
const std::vector<QString>& EntriesOf(ListEntries entries) {
    static const std::vector<QString> none;
    switch (entries) {
        case ListEntries::BaudRates:
            return BaudRateEntries();
        case ListEntries::SensorTypes:
            return SensorTypeEntries();
        case ListEntries::None:
            break;
    }
    return none;
}

// A control inside a frame shows only a tooltip of its own. Qt passes a tooltip request that
// a control does not answer on to its frame, so the frame's tooltip would show over every
// button and box inside it.
class OwnTooltipOnly : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends the request here, so Qt does not offer it to the frame. The frame itself
    // has no such filter and still shows its tooltip where no control covers it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->toolTip().isEmpty()) {
            // Takes down a tooltip that may still be showing from the control the pointer was over
            // before.
            QToolTip::hideText();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Typed text is not a choice: only an entry picked from the list (or set by a reply) is
// chosen, and text typed over it leaves no entry chosen (position -1) while the typed text
// stays. Qt would keep the old position, complete the text inline, and choose the entry that
// matches the text when the box loses focus or Enter is pressed; all three are undone here.
void TypedTextIsNotAChoice(QComboBox& list) {
    struct State {
        bool typed = false;      // text typed since the last real choice
        bool finishing = false;  // inside the box's editingFinished
    };
    // The handlers below each hold a copy of this pointer, so the state lives as long as their
    // connections.
    auto state = std::make_shared<State>();
    auto* edit = new QLineEdit(&list);
    // Connected before the list's own handler, which setLineEdit adds next.
    QObject::connect(edit, &QLineEdit::editingFinished, &list,
                     [state] { state->finishing = true; });
    list.setLineEdit(edit);
    // The completer hangs on the line edit, so it can be taken away only once the edit is in
    // place.
    list.setCompleter(nullptr);
    // Qt calls handlers in the order they were connected, so this one runs after the list's own.
    // If "PT100" was typed and the box loses focus, the first handler sets finishing, the list
    // then chooses the matching entry 0, and this one sees typed still set, goes back to -1 and
    // restores the text.
    QObject::connect(edit, &QLineEdit::editingFinished, &list, [state, &list, edit] {
        if (state->typed && list.currentIndex() >= 0) {
            const QString typed = edit->text();
            list.setCurrentIndex(-1);  // this clears the text, so it is put back
            edit->setText(typed);
        }
        // Cleared last, so that the change to -1 just above does not reset typed. A second loss of
        // focus is then undone in the same way.
        state->finishing = false;
    });
    // A change of position from a pick or from code is a real choice and ends the typed state. One
    // made while editing finishes is only the list matching the text, so it does not count.
    QObject::connect(&list, &QComboBox::currentIndexChanged, &list, [state] {
        if (!state->finishing)
            state->typed = false;
    });
    QObject::connect(edit, &QLineEdit::textEdited, &list,
                     [state, &list, edit](const QString& typed) {
                         // Only the first edit over a chosen entry gets in here. With "PT1000"
                         // chosen, deleting the last 0 leaves "PT100": the position goes to -1,
                         // which clears the text, so text and cursor are put back. setText() does
                         // not emit textEdited, so the handler does not call itself.
                         if (list.currentIndex() >= 0) {
                             const int cursor = edit->cursorPosition();
                             list.setCurrentIndex(-1);
                             edit->setText(typed);
                             edit->setCursorPosition(cursor);
                         }
                         // Must come after setCurrentIndex(-1), whose change of position sets
                         // typed to false through the handler above.
                         state->typed = true;
                     });
}

// Makes the bare widget with what belongs to its kind; what all kinds share is set in
// ApplyMainLayout(). The parent owns the result. The caller uses the pointer without a test, so a
// new kind needs a case here.
QWidget* CreateControl(const ControlRow& row, QWidget* parent) {
    const QString caption = CaptionText(row.caption);
    switch (row.kind) {
        case K::Label: {
            auto* label = new QLabel(caption, parent);
            if (row.notes & Centred)
                label->setAlignment(Qt::AlignCenter);
            return label;
        }
        case K::Frame:
            return new QGroupBox(caption, parent);
        case K::Monitor: {
            auto* monitor = new QPlainTextEdit(parent);
            monitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            monitor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Long lines wrap at the box's width, as a multi-line box with only a vertical
            // scroll bar does.
            monitor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            // Tab would otherwise insert a tab character, and the focus would be stuck in the
            // monitor, which comes first in the tab order.
            monitor->setTabChangesFocus(true);
            // The monitor is a trace, not a document: no undo history to grow with it.
            monitor->setUndoRedoEnabled(false);
            monitor->setPlainText(caption);
            return monitor;
        }
        case K::TextBox: {
            auto* box = new QLineEdit(caption, parent);
            box->setAlignment(Qt::AlignCenter);
            return box;
        }
        case K::List:
        case K::EditableList: {
            // Handled through the QComboBox base from here on, so both sorts of list share the
            // steps below.
            auto* list = (row.notes & RebuiltOnOpen) ? new PortList(parent) : new QComboBox(parent);
            if (row.kind == K::EditableList) {
                // This gives the list a line edit of its own, which TypedTextIsNotAChoice() then
                // replaces with one it has connected first.
                list->setEditable(true);
                // Typed text never becomes a new entry; the entries are fixed.
                list->setInsertPolicy(QComboBox::NoInsert);
                TypedTextIsNotAChoice(*list);
            }
            for (const QString& entry : EntriesOf(row.entries)) list->addItem(entry);
            // Has to follow the entries, because a list chooses its first entry when that is
            // added. Without the note that choice stays: Combt starts at "300", while bt starts
            // with nothing chosen.
            if (row.notes & NothingChosen)
                list->setCurrentIndex(-1);
            // Comes after the position is set to -1, which would clear the text again. Setting it
            // from code does not count as typing, so the hint leaves the typed state alone.
            if (row.kind == K::EditableList)
                list->setEditText(caption);
            return list;
        }
        case K::Button:
            return new QPushButton(caption, parent);
    }
    return nullptr;
}

}  // namespace

// The window owns every widget made here; the returned map only points to them and must not be
// used after the window is gone.
std::map<QString, QWidget*> ApplyMainLayout(QWidget& window) {
    const QFont windowFont = SongFont(kWindowFontPt);
    window.setFont(windowFont);

    std::map<QString, QWidget*> controls;
    // One filter serves all the controls inside frames and belongs to the window, so it lives as
    // long as they are in use.
    auto* ownTooltipOnly = new OwnTooltipOnly(&window);
    for (const ControlRow& row : MainLayoutTable()) {
        // Throws if the container's row has not been worked through yet, which is why the frames
        // come first in the table.
        QWidget* parent = row.container ? controls.at(QString::fromUtf8(row.container)) : &window;
        QWidget* control = CreateControl(row, parent);
        control->setObjectName(QString::fromUtf8(row.name));
        control->setGeometry(TwipsToPixels(row.left), TwipsToPixels(row.top),
                             TwipsToPixels(row.width), TwipsToPixels(row.height));
        // Every control names its font: one without a size of its own takes the window's,
        // not its frame's.
        control->setFont(row.fontPt > 0 ? SongFont(row.fontPt, row.notes & Bold) : windowFont);
        if (row.tooltip)
            control->setToolTip(CaptionText(row.tooltip));
        if (row.container)
            control->installEventFilter(ownTooltipOnly);
        if (row.colour != kDefaultColour) {
            QPalette palette = control->palette();
            // The colour is read as 0xRRGGBB, so the title's 0x0000FF is blue. WindowText is the
            // palette role a label draws its text in.
            palette.setColor(QPalette::WindowText, QColor::fromRgb(static_cast<QRgb>(row.colour)));
            control->setPalette(palette);
        }
        // The CLR button overlaps the top edge of the monitor: it spans 4815 to 5145 twips from
        // the top and the monitor begins at 4860. It has to lie above the monitor to be seen and
        // clicked.
        if (row.notes & OnTop)
            control->raise();
        if (auto* frame = qobject_cast<QGroupBox*>(control))
            LightenGroupBoxPaint(frame);
        controls[control->objectName()] = control;
    }

    const auto& order = MainTabOrder();
    // Each call places the second control straight after the first, so the chain has to be built
    // from front to back in neighbouring pairs, beginning with entries 0 and 1.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(controls.at(QString::fromUtf8(order[i - 1])),
                             controls.at(QString::fromUtf8(order[i])));
    }
    return controls;
}

}  // namespace kx72
