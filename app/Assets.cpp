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

QPixmap SplashPicture() {
    RegisterAssets();
    return QPixmap(QStringLiteral(":/kx72/splash.png"));
}

QIcon ProgramIcon() {
    RegisterAssets();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/kx72/icon-%1.png").arg(size), QSize(size, size));
    icon.addFile(QStringLiteral(":/kx72/icon.png"), QSize(256, 256));
    return icon;
}

}  // namespace kx72
