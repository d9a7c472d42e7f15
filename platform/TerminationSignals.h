#pragma once
#include <functional>

namespace kx72 {

// SIGTERM, SIGINT and SIGHUP are handed to handler in the event loop, as an event like any
// other (the signal handler itself only writes to a pipe). Installed once per program; a later
// call replaces the handler. Needs a QCoreApplication.
void OnTerminationSignals(std::function<void(int signal)> handler);

}  // namespace kx72
