#include "QuitOnSignal.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "TerminationSignals.h"

namespace kx72 {

namespace {
// One second, the longest answer time (a read at 300 bit/s with the module's 250 ms), the
// wait after an unanswered request (one more answer time and 2 s for a quiet line), and a
// margin.
constexpr int kLongestShutdownMs = 8000;
}  // namespace

void QuitOnTerminationSignals(std::function<QWidget*()> mainWindow) {
    OnTerminationSignals([mainWindow, ending = false](int) mutable {
        if (ending) {
            QCoreApplication::exit(0);
            return;
        }
        ending = true;
        // This may run inside a box's own loop: the box goes first, and the window is closed
        // from the main loop, not from under the handler that opened the box.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                w->close();
        QTimer::singleShot(kLongestShutdownMs, qApp, [] { QCoreApplication::exit(0); });
        QWidget* window = mainWindow ? mainWindow() : nullptr;
        if (!window) {
            QCoreApplication::exit(0);
            return;
        }
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    });
}

}  // namespace kx72
