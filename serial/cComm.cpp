#include "cComm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Global.h"
#include "SerialLibrary.h"
#include "TickCounter.h"
#include "Timer.h"

namespace kx72 {
namespace {
constexpr int kPollIntervalMs = 50;
// An arrival notice tells the time of the bytes the next poll takes; an older one (the poll
// rested meanwhile) is not trusted.
constexpr std::uint32_t kNoticeValidMs = 2 * kPollIntervalMs;
constexpr std::int32_t kPortListSize = 100;

// Milliseconds one byte-time stands for, from the rate the port reports. A report of 0 or
// less would divide by zero or go negative: it is taken as the fastest case, which the
// lower limits of both callers then cover.
double msPerBit(int rate) {
    return rate > 0 ? 1000.0 / rate : 1.0;
}
}  // namespace

cComm::cComm(SerialLibrary& library, TickCounter& ticks, QObject* parent)
    : QObject(parent), lib_(library), ticks_(ticks) {
    InitCommTables();
    RecvTimeout = 100;
    ReadBuf.assign(kReadBufSize, 0);
    RecvBuf.assign(kRecvBufSize, 0);
}

cComm::~cComm() {
    if (oTimer)
        oTimer->setEnabled(false);
    CloseComm();
}

void cComm::InitObject(Timer& oFrmTimer) {
    if (oTimer)
        disconnect(oTimer, &Timer::Tick, this, &cComm::Poll);
    oFrmTimer.setEnabled(false);
    oFrmTimer.setInterval(kPollIntervalMs);
    oTimer = &oFrmTimer;
    connect(&oFrmTimer, &Timer::Tick, this, &cComm::Poll);
}

std::int32_t cComm::GetComPortList(std::vector<std::int32_t>& outComPortList) {
    outComPortList.assign(kPortListSize, 0);
    std::int32_t count = 0;
    for (std::int32_t number = 1; number <= kPortListSize; ++number) {
        if (lib_.sio_open(number) == 0)
            outComPortList[count++] = number;
        lib_.sio_close(number);
    }
    return count;
}

std::int32_t cComm::OpenComm(std::int32_t ComPort, std::int32_t Baudrate) {
    if (PortOpen_)
        return 2;
    CurPort_ = ComPort;
    BaudCode_ = static_cast<std::int16_t>(GetBaudCode(Baudrate));
    if (BaudCode_ == -1)
        return 3;
    if (oTimer)
        oTimer->setEnabled(false);
    if (lib_.sio_open(CurPort_) != 0) {
        lib_.sio_close(CurPort_);
        return 1;
    }
    if (!SetupPort()) {
        lib_.sio_close(CurPort_);
        return 1;
    }
    PortOpen_ = true;
    // A new open hears only what comes from now on.
    DropReceived();
    lib_.setArrivalNotice(CurPort_, [this] {
        if (!NoticeStamped_) {
            NoticeStamped_ = true;
            NoticeTick_ = ticks_.GetTickCount();
        }
        emit BytesWaiting();
    });
    if (oTimer && !PollPaused_)
        oTimer->setEnabled(true);
    emit PortOpened();
    return 0;
}

void cComm::PausePoll(bool paused) {
    PollPaused_ = paused;
    if (oTimer)
        oTimer->setEnabled(!paused && PortOpen_);
}

template <typename Take>
int cComm::ReadArrived(Take take) {
    int taken = 0;
    while (taken < kMaxReadPerTick) {
        const int n = ReadChunk();
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        take(n, taken);
        taken += n;
        if (n < kReadBufSize)
            break;  // the library had no more
    }
    if (taken > 0) {
        EverReceived_ = true;
        LastRecvTick = static_cast<std::int32_t>(ticks_.GetTickCount());
    }
    return taken;
}

int cComm::ReadWaiting(ByteArray& into) {
    return ReadArrived([&](int n, int /*takenBefore*/) {
        // The same bound as the poll's receive buffer: a reader of its own is no way around it.
        const int room = std::max(0, kRecvBufSize - static_cast<int>(into.size()));
        const int fits = std::min(n, room);
        into.insert(into.end(), ReadBuf.begin(), ReadBuf.begin() + fits);
        Dropped_ += n - fits;
    });
}

void cComm::HoldArrivalNotice() {
    if (PortOpen_)
        lib_.holdArrivalNotice(CurPort_);
}

int cComm::ReadChunk() {
    const int n = lib_.sio_read(CurPort_, ReadBuf.data(), kReadBufSize);
    if (n == SerialLibrary::kPortLost && PortOpen_) {
        // The device went away. What it delivered before is a whole block: it is reported
        // now and kept for GetData, while the port closes.
        lib_.sio_close(CurPort_);
        PortOpen_ = false;
        if (oTimer)
            oTimer->setEnabled(false);
        const bool blockInProgress = !RecvIdle_;
        RecvIdle_ = true;
        if (blockInProgress)
            emit OnComm();
        emit PortLost();
        return -1;
    }
    return n > 0 ? std::min(n, kReadBufSize) : 0;
}

bool cComm::SetupPort() {
    const int lineMode = ParityCode | DataBitsCode | StopBitsCode;
    const int flowMode = (HwFlow == 1 ? 3 : 0) | (SwFlow == 1 ? 12 : 0);
    if (lib_.sio_ioctl(CurPort_, BaudCode_, lineMode) != 0)
        return false;
    if (lib_.sio_flowctrl(CurPort_, flowMode) != 0)
        return false;
    if (lib_.sio_DTR(CurPort_, DTRState) != 0)
        return false;
    if (HwFlow == 0 && lib_.sio_RTS(CurPort_, RTSState) != 0)
        return false;

    // Three byte-times, but never under 100 ms. nearbyint rounds a half to even in the
    // default rounding mode.
    double t = std::nearbyint(msPerBit(lib_.sio_getbaud(CurPort_)));
    if (t < 1)
        t = 1;
    t = t * 3;
    if (t < 100)
        t = 100;
    lib_.sio_SetWriteTimeouts(CurPort_, static_cast<std::int32_t>(t));
    return true;
}

void cComm::CloseComm() {
    lib_.setArrivalNotice(CurPort_, nullptr);
    lib_.sio_close(CurPort_);
    PortOpen_ = false;
    // A closed port polls nothing, and what it gathered goes with it: bytes held over a close
    // would pass for the next port's, or the next open's, first reply.
    if (oTimer)
        oTimer->setEnabled(false);
    DropReceived();
}

void cComm::DropReceived() {
    DataLen_ = 0;
    Gathering_.count = 0;
    NoticeStamped_ = false;
    RecvIdle_ = true;
    Dropped_ = 0;
}

std::int64_t cComm::TakeDroppedCount() {
    const std::int64_t n = Dropped_;
    Dropped_ = 0;
    return n;
}

std::int32_t cComm::Baudrate() const {
    InitCommTables();
    if (BaudCode_ < 0 || BaudCode_ >= kBaudTableRows)
        return 0;
    return BaudTable[static_cast<std::size_t>(BaudCode_)].rate;
}

std::uint32_t cComm::MsSinceLastReceive() const {
    if (!EverReceived_)
        return UINT32_MAX;
    return ticks_.GetTickCount() - static_cast<std::uint32_t>(LastRecvTick);
}

void cComm::SendData(ByteArray& arrData) {
    std::int32_t saved = 0;
    lib_.sio_GetWriteTimeouts(CurPort_, saved);
    double x = msPerBit(lib_.sio_getbaud(CurPort_));
    if (x < 1)
        x = 1;
    lib_.sio_SetWriteTimeouts(CurPort_, static_cast<std::int32_t>(std::nearbyint(x * 256 * 2)));
    lib_.sio_write(CurPort_, arrData.data(), static_cast<int>(arrData.size()));
    lib_.sio_SetWriteTimeouts(CurPort_, saved);
    emit OnSend(arrData);
}

ByteArray cComm::GetData() {
    const auto n = static_cast<std::size_t>(DataLen_ > 0 ? DataLen_ : 1);
    ByteArray out(RecvBuf.begin(), RecvBuf.begin() + static_cast<std::ptrdiff_t>(n));
    DataLen_ = 0;
    Taken_ = Gathering_;
    Gathering_.count = 0;
    return out;
}

std::uint32_t cComm::ArrivalTickOfTaken(std::int32_t offset) const {
    if (Taken_.count == 0)
        return ticks_.GetTickCount();
    int i = 0;
    while (i + 1 < Taken_.count && Taken_.at[static_cast<std::size_t>(i + 1)].offset <= offset) ++i;
    return Taken_.at[static_cast<std::size_t>(i)].tick;
}

// Runs on every tick of the poll timer while a port is open. Takes everything that has
// arrived, in pieces of the read buffer. Allocates nothing.
void cComm::Poll() {
    const int taken = ReadArrived([this](int got, int takenBefore) {
        // A full buffer keeps what it has: the bytes that do not fit are counted and dropped,
        // but they still count as traffic for the silence that ends the block.
        const int fits = std::min(got, kRecvBufSize - DataLen_);
        if (takenBefore == 0 && fits > 0 && Gathering_.count < kMaxArrivals) {
            const std::uint32_t now = ticks_.GetTickCount();
            // A notice older than the poll interval was for bytes taken already, or for none.
            const bool noticed = NoticeStamped_ && now - NoticeTick_ <= kNoticeValidMs;
            Gathering_.at[static_cast<std::size_t>(Gathering_.count++)] =
                Arrival{DataLen_, noticed ? NoticeTick_ : now};
        }
        if (fits > 0) {
            std::memcpy(RecvBuf.data() + DataLen_, ReadBuf.data(), static_cast<std::size_t>(fits));
            DataLen_ += fits;
        }
        Dropped_ += got - fits;
    });
    if (taken < 0)
        return;
    // Whatever the notice told of has been taken now, or was never there.
    NoticeStamped_ = false;
    if (taken > 0)
        RecvIdle_ = false;
    if (!RecvIdle_) {
        // Unsigned difference: right across the wrap of the 32-bit tick count.
        const std::uint32_t quiet =
            ticks_.GetTickCount() - static_cast<std::uint32_t>(LastRecvTick);
        if (quiet > static_cast<std::uint32_t>(RecvTimeout)) {
            RecvIdle_ = true;
            emit OnComm();
        }
    }
}

}  // namespace kx72
