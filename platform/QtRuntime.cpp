#include "QtRuntime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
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
    bool waitFor(const std::function<bool()>& done, int limitMs) override {
        QDeadlineTimer deadline(limitMs, Qt::PreciseTimer);
        // Wakes the loop at the deadline even when nothing else happens; a precise timer never
        // fires early, so the wait cannot block past a deadline it woke just before.
        QTimer wake;
        wake.setTimerType(Qt::PreciseTimer);
        wake.setSingleShot(true);
        while (!done()) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                return done();
            wake.start(static_cast<int>(left));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
};

}  // namespace

struct QtRuntime::Impl {
    SteadyTicks ticks;
    QtEventPump events;
};

QtRuntime::QtRuntime() : d(std::make_unique<Impl>()) {}
QtRuntime::~QtRuntime() = default;

std::unique_ptr<Timer> QtRuntime::createTimer() {
    return std::make_unique<QtTimer>();
}
TickCounter& QtRuntime::ticks() {
    return d->ticks;
}
EventPump& QtRuntime::events() {
    return d->events;
}

}  // namespace kx72
