#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kx72 {

// The serial port library, addressing ports by number. Results: 0 = done, anything else
// failed, except sio_getbaud (a rate) and sio_read (bytes taken; 0 or less = nothing).
class SerialLibrary {
public:
    // sio_read's answer when the device went away while open (a USB adapter pulled out).
    // Like every result of 0 or less it means nothing was read.
    static constexpr int kPortLost = -100;

    virtual ~SerialLibrary() = default;
    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;  // harmless on a number that is not open
    virtual int sio_ioctl(int port, int baudCode, int lineMode) = 0;
    virtual int sio_flowctrl(int port, int flowMode) = 0;
    virtual int sio_DTR(int port, int level) = 0;
    virtual int sio_RTS(int port, int level) = 0;
    virtual int sio_getbaud(int port) = 0;
    virtual int sio_GetWriteTimeouts(int port, std::int32_t& timeoutMs) = 0;
    virtual int sio_SetWriteTimeouts(int port, std::int32_t timeoutMs) = 0;
    virtual int sio_write(int port, const std::uint8_t* data, int count) = 0;
    virtual int sio_read(int port, std::uint8_t* buffer, int maxCount) = 0;

    // Beyond the port library: what a number stands for, for the operator.
    // The device a port number stands for ("" when none).
    virtual std::string deviceName(int /*port*/) const { return {}; }
    // Why the last open of this number failed ("" when it did not, or no reason is known).
    virtual std::string lastOpenError(int /*port*/) const { return {}; }
    // Serial devices present that this user may not open (for the dialout hint).
    virtual std::vector<std::string> permissionDeniedDevices() const { return {}; }

    // Tells when bytes may have come in on an open port, or the device went away, so that a
    // reader that must not wait for a poll (the commissioning link) hears it at once. The
    // notice runs on the UI thread from the event loop, and may come when there turn out to
    // be none; an empty notice stops it, and a close ends it. Default: no notice.
    virtual void setArrivalNotice(int /*port*/, std::function<void()> /*notice*/) {}
    // No notice until the next sio_read of the port: a reader that will read at a time of its
    // own (the rest of a reply on a slow line) is not woken by every byte meanwhile.
    virtual void holdArrivalNotice(int /*port*/) {}

    // Looks again which devices the numbers stand for, for adapters plugged in, pulled out or
    // re-plugged since. An open port keeps its number and stays usable.
    virtual void refreshPorts() {}

    // What kind of reason made the last open of a number fail.
    enum class OpenFailure {
        None,          // it did not fail
        Missing,       // no device stands for the number, or its node does not exist
        Busy,          // the device is in use: another program holds it, or it is open here
        NoPermission,  // this user lacks the access rights
        Other,
    };
    virtual OpenFailure lastOpenFailure(int /*port*/) const { return OpenFailure::None; }
};

}  // namespace kx72
