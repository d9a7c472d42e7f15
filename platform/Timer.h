#pragma once
#include <QObject>

namespace kx72 {

// A millisecond timer ticking on the UI thread. Setting Enabled false then true restarts the
// wait from zero (true on a running timer changes nothing); changing Interval while enabled
// restarts it with the new interval. An Interval of 0 gives no ticks, even while Enabled.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual int Interval() const = 0;
    virtual void setInterval(int ms) = 0;

signals:
    // Listeners run in the order they were connected (direct connections, one thread).
    void Tick();
};

}  // namespace kx72
