#include "PortInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "DeviceAccess.h"
#include "PortMap.h"

namespace kx72::commission {

namespace {
constexpr int kFirstPort = 1;
constexpr int kLastPort = 100;

// Only a node that is not there is missing (stat follows a link, so a link whose target went
// is missing too); a node that cannot be looked at may well be there.
bool nodePresent(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}
}  // namespace

QJsonObject PortInfo::json() const {
    QJsonObject out;
    out.insert(QStringLiteral("port"), QStringLiteral("COM%1").arg(number));
    out.insert(QStringLiteral("device"), device);
    out.insert(QStringLiteral("present"), present);
    out.insert(QStringLiteral("may_open"), present ? QJsonValue(mayOpen) : QJsonValue());
    out.insert(QStringLiteral("latency_ms"), latencyMs ? QJsonValue(*latencyMs) : QJsonValue());
    return out;
}

std::optional<int> FtdiLatencyMs(const QString& device, const QString& sysfsRoot) {
    // A link (a pin such as /dev/serial/by-id/...) names the device it leads to.
    const QString target = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(target.isEmpty() ? device : target).fileName();
    const QString tty =
        sysfsRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/device");
    const QString driver = QFileInfo(tty + QStringLiteral("/driver")).canonicalFilePath();
    if (QFileInfo(driver).fileName() != QLatin1String("ftdi_sio"))
        return std::nullopt;
    QFile file(tty + QStringLiteral("/latency_timer"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int ms = QString::fromLatin1(file.readAll()).trimmed().toInt(&ok);
    return ok ? std::optional<int>(ms) : std::nullopt;
}

std::vector<PortInfo> ListPorts(const PortMap& map, const QString& sysfsRoot) {
    std::vector<PortInfo> ports;
    for (int number = kFirstPort; number <= kLastPort; ++number) {
        const QString device = map.device(number);
        if (device.isEmpty())
            continue;
        PortInfo info;
        info.number = number;
        info.device = device;
        const QByteArray path = QFile::encodeName(device);
        info.present = nodePresent(path);
        info.mayOpen = info.present && ::access(path.constData(), R_OK | W_OK) == 0;
        info.latencyMs = FtdiLatencyMs(device, sysfsRoot);
        ports.push_back(info);
    }
    return ports;
}

std::vector<PortInfo> ListSystemPorts(const QString& sysfsRoot) {
    return ListPorts(PortMap::fromSystem(), sysfsRoot);
}

QString MissingDeviceText() {
    return OpenFailureText(SerialLibrary::OpenFailure::Missing);
}

std::optional<PortChoice> ChoosePort(const QString& name, const PortMap& map, QString* error) {
    if (const int number = PortMap::ComNumber(name); number >= 0) {
        const QString device = map.device(number);
        if (number < kFirstPort || number > kLastPort || device.isEmpty()) {
            if (error)
                *error = QCoreApplication::translate("PortInfo", "%1 不代表任何串口设备").arg(name);
            return std::nullopt;
        }
        return PortChoice{number, device};
    }
    if (name.isEmpty() || !name.startsWith(QLatin1Char('/'))) {
        if (error)
            *error = QCoreApplication::translate("PortInfo",
                                                 "串口应写作 COMn 或设备路径 (如 /dev/ttyUSB0): %1")
                         .arg(name);
        return std::nullopt;
    }
    return PortChoice{kFirstPort, name};
}

std::optional<PortChoice> ChooseSystemPort(const QString& name, QString* error) {
    // A device path stands for itself: only a COM number needs the ports of the system
    // (listing them reads all of /sys/class/tty, some 13 ms).
    const bool number = name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive);
    return ChoosePort(name, number ? PortMap::fromSystem() : PortMap({}, {}), error);
}

}  // namespace kx72::commission
