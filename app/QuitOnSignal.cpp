#include "QuitOnSignal.h"

#include <QCoreApplication>

#include "TerminationSignals.h"

namespace kx72 {

void QuitOnTerminationSignals() {
    // Not a close of the windows from here: this may run inside a modal box's loop, in the
    // middle of a handler that still uses the window. Every loop returns first.
    OnTerminationSignals([](int) { QCoreApplication::exit(0); });
}

}  // namespace kx72
