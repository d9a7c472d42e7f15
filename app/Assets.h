#pragma once
// The program's pictures, compiled in from assets.qrc (drawn by scripts/draw-assets.sh).
// Resource paths: ":/kx72/splash[-en][@2x].png" and ":/kx72/icon.png" (256 px) with
// ":/kx72/icon-N.png" for N = 16, 24, 32, 48, 64, 96, 128, 512. Any window of the program may
// use them.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstddef>

#include "Language.h"

namespace kx72 {

// Makes the resources visible; the functions below call it, and main calls it first so that
// the paths work anywhere in the program.
void RegisterAssets();

// The splash picture, 800 x 641 in the window's pixels, with the texts drawn into it in the
// language; on a screen whose device pixels are more than the window's (a scale of 2), the
// form with twice the pixels, so that it is drawn sharp. Decoded for the caller alone: no
// cache keeps a copy, so the picture is gone once its last holder lets it go. The image form
// may be decoded on another thread.
QImage SplashImage(Language language = Language::Chinese, qreal devicePixelRatio = 1);
// The same picture decoded without Qt's image reader, so that it may be decoded on a thread
// before the application object exists; null when this build cannot (SplashImage then does).
QImage DecodedSplash(Language language = Language::Chinese, qreal devicePixelRatio = 1);
// A PNG in memory decoded by libpng alone, to the pixels Qt's reader gives: RGB32 for an
// opaque picture, ARGB32 with alpha, no gamma applied. Null on any fault, or in a build
// without libpng.
QImage DecodePng(const uchar* data, std::size_t size);
QPixmap SplashPicture(Language language = Language::Chinese, qreal devicePixelRatio = 1);

// The program's icon in all its sizes. The small ones (up to 64 px) stay decoded once asked
// for; a larger one is decoded whenever it is asked for and kept by nobody, as the window
// system copies what it is given.
QIcon ProgramIcon();

}  // namespace kx72
