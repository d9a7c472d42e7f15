#include "ToolWindows.h"

#include <QWidget>

#include "frmMain.h"

namespace kx72 {

QWidget* CreateToolWindow(const QString& actionName, frmMain& window) {
    (void)window;
    (void)actionName;
    return nullptr;
}

}  // namespace kx72
