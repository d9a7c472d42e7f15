#include "Assets.h"

#include <QIconEngine>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QResource>
#include <array>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#if defined(KX72_HAVE_LIBPNG)
#include <png.h>
#endif

// Q_INIT_RESOURCE has to be used outside any namespace.
static void initAssetsResource() {
    Q_INIT_RESOURCE(assets);
}

namespace kx72 {

#if defined(KX72_HAVE_LIBPNG)
namespace {

struct PngSource {
    const uchar* data;
    std::size_t size;
    std::size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

// libpng reports a fault by a long jump to the setjmp of the call in progress. These two hold
// nothing but plain values, so that the jump skips no destructor and leaves nothing undefined.
bool ReadPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height,
                   bool* alpha) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    *alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!*alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);  // QImage keeps 0xAARRGGBB words: B, G, R, A in memory
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(*width) * 4;
}

bool ReadPngRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace
#endif

// No Qt state is touched: the start decodes the splash on a thread while the application
// object is still being made (Qt's image reader reads its plugin paths, which that
// construction resets).
QImage DecodePng(const uchar* data, std::size_t size) {
#if defined(KX72_HAVE_LIBPNG)
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    PngSource source{data, size, 0};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool alpha = false;
    QImage image;
    if (info) {
        png_set_read_fn(png, &source, ReadPngBytes);
        if (ReadPngHeader(png, info, &width, &height, &alpha) && width > 0 && height > 0 &&
            width <= 16384 && height <= 16384)
            image = QImage(static_cast<int>(width), static_cast<int>(height),
                           alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    if (!image.isNull()) {
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.scanLine(static_cast<int>(y));
        if (!ReadPngRows(png, rows.data()))
            image = QImage();
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return image;
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
    return {};
#endif
}

namespace {

// Read straight from the resource: QPixmap's own loading keeps every file it loads in the
// pixmap cache, which held the 2 MiB splash for the program's life.
QImage ReadImage(const QString& path) {
    QImageReader reader(path);
    return reader.read();
}

// A picture of the resources decoded without Qt's image reader; null when it cannot be.
QImage DecodedResource(const QString& path) {
#if defined(KX72_HAVE_LIBPNG)
    // The C locale: the system's would be asked for while the application may be setting it.
    const QResource resource(path, QLocale::c());
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return DecodePng(resource.data(), static_cast<std::size_t>(resource.size()));
#else
    Q_UNUSED(path);
#endif
    return {};
}

QString SplashPath(Language language, bool twice) {
    return QStringLiteral(":/kx72/splash%1%2.png")
        .arg(language == Language::English ? QStringLiteral("-en") : QString(),
             twice ? QStringLiteral("@2x") : QString());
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

QImage DecodedSplash(Language language, qreal devicePixelRatio) {
    RegisterAssets();
    const bool twice = devicePixelRatio > 1.0;
    QImage picture = DecodedResource(SplashPath(language, twice));
    if (!picture.isNull())
        picture.setDevicePixelRatio(twice ? 2.0 : 1.0);
    return picture;
}

QImage SplashImage(Language language, qreal devicePixelRatio) {
    QImage picture = DecodedSplash(language, devicePixelRatio);
    if (!picture.isNull())
        return picture;
    const bool twice = devicePixelRatio > 1.0;
    picture = ReadImage(SplashPath(language, twice));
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
