#include "Assets.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <array>
#include <utility>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void initAssetsResource() {
    Q_INIT_RESOURCE(assets);
}

namespace kx72 {

namespace {

// Read straight from the resource: QPixmap's own loading keeps every file it loads in the
// pixmap cache, which held the 2 MiB splash for the program's life.
QImage ReadImage(const QString& path) {
    QImageReader reader(path);
    return reader.read();
}

QString IconPath(int size) {
    return size == 256 ? QStringLiteral(":/kx72/icon.png")
                       : QStringLiteral(":/kx72/icon-%1.png").arg(size);
}

// The largest size kept once decoded: what title bars, task bars and menus draw. The 2x forms
// above it are for the window system's own copy and a switcher on a scaled screen.
constexpr int kLargestKeptSize = 64;

class ProgramIconEngine : public QIconEngine {
public:
    static constexpr std::array<int, 9> kSizes = {16, 24, 32, 48, 64, 96, 128, 256, 512};

    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("kx72::ProgramIconEngine"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int s : kSizes) sizes.append(QSize(s, s));
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int s = fitting(size);
        return QSize(s, s).scaled(size, Qt::KeepAspectRatio);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap = scaledPixmap(size, mode, state, 1.0);
        pixmap.setDevicePixelRatio(1.0);
        return pixmap;
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        // QIcon asks in device pixels here; later Qt asks in the window's.
        const QSize device = size;
#else
        const QSize device = (QSizeF(size) * scale).toSize();
#endif
        QImage image = decoded(fitting(device));
        if (image.isNull())
            return {};
        if (image.size() != device)
            image = image.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        painter->drawPixmap(
            rect, scaledPixmap((QSizeF(rect.size()) * scale).toSize(), mode, state, scale));
#else
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
#endif
    }

private:
    // The smallest size that is at least as large as asked, or the largest.
    static int fitting(const QSize& size) {
        const int want = std::max(size.width(), size.height());
        for (int s : kSizes)
            if (s >= want)
                return s;
        return kSizes.back();
    }
    QImage decoded(int size) {
        if (size > kLargestKeptSize)
            return ReadImage(IconPath(size));
        for (std::size_t i = 0; i < kSizes.size(); ++i)
            if (kSizes[i] == size) {
                if (kept_[i].isNull())
                    kept_[i] = ReadImage(IconPath(size));
                return kept_[i];
            }
        return {};
    }

    std::array<QImage, kSizes.size()> kept_;
};

}  // namespace

void RegisterAssets() {
    static const bool once = (initAssetsResource(), true);
    (void)once;
}

QImage SplashImage(Language language, qreal devicePixelRatio) {
    RegisterAssets();
    const bool twice = devicePixelRatio > 1.0;
    QImage picture =
        ReadImage(QStringLiteral(":/kx72/splash%1%2.png")
                      .arg(language == Language::English ? QStringLiteral("-en") : QString(),
                           twice ? QStringLiteral("@2x") : QString()));
    picture.setDevicePixelRatio(twice ? 2.0 : 1.0);
    return picture;
}

QPixmap SplashPicture(Language language, qreal devicePixelRatio) {
    return QPixmap::fromImage(SplashImage(language, devicePixelRatio));
}

QIcon ProgramIcon() {
    RegisterAssets();
    return QIcon(new ProgramIconEngine);
}

}  // namespace kx72
