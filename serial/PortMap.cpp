#include "PortMap.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

PortMap PortMap::rebuilt(const PortMap& previous, const std::map<int, QString>& pinned,
                         const std::vector<QString>& devicesPresent,
                         const std::map<int, QString>& inUse) {
    const PortMap fresh(pinned, devicesPresent);
    PortMap map({}, {});
    map.present_ = fresh.present_;
    auto& taken = map.byNumber_;
    const auto mapped = [&](const QString& dev) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const auto& p) { return sameDevice(p.second, dev); });
    };
    const auto claim = [&](int number, const QString& dev) {
        if (number >= kFirstPort && number <= kLastPort && !dev.isEmpty() && !taken.count(number))
            taken[number] = dev;
    };

    // An open port is never disturbed: a pin written for its number waits until it closes.
    for (const auto& [number, dev] : inUse) claim(number, dev);
    for (const auto& [number, dev] : pinned) claim(number, dev);

    // The numbers the operator has seen stay with their devices while these remain.
    for (const auto& entry : previous.byNumber_) {
        const QString& dev = entry.second;
        const bool present = std::any_of(map.present_.begin(), map.present_.end(),
                                         [&](const QString& d) { return sameDevice(d, dev); });
        if (present && !mapped(dev))
            claim(entry.first, dev);
    }

    // New devices first take the numbers a fresh start gives them, so a tool that runs long
    // numbers as one just started would wherever it can. One whose number is taken gets the
    // lowest free number: numbers stay small and a gap left by a pulled adapter is filled, as
    // a start fills them.
    std::vector<QString> waiting;
    for (const QString& dev : map.present_) {
        if (mapped(dev))
            continue;
        int freshNumber = 0;
        for (const auto& [number, d] : fresh.byNumber_)
            if (d == dev)
                freshNumber = number;
        if (freshNumber != 0 && !taken.count(freshNumber))
            taken[freshNumber] = dev;
        else
            waiting.push_back(dev);
    }
    int number = kFirstPort;
    for (const QString& dev : waiting) {
        while (number <= kLastPort && taken.count(number)) ++number;
        if (number > kLastPort)
            break;
        taken[number] = dev;
    }
    return map;
}

// The map is made when the port library is created at start, and rebuilt by
// refreshedFromSystem when the library is asked to look again.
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

PortMap PortMap::refreshedFromSystem(const PortMap& previous, const std::map<int, QString>& inUse) {
#ifdef Q_OS_WIN
    Q_UNUSED(inUse);
    return previous;  // COMn is always "COMn"
#else
    return rebuilt(previous, readPins(), listSerialDevices(), inUse);
#endif
}

int PortMap::ComNumber(const QString& name) {
    // By hand: this runs at every start, and a regular expression would bring its compiler.
    if (name.size() < 4 || name.size() > 6 ||
        !name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return -1;
    int number = 0;
    for (qsizetype i = 3; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

QString PortMap::device(int port) const {
    auto it = byNumber_.find(port);
    return it == byNumber_.end() ? QString() : it->second;
}

std::map<int, QString> PortMap::readPins() {
    std::map<int, QString> pins;
    auto store = OpenSettingsStore();
    store->beginGroup("Ports");
    for (const QString& k : store->childKeys()) {
        const int number = ComNumber(k);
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
    // Matched by hand, as name filters would (any case): a name filter is a regular expression
    // matched against every node in /dev, at every start.
    const QStringList all = QDir(dir).entryList(QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : all) {
        if (!name.startsWith(QLatin1String("ttyUSB"), Qt::CaseInsensitive) &&
            !name.startsWith(QLatin1String("ttyACM"), Qt::CaseInsensitive))
            continue;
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
