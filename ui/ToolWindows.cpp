#include "ToolWindows.h"

#include <QWidget>

#include "LiveReadingsWindow.h"
#include "frmMain.h"

namespace kx72 {

QWidget* CreateToolWindow(const QString& actionName, frmMain& window) {
    (void)window;
    (void)actionName;
    if (actionName == QLatin1String("actLiveReadings"))
        return new LiveReadingsWindow(window);
    return nullptr;
}

}  // namespace kx72
