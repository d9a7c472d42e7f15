#pragma once
// A tty as sysfs shows it, in a tree of the test's own: its device, that device's driver and,
// when given, the latency timer an FTDI adapter has.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

namespace kx72::test {

inline void AddTty(const QString& root, const QString& name, const QString& driver,
                   const char* latency) {
    const QString dev = root + "/devices/usb1/" + name;
    ASSERT_TRUE(QDir().mkpath(dev));
    ASSERT_TRUE(QDir().mkpath(root + "/bus/usb-serial/drivers/" + driver));
    ASSERT_TRUE(QDir().mkpath(root + "/class/tty/" + name));
    ASSERT_TRUE(QFile::link(dev, root + "/class/tty/" + name + "/device"));
    ASSERT_TRUE(QFile::link(root + "/bus/usb-serial/drivers/" + driver, dev + "/driver"));
    if (latency) {
        QFile f(dev + "/latency_timer");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(latency);
    }
}

}  // namespace kx72::test
