#include "ToolWindows.h"

#include <QWidget>

#include "TrimWizard.h"
#include "frmMain.h"

namespace kx72 {

QWidget* CreateToolWindow(const QString& actionName, frmMain& window) {
    (void)window;
    (void)actionName;
    if (actionName == QLatin1String("actTrim"))
        return new TrimWizard(window);
    return nullptr;
}

}  // namespace kx72
