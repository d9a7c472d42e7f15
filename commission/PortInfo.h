#pragma once
// The ports a script can name, as kx72ctl lists them: every COM number that stands for a
// device, whether that device is there (a pin may name one that is gone), whether this user
// may open it, and for FTDI adapters their latency timer, which holds back every reply by its
// value (16 ms from the factory; 1 ms is what a Modbus line wants).

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace kx72 {
class PortMap;
}

namespace kx72::commission {

struct PortInfo {
    int number = 0;
    QString device;
    bool present = false;  // the node exists (for a link: where it leads)
    // This user has read and write access to the device; says nothing of a device not present.
    bool mayOpen = false;
    std::optional<int> latencyMs;  // FTDI adapters only
    bool slowLatency() const { return latencyMs && *latencyMs > 1; }
    // "port", "device", "present", "may_open" (null when not present), "latency_ms"
    QJsonObject json() const;
};

// Every number of map that stands for a device, in order. sysfsRoot is where the kernel's
// /sys is (tests give a folder of their own).
std::vector<PortInfo> ListPorts(const PortMap& map,
                                const QString& sysfsRoot = QStringLiteral("/sys"));
// The same over the ports of the system, numbered as a fresh start of the window numbers them.
std::vector<PortInfo> ListSystemPorts(const QString& sysfsRoot = QStringLiteral("/sys"));
// How a device that is not there is told: as an open that fails for want of it tells it.
QString MissingDeviceText();
// The latency timer of the FTDI adapter behind a device, none for any other device.
std::optional<int> FtdiLatencyMs(const QString& device, const QString& sysfsRoot);

// "COM3" or a device path -> the number and device to open: a COM number means what a fresh
// start of the window gives it (pins first), a path stands for itself.
struct PortChoice {
    int number = 0;
    QString device;
};
std::optional<PortChoice> ChoosePort(const QString& name, const PortMap& map, QString* error);
// The same among the ports of the system.
std::optional<PortChoice> ChooseSystemPort(const QString& name, QString* error);

}  // namespace kx72::commission
