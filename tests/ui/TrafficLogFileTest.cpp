// The tool's traffic log on virtual time: frames reach the file within a flush interval, all
// of them at the close, at once when many wait, and a file that fails says so once.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "TrafficLogFile.h"
#include "VirtualTime.h"

namespace kx72::test {
namespace {

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

TEST(TrafficLogFile, FramesReachTheFileWithinAFlushIntervalAndAllAtTheClose) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tool.log");
    VirtualTime time;
    TrafficLogFile log(time);
    log.setFileName(path);
    ASSERT_TRUE(log.open(QIODevice::Append | QIODevice::Text));

    QByteArray all;
    for (int i = 0; i < 3; ++i) {
        const QByteArray line = QByteArray::number(i) + " TX 00 03 00 28 00 01 05 D3\n";
        ASSERT_EQ(log.write(line), line.size());
        all += line;
        time.advance(40);
    }
    EXPECT_EQ(Contents(path), QByteArray());  // 120 ms: nothing written yet
    time.advance(TrafficLogFile::kFlushMs - 120 - 1);
    EXPECT_EQ(Contents(path), QByteArray());
    time.advance(1);
    EXPECT_EQ(Contents(path), all);  // the first line's flush interval is over

    const QByteArray last = "3 RX 00 03 02 00 FD 44 05\n";
    log.write(last);
    all += last;
    EXPECT_EQ(log.waitingBytes(), last.size());
    log.close();
    EXPECT_EQ(Contents(path), all);
    time.advance(1000);  // no timer left behind writes anything more
    EXPECT_EQ(Contents(path), all);

    // Opened again, it appends.
    ASSERT_TRUE(log.open(QIODevice::Append | QIODevice::Text));
    log.write("4 TX\n");
    log.close();
    EXPECT_EQ(Contents(path), all + "4 TX\n");
}

TEST(TrafficLogFile, ManyBytesWaitingGoAtOnce) {
    QTemporaryDir dir;
    VirtualTime time;
    TrafficLogFile log(time);
    log.setFileName(dir.filePath("flood.log"));
    ASSERT_TRUE(log.open(QIODevice::Append));
    const QByteArray line(1000, 'x');
    qint64 written = 0;
    while (written <= TrafficLogFile::kMostWaitingBytes) written += log.write(line);
    EXPECT_EQ(log.waitingBytes(), 0);
    EXPECT_EQ(Contents(log.fileName()).size(), written);
}

// A full disk: told once, at the flush; every later write fails, as the link expects of a log
// that broke, and nothing is told again at the close.
TEST(TrafficLogFile, AFileThatCannotBeWrittenIsToldOnce) {
    VirtualTime time;
    TrafficLogFile log(time);
    log.setFileName("/dev/full");
    ASSERT_TRUE(log.open(QIODevice::Append));
    QSignalSpy failed(&log, &TrafficLogFile::Failed);
    EXPECT_EQ(log.write("0 TX 00 03\n"), 11);
    time.advance(TrafficLogFile::kFlushMs);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
    EXPECT_EQ(log.write("1 TX 00 03\n"), -1);
    log.close();
    EXPECT_EQ(failed.count(), 1);
}

}  // namespace
}  // namespace kx72::test
