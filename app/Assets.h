#pragma once
// The program's pictures, compiled in from assets.qrc (drawn by scripts/draw-assets.sh).
// Resource paths: ":/kx72/splash[-en][@2x].png" and ":/kx72/icon.png" (256 px) with
// ":/kx72/icon-N.png" for N = 16, 24, 32, 48, 64, 96, 128, 512. Any window of the program may
// use them.

#include <QIcon>
#include <QPixmap>

#include "Language.h"

namespace kx72 {

// Makes the resources visible; the functions below call it, and main calls it first so that
// the paths work anywhere in the program.
void RegisterAssets();

// The splash picture, 800 x 641 in the window's pixels, with the texts drawn into it in the
// language; on a screen whose device pixels are more than the window's (a scale of 2), the
// form with twice the pixels, so that it is drawn sharp.
QPixmap SplashPicture(Language language = Language::Chinese, qreal devicePixelRatio = 1);

// The program's icon in all its sizes.
QIcon ProgramIcon();

}  // namespace kx72
