#pragma once
#include <QString>
#include <map>
#include <vector>

namespace kx72 {

// Port numbers <-> devices. On Windows COMn is "COMn". Elsewhere the numbers pinned in the
// settings store (section "Ports", key "COM3", value a device path) come first; the other
// numbers are filled in order from the serial devices present, USB and ACM adapters first,
// then the others, in natural order.
class PortMap {
public:
    // Reads the pins from the tool's settings store and lists the devices present.
    static PortMap fromSystem();
    // For tests: explicit pins and devices present.
    PortMap(std::map<int, QString> pinned, std::vector<QString> devicesPresent);

    // The device of a port number 1..100, or an empty text when the number stands for none.
    QString device(int port) const;
    // Devices in the order they fill the unpinned numbers.
    const std::vector<QString>& presentInOrder() const { return present_; }

    static std::map<int, QString> readPins();
    static std::vector<QString> listSerialDevices();
    // ttyUSB* and ttyACM* names in dir that stand for a character device (links followed).
    static std::vector<QString> listAdapterNodes(const QString& dir);
    // Orders device paths: ttyUSB and ttyACM first, then the others; numbers compared as numbers.
    static void sortDevices(std::vector<QString>& devices);

private:
    std::map<int, QString> byNumber_;
    std::vector<QString> present_;
};

}  // namespace kx72
