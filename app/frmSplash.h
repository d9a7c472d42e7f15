#pragma once
// The splash window: the picture, the title-and-version line and the maker's web address. Its
// 100 ms timer shows the main window at the 15th tick and closes the splash at the 20th.

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;

namespace kx72 {

class Host;
class Timer;

// Program-wide: true from the start procedure until the splash has shown the main window.
// Each activation of the splash copies it into the splash timer's Enabled.
extern bool SplashTimerOn;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    // Creates the main window, not yet shown; the splash shows it. Tests pass a fake.
    using MainWindowFactory = std::function<QWidget*()>;

    frmSplash(Host& host, MainWindowFactory createMainWindow, QWidget* parent = nullptr);
    ~frmSplash() override;

    // The main window once the splash has shown it (null before, or once it is gone).
    QWidget* mainWindow() const { return mainWindow_; }

    // The picture, decoded elsewhere (on another thread while the controls were made) for the
    // screen's pixel ratio. Without one the splash decodes its own when it is first shown.
    // Either way it is let go when the splash closes.
    void setPicture(QPixmap picture) { picture_ = std::move(picture); }
    bool holdsPicture() const { return !picture_.isNull(); }

signals:
    // The first picture of the splash is on the screen: what the splash does not need can
    // start now. Queued after the first paint.
    void Shown();

public:
    // Tick count of Timer1; it keeps its value between ticks and goes back to 0 at the 20th.
    std::int32_t SplashTicks = 0;

    std::unique_ptr<Timer> Timer1;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* labURL = nullptr;

    // The event handlers, public so that a test can drive one without a real window system.
    void Form_Load();
    void Form_Activate();
    void Form_Click();
    void Timer1_Timer();
    void labURL_Click();
    void labURL_MouseMove();
    void Frame1_MouseMove();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void showMainWindow();

    Host& host_;
    MainWindowFactory createMainWindow_;
    QPointer<QWidget> mainWindow_;
    QPixmap picture_;
    bool handedOver_ = false;  // the main window has been shown once
    bool shownOnce_ = false;
    bool paintedOnce_ = false;
    bool pressedOnPicture_ = false;
    bool pressedOnAddress_ = false;
};

}  // namespace kx72
