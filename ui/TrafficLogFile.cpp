/*
 * Gathers written bytes in memory and hands them to the file in batches: on the timer's tick, when
 * too much waits, or at close. After a failed flush, writes are refused until the next open.
 */
#include "TrafficLogFile.h"

#include "Host.h"
#include "Timer.h"

namespace kx72 {

TrafficLogFile::TrafficLogFile(Host& host, QObject* parent)
    : QIODevice(parent), timer_(host.createTimer()) {
    timer_->setEnabled(false);
    timer_->setInterval(kFlushMs);
    connect(timer_.get(), &Timer::Tick, this, [this] {
        timer_->setEnabled(false);
        flushNow();
    });
}

TrafficLogFile::~TrafficLogFile() {
    close();
}

bool TrafficLogFile::open(OpenMode mode) {
    if (isOpen())
        close();
    failed_ = false;
    waiting_.clear();
    if (!file_.open(mode | QIODevice::WriteOnly)) {
        setErrorString(file_.errorString());
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TrafficLogFile::close() {
    if (!isOpen())
        return;
    flushNow();
    timer_->setEnabled(false);
    file_.close();
    QIODevice::close();
}

qint64 TrafficLogFile::writeData(const char* data, qint64 size) {
    if (failed_)
        return -1;
    waiting_.append(data, size);
    if (waiting_.size() > kMostWaitingBytes) {
        if (!flushNow())
            return -1;
    } else if (!timer_->Enabled()) {
        // Started only when not already running, so steady traffic cannot keep putting the flush
        // off.
        timer_->setEnabled(true);
    }
    return size;
}

bool TrafficLogFile::flushNow() {
    if (failed_)
        return false;
    if (waiting_.isEmpty())
        return true;
    const bool ok = file_.write(waiting_) == waiting_.size() && file_.flush();
    // Emptied on failure too, since part of it may already be in the file.
    waiting_.clear();
    if (ok)
        return true;
    // Set before the signal, so a slot that writes or flushes again is refused at once.
    failed_ = true;
    setErrorString(file_.errorString());
    emit Failed(file_.errorString());
    return false;
}

}  // namespace kx72
