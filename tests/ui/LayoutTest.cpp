// The window as laid out: every control of the form with its name, container, geometry,
// caption and tooltip, checked against the form's numbers written out here; the tab order;
// the fonts; the title, size and border.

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
#include <algorithm>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"

// Readable failures for the geometries.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace kx72::test {
namespace {

// Each test of this fixture reads a window that has been loaded but not otherwise operated. The
// table in FormControls() feeds the two exhaustive tests, which check each row against the window
// and the window's names against the rows; the other tests repeat chosen values as literals or
// look at behaviour the table cannot express.
class LayoutTest : public MainWindowTest {
protected:
    // googletest builds a new fixture object for each test and runs this before its body, so no
    // test sees a window that another one has changed.
    void SetUp() override {
        lib.setOpenable(1);
        load();
    }
};

// The form's controls as the original form has them, written out here once so that a wrong
// number in the window's own layout table shows: a row per control, in the window's order
// (window, then each frame); positions and sizes in twips inside the container. The kinds are
// unscoped so that the rows read as the form's list.
enum Kind { Label, Frame, Monitor, TextBox, List, EditableList, Button };

// Rows are filled by position, so the order of the fields is part of the table. Coordinates count
// from the container: Command8 at left 2025 is 135 pixels from the edge of Frame3, which itself
// starts 18 pixels into the form area.
struct FormControl {
    const char* name;
    Kind kind;
    const char* container;         // nullptr: on the form itself
    const char* caption;           // caption or initial text; a list's editable text
    int left, top, width, height;  // twips
    double fontPt;                 // 0: the window font
    const char* tooltip;           // nullptr: none
};

// The table is built at the first call and shared by reference afterwards. A container named here
// has to be a frame placed directly on the form area, because the parent lookup searches only that
// one level.
const std::vector<FormControl>& FormControls() {
    // clang-format off
    static const std::vector<FormControl> form = {
        // name, kind, container, caption, left, top, width, height, font pt, tooltip
        {"Label5", Label, nullptr, "KX72-P调试软件", 225, 120, 10260, 615, 27.75, nullptr},
        {"Frame1", Frame, nullptr, "通迅口", 240, 840, 3930, 1095, 9, nullptr},
        {"Frame3", Frame, nullptr, "实时温度(℃)", 270, 2160, 3135, 1755, 10.5, nullptr},
        {"Frame2", Frame, nullptr, "偏移值设置", 3600, 2160, 3135, 1755, 10.5, "(-12.8-12.7)"},
        {"Frame4", Frame, nullptr, "传感器类型设置", 6840, 2115, 3675, 1755, 10.5, "(-12.8-12.7)"},
        {"Frame5", Frame, nullptr, "站地址设置", 270, 3960, 3135, 855, 10.5, nullptr},
        {"Frame7", Frame, nullptr, "波特率", 3600, 3960, 3135, 855, 10.5, nullptr},
        {"Frame6", Frame, nullptr, "模块温度", 6840, 3960, 3135, 855, 10.5, nullptr},
        {"txtMonitor", Monitor, nullptr, "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n", 270, 4860, 10230, 1605, 9, nullptr},
        {"Command23", Button, nullptr, "CLR", 9405, 4815, 825, 330, 0, nullptr},

        {"ComboPort", List, "Frame1", "", 120, 240, 975, 300, 9, nullptr},
        {"Combt", List, "Frame1", "", 1200, 240, 1215, 330, 10.5, "不支持43000"},
        {"Command1", Button, "Frame1", "自动查找", 2475, 225, 1335, 735, 0, "请先关闭串口"},
        {"cmdClosePort", Button, "Frame1", "关闭", 480, 600, 555, 345, 9, nullptr},
        {"cmdOpenPort", Button, "Frame1", "打开", 1440, 585, 585, 345, 9, nullptr},

        {"CH1", TextBox, "Frame3", "", 105, 315, 1695, 375, 0, nullptr},
        {"Command8", Button, "Frame3", "读取", 2025, 315, 855, 375, 0, nullptr},
        {"CH2", TextBox, "Frame3", "", 90, 765, 1695, 375, 0, nullptr},
        {"Command9", Button, "Frame3", "读取", 2010, 765, 855, 375, 0, nullptr},
        {"Command12", Button, "Frame3", "读取所有", 675, 1260, 1665, 375, 10.5, nullptr},

        {"Command3", Button, "Frame2", "设置", 120, 360, 855, 375, 0, nullptr},
        {"just1", TextBox, "Frame2", "0", 1080, 360, 855, 375, 0, "设置范围为(-12.8~12.7)"},
        {"Command2", Button, "Frame2", "读取", 2160, 360, 855, 375, 0, nullptr},
        {"Command13", Button, "Frame2", "设置", 135, 810, 855, 375, 0, nullptr},
        {"just2", TextBox, "Frame2", "0", 1095, 810, 855, 375, 0, "设置范围为(-12.8~12.7)"},
        {"Command14", Button, "Frame2", "读取", 2175, 810, 855, 375, 0, nullptr},
        {"Command19", Button, "Frame2", "设置所有", 135, 1260, 1350, 375, 10.5, nullptr},
        {"Command22", Button, "Frame2", "读取所有", 1620, 1260, 1395, 375, 10.5, nullptr},
        {"Command24", Button, "Frame2", "Reset", 2340, 0, 780, 330, 9, nullptr},

        {"Command26", Button, "Frame4", "设置", 135, 360, 735, 375, 0, nullptr},
        {"Array_type_CH1", EditableList, "Frame4", "请选择", 990, 360, 1215, 330, 10.5, nullptr},
        {"Command27", Button, "Frame4", "读取CH1", 2295, 360, 1230, 375, 0, nullptr},
        {"Command41", Button, "Frame4", "设置", 135, 855, 735, 375, 0, nullptr},
        {"Array_type_CH2", EditableList, "Frame4", "请选择", 975, 855, 1215, 330, 10.5, nullptr},
        {"Command40", Button, "Frame4", "读取CH2", 2295, 855, 1230, 375, 0, nullptr},
        {"Command15", Button, "Frame4", "设置所有", 135, 1260, 1350, 375, 10.5, nullptr},
        {"Command11", Button, "Frame4", "读取所有", 1620, 1260, 1395, 375, 10.5, nullptr},
        {"Command10", Button, "Frame4", "Reset", 2745, 0, 780, 330, 9, nullptr},

        {"Command21", Button, "Frame5", "设置", 120, 360, 855, 375, 0, nullptr},
        {"fhGPRSaddr", TextBox, "Frame5", "1", 1080, 360, 855, 375, 0, nullptr},
        {"Command20", Button, "Frame5", "读取", 2160, 360, 855, 375, 0, nullptr},

        {"Command6", Button, "Frame7", "设置", 120, 360, 735, 375, 0, nullptr},
        {"bt", List, "Frame7", "", 960, 360, 1215, 330, 10.5, "不支持43000"},
        {"Command7", Button, "Frame7", "读取", 2280, 360, 735, 375, 0, nullptr},

        {"NtcTemp", TextBox, "Frame6", "1", 240, 360, 1695, 375, 0, nullptr},
        {"Command25", Button, "Frame6", "读取", 2160, 360, 855, 375, 0, nullptr},
    };
    // clang-format on
    return form;
}

// In points, expected wherever a row gives 0. The test of the window's own size and title compares
// the window font with a literal of its own, so a changed font has to be entered in both places.
constexpr double kWindowFont = 14.25;

// The names go to QObject::inherits, so they must be spelled as Qt's meta-objects have them. Both
// kinds of list share one class; the row test tells them apart by isEditable().
const char* ClassOf(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return "QLabel";
        case Kind::Frame:
            return "QGroupBox";
        case Kind::Monitor:
            return "QPlainTextEdit";
        case Kind::TextBox:
            return "QLineEdit";
        case Kind::List:
        case Kind::EditableList:
            return "QComboBox";
        case Kind::Button:
            return "QPushButton";
    }
    // Reached only with a value outside the enumeration. No class has an empty name, so such a row
    // fails its class check.
    return "";
}

// Brings the different text properties of the control classes to one string that can be compared
// with a row's caption.
QString CaptionOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* frame = qobject_cast<QGroupBox*>(w))
        return frame->title();
    // The document returns its line ends as a bare \n, while the form's text has \r\n; without the
    // replacement the monitor's row could not match.
    if (auto* monitor = qobject_cast<QPlainTextEdit*>(w))
        return monitor->toPlainText().replace('\n', "\r\n");
    if (auto* box = qobject_cast<QLineEdit*>(w))
        return box->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    // A fixed list counts as having no caption, so Combt matches its empty one although it shows
    // 300. Its selection is checked in ListsHoldTheirEntries.
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->isEditable() ? list->currentText() : "";
    // No row has this caption, so a control of an unexpected class fails the comparison instead of
    // passing as an empty text.
    return "?";
}

// The controls the window has, as Qt holds them: the widgets of the form area and of each
// frame in it. The inner parts of a list or of the monitor are not controls.
std::set<QString> ControlNamesOf(const QWidget& formArea) {
    // A set keeps each name once, so two controls of the same name do not show here; the row test
    // finds those by counting. Controls without a name collapse into one empty entry, which is
    // still reported as extra.
    std::set<QString> names;
    // A worklist instead of recursion: it starts with the form area, and each group box met is
    // added, so frames are searched to any depth.
    std::vector<const QWidget*> containers = {&formArea};
    while (!containers.empty()) {
        const QWidget* container = containers.back();
        containers.pop_back();
        // Only direct children are taken. A recursive search would also return the text field of
        // an editable list and the monitor's viewport, which belong to no row.
        for (QWidget* w :
             container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            names.insert(w->objectName());
            if (qobject_cast<QGroupBox*>(w))
                containers.push_back(w);
        }
    }
    return names;
}

// For failure messages only. The set is sorted, so the names come out in the same order on each
// run.
std::string Joined(const std::set<QString>& names) {
    return QStringList(names.begin(), names.end()).join(' ').toStdString();
}

TEST_F(LayoutTest, EveryRowOfTheTableIsACreatedControl) {
    std::set<QString> names;
    for (const FormControl& row : FormControls()) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromUtf8(row.name);
        // insert() reports false in second when the name is already there. The check does not end
        // the loop, so the remaining rows are still compared.
        EXPECT_TRUE(names.insert(name).second) << "twice in the table";
        // Positions and sizes are whole pixels at 15 twips each: a number that is not is
        // a slip in this table.
        EXPECT_EQ(row.left % 15 + row.top % 15 + row.width % 15 + row.height % 15, 0);
        // The search by name goes through the whole tree below the form area, so a second control
        // of the same name in another frame is counted too. The assertion guards found[0]; when it
        // fails, the test ends at this row and the trace names it.
        const auto found = window->findChild<QWidget*>("formArea")->findChildren<QWidget*>(name);
        ASSERT_EQ(found.size(), 1);
        QWidget* w = found[0];
        // inherits() accepts subclasses, which ComboPort needs: it is a PortList, yet its row
        // expects a QComboBox.
        EXPECT_TRUE(w->inherits(ClassOf(row.kind))) << w->metaObject()->className();
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(list->isEditable(), row.kind == Kind::EditableList);
        }
        // Placed in the form's inner area, under the menu bar, or in its frame.
        const QWidget* expectedParent =
            row.container ? window->findChild<QWidget*>("formArea")
                                ->findChild<QGroupBox*>(QString::fromUtf8(row.container),
                                                        Qt::FindDirectChildrenOnly)
                          : window->findChild<QWidget*>("formArea");
        // Null when the row names a frame that is absent or not directly on the form area. Without
        // this stop the next comparison would report only a wrong parent.
        ASSERT_NE(expectedParent, nullptr);
        EXPECT_EQ(w->parentWidget(), expectedParent);
        // geometry() is relative to the parent, as the row is to its container. The division loses
        // nothing after the check for whole pixels: 225, 120, 10260, 615 become 15, 8, 684, 41.
        EXPECT_EQ(w->geometry(),
                  QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15));
        EXPECT_EQ(CaptionOf(w), QString::fromUtf8(row.caption));
        EXPECT_EQ(w->toolTip(), row.tooltip ? QString::fromUtf8(row.tooltip) : QString());
        // family() returns the name that was asked for, even where another face is drawn. The face
        // actually found is checked in ChineseCaptionsGetACjkFace.
        EXPECT_EQ(w->font().family(), "宋体");
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), row.fontPt > 0 ? row.fontPt : kWindowFont);
        // Qt reports a widget visible only when its ancestors are shown too, so this also needs
        // load() to have shown the window.
        EXPECT_TRUE(w->isVisible());
    }
    // Fixes the size of the table itself: 10 rows on the form and 36 in the frames. Adding or
    // removing a control means changing this number as well.
    EXPECT_EQ(names.size(), 46u);
}

// A control the window has and the form lacks, or one the form has and the window lacks,
// is a fault either way.
TEST_F(LayoutTest, TheWindowHasExactlyTheControlsOfTheForm) {
    // Works on names alone; place, parent and class are left to the row test.
    std::set<QString> expected;
    for (const FormControl& row : FormControls()) expected.insert(QString::fromUtf8(row.name));
    const std::set<QString> present = ControlNamesOf(*window->findChild<QWidget*>("formArea"));
    std::set<QString> extra, missing;
    // set_difference needs both ranges sorted in the same order, which iterating two
    // std::set<QString> gives. The first call keeps what only the window has, the second, with the
    // ranges exchanged, what only the table has.
    std::set_difference(present.begin(), present.end(), expected.begin(), expected.end(),
                        std::inserter(extra, extra.end()));
    std::set_difference(expected.begin(), expected.end(), present.begin(), present.end(),
                        std::inserter(missing, missing.end()));
    EXPECT_TRUE(extra.empty()) << "not in the form: " << Joined(extra);
    EXPECT_TRUE(missing.empty()) << "not in the window: " << Joined(missing);
}

// A few rows spelled out, so the table itself is checked and not only its loop.
TEST_F(LayoutTest, KeyControlsSitWhereTheLayoutSays) {
    // These rectangles are already in pixels, so they also test the division by 15 that the row
    // test applies to both position and size.
    EXPECT_EQ(window->control<QLabel>("Label5")->geometry(), QRect(15, 8, 684, 41));
    EXPECT_EQ(window->control<QLabel>("Label5")->text(), "KX72-P调试软件");
    EXPECT_TRUE(window->control<QLabel>("Label5")->font().bold());
    EXPECT_DOUBLE_EQ(window->control<QLabel>("Label5")->font().pointSizeF(), 27.75);
    EXPECT_EQ(window->control<QLabel>("Label5")->alignment(), Qt::AlignCenter);
    // WindowText is the palette role a QLabel paints its text with.
    EXPECT_EQ(window->control<QLabel>("Label5")->palette().color(QPalette::WindowText),
              QColor(0, 0, 255));

    EXPECT_EQ(window->control<QPlainTextEdit>("txtMonitor")->geometry(), QRect(18, 324, 682, 107));
    EXPECT_EQ(window->control<QPlainTextEdit>("txtMonitor")->verticalScrollBarPolicy(),
              Qt::ScrollBarAlwaysOn);
    // Command24 starts at the very top of its frame, level with the frame's title. Its parent is
    // checked together with its position because 156, 0 has a meaning only inside Frame2.
    EXPECT_EQ(window->control<QPushButton>("Command24")->parentWidget(),
              window->control<QGroupBox>("Frame2"));
    EXPECT_EQ(window->control<QPushButton>("Command24")->geometry(), QRect(156, 0, 52, 22));
    EXPECT_EQ(window->control<QPushButton>("Command1")->toolTip(), "请先关闭串口");
    EXPECT_EQ(window->control<QLineEdit>("just1")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window->control<QLineEdit>("just2")->toolTip(), "设置范围为(-12.8~12.7)");
    EXPECT_EQ(window->control<QGroupBox>("Frame4")->toolTip(), "(-12.8-12.7)");
    EXPECT_EQ(window->control<QLineEdit>("NtcTemp")->text(), "1");
    EXPECT_EQ(window->control<QLineEdit>("fhGPRSaddr")->text(), "1");
}

// The button covers y 321 to 342 and the monitor starts at y 324, so they share a strip 55 pixels
// wide and 19 high. A click in that strip reaches whichever is stacked on top.
TEST_F(LayoutTest, CLRStaysClickableOverTheMonitor) {
    const QRect clr = window->control<QPushButton>("Command23")->geometry();
    const QRect overlap =
        clr.intersected(window->control<QPlainTextEdit>("txtMonitor")->geometry());
    // Without an overlap the stacking order would not matter and the check below would prove
    // nothing.
    ASSERT_FALSE(overlap.isEmpty());
    // childAt() returns the topmost visible widget at the point, here 654, 333. With the monitor
    // on top it would return a part of the monitor instead.
    EXPECT_EQ(window->findChild<QWidget*>("formArea")->childAt(overlap.center()),
              window->control<QPushButton>("Command23"));
}

// The rates are compared as a sequence, so their order counts as well as their values.
TEST_F(LayoutTest, ListsHoldTheirEntries) {
    const QStringList rates = {"300",   "600",   "1200",  "2400",  "4800",  "9600",
                               "19200", "38400", "43000", "56000", "57600", "115200"};
    for (QComboBox* list :
         {window->control<QComboBox>("Combt"), window->control<QComboBox>("bt")}) {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        EXPECT_EQ(entries, rates) << list->objectName().toStdString();
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(list->toolTip(), "不支持43000");
    }
    // The two rate lists start differently: bt has nothing selected, while Combt stands on its
    // first entry.
    EXPECT_EQ(window->control<QComboBox>("bt")->currentIndex(), -1);
    EXPECT_EQ(window->control<QComboBox>("Combt")->currentText(), "300");
    for (QComboBox* list : {window->control<QComboBox>("Array_type_CH1"),
                            window->control<QComboBox>("Array_type_CH2")}) {
        EXPECT_TRUE(list->isEditable());
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(0), "PT100");
        EXPECT_EQ(list->itemText(1), "PT1000");
        EXPECT_EQ(list->currentIndex(), -1);
        // The prompt is text in the edit field and not an entry, which is why it can show while
        // the index is -1 and the list holds just two items.
        EXPECT_EQ(list->currentText(), "请选择");
    }
    EXPECT_FALSE(window->control<PortList>("ComboPort")->isEditable());
}

// A frame's tooltip shows over the frame itself, not over the controls inside it; a control
// with a tooltip of its own shows that one.
TEST_F(LayoutTest, TooltipsShowOnlyOverTheirOwnControl) {
    // The pointer rests on the inner text field of an editable list, not on the list itself, so
    // that field is the one to test.
    auto editOf = [this](const char* list) { return widget<QComboBox>(list)->lineEdit(); };
    // An empty string means that no tip may appear. Those four targets have no tip of their own
    // but lie inside Frame2 or Frame4, which do.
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
        // Qt shows a tip in a top-level window of its own, so it is found among the application's
        // windows and not below the main window.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::ToolTip)
                w->hide();
    };
    for (const auto& [target, tip] : cases) {
        hideTip();
        // A tip left over from the previous case would be taken for this one's, so the case must
        // not start before it is gone.
        ASSERT_FALSE(QToolTip::isVisible());
        const QPoint at(3, 3);
        QHelpEvent hover(QEvent::ToolTip, at, target->mapToGlobal(at));
        // Sent through QApplication so that Qt's propagation takes part: a tooltip event that a
        // widget ignores is offered to its parent. This is how a frame's tip could appear over
        // Command3.
        QApplication::sendEvent(target, &hover);
        EXPECT_EQ(QToolTip::isVisible(), !tip.isEmpty()) << target->objectName().toStdString();
        if (!tip.isEmpty()) {
            EXPECT_EQ(QToolTip::text(), tip) << target->objectName().toStdString();
        }
    }
    // The tip belongs to the application and not to the fixture, so it would otherwise outlive
    // this test.
    hideTip();
}

// The list has 38 names: the 46 controls less the label and the seven frames, which take no Tab
// focus.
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
    QWidget* w = window->control<QPlainTextEdit>("txtMonitor");
    // The focus chain is a ring that also passes labels, frames and inner parts, hence the filter.
    // The body runs before the condition because start and end are the same widget. The walk also
    // stops at a 39th name, since the comparison has failed by then.
    do {
        // Inner parts (an editable list's text field) stand in for their list.
        if ((w->focusPolicy() & Qt::TabFocus) && window->control(w->objectName()) == w)
            seen << w->objectName();
        w = w->nextInFocusChain();
    } while (w != window->control<QPlainTextEdit>("txtMonitor") && seen.size() <= expected.size());
    EXPECT_EQ(seen, expected);
    // By default a text edit takes Tab as input. Focus could then never leave the monitor by that
    // key, and the chain walked above would not reveal it.
    EXPECT_TRUE(window->control<QPlainTextEdit>("txtMonitor")->tabChangesFocus());
}

TEST_F(LayoutTest, FocusStartsInTheMonitor) {
    // focusWidget() gives the widget that holds or would receive the window's focus, so the check
    // does not depend on the window system having activated the window.
    EXPECT_EQ(window->focusWidget(), window->control<QPlainTextEdit>("txtMonitor"));
}

TEST_F(LayoutTest, ChineseCaptionsGetACjkFace) {
    // Which of these is found depends on the fonts installed where the test runs, so one match is
    // enough. A machine with none of them fails here.
    const std::set<QString> songFaces = {"SimSun", "NSimSun", "Noto Serif CJK SC", "AR PL UMing CN",
                                         "Noto Sans CJK SC"};
    for (QWidget* w : std::vector<QWidget*>{
             window.get(), window->control<QLabel>("Label5"), window->control<QGroupBox>("Frame3"),
             widget("Command12"), window->control<QPlainTextEdit>("txtMonitor")}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // QFontInfo describes the face that was really matched, unlike QFont, which repeats the
        // request.
        const QFontInfo info(w->font());
        EXPECT_TRUE(songFaces.count(info.family())) << info.family().toStdString();
        // A matching family name does not prove that the glyphs exist, so each character is looked
        // up, and at each widget's own font size.
        const QFontMetrics metrics(w->font());
        for (QChar c : QStringLiteral("调试软件实时温度偏移值传感器类型")) {
            EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
        }
    }
}

TEST_F(LayoutTest, WindowHasItsTitleFixedSizeAndOnlyTheCloseBox) {
    EXPECT_EQ(window->windowTitle(), "KX72 调试软件 WWW.CORVANE.EXAMPLE");
    // The inner area keeps the layout's size; the window grows by the menu bar above it.
    EXPECT_EQ(window->findChild<QWidget*>("formArea")->size(), QSize(709, 447));
    EXPECT_EQ(window->findChild<QWidget*>("formArea")->pos(),
              QPoint(0, window->findChild<QMenuBar*>("menuBar")->height()));
    EXPECT_GT(window->findChild<QMenuBar*>("menuBar")->height(), 0);
    EXPECT_EQ(window->size(), QSize(709, 447 + window->findChild<QMenuBar*>("menuBar")->height()));
    // Minimum and maximum both equal to the current size leave no room for resizing.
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
    // Timer1 is the reply delay (and the search's pacing), timerPCComm the port object's poll.
    const Timer* timer1 = window->findChild<Timer*>("Timer1");
    const Timer* poll = window->findChild<Timer*>("timerPCComm");
    // Both pointers are used below, so a missing timer has to end the test here.
    ASSERT_NE(timer1, nullptr);
    ASSERT_NE(poll, nullptr);
    EXPECT_NE(timer1, poll);
    EXPECT_EQ(timer1->Interval(), 300);
    // After loading, the interval is already set but the timer is not running.
    EXPECT_FALSE(timer1->Enabled());
    EXPECT_EQ(poll->Interval(), 50);
}

TEST_F(LayoutTest, WindowIsCentredOnTheScreen) {
    // The available geometry leaves out panels and task bars, so the centre meant is that of the
    // usable area.
    const QRect screen = window->screen()->availableGeometry();
    // The frame geometry includes the title bar and borders; the client area alone would lie off
    // centre by part of them.
    const QPoint offset = window->frameGeometry().center() - screen.center();
    // Allows for rounding to whole pixels in both directions. A frame 709 wide on an area 800 wide
    // would start at 45.5; at 45 the centres agree, at 46 they differ by one.
    EXPECT_LE(offset.manhattanLength(), 2);
}

}  // namespace
}  // namespace kx72::test
