// The program's start: the application object and the host, then the start procedure, which
// shows the splash; the splash hands over to the main window. The splash comes first: its
// picture is decoded on a thread while the application connects to the display, and what
// only the main window needs (the port library and its map of the system's ports, the icon's
// larger sizes) is made once the splash is on the screen.

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#if defined(KX72_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif
#include <future>
#include <memory>

#include "Assets.h"
#include "CaretBlink.h"
#include "Fonts.h"
#include "MemoryRelease.h"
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

// The port library, made after the splash is up (the map of the ports asks the system for its
// devices), or at the hand-over when that comes first.
class LateSerialLibrary {
public:
    SerialLibrary& get() {
        if (!library_)
            library_ = std::make_unique<QtSerialLibrary>(PortMap::fromSystem());
        return *library_;
    }

private:
    std::unique_ptr<QtSerialLibrary> library_;
};

// What the splash does not need, once it is on the screen.
void AfterSplashShown(LateSerialLibrary& library) {
    QApplication::setWindowIcon(ProgramIcon());
    library.get();
}

// The start procedure: shows the splash without waiting for it and ends.
void Main(Host& host, LateSerialLibrary& library, std::future<QImage>& picture) {
    SplashTimerOn = true;
    theSplash = new frmSplash(host, [&host, &library]() -> QWidget* {
        auto* window = new frmMain(host, library.get());
        window->setAttribute(Qt::WA_DeleteOnClose);
        theMainWindow = window;
        return window;
    });
    theSplash->setAttribute(Qt::WA_DeleteOnClose);
    theSplash->setPicture(QPixmap::fromImage(picture.get()));
    QObject::connect(theSplash, &frmSplash::Shown, theSplash,
                     [&library] { AfterSplashShown(library); });
    // By the time the splash is gone the main window has drawn its texts.
    QObject::connect(theSplash, &QObject::destroyed, qApp,
                     [] { QTimer::singleShot(0, qApp, [] { ReleaseUnusedMemory(); }); });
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
#if defined(KX72_HAVE_FONTCONFIG)
    // Qt reads the font configuration (some forty files) at the splash's first text; here it is
    // read on a thread while the application connects to the display.
    std::future<void> fontConfiguration = std::async(std::launch::async, [] { FcInit(); });
#endif
    // The splash's picture is decoded while the application connects to the display, for a
    // screen of ratio 1, the common one; a scaled screen gets its own once it is known.
    const kx72::Language language = kx72::ConfiguredLanguage();
    kx72::RegisterAssets();
    std::future<QImage> plainPicture =
        std::async(std::launch::async, [language] { return kx72::DecodedSplash(language, 1.0); });
    QApplication app(argc, argv);
#if defined(KX72_HAVE_FONTCONFIG)
    fontConfiguration.wait();
#endif
    QApplication::setApplicationName(QStringLiteral("kx72"));
    QApplication::setOrganizationName(QStringLiteral("kx72"));
    // Every text in the program's language, Qt's own too (the message boxes' buttons, the
    // text boxes' menus): under Chinese "OK" reads "确定", as a Chinese desktop shows it.
    kx72::InstallTranslations(app, language);
    const qreal ratio = QGuiApplication::primaryScreen()
                            ? QGuiApplication::primaryScreen()->devicePixelRatio()
                            : 1.0;
    std::future<QImage> picture =
        ratio > 1.0 ? std::async(std::launch::async,
                                 [language, ratio] { return kx72::SplashImage(language, ratio); })
                    : std::move(plainPicture);
    kx72::RegisterSongFontSubstitutions();

    kx72::QtHost host;
    kx72::CaretBlinkTimeout caretBlink(host);
    kx72::LateSerialLibrary library;
    kx72::QuitOnTerminationSignals([] { return kx72::theMainWindow.data(); });
    kx72::Main(host, library, picture);
    const int result = QApplication::exec();
    kx72::ReleaseWindows();
    return result;
}
