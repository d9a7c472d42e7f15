#pragma once

namespace kx72 {

// SIGTERM, SIGINT and SIGHUP end the program as the close box does: every event loop returns
// (a modal message box too), and the start procedure then releases the windows, whose unload
// closes the port, so that no lock file is left behind. Needs a QCoreApplication.
void QuitOnTerminationSignals();

}  // namespace kx72
