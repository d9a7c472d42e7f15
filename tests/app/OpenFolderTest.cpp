// The host's folder opener reads what the desktop's opener came to, so that a folder nobody
// showed is told: an opener on PATH that fails, one that succeeds, and none at all.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "QtHost.h"

namespace kx72::test {
namespace {

class OpenFolderTest : public ::testing::Test {
protected:
    OpenFolderTest() : path_(qgetenv("PATH")) { qputenv("PATH", bin_.path().toLocal8Bit()); }
    ~OpenFolderTest() override { qputenv("PATH", path_); }

    // An xdg-open that ends with the status given, and notes the folder it was asked for.
    void opener(int status) {
        QFile f(bin_.filePath("xdg-open"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                    .arg(bin_.filePath("asked"))
                    .arg(status)
                    .toLocal8Bit());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the host told once the opener ended; none when it told nothing in time.
    std::optional<QString> open(const QString& folder) {
        std::optional<QString> told;
        host_.shell().OpenFolder(folder, [&](const QString& failure) { told = failure; });
        const QDeadlineTimer limit(20000);
        while (!told && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return told;
    }

    QString asked() const {
        QFile f(bin_.filePath("asked"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    QByteArray path_;
    QTemporaryDir bin_;
    QTemporaryDir folder_;
    QtHost host_;
};

TEST_F(OpenFolderTest, AnOpenerThatFailsIsToldWithItsStatus) {
    opener(3);
    const auto told = open(folder_.path());
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(*told, "打开文件夹的程序 xdg-open 以状态 3 结束");
    EXPECT_EQ(asked(), folder_.path());
}

TEST_F(OpenFolderTest, AnOpenerThatShowsTheFolderTellsNothing) {
    opener(0);
    const auto told = open(folder_.path());
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(*told, QString());
}

TEST_F(OpenFolderTest, WithoutAnOpenerTheMissingProgramIsNamed) {
    const auto told = open(folder_.path());
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(*told, "没有打开文件夹的程序 (xdg-open, 来自 xdg-utils)");
}

}  // namespace
}  // namespace kx72::test
