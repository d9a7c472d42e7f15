#include "frmSplash.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>

#include "Assets.h"
#include "Fonts.h"
#include "Host.h"
#include "Language.h"
#include "MainLayout.h"
#include "MakerInfo.h"
#include "ModOpenFile.h"
#include "Timer.h"

namespace kx72 {

bool SplashTimerOn = false;

namespace {

// Layout in twips, converted as the main window converts its own.
constexpr int px(int twips) {
    return TwipsToPixels(twips);
}

const char* const kTitle =
    QT_TRANSLATE_NOOP("kx72::frmSplash", "KX72-P温度变送模块调试软件 Corvane");
const QString kVersion = QStringLiteral("V1.0");

constexpr int kShowMainAtTick = 15;
constexpr int kCloseAtTick = 20;

}  // namespace

frmSplash::frmSplash(Host& host, MainWindowFactory createMainWindow, QWidget* parent)
    : QWidget(parent), host_(host), createMainWindow_(std::move(createMainWindow)) {
    setObjectName(QStringLiteral("frmSplash"));
    // A tool window without a frame: no border, no title bar and no task-bar entry, yet the
    // window manager activates it like any other window, which starts the timer.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Tool windows do not count as open windows by default; the splash must, or the program
    // would end when the main window closes before it.
    setAttribute(Qt::WA_QuitOnClose, true);
    setFixedSize(px(12015), px(10680));
    setFont(SongFont(9));

    buildControls();

    Timer1 = host_.createTimer();
    // Found by its window name like the controls; the member still ends it first.
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setParent(this);
    Timer1->setInterval(100);
    Timer1->setEnabled(false);
    connect(Timer1.get(), &Timer::Tick, this, [this] { Timer1_Timer(); });

    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    Form_Load();
}

frmSplash::~frmSplash() = default;

void frmSplash::buildControls() {
    Frame1 = new QGroupBox(tr("版权信息"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(px(0), px(9630), px(12030), px(1005));

    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(SongFont(9));
    Label1->setGeometry(px(135), px(270), px(7260), px(285));

    labURL = new QLabel(QString::fromLatin1(kMakerWebAddress), Frame1);
    labURL->setObjectName(QStringLiteral("labURL"));
    labURL->setFont(SongFont(9));
    labURL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labURL->setCursor(Qt::PointingHandCursor);
    // The label sizes itself to its text from the place the layout gives it (its left and
    // top edges stay; the designed 2160 x 180 twips were the fit of the designer's font).
    const QSize fit = labURL->sizeHint();
    labURL->setGeometry(px(5190), px(540), fit.width(), fit.height());

    // Mouse moves reach a control only while it tracks the mouse.
    for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(labURL)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void frmSplash::Form_Load() {
    Label1->setText(tr(kTitle) + QStringLiteral(" ") + kVersion);
}

void frmSplash::Form_Activate() {
    Timer1->setEnabled(SplashTimerOn);
}

void frmSplash::Timer1_Timer() {
    ++SplashTicks;
    if (SplashTicks == kShowMainAtTick) {
        showMainWindow();
    } else if (SplashTicks == kCloseAtTick) {
        Timer1->setEnabled(false);
        SplashTicks = 0;
        close();
    }
}

void frmSplash::showMainWindow() {
    SplashTimerOn = false;
    if (handedOver_)
        return;
    handedOver_ = true;
    if (createMainWindow_)
        mainWindow_ = createMainWindow_();
    if (!mainWindow_)
        return;
    // The main window loads on its first showing, inside this call.
    mainWindow_->show();
    mainWindow_->activateWindow();
}

void frmSplash::Form_Click() {
    // Closing the splash before the main window is up would leave no window and end the
    // program, so an early click hands over at once, as the 15th tick would have.
    if (!handedOver_)
        showMainWindow();
    Timer1->setEnabled(false);
    close();
}

void frmSplash::labURL_Click() {
    ShellOpen(host_.shell(), labURL->text(), QString(), 4);
}

void frmSplash::labURL_MouseMove() {
    QPalette p = labURL->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    labURL->setPalette(p);
}

void frmSplash::Frame1_MouseMove() {
    QPalette p = labURL->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0));
    labURL->setPalette(p);
}

bool frmSplash::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(e);
}

void frmSplash::showEvent(QShowEvent* e) {
    if (picture_.isNull())
        picture_ = SplashPicture(ProgramLanguage(), devicePixelRatioF());
    QWidget::showEvent(e);
    // The first showing is the first activation. Some desktops never hand the focus to a new
    // window; the count must not wait for them. A later activation finds the timer running
    // and changes nothing.
    if (!shownOnce_) {
        shownOnce_ = true;
        Form_Activate();
    }
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    if (!paintedOnce_) {
        paintedOnce_ = true;
        // The window is flushed to the screen when this paint returns; after that.
        QMetaObject::invokeMethod(this, &frmSplash::Shown, Qt::QueuedConnection);
    }
}

void frmSplash::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    if (e->isAccepted())
        picture_ = QPixmap();
}

// A click is a left press and release on the picture itself; the bottom strip and its
// labels take their own mouse events (see eventFilter), so they never get here.
void frmSplash::mousePressEvent(QMouseEvent* e) {
    pressedOnPicture_ = e->button() == Qt::LeftButton;
}

void frmSplash::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressedOnPicture_ && e->button() == Qt::LeftButton &&
                       rect().contains(e->position().toPoint());
    pressedOnPicture_ = false;
    if (click)
        Form_Click();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseMove:
            if (watched == labURL)
                labURL_MouseMove();
            else if (watched == Frame1)
                Frame1_MouseMove();
            return true;  // a move over a label is not a move over the frame behind it
        case QEvent::MouseButtonPress:
            if (watched == labURL)
                pressedOnAddress_ = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
            return true;  // nor is a click on the strip a click on the picture
        case QEvent::MouseButtonRelease: {
            if (watched == labURL) {
                auto* me = static_cast<QMouseEvent*>(e);
                const bool click = pressedOnAddress_ && me->button() == Qt::LeftButton &&
                                   labURL->rect().contains(me->position().toPoint());
                pressedOnAddress_ = false;
                if (click)
                    labURL_Click();
            }
            return true;
        }
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return QWidget::eventFilter(watched, e);
    }
}

}  // namespace kx72
