#pragma once
#include <QString>
#include <map>
#include <vector>

namespace kx72 {

// Port numbers <-> devices. On Windows COMn is "COMn". Elsewhere the numbers pinned in the
// settings store (section "Ports", key "COM3", value a device path) come first; the other
// numbers are filled in order from the serial devices present, USB and ACM adapters first,
// then the others, in natural order. While the tool runs the map is rebuilt as adapters come
// and go, and a device keeps the number it was given.
class PortMap {
public:
    // Reads the pins from the tool's settings store and lists the devices present.
    static PortMap fromSystem();
    // previous rebuilt from the pins and devices now in the system; see rebuilt().
    static PortMap refreshedFromSystem(const PortMap& previous,
                                       const std::map<int, QString>& inUse);
    // The numbering of a fresh start, from explicit pins and devices present.
    PortMap(std::map<int, QString> pinned, std::vector<QString> devicesPresent);
    // previous brought up to date: inUse (numbers open now, with their devices) stay as they
    // are; then the pins; a device still present keeps its number; a new device takes the
    // number a fresh start would give it, or, when that is taken, the lowest free number; a
    // device that is gone frees its number.
    static PortMap rebuilt(const PortMap& previous, const std::map<int, QString>& pinned,
                           const std::vector<QString>& devicesPresent,
                           const std::map<int, QString>& inUse = {});

    // The device of a port number 1..100, or an empty text when the number stands for none.
    QString device(int port) const;
    // Devices present that no pin names, in the order a fresh start gives them numbers.
    const std::vector<QString>& presentInOrder() const { return present_; }

    static std::map<int, QString> readPins();
    // The number of a port name "COMn" (any case, one to three digits, leading zeros allowed);
    // -1 for any other name.
    static int ComNumber(const QString& name);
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
