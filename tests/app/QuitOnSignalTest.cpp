// A termination signal ends the program as the close box does: a box waiting in its own loop
// is closed, the window is closed from the main loop (so a tool at work can stop and file its
// record first), and without a window every loop ends at once.

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "QuitOnSignal.h"

namespace kx72::test {
namespace {

// Should the signal be lost, this ends the loop with another code.
struct Failsafe {
    Failsafe() {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        timer.start(20000);
    }
    QTimer timer;
};

TEST(QuitOnSignal, WithoutAWindowEachSignalEndsTheLoopsInsideOut) {
    QuitOnTerminationSignals({});
    QuitOnTerminationSignals({});  // a second call changes nothing
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        QuitOnTerminationSignals({});
        bool nestedReturned = false;
        // A modal box's own loop runs inside the program's loop when the signal comes.
        QTimer::singleShot(0, [&] {
            QEventLoop nested;
            QTimer::singleShot(0, [sig] { ::raise(sig); });
            nested.exec();
            nestedReturned = true;
        });
        Failsafe failsafe;
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(nestedReturned);
    }
}

// A window that, as the main window with a tool at work, lets itself be closed only a while
// after it was asked.
class SlowToClose : public QWidget {
public:
    void closeEvent(QCloseEvent* event) override {
        ++asked;
        if (!released) {
            event->ignore();
            QTimer::singleShot(50, this, [this] {
                released = true;
                close();
            });
            return;
        }
        event->accept();
    }
    int asked = 0;
    bool released = false;
};

TEST(QuitOnSignal, TheWindowClosesAsItsCloseBoxClosesItAndTheBoxGoesFirst) {
    auto* window = new SlowToClose;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SlowToClose> alive(window);
    QuitOnTerminationSignals([&alive]() -> QWidget* { return alive.data(); });
    window->show();
    bool boxReturned = false;
    int closesWhenBoxReturned = -1;
    QTimer::singleShot(0, [&] {
        QDialog box(window);
        box.setModal(true);
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        box.exec();  // closed by the signal
        boxReturned = true;
        closesWhenBoxReturned = alive ? alive->asked : -1;
    });
    Failsafe failsafe;
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(boxReturned);
    // The window was not closed from under the box's handler, and it did close.
    EXPECT_EQ(closesWhenBoxReturned, 0);
    EXPECT_TRUE(alive.isNull());
    QuitOnTerminationSignals({});
}

}  // namespace
}  // namespace kx72::test
