#include "PortMap.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

#include "Settings.h"

namespace kx72 {
namespace {
constexpr int kFirstPort = 1;
constexpr int kLastPort = 100;

bool isAdapter(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.startsWith("ttyUSB") || name.startsWith("ttyACM");
}

// Natural order: runs of digits compare as numbers, so ttyS2 comes before ttyS10.
bool naturalLess(const QString& a, const QString& b) {
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit()) ++ie;
            while (je < b.size() && b[je].isDigit()) ++je;
            QString da = a.mid(i, ie - i), db = b.mid(j, je - j);
            while (da.size() > 1 && da[0] == '0') da.remove(0, 1);
            while (db.size() > 1 && db[0] == '0') db.remove(0, 1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (da != db)
                return da < db;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;  // equal up to leading zeros: any fixed order will do
}

// A pin may name the device by another path (a symbolic link); compare where both lead.
bool sameDevice(const QString& a, const QString& b) {
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
}  // namespace

PortMap::PortMap(std::map<int, QString> pinned, std::vector<QString> devicesPresent) {
    for (const auto& [number, dev] : pinned)
        if (number >= kFirstPort && number <= kLastPort && !dev.isEmpty())
            byNumber_[number] = dev;

    for (const QString& dev : devicesPresent) {
        const bool isPinned = std::any_of(byNumber_.begin(), byNumber_.end(),
                                          [&](const auto& p) { return sameDevice(p.second, dev); });
        const bool seen = std::find(present_.begin(), present_.end(), dev) != present_.end();
        if (!isPinned && !seen && !dev.isEmpty())
            present_.push_back(dev);
    }
    sortDevices(present_);

    auto next = present_.begin();
    for (int number = kFirstPort; number <= kLastPort && next != present_.end(); ++number)
        if (!byNumber_.count(number))
            byNumber_[number] = *next++;
}

// The map is made once, when the port library is created at start: pins written to the
// settings store later take effect at the next start.
PortMap PortMap::fromSystem() {
#ifdef Q_OS_WIN
    // Windows names its ports COMn itself.
    std::map<int, QString> identity;
    for (int n = kFirstPort; n <= kLastPort; ++n) identity[n] = "COM" + QString::number(n);
    return PortMap(std::move(identity), {});
#else
    return PortMap(readPins(), listSerialDevices());
#endif
}

QString PortMap::device(int port) const {
    auto it = byNumber_.find(port);
    return it == byNumber_.end() ? QString() : it->second;
}

std::map<int, QString> PortMap::readPins() {
    std::map<int, QString> pins;
    auto store = OpenSettingsStore();
    store->beginGroup("Ports");
    static const QRegularExpression key("^COM([0-9]{1,3})$",
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QString& k : store->childKeys()) {
        const auto m = key.match(k);
        if (!m.hasMatch())
            continue;
        const int number = m.captured(1).toInt();
        const QString dev = store->value(k).toString().trimmed();
        if (number >= kFirstPort && number <= kLastPort && !dev.isEmpty())
            pins[number] = dev;
    }
    store->endGroup();
    return pins;
}

std::vector<QString> PortMap::listSerialDevices() {
    std::vector<QString> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.push_back(info.systemLocation());
#ifndef Q_OS_WIN
    // Qt lists what the kernel registered as a tty; an adapter node made some other way (a
    // link to a pseudo-terminal, a node a udev rule renamed) is only found by its name.
    for (const QString& dev : listAdapterNodes("/dev"))
        if (std::find(devices.begin(), devices.end(), dev) == devices.end())
            devices.push_back(dev);
#endif
    return devices;
}

std::vector<QString> PortMap::listAdapterNodes(const QString& dir) {
    std::vector<QString> nodes;
    const QStringList names =
        QDir(dir).entryList({"ttyUSB*", "ttyACM*"}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = QDir(dir).filePath(name);
        struct stat st {};
        // stat follows a link: what counts is that a character device stands behind the name.
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode))
            nodes.push_back(path);
    }
    return nodes;
}

void PortMap::sortDevices(std::vector<QString>& devices) {
    std::stable_sort(devices.begin(), devices.end(), [](const QString& a, const QString& b) {
        const bool aa = isAdapter(a), ab = isAdapter(b);
        if (aa != ab)
            return aa;
        return naturalLess(a, b);
    });
}

}  // namespace kx72
