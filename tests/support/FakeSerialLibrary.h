#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FrameCodec.h"
#include "SerialLibrary.h"
#include "Timer.h"

namespace kx72::test {

class VirtualTime;

// One recorded library call: its name and its arguments after the port number.
struct SioCall {
    std::string name;  // "sio_open", "sio_ioctl", ...
    int port;
    std::vector<long long> args;  // sio_write: the bytes written
    bool operator==(const SioCall& o) const {
        return name == o.name && port == o.port && args == o.args;
    }
};

// A scripted port library on virtual time. Ports open per the test's choice; a fake module
// answers frames written: "on this frame, reply these bytes after d ms, in these pieces".
// Every call but sio_read is recorded in calls (the poll would drown the rest); reads are
// counted instead. Only bytes that become readable while a port is open can be read: opening
// and closing drop what came in before. A port number that is open does not open again.
class FakeSerialLibrary : public SerialLibrary {
public:
    explicit FakeSerialLibrary(VirtualTime& time);

    // Which numbers open (default: none). A number that does not open fails as Missing.
    void setOpenable(int port, bool openable = true);
    // A kind other than None makes opens of this number fail so (for Busy and NoPermission its
    // device exists, and deviceName names it); None gives the choice back to setOpenable.
    void setOpenFailure(int port, OpenFailure kind);
    // A call that fails (returns 1) on every port: "sio_ioctl", "sio_flowctrl", "sio_DTR",
    // "sio_RTS".
    void failCall(const std::string& name, bool fail = true);
    void setGetBaudResult(int port, int result);  // default: the rate of the applied code
    // The device goes away at atMs: the first sio_read from then on while open gives kPortLost
    // and closes the port, as the real layer does; later reads give -1 and opens fail.
    void setPortLostAt(int port, std::uint64_t atMs);

    // Bytes that become readable on a port at virtual time atMs (absolute, VirtualTime::now()).
    void deliver(int port, std::uint64_t atMs, const ByteArray& bytes);

    // A fake module: when a frame equal to request is written on port at a rate in rates
    // (empty = any), the reply pieces become readable delayMs after the write, piece i
    // gapMs after piece i-1. The first responder that matches answers.
    struct Responder {
        int port;
        ByteArray request;    // empty = any frame
        std::set<int> rates;  // bit/s; empty = any
        std::uint64_t delayMs;
        std::vector<ByteArray> pieces;
        std::uint64_t gapMs = 0;
    };
    void addResponder(Responder responder);

    // A module of the test's own behind a port, asked when no responder answers a frame:
    // given the frame written and the line's rate (bit/s), it says what comes back and when.
    struct Arrival {
        std::uint64_t afterMs;  // after the write
        ByteArray bytes;
    };
    using Module = std::function<std::vector<Arrival>(const ByteArray& frame, int rate)>;
    void setModule(int port, Module module);
    // What the number stands for (default /dev/ttyFAKEn): another adapter at the same number.
    void setDeviceName(int port, const std::string& device);

    std::vector<SioCall> calls;
    std::vector<SioCall> callsNamed(const std::string& name) const;
    bool isOpen(int port) const;
    int rateOf(int port) const;  // bit/s of the code last applied by sio_ioctl, 0 when none
    std::int32_t writeTimeoutOf(int port) const;  // as last set (0 before any)
    // Bytes that became readable and were not read yet (closed ports included).
    std::size_t readableCount(int port) const;

    std::uint64_t readCount = 0;  // sio_read calls, on any port
    int refreshCount = 0;         // refreshPorts calls
    // calls.size() when refreshPorts last ran: the calls before it are those recorded earlier.
    std::size_t callsAtLastRefresh = 0;
    int lastReadPort = 0;
    int lastReadMax = 0;

    // SerialLibrary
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
    void refreshPorts() override;
    // The notice comes when delivered bytes become readable on an open port (1 ms after a
    // delivery for now, the earliest a virtual timer fires).
    void setArrivalNotice(int port, std::function<void()> notice) override;
    std::uint64_t noticeCount = 0;  // notices given
    OpenFailure lastOpenFailure(int port) const override;

private:
    struct Pending {
        std::uint64_t atMs;
        ByteArray bytes;
    };
    struct PortState {
        bool openable = false;
        bool open = false;
        int baudCode = -1;
        std::int32_t writeTimeout = 0;
        std::optional<int> getBaud;                   // what sio_getbaud gives, when a test set it
        std::optional<std::uint64_t> lostAt;          // when the device goes away, if it does
        OpenFailure failsAs = OpenFailure::None;      // as set by setOpenFailure
        OpenFailure lastFailure = OpenFailure::None;  // of the last open
        std::deque<Pending> pending;
        std::size_t headTaken = 0;  // bytes of pending.front() already read
        std::function<void()> arrivalNotice;
        std::string deviceName;  // as set by setDeviceName
    };
    // A notice due when scheduled bytes become readable; the timers are kept for reuse.
    struct NoticeTimer {
        std::unique_ptr<Timer> timer;
        int port = 0;
    };
    void scheduleNotice(int port, std::uint64_t atMs);
    std::vector<NoticeTimer> noticeTimers_;
    void dropArrived(PortState& st);
    bool gone(const PortState& st) const;
    PortState& state(int port);
    VirtualTime& time_;
    std::map<int, PortState> ports_;
    std::set<std::string> failing_;
    std::vector<Responder> responders_;
    std::map<int, Module> modules_;
};

}  // namespace kx72::test
