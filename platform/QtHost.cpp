#include "QtHost.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <chrono>

namespace kx72 {
namespace {

// Enabled and Interval are kept here rather than read back from QTimer: an interval of 0
// means "no ticks" (as a form timer does), while an active QTimer at 0 would spin.
class QtTimer : public Timer {
public:
    QtTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { emit Tick(); });
    }

    bool Enabled() const override { return enabled_; }
    void setEnabled(bool on) override {
        if (on == enabled_)
            return;  // true on a running timer does not restart it
        enabled_ = on;
        restart();
    }
    int Interval() const override { return interval_; }
    void setInterval(int ms) override {
        interval_ = ms < 0 ? 0 : ms;
        restart();  // a new interval restarts the wait
    }

private:
    // Runs the QTimer from zero exactly when enabled with an interval, else stops it.
    void restart() {
        if (enabled_ && interval_ > 0)
            timer_.start(interval_);
        else
            timer_.stop();
    }

    QTimer timer_;
    bool enabled_ = false;
    int interval_ = 0;
};

class SteadyTicks : public TickCounter {
public:
    std::uint32_t GetTickCount() const override {
        using namespace std::chrono;
        const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
        return static_cast<std::uint32_t>(ms.count());  // wraps every 49.7 days, as it should
    }
};

class QtEventPump : public EventPump {
public:
    void yieldToPendingEvents() override { QCoreApplication::processEvents(); }
};

class QtDialogs : public Dialogs {
public:
    void MsgBox(const QString& text, const QString& title, Icon icon) override {
        QMessageBox box;
        box.setText(text);
        box.setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        box.setIcon(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    bool Ask(const QString& text, const QString& title) override {
        QMessageBox box;
        box.setText(text);
        box.setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        box.setIcon(QMessageBox::Question);
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        // The safe answer is the one Enter and Escape give.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return box.clickedButton() == yes;
    }
};

class QtShell : public Shell {
public:
    // The show command is a window-placement hint that has no meaning for a desktop URL
    // handler here; the outcome is not reported.
    void Open(const QString& target, const QString& workingDirectory,
              int /*showCommand*/) override {
        const QString dir = workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory;
        const QUrl url = QUrl::fromUserInput(target.trimmed(), dir, QUrl::AssumeLocalFile);
        if (url.isValid())
            QDesktopServices::openUrl(url);
    }
};

}  // namespace

struct QtHost::Impl {
    SteadyTicks ticks;
    QtEventPump events;
    QtDialogs dialogs;
    QtShell shell;
};

QtHost::QtHost() : d(std::make_unique<Impl>()) {}
QtHost::~QtHost() = default;

std::unique_ptr<Timer> QtHost::createTimer() {
    return std::make_unique<QtTimer>();
}
TickCounter& QtHost::ticks() {
    return d->ticks;
}
EventPump& QtHost::events() {
    return d->events;
}
Dialogs& QtHost::dialogs() {
    return d->dialogs;
}
Shell& QtHost::shell() {
    return d->shell;
}

}  // namespace kx72
