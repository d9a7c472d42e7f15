#pragma once
// A records folder of one test's own, with the cache and data folders under a temporary
// folder too, so that the index over the records never lands in the developer's home.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include "Record.h"
#include "ScopedEnv.h"
#include "TempSettings.h"

namespace kx72::test {

class RecordsFolderScope {
public:
    explicit RecordsFolderScope(TempSettings& settings)
        : cache_("XDG_CACHE_HOME", (dir_.path() + "/cache").toLocal8Bit()),
          data_("XDG_DATA_HOME", (dir_.path() + "/data").toLocal8Bit()) {
        QDir().mkpath(folder());
        settings.set("Config/RecordsFolder", folder());
    }
    QString folder() const { return dir_.path() + "/records"; }
    QString path(const QString& file) const { return folder() + "/" + file; }

    // Files the record as the tools do: its row in records.csv, its JSON beside it, on the
    // folder's chain. The JSON file's path.
    QString write(const commission::ModuleRecord& record) const {
        const commission::RecordWritten written =
            commission::WriteRecord(record, folder() + "/records.csv");
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        return written.jsonPath;
    }
    // A record as one written before records were chained: its JSON without a hash.
    QString writeUnchained(const commission::ModuleRecord& record, const QString& file) const {
        QFile out(path(file));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(commission::RecordJson(record)).toJson());
        return out.fileName();
    }
    static QJsonObject read(const QString& jsonPath) {
        QFile in(jsonPath);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << jsonPath.toStdString();
        return QJsonDocument::fromJson(in.readAll()).object();
    }
    static void overwrite(const QString& jsonPath, const QByteArray& bytes) {
        QFile out(jsonPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

private:
    QTemporaryDir dir_;
    ScopedEnv cache_, data_;
};

}  // namespace kx72::test
