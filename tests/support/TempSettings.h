#pragma once
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace kx72::test {

// A private per-user settings directory for one test: the tool's INI file lives in
// dir()/kx72/kx72.ini while this object exists.
class TempSettings {
public:
    TempSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path()); }
    QString dir() const { return dir_.path(); }
    QString iniPath() const { return dir_.path() + "/kx72/kx72.ini"; }
    // Pins port numbers to devices in section "Ports".
    void pin(const std::map<int, QString>& pins) {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "kx72", "kx72");
        for (const auto& [n, dev] : pins) s.setValue("Ports/COM" + QString::number(n), dev);
        s.sync();
    }
    void set(const QString& key, const QString& value) {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "kx72", "kx72");
        s.setValue(key, value);
        s.sync();
    }
    QString get(const QString& key) const {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "kx72", "kx72");
        return s.value(key).toString();
    }

private:
    QTemporaryDir dir_;
};

}  // namespace kx72::test
