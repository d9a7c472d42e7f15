#pragma once
#include <QtGlobal>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PortMap.h"
#include "SerialLibrary.h"

class QObject;
class QSerialPort;

namespace kx72 {

// The real port library over QSerialPort, numbers mapped to devices by PortMap.
class QtSerialLibrary : public SerialLibrary {
public:
    explicit QtSerialLibrary(PortMap map);
    ~QtSerialLibrary() override;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baudCode, int lineMode) override;
    int sio_flowctrl(int port, int flowMode) override;
    int sio_DTR(int port, int level) override;
    int sio_RTS(int port, int level) override;
    int sio_getbaud(int port) override;
    int sio_GetWriteTimeouts(int port, std::int32_t& timeoutMs) override;
    int sio_SetWriteTimeouts(int port, std::int32_t timeoutMs) override;
    int sio_write(int port, const std::uint8_t* data, int count) override;
    int sio_read(int port, std::uint8_t* buffer, int maxCount) override;

    std::string deviceName(int port) const override;
    std::string lastOpenError(int port) const override;
    std::vector<std::string> permissionDeniedDevices() const override;
    void setArrivalNotice(int port, std::function<void()> notice) override;
    void holdArrivalNotice(int port) override;
    void refreshPorts() override;
    OpenFailure lastOpenFailure(int port) const override;

    // Received bytes held for an open port, not read yet (0 when it is not open).
    qint64 bufferedBytes(int port) const;

    // Bound on what QSerialPort holds: a device that ignores the line rate can outrun the reads.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

private:
    struct Port;
    Port* find(int port) const;
    PortMap map_;
    std::map<int, std::unique_ptr<Port>> open_;
    // Ports closed, kept until the event loop is back from the call that closed them; the
    // sweeper's children mark when that is.
    std::vector<std::unique_ptr<Port>> closed_;
    std::unique_ptr<QObject> sweeper_;
    std::map<int, std::string> lastOpenError_;
    std::map<int, OpenFailure> lastOpenFailure_;
    std::set<std::string> denied_;  // devices whose last open lacked the access rights
};

}  // namespace kx72
