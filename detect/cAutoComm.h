#pragma once
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FrameCodec.h"
#include "SearchJudge.h"
#include "SearchTrials.h"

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

    // The port and rate under test; 0 while no trial is under way.
    std::int32_t ComPort() const { return Trials.port(); }
    std::int32_t Baudrate() const { return Trials.rate(); }

    std::int32_t DetectStep() const { return DetectStep_; }

    // The rates tried on every port, in order.
    static constexpr const char* kBaudListText =
        "300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200";
    static constexpr int kLastPort = SearchTrials::kLastPort;
    // Pacing of the search on the borrowed timer, in ms.
    static constexpr int kFirstTrialDelayMs = 300;
    static constexpr int kBetweenTrialsMs = 10;
    static constexpr int kAfterReportMs = 300;
    static constexpr int kMinLineWaitMs = 100;
    // The port object reports a block only at a poll that finds the line silent for more than
    // 100 ms (up to 200 ms after the last byte), and the module takes up to 100 ms to answer.
    static constexpr int kReportAllowanceMs = 300;

    // 4.5 times the probe's time on the line at 10 bits a byte, rounded half to even.
    static int LineWaitMs(std::size_t probeBytes, std::int32_t rate);
    // The wait of a trial: the line wait, at least kMinLineWaitMs, plus kReportAllowanceMs.
    static int TrialWaitMs(std::size_t probeBytes, std::int32_t rate);

signals:
    // A well-formed reply to the probe (an exception reply counts: a module answered), its
    // echo taken off.
    void RecvData(kx72::ByteArray& outData, bool& isContinue);
    // The probe's own echo, sent back by an RS-485 adapter.
    void EchoData(const kx72::ByteArray& echo);
    // Bytes that answer nothing (noise, stray bytes): the trial goes on waiting.
    void StrayData(const kx72::ByteArray& bytes);
    void StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate);
    void EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK);
    void AllOK();

private:
    void onTick();
    void onComm();
    void startNextTrial();
    void endWaitWithoutAnswer();
    void takeAnswer();
    void reportUnanswered();
    void restartTimer(int ms);
    bool borrowedAlive() const;

    EventPump& events_;
    std::int32_t DetectStep_ = 0;
    SearchTrials Trials;
    SearchJudge Judge;
    ByteArray AnswerBytes;  // handed to the listeners, who may change it
    bool ContinueScan = false;
    QPointer<cComm> oComm;
    QPointer<Timer> oTimer;
};

}  // namespace kx72
