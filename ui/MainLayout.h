#pragma once
// The main window's controls as one table: a row per control, in the order the window lists
// them (window, then each frame), positions and sizes in twips inside the container.
// ApplyMainLayout walks the table once and creates every control.

#include <QString>
#include <map>
#include <vector>

class QFont;
class QWidget;

namespace kx72 {

// 1440 twips to the inch at 96 pixels to the inch.
constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

// Inner area of the window, in twips.
constexpr int kWindowWidthTwips = 10635;
constexpr int kWindowHeightTwips = 6705;
// The window font, "宋体" at this size.
constexpr double kWindowFontPt = 14.25;

enum class ControlKind {
    Label,         // QLabel
    Frame,         // QGroupBox
    Monitor,       // QPlainTextEdit, left-aligned, vertical scroll bar
    TextBox,       // QLineEdit, text centred
    List,          // QComboBox, choice from the list only
    EditableList,  // QComboBox with an editable text
    Button,        // QPushButton
};

// What a list holds.
enum class ListEntries { None, BaudRates, SensorTypes };

// Extra looks of a row.
enum Note : unsigned {
    NoNote = 0,
    Bold = 1u << 0,
    Centred = 1u << 1,        // label text centred
    NothingChosen = 1u << 2,  // a list that starts with no entry chosen
    OnTop = 1u << 3,          // drawn over the controls it overlaps, so it stays clickable
    RebuiltOnOpen = 1u << 4,  // a list (a PortList) whose entries are made anew as it opens
};

// Default text colour.
constexpr int kDefaultColour = -1;

struct ControlRow {
    const char* name;  // window name = objectName
    ControlKind kind;
    const char* container;         // nullptr: placed on the window
    const char* caption;           // caption or initial text ("" none)
    int left, top, width, height;  // twips
    double fontPt;                 // 0: the window font
    const char* tooltip;           // nullptr: none
    ListEntries entries;
    unsigned notes;
    int colour;  // 0xRRGGBB or kDefaultColour
};

const std::vector<ControlRow>& MainLayoutTable();

// Entries of the two baud-rate lists (positions 0..11) and of the sensor-type lists.
const std::vector<QString>& BaudRateEntries();
const std::vector<QString>& SensorTypeEntries();

// The tab key's order through the controls that take the focus.
const std::vector<const char*>& MainTabOrder();

// Creates every control of the table on window (containers before their children, as the
// table lists them) and sets the tab order. Returns the controls by name.
std::map<QString, QWidget*> ApplyMainLayout(QWidget& window);

}  // namespace kx72
