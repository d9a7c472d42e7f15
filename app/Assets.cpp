#include "Assets.h"

// Q_INIT_RESOURCE has to be used outside any namespace.
static void initAssetsResource() {
    Q_INIT_RESOURCE(assets);
}

namespace kx72 {

void RegisterAssets() {
    static const bool once = (initAssetsResource(), true);
    (void)once;
}

QPixmap SplashPicture(Language language, qreal devicePixelRatio) {
    RegisterAssets();
    const bool twice = devicePixelRatio > 1.0;
    QPixmap picture(QStringLiteral(":/kx72/splash%1%2.png")
                        .arg(language == Language::English ? QStringLiteral("-en") : QString(),
                             twice ? QStringLiteral("@2x") : QString()));
    picture.setDevicePixelRatio(twice ? 2.0 : 1.0);
    return picture;
}

QIcon ProgramIcon() {
    RegisterAssets();
    QIcon icon;
    // The larger sizes are the smaller ones' 2x forms: Qt picks them on a screen at a scale
    // of 2.
    for (int size : {16, 24, 32, 48, 64, 96, 128, 512})
        icon.addFile(QStringLiteral(":/kx72/icon-%1.png").arg(size), QSize(size, size));
    icon.addFile(QStringLiteral(":/kx72/icon.png"), QSize(256, 256));
    return icon;
}

}  // namespace kx72
