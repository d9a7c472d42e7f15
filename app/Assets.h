#pragma once
// The program's pictures, compiled in from assets.qrc (drawn by scripts/draw-assets.sh).
// Resource paths: ":/kx72/splash.png" and ":/kx72/icon.png" (256 px) with ":/kx72/icon-N.png"
// for N = 16, 24, 32, 48, 64, 128. Any window of the program may use them.

#include <QIcon>
#include <QPixmap>

namespace kx72 {

// Makes the resources visible; the functions below call it, and main calls it first so that
// the paths work anywhere in the program.
void RegisterAssets();

// The splash picture, 800 x 641.
QPixmap SplashPicture();

// The program's icon in all its sizes.
QIcon ProgramIcon();

}  // namespace kx72
