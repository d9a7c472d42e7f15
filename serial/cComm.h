#pragma once
#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <vector>

#include "FrameCodec.h"

namespace kx72 {

class SerialLibrary;
class TickCounter;
class Timer;

// The serial port object: one port at a time through the port library, bytes gathered by a
// 50 ms poll into blocks ended by more than 100 ms of silence.
class cComm : public QObject {
    Q_OBJECT
public:
    cComm(SerialLibrary& library, TickCounter& ticks, QObject* parent = nullptr);
    ~cComm() override;

    void InitObject(Timer& oFrmTimer);
    std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
    std::int32_t OpenComm(std::int32_t ComPort, std::int32_t Baudrate);
    void CloseComm();
    void SendData(ByteArray& arrData);
    ByteArray GetData();
    std::int32_t DataLen() const { return DataLen_; }
    bool PortOpen() const { return PortOpen_; }
    // Bytes that did not fit into the receive buffer since the last call; the count restarts.
    std::int64_t TakeDroppedCount();
    // The rate of the port's code in bit/s (0 after a rate that is not in the table).
    std::int32_t Baudrate() const;
    // Milliseconds since the poll last took bytes; a very large number when none ever came.
    std::uint32_t MsSinceLastReceive() const;
    // The tick at which the byte at offset of the block GetData handed out last arrived: when
    // the library told of its arrival, or else the poll that took it.
    std::uint32_t ArrivalTickOfTaken(std::int32_t offset) const;

    // For a reader of its own (the commissioning link) while it holds the port: the poll
    // rests, also through later opens, until it is resumed.
    void PausePoll(bool paused);
    bool PollPaused() const { return PollPaused_; }
    // Appends what has arrived to into and gives the count read; -1 when the device went away,
    // after which the port is closed and PortLost raised. The poll's bounds hold: at most
    // kMaxReadPerTick a call, and into grows to kRecvBufSize at most; what does not fit is
    // counted as dropped (TakeDroppedCount) and still counts as traffic for the silence.
    int ReadWaiting(ByteArray& into);
    // No arrival notice until the next read: the reader reads at a time of its own.
    void HoldArrivalNotice();

    // Read-only views for tests and the window.
    std::int32_t CurPort() const { return CurPort_; }
    std::int16_t BaudCode() const { return BaudCode_; }
    bool RecvIdle() const { return RecvIdle_; }

    static constexpr int kReadBufSize = 1024;
    static constexpr int kRecvBufSize = 20480;
    // A tick takes everything that has arrived, up to this much: a device that sends faster
    // than any serial line (a pseudo-terminal, a USB CDC device) cannot hold the poll forever.
    static constexpr int kMaxReadPerTick = 64 * 1024;

signals:
    void OnComm();
    void OnSend(kx72::ByteArray& SendBytes);
    // The device went away while open; the port has been closed.
    void PortLost();
    // A port opened (OpenComm returned 0).
    void PortOpened();
    // Bytes may have come in on the open port (only from libraries that can tell).
    void BytesWaiting();

private:
    bool SetupPort();
    void Poll();
    void DropReceived();
    // One read of the library into ReadBuf: bytes read, 0 for none, -1 when the device went
    // away (the port is then closed, what was gathered kept, and the loss reported).
    int ReadChunk();
    // Reads what has arrived, up to kMaxReadPerTick, handing each piece of ReadBuf to
    // take(count, countTakenBefore), and notes the time when anything came: the count taken,
    // or -1 when the device went away.
    template <typename Take>
    int ReadArrived(Take take);

    SerialLibrary& lib_;
    TickCounter& ticks_;

    // When the pieces of a block came: offset of each piece's first byte, and its tick. Kept
    // in place, so that the poll allocates nothing; a block of more pieces keeps the first.
    struct Arrival {
        std::int32_t offset = 0;
        std::uint32_t tick = 0;
    };
    static constexpr int kMaxArrivals = 32;
    struct Arrivals {
        std::array<Arrival, kMaxArrivals> at{};
        int count = 0;
    };
    Arrivals Gathering_;
    Arrivals Taken_;
    // The first arrival notice since the last poll, which tells when the bytes it takes came.
    bool NoticeStamped_ = false;
    std::uint32_t NoticeTick_ = 0;

    ByteArray ReadBuf;
    std::int32_t LastRecvTick = 0;
    bool RecvIdle_ = true;
    std::int32_t RecvTimeout = 100;
    ByteArray RecvBuf;
    std::int32_t DataLen_ = 0;
    std::int64_t Dropped_ = 0;
    bool EverReceived_ = false;
    bool PollPaused_ = false;
    bool PortOpen_ = false;
    std::int32_t CurPort_ = 1;
    std::int16_t BaudCode_ = 12;
    std::int16_t ParityCode = 0;
    std::int16_t DataBitsCode = 3;
    std::int16_t StopBitsCode = 0;
    std::int16_t HwFlow = 0;
    std::int16_t SwFlow = 0;
    std::int16_t DTRState = 1;
    std::int16_t RTSState = 1;
    QPointer<Timer> oTimer;
};

}  // namespace kx72
