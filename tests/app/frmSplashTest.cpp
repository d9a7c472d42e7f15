// The splash window on virtual time, offscreen. Activation is delivered as the window system
// delivers it (a WindowActivate event); the mouse goes through the window, so Qt picks the
// control under the pointer as it does for the operator.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>
#include <set>
#include <vector>

#include "Assets.h"
#include "FakeSerialLibrary.h"
#include "MakerInfo.h"
#include "TempSettings.h"
#include "Timer.h"
#include "VirtualTime.h"
#include "frmMain.h"
#include "frmSplash.h"

namespace kx72::test {
namespace {

constexpr std::uint64_t kTick = 100;  // ms

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        make();
        splash->show();
    }
    void make() {
        SplashTimerOn = true;  // as the start procedure leaves it
        splash = std::make_unique<frmSplash>(time, [this]() -> QWidget* {
            created.push_back(std::make_unique<QWidget>());
            createdAtTick.push_back(splash->SplashTicks);
            createdAtMs.push_back(time.now());
            return created.back().get();
        });
    }
    void TearDown() override {
        splash.reset();
        SplashTimerOn = false;
    }

    void activate() {
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(splash.get(), &e);
    }
    // Runs the timer to the given tick count (counted from the first activation at 0 ms).
    void runToTick(int tick) { time.advance(tick * kTick - time.now()); }

    // Through the window: Qt delivers to the control under the pointer.
    void clickAt(QPoint p) { QTest::mouseClick(splash->windowHandle(), Qt::LeftButton, {}, p); }
    void moveTo(QPoint p) { QTest::mouseMove(splash->windowHandle(), p); }
    QPoint centreOf(QWidget* w) { return w->mapTo(splash.get(), w->rect().center()); }

    QColor addressColour() const { return splash->labURL->palette().color(QPalette::WindowText); }
    bool mainShown() const { return !created.empty() && created.front()->isVisible(); }

    VirtualTime time;
    std::unique_ptr<frmSplash> splash;
    std::vector<std::unique_ptr<QWidget>> created;
    std::vector<int> createdAtTick;
    std::vector<std::uint64_t> createdAtMs;

    static constexpr QPoint kOnPicture{400, 300};
};

class SplashNotYetShown : public SplashTest {
protected:
    void SetUp() override { make(); }
};

// The first showing is the first activation: the count must not hang on a desktop that never
// hands the focus to a new window.
TEST_F(SplashNotYetShown, CountStartsAtTheFirstShowingWithoutAnActivation) {
    EXPECT_EQ(splash->Timer1->Interval(), 100);
    time.advance(10000);
    EXPECT_FALSE(splash->Timer1->Enabled());
    EXPECT_EQ(splash->SplashTicks, 0);

    const std::uint64_t t0 = time.now();
    splash->show();
    EXPECT_TRUE(splash->Timer1->Enabled());
    time.advance(15 * kTick);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(createdAtMs[0] - t0, 1500u);
    time.advance(5 * kTick);
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(SplashTest, WithoutClickShowsMainAtTick15AndClosesAtTick20) {
    const std::uint64_t t0 = time.now();  // shown: the count runs
    EXPECT_TRUE(splash->Timer1->Enabled());
    time.advance(30);
    activate();  // the window system's activation, a moment later, starts nothing anew

    time.advance(14 * kTick);
    EXPECT_TRUE(created.empty());
    time.advance(kTick);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(createdAtTick[0], 15);
    EXPECT_EQ(createdAtMs[0] - t0, 1500u);
    EXPECT_TRUE(mainShown());
    EXPECT_FALSE(SplashTimerOn);

    time.advance(4 * kTick);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->SplashTicks, 19);
    time.advance(kTick);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer1->Enabled());
    EXPECT_EQ(splash->SplashTicks, 0);
    EXPECT_TRUE(mainShown());

    time.advance(5000);
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(SplashTest, ActivationBeforeTick15NeitherRestartsNorResetsTheCount) {
    activate();
    time.advance(1050);
    activate();
    time.advance(450);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(createdAtMs[0], 1500u);
}

class SplashClickAfterHandOver : public SplashTest, public ::testing::WithParamInterface<int> {};

TEST_P(SplashClickAfterHandOver, ClosesAtOnceAndMainStays) {
    activate();
    runToTick(GetParam());
    ASSERT_EQ(created.size(), 1u);
    clickAt(kOnPicture);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer1->Enabled());
    EXPECT_TRUE(mainShown());
    time.advance(3000);
    EXPECT_EQ(created.size(), 1u);
    EXPECT_TRUE(mainShown());
}

INSTANTIATE_TEST_SUITE_P(Ticks15To19, SplashClickAfterHandOver, ::testing::Values(15, 17, 19));

// Closing the splash before the hand-over would leave no window at all, so the click hands
// over first. -1: before any activation or tick.
class SplashClickBeforeHandOver : public SplashTest, public ::testing::WithParamInterface<int> {};

TEST_P(SplashClickBeforeHandOver, ShowsMainAndCloses) {
    if (GetParam() >= 0) {
        activate();
        runToTick(GetParam());
    }
    EXPECT_TRUE(created.empty());
    clickAt(kOnPicture);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(mainShown());
    EXPECT_FALSE(SplashTimerOn);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer1->Enabled());
    time.advance(3000);
    EXPECT_EQ(created.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BeforeTick15, SplashClickBeforeHandOver, ::testing::Values(-1, 0, 1, 14));

TEST_F(SplashTest, ReactivationAfterTick15StopsTheTimerAndTheSplashStays) {
    activate();
    runToTick(16);
    ASSERT_EQ(created.size(), 1u);
    activate();  // the operator clicks the splash's strip while the main window is in front
    EXPECT_FALSE(splash->Timer1->Enabled());
    time.advance(10000);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->SplashTicks, 16);
    EXPECT_EQ(created.size(), 1u);

    clickAt(kOnPicture);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(created.size(), 1u);
    EXPECT_TRUE(mainShown());
}

TEST_F(SplashTest, AddressColourFollowsThePointer) {
    const QColor startColour = addressColour();
    EXPECT_EQ(startColour, QApplication::palette(splash->labURL).color(QPalette::WindowText));
    const QPoint onAddress = centreOf(splash->labURL);
    const QPoint onTitle = centreOf(splash->Label1);
    const QPoint onStrip = splash->Frame1->mapTo(splash.get(), QPoint(780, 50));
    ASSERT_EQ(splash->childAt(onStrip), splash->Frame1);

    struct Step {
        QPoint at;
        QColor expected;
        const char* what;
    };
    const Step steps[] = {
        {onAddress, QColor(0, 0, 255), "over the address: blue"},
        {kOnPicture, QColor(0, 0, 255), "straight onto the picture: stays blue"},
        {onTitle, QColor(0, 0, 255), "over the title line: stays blue"},
        {onStrip, QColor(0, 0, 0), "over the strip outside its labels: black"},
        {kOnPicture, QColor(0, 0, 0), "onto the picture: stays black"},
        {onAddress, QColor(0, 0, 255), "back over the address: blue"},
    };
    for (const Step& s : steps) {
        moveTo(s.at);
        EXPECT_EQ(addressColour(), s.expected) << s.what;
    }
    EXPECT_TRUE(time.recordedShell().opens.empty());
    EXPECT_TRUE(splash->isVisible());
}

TEST_F(SplashTest, ClickOnAddressOpensItAndChangesNothingElse) {
    activate();
    runToTick(7);
    clickAt(centreOf(splash->labURL));
    const auto& opens = time.recordedShell().opens;
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].target, QString::fromLatin1(kMakerWebAddress));
    EXPECT_EQ(opens[0].workingDirectory, QString());
    EXPECT_EQ(opens[0].showCommand, 4);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->Timer1->Enabled());
    EXPECT_EQ(splash->SplashTicks, 7);
    EXPECT_TRUE(SplashTimerOn);
    EXPECT_TRUE(created.empty());

    runToTick(15);  // the count went on as before
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(SplashTest, ClicksOnTheStripAreNotClicksOnThePicture) {
    activate();
    runToTick(3);
    for (QWidget* w :
         {static_cast<QWidget*>(splash->Label1), static_cast<QWidget*>(splash->Frame1)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QPoint at = w == splash->Frame1 ? splash->Frame1->mapTo(splash.get(), QPoint(780, 50))
                                              : centreOf(w);
        clickAt(at);
        EXPECT_TRUE(splash->isVisible());
        EXPECT_TRUE(splash->Timer1->Enabled());
    }
    EXPECT_TRUE(time.recordedShell().opens.empty());
    EXPECT_TRUE(created.empty());
}

TEST_F(SplashTest, TitleLineIsSetAtLoad) {
    EXPECT_EQ(splash->Label1->text(), QStringLiteral("KX72-P温度变送模块调试软件 Corvane V1.0"));
    const QUrl url(splash->labURL->text());
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("http"));
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_EQ(splash->Frame1->title(), QStringLiteral("版权信息"));
}

TEST_F(SplashTest, LayoutInPixels) {
    EXPECT_EQ(splash->size(), QSize(801, 712));
    struct Row {
        const char* name;
        QRect geometry;
    };
    const Row rows[] = {
        {"Frame1", QRect(0, 642, 802, 67)},
        {"Label1", QRect(9, 18, 484, 19)},
    };
    for (const Row& r : rows) {
        auto* w = splash->findChild<QWidget*>(QString::fromLatin1(r.name));
        ASSERT_NE(w, nullptr) << r.name;
        EXPECT_EQ(w->geometry(), r.geometry) << r.name;
    }
    // Sized to its text, from the left and top edges the layout gives (5190, 540 twips).
    QLabel* url = splash->findChild<QLabel*>(QStringLiteral("labURL"));
    ASSERT_EQ(url, splash->labURL);
    EXPECT_EQ(url->parentWidget(), splash->Frame1);
    EXPECT_EQ(url->size(), url->sizeHint());
    EXPECT_EQ(url->x(), 346);
    EXPECT_EQ(url->y(), 36);
    EXPECT_TRUE(url->alignment() & Qt::AlignRight);
    for (QLabel* l : {splash->Label1, splash->labURL}) {
        EXPECT_EQ(l->font().family(), QStringLiteral("宋体")) << l->objectName().toStdString();
        EXPECT_EQ(l->font().pointSizeF(), 9.0);
    }
    EXPECT_EQ(splash->objectName(), QStringLiteral("frmSplash"));
}

TEST_F(SplashTest, ItsTimerCarriesItsName) {
    EXPECT_EQ(splash->findChild<Timer*>("Timer1"), splash->Timer1.get());
}

TEST_F(SplashTest, BorderlessOffTheTaskBarAndCountsAsAnOpenWindow) {
    const Qt::WindowFlags f = splash->windowFlags();
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(splash->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(SplashTest, PictureIsDrawnFromTheTopLeftCorner) {
    const QImage picture = SplashPicture().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(800, 641));
    const QImage shown = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(801, 712));
    // Points of the picture that no control covers, its corners among them.
    for (QPoint p : {QPoint(0, 0), QPoint(799, 0), QPoint(120, 110), QPoint(400, 300),
                     QPoint(799, 640), QPoint(0, 640)}) {
        EXPECT_EQ(shown.pixel(p), picture.pixel(p)) << p.x() << "," << p.y();
    }
}

// Each language has its picture, and each picture a form with twice the pixels that a
// screen at a scale of 2 draws sharp in the same place.
TEST(SplashPicture, EachLanguageAndScaleHasItsOwn) {
    std::set<QByteArray> seen;
    for (Language language : {Language::Chinese, Language::English}) {
        for (qreal ratio : {1.0, 2.0}) {
            const QPixmap picture = SplashPicture(language, ratio);
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.size(), QSize(800, 641) * ratio);
            EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(800, 641));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.toImage().scaled(80, 64).save(&buffer, "PNG");
            seen.insert(bytes);
        }
    }
    // The two languages differ; each scale is its own drawing, not a copy.
    EXPECT_EQ(seen.size(), 4u);
}

// The splash is decoded by libpng on its own, before the application object exists: it must
// give exactly what Qt's reader gives, for every picture, and nothing for a broken file.
TEST(SplashPicture, DecodedAloneItIsWhatQtsReaderGives) {
    for (Language language : {Language::Chinese, Language::English}) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(static_cast<int>(language) * 10 + static_cast<int>(ratio));
            const QImage alone = DecodedSplash(language, ratio);
            ASSERT_FALSE(alone.isNull());
            EXPECT_EQ(alone.devicePixelRatio(), ratio);
            const QString path =
                QStringLiteral(":/kx72/splash%1%2.png")
                    .arg(language == Language::English ? "-en" : "", ratio > 1 ? "@2x" : "");
            const QImage qt = QImage(path);
            ASSERT_FALSE(qt.isNull());
            EXPECT_EQ(alone.format(), qt.format());
            EXPECT_TRUE(alone == qt);
        }
    }
}

QByteArray PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(DecodePng, ColourTypesComeOutAsQtReadsThem) {
    QImage rgb(7, 5, QImage::Format_RGB32);
    QImage argb(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            rgb.setPixel(x, y, qRgb(x * 30, y * 50, 200 - x * y));
            argb.setPixel(x, y, qRgba(x * 30, y * 50, 90, 40 + x * 20));
        }
    QImage grey = rgb.convertToFormat(QImage::Format_Grayscale8);
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
    const struct {
        const char* name;
        QImage image;
    } cases[] = {{"rgb", rgb}, {"argb", argb}, {"grey", grey}, {"palette", indexed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = PngOf(c.image);
        const QImage alone = DecodePng(reinterpret_cast<const uchar*>(png.constData()),
                                       static_cast<std::size_t>(png.size()));
        ASSERT_FALSE(alone.isNull());
        const QImage qt = QImage::fromData(png, "PNG").convertToFormat(alone.format());
        EXPECT_TRUE(alone == qt);
    }
}

TEST(DecodePng, ABrokenPictureGivesNothing) {
    QImage rgb(40, 30, QImage::Format_RGB32);
    rgb.fill(qRgb(10, 20, 30));
    const QByteArray png = PngOf(rgb);
    QByteArray badCrc = png;
    badCrc[png.size() / 2] = static_cast<char>(badCrc[png.size() / 2] ^ 0x55);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"empty", {}},
                 {"not a png", QByteArray("GIF89a and more bytes than a header")},
                 {"cut in its header", png.left(20)},
                 {"cut in its pixels", png.left(png.size() - 20)},
                 {"a byte changed", badCrc}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DecodePng(reinterpret_cast<const uchar*>(c.bytes.constData()),
                              static_cast<std::size_t>(c.bytes.size()))
                        .isNull());
    }
}

TEST(ProgramIcon, HasEverySize) {
    const QIcon icon = ProgramIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int s : {16, 24, 32, 48, 64, 96, 128, 256, 512})
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
    EXPECT_FALSE(QPixmap(QStringLiteral(":/kx72/icon.png")).isNull());
}

// Each size is the drawing made for it (a larger one is decoded anew each time, a small one
// once), a size between two is the next larger one scaled down, and a scaled screen gets the
// 2x form.
TEST(ProgramIcon, EachSizeIsItsOwnDrawing) {
    const QIcon icon = ProgramIcon();
    for (int s : {16, 24, 32, 48, 64, 96, 128, 256, 512}) {
        const QString path = s == 256 ? QStringLiteral(":/kx72/icon.png")
                                      : QStringLiteral(":/kx72/icon-%1.png").arg(s);
        const QImage drawn(path);
        for (int again = 0; again < 2; ++again) {
            const QImage given = icon.pixmap(QSize(s, s)).toImage();
            EXPECT_EQ(given.size(), QSize(s, s)) << s;
            EXPECT_EQ(given.convertToFormat(QImage::Format_ARGB32),
                      drawn.convertToFormat(QImage::Format_ARGB32))
                << s;
        }
    }
    EXPECT_EQ(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
    EXPECT_EQ(icon.actualSize(QSize(40, 40)), QSize(40, 40));
    const QPixmap sharp = icon.pixmap(QSize(64, 64), 2.0);
    EXPECT_EQ(sharp.size(), QSize(128, 128));
    EXPECT_EQ(sharp.toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(":/kx72/icon-128.png")).convertToFormat(QImage::Format_ARGB32));
}

// The picture is decoded at the first showing unless it was given, and let go at the close;
// the splash says once, after its first paint, that it is on the screen.
TEST(SplashPictureLife, DecodedWhenShownAndLetGoAtTheClose) {
    VirtualTime time;
    for (const bool given : {false, true}) {
        SplashTimerOn = true;
        frmSplash splash(time, [] { return nullptr; });
        if (given)
            splash.setPicture(SplashPicture());
        EXPECT_EQ(splash.holdsPicture(), given);
        QSignalSpy shown(&splash, &frmSplash::Shown);
        splash.show();
        EXPECT_TRUE(splash.holdsPicture());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        splash.repaint();
        splash.update();
        ASSERT_TRUE(shown.wait(10000));
        QCoreApplication::processEvents();
        splash.repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.count(), 1);
        splash.close();
        EXPECT_FALSE(splash.holdsPicture());
        SplashTimerOn = false;
    }
}

// The window system's own activation path (not a hand-made event) reaches the handler.
TEST(SplashActivation, ActivatingTheWindowStartsTheTimer) {
    VirtualTime time;
    SplashTimerOn = true;
    frmSplash splash(time, [] { return nullptr; });
    splash.show();
    splash.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&splash, 10000));
    EXPECT_TRUE(splash.Timer1->Enabled());
    SplashTimerOn = false;
}

// With the real main window: its load runs inside the 15th tick.
TEST(SplashWithMainWindow, MainWindowLoadsInsideTick15) {
    TempSettings settings;
    VirtualTime time;
    FakeSerialLibrary library(time);
    library.setOpenable(2);
    std::unique_ptr<frmMain> main;
    SplashTimerOn = true;
    frmSplash splash(time, [&]() -> QWidget* {
        main = std::make_unique<frmMain>(time, library);
        return main.get();
    });
    splash.show();
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&splash, &activation);
    bool loadedInsideTick = false;
    QObject::connect(splash.Timer1.get(), &Timer::Tick, [&] {
        if (splash.SplashTicks == 15)
            loadedInsideTick = main && main->loaded();
    });
    time.advance(1500);
    ASSERT_TRUE(main);
    EXPECT_TRUE(loadedInsideTick);
    EXPECT_TRUE(main->isVisible());
    time.advance(500);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(main->isVisible());
    SplashTimerOn = false;
}

}  // namespace
}  // namespace kx72::test
