#pragma once
#include <QString>

class QWidget;

namespace kx72 {

class PortLender;

// The window of a tool of the menu, by its action's object name ("actLiveReadings",
// "actTrim", "actSeries", "actInstruments", "actRecords"), parented to the main window; nullptr
// for a name that is none.
QWidget* CreateToolWindow(const QString& actionName, PortLender& window);

}  // namespace kx72
