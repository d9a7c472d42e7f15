/*
 * Turns a menu action's object name into a newly built tool window. Nothing here remembers a
 * window made earlier, so calling twice with one name gives two windows.
 */
#include "ToolWindows.h"

#include <QWidget>

#include "InstrumentsDialog.h"
#include "LiveReadingsWindow.h"
#include "PortLender.h"
#include "RecordsDialog.h"
#include "SeriesDialog.h"
#include "TrimWizard.h"

namespace kx72 {

QWidget* CreateToolWindow(const QString& actionName, PortLender& window) {
    // Names are compared exactly, case included: "acttrim" would fall through to nullptr.
    if (actionName == QLatin1String("actTrim"))
        return new TrimWizard(window);
    if (actionName == QLatin1String("actSeries"))
        return new SeriesDialog(window);
    if (actionName == QLatin1String("actInstruments"))
        return new InstrumentsDialog(window);
    if (actionName == QLatin1String("actRecords"))
        return new RecordsDialog(window);
    if (actionName == QLatin1String("actLiveReadings"))
        return new LiveReadingsWindow(window);
    return nullptr;
}

}  // namespace kx72
