/*
 * Plays a serial port library on virtual time, from per-port state that a test scripts. sio_write
 * hands the frame to a responder or a module, and the replies go through deliver into the port's
 * pending queue, stamped with the time they become readable. sio_read takes only what is due by
 * time_.now(), and deliver arms a timer when the port has an arrival notice. The non-const methods
 * create a port's entry on first use through state; the const queries look it up and create none.
 */
#include "FakeSerialLibrary.h"

#include <algorithm>
#include <cstring>

#include "Global.h"
#include "VirtualTime.h"

namespace kx72::test {
namespace {
constexpr int kDone = 0;
constexpr int kFailed = 1;     // what a configuration call gives when a test makes it fail
constexpr int kBadPort = -1;   // the number is not open
constexpr int kOpenFail = -5;  // the number does not open

int rateOfCode(int code) {
    InitCommTables();
    // A port starts with code -1, so its rate is 0 until sio_ioctl has accepted a code.
    if (code < 0 || code >= kBaudTableRows)
        return 0;
    return BaudTable[code].rate;
}
}  // namespace

FakeSerialLibrary::FakeSerialLibrary(VirtualTime& time) : time_(time) {}

FakeSerialLibrary::PortState& FakeSerialLibrary::state(int port) {
    // A number not seen before gets a default state, closed and not openable. References to it
    // stay good while other ports are added, as a std::map does not move its elements.
    return ports_[port];
}

void FakeSerialLibrary::setOpenable(int port, bool openable) {
    state(port).openable = openable;
}

void FakeSerialLibrary::setOpenFailure(int port, OpenFailure kind) {
    state(port).failsAs = kind;
}

void FakeSerialLibrary::failCall(const std::string& name, bool fail) {
    if (fail)
        failing_.insert(name);
    else
        failing_.erase(name);
}

void FakeSerialLibrary::setGetBaudResult(int port, int result) {
    state(port).getBaud = result;
}

void FakeSerialLibrary::setPortLostAt(int port, std::uint64_t atMs) {
    state(port).lostAt = atMs;
    scheduleNotice(port, atMs);  // a reader of its own hears of the loss
}

void FakeSerialLibrary::deliver(int port, std::uint64_t atMs, const ByteArray& bytes) {
    if (bytes.empty())
        return;
    auto& q = state(port).pending;
    // Keep the queue in time order; equal times keep the order they were given in.
    auto it = std::upper_bound(q.begin(), q.end(), atMs,
                               [](std::uint64_t t, const Pending& p) { return t < p.atMs; });
    // headTaken counts bytes of the front element, so a new front would be cut by a count that is
    // not its own. With 3 of 8 bytes read from a head due at 100, a delivery for 50 goes in
    // second; both are due by then, so neither is held up.
    if (it == q.begin() && !q.empty() && state(port).headTaken > 0)
        ++it;  // never split a head
    q.insert(it, Pending{atMs, bytes});
    scheduleNotice(port, atMs);
}

void FakeSerialLibrary::setArrivalNotice(int port, std::function<void()> notice) {
    auto& st = state(port);
    // A closed port takes no notice and sio_close clears it, so a reader has to set it again after
    // each open.
    if (st.open)
        st.arrivalNotice = std::move(notice);
}

void FakeSerialLibrary::scheduleNotice(int port, std::uint64_t atMs) {
    if (!state(port).arrivalNotice)
        return;  // nobody listens; a notice set later hears what comes after it
    // A timer that is not enabled has fired and is free, so the list grows only to the largest
    // number of notices outstanding at once.
    auto free = std::find_if(noticeTimers_.begin(), noticeTimers_.end(),
                             [](const NoticeTimer& n) { return !n.timer->Enabled(); });
    if (free == noticeTimers_.end()) {
        noticeTimers_.push_back({time_.createTimer(), 0});
        free = noticeTimers_.end() - 1;
        Timer* raw = free->timer.get();
        // The lambda keeps the index, as push_back may move the NoticeTimer elements; the Timer
        // itself stays where it is on the heap. The port is looked up at the tick because a reused
        // timer may serve another one.
        const std::size_t slot = static_cast<std::size_t>(free - noticeTimers_.begin());
        QObject::connect(raw, &Timer::Tick, raw, [this, raw, slot] {
            // Must come before the notice: that may write a frame whose reply arms this same timer
            // again, and switching it off afterwards would lose the new notice.
            raw->setEnabled(false);
            auto& st = state(noticeTimers_[slot].port);
            if (st.open && st.arrivalNotice) {
                ++noticeCount;
                const auto notice = st.arrivalNotice;  // it may stop itself
                notice();
            }
        });
    }
    free->port = port;
    const std::uint64_t now = time_.now();
    // At now = 100, bytes for 150 give an interval of 50; bytes for 100 or earlier give 1.
    free->timer->setInterval(static_cast<int>(atMs > now ? atMs - now : 1));
    free->timer->setEnabled(true);
}

void FakeSerialLibrary::setDeviceName(int port, const std::string& device) {
    state(port).deviceName = device;
}

void FakeSerialLibrary::setModule(int port, Module module) {
    modules_[port] = std::move(module);
}

void FakeSerialLibrary::addResponder(Responder responder) {
    responders_.push_back(std::move(responder));
}

std::vector<SioCall> FakeSerialLibrary::callsNamed(const std::string& name) const {
    std::vector<SioCall> out;
    for (const auto& c : calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

bool FakeSerialLibrary::isOpen(int port) const {
    auto it = ports_.find(port);
    return it != ports_.end() && it->second.open;
}

int FakeSerialLibrary::rateOf(int port) const {
    auto it = ports_.find(port);
    return it == ports_.end() ? 0 : rateOfCode(it->second.baudCode);
}

std::int32_t FakeSerialLibrary::writeTimeoutOf(int port) const {
    auto it = ports_.find(port);
    return it == ports_.end() ? 0 : it->second.writeTimeout;
}

std::size_t FakeSerialLibrary::readableCount(int port) const {
    auto it = ports_.find(port);
    if (it == ports_.end())
        return 0;
    std::size_t n = 0;
    for (const auto& p : it->second.pending)
        if (p.atMs <= time_.now())
            n += p.bytes.size();
    // With 3 bytes read of a head of 8 and another 4 bytes due, this gives 12 - 3 = 9.
    return n - it->second.headTaken;
}

// Bytes that came in while the port was closed, or are still in the input queue at a close,
// are gone; bytes still on their way stay scheduled.
void FakeSerialLibrary::dropArrived(PortState& st) {
    while (!st.pending.empty() && st.pending.front().atMs <= time_.now()) {
        st.pending.pop_front();
        st.headTaken = 0;
    }
}

bool FakeSerialLibrary::gone(const PortState& st) const {
    // The moment itself counts as lost: with lostAt 500 the device is gone at 500.
    return st.lostAt && time_.now() >= *st.lostAt;
}

int FakeSerialLibrary::sio_open(int port) {
    calls.push_back({"sio_open", port, {}});
    auto& st = state(port);
    // The order decides the reason given: a port already open is Busy whatever the test has set,
    // and a failure set by setOpenFailure goes before Missing. A refused open leaves an open port
    // as it was.
    if (st.open)
        st.lastFailure = OpenFailure::Busy;
    else if (st.failsAs != OpenFailure::None)
        st.lastFailure = st.failsAs;
    else if (!st.openable || gone(st))
        st.lastFailure = OpenFailure::Missing;
    else
        st.lastFailure = OpenFailure::None;
    if (st.lastFailure != OpenFailure::None)
        return kOpenFail;
    st.open = true;
    dropArrived(st);
    return kDone;
}

int FakeSerialLibrary::sio_close(int port) {
    calls.push_back({"sio_close", port, {}});
    auto& st = state(port);
    if (!st.open)
        return kBadPort;
    dropArrived(st);
    // baudCode and writeTimeout are kept, so a port opened again still has its former rate until
    // the next sio_ioctl.
    st.open = false;
    st.arrivalNotice = nullptr;
    return kDone;
}

int FakeSerialLibrary::sio_ioctl(int port, int baudCode, int lineMode) {
    calls.push_back({"sio_ioctl", port, {baudCode, lineMode}});
    auto& st = state(port);
    if (!st.open)
        return kBadPort;
    // A refused code leaves the former rate in force. lineMode is recorded in calls but has no
    // effect here.
    if (failing_.count("sio_ioctl") || baudCode < 0 || baudCode >= kBaudTableRows)
        return kFailed;
    st.baudCode = baudCode;
    return kDone;
}

int FakeSerialLibrary::sio_flowctrl(int port, int flowMode) {
    calls.push_back({"sio_flowctrl", port, {flowMode}});
    if (!state(port).open)
        return kBadPort;
    return failing_.count("sio_flowctrl") ? kFailed : kDone;
}

int FakeSerialLibrary::sio_DTR(int port, int level) {
    calls.push_back({"sio_DTR", port, {level}});
    if (!state(port).open)
        return kBadPort;
    return failing_.count("sio_DTR") ? kFailed : kDone;
}

int FakeSerialLibrary::sio_RTS(int port, int level) {
    calls.push_back({"sio_RTS", port, {level}});
    if (!state(port).open)
        return kBadPort;
    return failing_.count("sio_RTS") ? kFailed : kDone;
}

int FakeSerialLibrary::sio_getbaud(int port) {
    calls.push_back({"sio_getbaud", port, {}});
    auto& st = state(port);
    // A result set by the test goes before the open check, so it is given for a closed port too.
    if (st.getBaud)
        return *st.getBaud;
    if (!st.open)
        return kBadPort;
    return rateOfCode(st.baudCode);
}

int FakeSerialLibrary::sio_GetWriteTimeouts(int port, std::int32_t& timeoutMs) {
    calls.push_back({"sio_GetWriteTimeouts", port, {}});
    auto& st = state(port);
    if (!st.open)
        return kBadPort;
    timeoutMs = st.writeTimeout;
    return kDone;
}

int FakeSerialLibrary::sio_SetWriteTimeouts(int port, std::int32_t timeoutMs) {
    calls.push_back({"sio_SetWriteTimeouts", port, {timeoutMs}});
    auto& st = state(port);
    if (!st.open)
        return kBadPort;
    st.writeTimeout = timeoutMs;
    return kDone;
}

int FakeSerialLibrary::sio_write(int port, const std::uint8_t* data, int count) {
    SioCall call{"sio_write", port, {}};
    for (int i = 0; i < count; ++i) call.args.push_back(data[i]);
    calls.push_back(call);
    auto& st = state(port);
    if (!st.open)
        return kBadPort;
    if (count <= 0)
        return 0;
    const ByteArray frame(data, data + count);
    const int rate = rateOf(port);
    // One responder on the port is enough to keep the module from being asked, even when it does
    // not match this frame; the write then gets no reply.
    if (!std::any_of(responders_.begin(), responders_.end(),
                     [&](const Responder& r) { return r.port == port; })) {
        const auto module = modules_.find(port);
        if (module != modules_.end()) {
            for (const Arrival& a : module->second(frame, rate))
                deliver(port, time_.now() + a.afterMs, a.bytes);
        }
        return count;
    }
    for (const auto& r : responders_) {
        if (r.port != port)
            continue;
        if (!r.request.empty() && r.request != frame)
            continue;
        if (!r.rates.empty() && !r.rates.count(rate))
            continue;
        // Written at 100 with delayMs 20 and gapMs 5, three pieces become readable at 120, 125 and
        // 130.
        std::uint64_t at = time_.now() + r.delayMs;
        for (const auto& piece : r.pieces) {
            deliver(port, at, piece);
            at += r.gapMs;
        }
        // Responders are tried in the order they were added, so one for any frame hides those
        // added after it.
        break;
    }
    return count;
}

int FakeSerialLibrary::sio_read(int port, std::uint8_t* buffer, int maxCount) {
    ++readCount;
    lastReadPort = port;
    lastReadMax = maxCount;
    auto& st = state(port);
    if (!st.open)
        return kBadPort;
    if (gone(st)) {
        st.open = false;
        // Unlike a close, the loss drops the whole queue: bytes that were due before it but not
        // yet read, and those still on their way.
        st.pending.clear();
        st.headTaken = 0;
        return kPortLost;
    }
    int n = 0;
    // One read may span several pieces. With 8 and 6 bytes due and maxCount 10, it takes 8 and
    // then 2, leaving headTaken at 2; the next read gets the other 4. With nothing due it returns
    // 0 at once.
    while (n < maxCount && !st.pending.empty() && st.pending.front().atMs <= time_.now()) {
        const ByteArray& head = st.pending.front().bytes;
        const std::size_t take = std::min<std::size_t>(head.size() - st.headTaken,
                                                       static_cast<std::size_t>(maxCount - n));
        std::memcpy(buffer + n, head.data() + st.headTaken, take);
        n += static_cast<int>(take);
        st.headTaken += take;
        if (st.headTaken == head.size()) {
            // head refers to the element removed here and must not be used after this.
            st.pending.pop_front();
            st.headTaken = 0;
        }
    }
    return n;
}

std::string FakeSerialLibrary::deviceName(int port) const {
    auto it = ports_.find(port);
    if (it == ports_.end())
        return {};
    const OpenFailure kind = it->second.failsAs;
    // Only the failure set by the test counts here, not the outcome of the last open.
    const bool exists = kind == OpenFailure::Busy || kind == OpenFailure::NoPermission;
    if (!it->second.openable && !exists)
        return {};
    if (!it->second.deviceName.empty())
        return it->second.deviceName;
    return "/dev/ttyFAKE" + std::to_string(port);
}

void FakeSerialLibrary::refreshPorts() {
    ++refreshCount;
    // A refresh is not entered in calls, so this size marks its place among them: at 3, calls[0]
    // to calls[2] came before it.
    callsAtLastRefresh = calls.size();
}

SerialLibrary::OpenFailure FakeSerialLibrary::lastOpenFailure(int port) const {
    auto it = ports_.find(port);
    return it == ports_.end() ? OpenFailure::None : it->second.lastFailure;
}

}  // namespace kx72::test
