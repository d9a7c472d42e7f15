// The program's start: the application object, the host and the port library, then the start
// procedure, which shows the splash; the splash hands over to the main window.

#include <QApplication>
#include <QPointer>

#include "Assets.h"
#include "Fonts.h"
#include "PortMap.h"
#include "QtHost.h"
#include "QtSerialLibrary.h"
#include "QuitOnSignal.h"
#include "Translations.h"
#include "frmMain.h"
#include "frmSplash.h"

namespace kx72 {
namespace {

// The windows the program made, so that main can release what is left when the loop ends,
// while the host and the port library they use are still there.
QPointer<frmSplash> theSplash;
QPointer<QWidget> theMainWindow;

// The start procedure: shows the splash without waiting for it and ends.
void Main(Host& host, SerialLibrary& library) {
    SplashTimerOn = true;
    theSplash = new frmSplash(host, [&host, &library]() -> QWidget* {
        auto* window = new frmMain(host, library);
        window->setAttribute(Qt::WA_DeleteOnClose);
        theMainWindow = window;
        return window;
    });
    theSplash->setAttribute(Qt::WA_DeleteOnClose);
    theSplash->show();
    // Its timer starts on activation; ask for it rather than rely on the window manager.
    theSplash->activateWindow();
}

void ReleaseWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete theMainWindow.data();
    delete theSplash.data();
}

}  // namespace
}  // namespace kx72

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kx72"));
    QApplication::setOrganizationName(QStringLiteral("kx72"));
    // Every text in the program's language, Qt's own too (the message boxes' buttons, the
    // text boxes' menus): under Chinese "OK" reads "确定", as a Chinese desktop shows it.
    kx72::InstallTranslations(app, kx72::ConfiguredLanguage());
    kx72::RegisterAssets();
    QApplication::setWindowIcon(kx72::ProgramIcon());
    kx72::RegisterSongFontSubstitutions();

    kx72::QtHost host;
    kx72::QtSerialLibrary library(kx72::PortMap::fromSystem());
    kx72::QuitOnTerminationSignals([] { return kx72::theMainWindow.data(); });
    kx72::Main(host, library);
    const int result = QApplication::exec();
    kx72::ReleaseWindows();
    return result;
}
