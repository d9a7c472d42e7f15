#pragma once
// A tool's traffic log: a file that takes every frame at once and reaches the disk at most
// every kFlushMs (on the host's timer), when a good deal has gathered, and when it is closed
// or goes away. At 100 ms a flush per line was a system call for every frame; now a reader
// following the file (tail -f) sees the frames a quarter of a second later, and nothing is
// lost at a normal end or a termination signal (both close the tool's port, and so the log).
// A file that cannot be written is told once (Failed), and every later write fails, as a
// link expects of a log that broke.

#include <QFile>
#include <QIODevice>
#include <memory>

namespace kx72 {

class Host;
class Timer;

class TrafficLogFile : public QIODevice {
    Q_OBJECT
public:
    static constexpr int kFlushMs = 250;
    // More than this waiting goes to the disk at once.
    static constexpr qint64 kMostWaitingBytes = 64 * 1024;

    explicit TrafficLogFile(Host& host, QObject* parent = nullptr);
    ~TrafficLogFile() override;

    void setFileName(const QString& name) { file_.setFileName(name); }
    QString fileName() const { return file_.fileName(); }

    // Opens the file for appending (the mode's write flags are the file's).
    bool open(OpenMode mode) override;
    // Writes what waits, then closes.
    void close() override;
    bool isSequential() const override { return true; }
    // Writes what waits now; false (and Failed) when the file did not take it.
    bool flushNow();
    // Bytes taken and not yet written to the file.
    qint64 waitingBytes() const { return waiting_.size(); }

signals:
    void Failed(const QString& reason);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    QFile file_;
    std::unique_ptr<Timer> timer_;
    QByteArray waiting_;
    bool failed_ = false;
};

}  // namespace kx72
