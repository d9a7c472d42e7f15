// A termination signal ends every event loop, a modal box's nested one included, so that the
// start procedure goes on to release the windows and close the port.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "QuitOnSignal.h"

namespace kx72::test {
namespace {

TEST(QuitOnSignal, EachSignalEndsTheLoopsInsideOut) {
    QuitOnTerminationSignals();
    QuitOnTerminationSignals();  // a second call changes nothing
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        bool nestedReturned = false;
        // A modal box's own loop runs inside the program's loop when the signal comes.
        QTimer::singleShot(0, [&] {
            QEventLoop nested;
            QTimer::singleShot(0, [sig] { ::raise(sig); });
            nested.exec();
            nestedReturned = true;
        });
        // Should the signal be lost, this ends the loop with another code.
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        failsafe.start(20000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(nestedReturned);
    }
}

}  // namespace
}  // namespace kx72::test
