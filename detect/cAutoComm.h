#pragma once
#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "FrameCodec.h"

namespace kx72 {

class cComm;
class EventPump;
class Timer;

// Finds the port (1..16) and rate at which a module answers a probe, one trial per pair.
// It owns nothing: it borrows the holder's port object and timer until it is released.
class cAutoComm : public QObject {
    Q_OBJECT
public:
    explicit cAutoComm(EventPump& events, QObject* parent = nullptr);
    ~cAutoComm() override;

    void InitComm(cComm& oFrmComm, Timer& oFrmTimer, const ByteArray& arrSendBuff);
    void StartAutoDetect();

    // The codec, offered as the detector's own operations.
    bool CheckCRC(const ByteArray& Data, int Nums) const;
    void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH) const;
    std::string GetHEXString(const ByteArray& bData) const;
    std::optional<ByteArray> GetByteArrForHexString(const std::string& inHexString,
                                                    const std::string& Delimiter) const;

    std::int32_t ComPort() const { return ComPort_; }
    // The rate under test; 0 while no rate of the list is under test.
    std::int32_t Baudrate() const;

    std::int32_t DetectStep() const { return DetectStep_; }

signals:
    void RecvData(kx72::ByteArray& outData, bool& isContinue);
    void StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate);
    void EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK);
    void AllOK();

private:
    void onTick();
    void onComm();
    void restartTimer(int ms);

    EventPump& events_;
    std::int32_t DetectStep_ = 0;
    std::int32_t ComPort_ = 0;
    std::array<std::int32_t, 11> BaudList{};
    std::int32_t BaudIndex = -1;
    ByteArray ProbeFrame;
    ByteArray AnswerBytes;
    bool ContinueScan = false;
    QPointer<cComm> oComm;
    QPointer<Timer> oTimer;
};

}  // namespace kx72
