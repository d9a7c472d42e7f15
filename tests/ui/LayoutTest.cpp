// The window as laid out: every control of the table with its name, container, geometry,
// caption and tooltip; the tab order; the fonts; the title, size and border.

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <set>

#include "MainLayout.h"
#include "MainWindowFixture.h"

namespace kx72::test {
namespace {

class LayoutTest : public MainWindowTest {
protected:
    void SetUp() override {
        lib.setOpenable(1);
        load();
    }
};

const char* ClassOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return "QLabel";
        case ControlKind::Frame:
            return "QGroupBox";
        case ControlKind::Monitor:
            return "QPlainTextEdit";
        case ControlKind::TextBox:
            return "QLineEdit";
        case ControlKind::List:
        case ControlKind::EditableList:
            return "QComboBox";
        case ControlKind::Button:
            return "QPushButton";
    }
    return "";
}

QString CaptionOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* frame = qobject_cast<QGroupBox*>(w))
        return frame->title();
    if (auto* monitor = qobject_cast<QPlainTextEdit*>(w))
        return monitor->toPlainText().replace('\n', "\r\n");
    if (auto* box = qobject_cast<QLineEdit*>(w))
        return box->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->isEditable() ? list->currentText() : "";
    return "?";
}

TEST_F(LayoutTest, EveryRowOfTheTableIsACreatedControl) {
    std::set<QString> names;
    for (const ControlRow& row : MainLayoutTable()) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromUtf8(row.name);
        EXPECT_TRUE(names.insert(name).second) << "twice in the table";
        const auto found = window->findChildren<QWidget*>(name);
        ASSERT_EQ(found.size(), 1);
        QWidget* w = found[0];
        EXPECT_TRUE(w->inherits(ClassOf(row.kind)));
        // Placed in the form's inner area, under the menu bar.
        const QWidget* expectedParent =
            row.container ? window->control(QString::fromUtf8(row.container)) : window->formArea;
        EXPECT_EQ(w->parentWidget(), expectedParent);
        EXPECT_EQ(w->geometry(),
                  QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15));
        // Positions and sizes are whole pixels at 15 twips each.
        EXPECT_EQ(row.left % 15 + row.top % 15 + row.width % 15 + row.height % 15, 0);
        EXPECT_EQ(CaptionOf(w), QString::fromUtf8(row.caption));
        EXPECT_EQ(w->toolTip(), row.tooltip ? QString::fromUtf8(row.tooltip) : QString());
        EXPECT_EQ(w->font().family(), "宋体");
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), row.fontPt > 0 ? row.fontPt : 14.25);
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(names.size(), 46u);
}

// A few rows spelled out, so the table itself is checked and not only its loop.
TEST_F(LayoutTest, KeyControlsSitWhereTheLayoutSays) {
    EXPECT_EQ(window->Label5->geometry(), QRect(15, 8, 684, 41));
    EXPECT_EQ(window->Label5->text(), "KX72-P调试软件");
    EXPECT_TRUE(window->Label5->font().bold());
    EXPECT_DOUBLE_EQ(window->Label5->font().pointSizeF(), 27.75);
    EXPECT_EQ(window->Label5->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window->Label5->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    EXPECT_EQ(window->txtMonitor->geometry(), QRect(18, 324, 682, 107));
    EXPECT_EQ(window->txtMonitor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(window->Command24->parentWidget(), window->Frame2);
    EXPECT_EQ(window->Command24->geometry(), QRect(156, 0, 52, 22));
    EXPECT_EQ(window->Command1->toolTip(), "请先关闭串口");
    EXPECT_EQ(window->just1->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window->just2->toolTip(), "设置范围为(-12.8~12.7)");
    EXPECT_EQ(window->Frame4->toolTip(), "(-12.8-12.7)");
    EXPECT_EQ(window->NtcTemp->text(), "1");
    EXPECT_EQ(window->fhGPRSaddr->text(), "1");
}

TEST_F(LayoutTest, CLRStaysClickableOverTheMonitor) {
    const QRect clr = window->Command23->geometry();
    const QRect overlap = clr.intersected(window->txtMonitor->geometry());
    ASSERT_FALSE(overlap.isEmpty());
    EXPECT_EQ(window->formArea->childAt(overlap.center()), window->Command23);
}

TEST_F(LayoutTest, ListsHoldTheirEntries) {
    const QStringList rates = {"300",   "600",   "1200",  "2400",  "4800",  "9600",
                               "19200", "38400", "43000", "56000", "57600", "115200"};
    for (QComboBox* list : {window->Combt, window->bt}) {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        EXPECT_EQ(entries, rates) << list->objectName().toStdString();
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(list->toolTip(), "不支持43000");
    }
    EXPECT_EQ(window->bt->currentIndex(), -1);
    EXPECT_EQ(window->Combt->currentText(), "300");
    for (QComboBox* list : {window->Array_type_CH1, window->Array_type_CH2}) {
        EXPECT_TRUE(list->isEditable());
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(0), "PT100");
        EXPECT_EQ(list->itemText(1), "PT1000");
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_EQ(list->currentText(), "请选择");
    }
    EXPECT_FALSE(window->ComboPort->isEditable());
}

// A frame's tooltip shows over the frame itself, not over the controls inside it; a control
// with a tooltip of its own shows that one.
TEST_F(LayoutTest, TooltipsShowOnlyOverTheirOwnControl) {
    auto editOf = [this](const char* list) { return widget<QComboBox>(list)->lineEdit(); };
    const std::vector<std::pair<QWidget*, QString>> cases = {
        {button("Command3"), QString()},
        {button("Command24"), QString()},
        {editOf("Array_type_CH1"), QString()},
        {button("Command15"), QString()},
        {widget("just1"), QStringLiteral("设置范围为(-12.8~12.7)")},
        {widget("Frame2"), QStringLiteral("(-12.8-12.7)")},
        {widget("Frame4"), QStringLiteral("(-12.8-12.7)")},
    };
    // Qt hides a tip only after a delay; the test hides it at once.
    auto hideTip = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::ToolTip)
                w->hide();
    };
    for (const auto& [target, tip] : cases) {
        hideTip();
        ASSERT_FALSE(QToolTip::isVisible());
        const QPoint at(3, 3);
        QHelpEvent hover(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &hover);
        EXPECT_EQ(QToolTip::isVisible(), !tip.isEmpty()) << target->objectName().toStdString();
        if (!tip.isEmpty()) {
            EXPECT_EQ(QToolTip::text(), tip) << target->objectName().toStdString();
        }
    }
    hideTip();
}

TEST_F(LayoutTest, TabMovesThroughTheControlsInOrder) {
    const QStringList expected = {
        "txtMonitor", "Command21",    "Command20",      "Command6",       "Command7",  "fhGPRSaddr",
        "bt",         "cmdClosePort", "cmdOpenPort",    "ComboPort",      "just1",     "Command2",
        "Command3",   "CH1",          "Command8",       "Combt",          "Command1",  "Command9",
        "CH2",        "Command12",    "Command13",      "Command14",      "just2",     "Command19",
        "Command22",  "Command23",    "Command24",      "Command10",      "Command11", "Command15",
        "Command41",  "Command40",    "Array_type_CH2", "Array_type_CH1", "Command27", "Command26",
        "Command25",  "NtcTemp"};
    QStringList seen;
    QWidget* w = window->txtMonitor;
    do {
        // Inner parts (an editable list's text field) stand in for their list.
        if ((w->focusPolicy() & Qt::TabFocus) && window->control(w->objectName()) == w)
            seen << w->objectName();
        w = w->nextInFocusChain();
    } while (w != window->txtMonitor && seen.size() <= expected.size());
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(window->txtMonitor->tabChangesFocus());
}

TEST_F(LayoutTest, FocusStartsInTheMonitor) {
    EXPECT_EQ(window->focusWidget(), window->txtMonitor);
}

TEST_F(LayoutTest, ChineseCaptionsGetACjkFace) {
    const std::set<QString> songFaces = {"SimSun", "NSimSun", "Noto Serif CJK SC", "AR PL UMing CN",
                                         "Noto Sans CJK SC"};
    for (QWidget* w : std::vector<QWidget*>{window.get(), window->Label5, window->Frame3,
                                            widget("Command12"), window->txtMonitor}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QFontInfo info(w->font());
        EXPECT_TRUE(songFaces.count(info.family())) << info.family().toStdString();
        const QFontMetrics metrics(w->font());
        for (QChar c : QStringLiteral("调试软件实时温度偏移值传感器类型")) {
            EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
        }
    }
}

TEST_F(LayoutTest, WindowHasItsTitleFixedSizeAndOnlyTheCloseBox) {
    EXPECT_EQ(window->windowTitle(), "KX72 调试软件 WWW.CORVANE.EXAMPLE");
    // The inner area keeps the layout's size; the window grows by the menu bar above it.
    EXPECT_EQ(window->formArea->size(), QSize(709, 447));
    EXPECT_EQ(window->formArea->pos(), QPoint(0, window->menuBar->height()));
    EXPECT_GT(window->menuBar->height(), 0);
    EXPECT_EQ(window->size(), QSize(709, 447 + window->menuBar->height()));
    EXPECT_EQ(window->minimumSize(), window->size());
    EXPECT_EQ(window->maximumSize(), window->size());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_DOUBLE_EQ(window->font().pointSizeF(), 14.25);
}

// The window and its two timers are found by their window names too, like every control.
TEST_F(LayoutTest, WindowAndItsTimersCarryTheirNames) {
    EXPECT_EQ(window->objectName(), "frmMain");
    EXPECT_EQ(window->findChild<Timer*>("Timer1"), window->Timer1.get());
    EXPECT_EQ(window->findChild<Timer*>("timerPCComm"), window->timerPCComm.get());
}

TEST_F(LayoutTest, WindowIsCentredOnTheScreen) {
    const QRect screen = window->screen()->availableGeometry();
    const QPoint offset = window->frameGeometry().center() - screen.center();
    EXPECT_LE(offset.manhattanLength(), 2);
}

}  // namespace
}  // namespace kx72::test
