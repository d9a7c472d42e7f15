#pragma once
#include <functional>

class QWidget;

namespace kx72 {

// SIGTERM, SIGINT and SIGHUP end the program as the close box does: a box that waits for the
// operator is closed (as its close answers it), a tool at work stops at its request's end and
// files its record, the window then unloads and closes the port, so that no lock file is left
// behind. Should that take longer than any request and its wait could, or before the window is
// there, every loop returns at once. A second signal ends it at once. mainWindow gives the
// window when there is one. Needs a QApplication.
void QuitOnTerminationSignals(std::function<QWidget*()> mainWindow);

}  // namespace kx72
