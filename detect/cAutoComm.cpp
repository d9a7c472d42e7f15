#include "cAutoComm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EventPump.h"
#include "Global.h"
#include "ReplyCheck.h"
#include "Timer.h"
#include "cComm.h"

namespace kx72 {

namespace {

enum Step : std::int32_t {
    kBound = 0,
    kTrialDue = 1,
    kWaiting = 2,
    kAnswered = 3,
};

constexpr std::int32_t kLastBaudIndex = 10;

}  // namespace

cAutoComm::cAutoComm(EventPump& events, QObject* parent) : QObject(parent), events_(events) {
    // The list is a constant text, so it always parses; a shorter list leaves zeros behind.
    const auto rates = initArr_Long(kBaudListText);
    if (rates) {
        std::copy_n(rates->begin(), std::min(rates->size(), BaudList.size()), BaudList.begin());
    }
}

// Nothing borrowed is touched here: the holder may already have released it.
cAutoComm::~cAutoComm() = default;

void cAutoComm::InitComm(cComm& oFrmComm, Timer& oFrmTimer, const ByteArray& arrSendBuff) {
    oFrmComm.CloseComm();
    oFrmTimer.setEnabled(false);
    oFrmTimer.setInterval(kFirstTrialDelayMs);

    if (oComm)
        disconnect(oComm, nullptr, this, nullptr);
    if (oTimer)
        disconnect(oTimer, nullptr, this, nullptr);
    oComm = &oFrmComm;
    oTimer = &oFrmTimer;
    // Connected after the holder's own handler, so the holder sees each tick first. OnSend
    // carries nothing the search needs and is left unconnected.
    connect(oTimer, &Timer::Tick, this, &cAutoComm::onTick);
    connect(oComm, &cComm::OnComm, this, &cAutoComm::onComm);

    ProbeFrame = arrSendBuff;
    AnswerBytes.clear();
    AnswerEcho.clear();
    Unanswered.clear();
    ContinueScan = false;
    DetectStep_ = kBound;
    ComPort_ = 0;
    BaudIndex = -1;
}

void cAutoComm::StartAutoDetect() {
    DetectStep_ = kTrialDue;
    ComPort_ = 0;
    BaudIndex = -1;
    if (oTimer)
        oTimer->setEnabled(true);  // the interval InitComm set: first trial in 300 ms
}

bool cAutoComm::CheckCRC(const ByteArray& Data, int Nums) const {
    return kx72::CheckCRC(Data, Nums);
}

void cAutoComm::GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL,
                       std::uint8_t& crcH) const {
    kx72::GetCRC(Data, Nums, crcL, crcH);
}

std::string cAutoComm::GetHEXString(const ByteArray& bData) const {
    return kx72::GetHEXString(bData);
}

std::optional<ByteArray> cAutoComm::GetByteArrForHexString(const std::string& inHexString,
                                                           const std::string& Delimiter) const {
    return kx72::GetByteArrForHexString(inHexString, Delimiter);
}

std::int32_t cAutoComm::Baudrate() const {
    // A report that comes before the first trial has no rate under test.
    if (BaudIndex < 0 || BaudIndex > kLastBaudIndex)
        return 0;
    return BaudList[static_cast<std::size_t>(BaudIndex)];
}

int cAutoComm::LineWaitMs(std::size_t probeBytes, std::int32_t rate) {
    if (rate <= 0)
        return std::numeric_limits<int>::max() / 2;
    const double ms = static_cast<double>(probeBytes) * 10.0 / rate * 4.5 * 1000.0;
    // Keep an absurdly long probe from overflowing the timer's interval.
    return static_cast<int>(std::min(RoundHalfEven(ms), 1.0e9));
}

int cAutoComm::TrialWaitMs(std::size_t probeBytes, std::int32_t rate) {
    return std::max(LineWaitMs(probeBytes, rate), kMinLineWaitMs) + kReportAllowanceMs;
}

bool cAutoComm::borrowedAlive() const {
    return !oComm.isNull() && !oTimer.isNull();
}

void cAutoComm::restartTimer(int ms) {
    oTimer->setEnabled(false);
    oTimer->setInterval(ms);
    oTimer->setEnabled(true);
}

void cAutoComm::onTick() {
    if (!borrowedAlive())
        return;
    oTimer->setEnabled(false);
    switch (DetectStep_) {
        case kTrialDue:
            startNextTrial();
            break;
        case kWaiting:
            endWaitWithoutAnswer();
            break;
        case kAnswered:
            takeAnswer();
            break;
        default:
            break;
    }
}

void cAutoComm::startNextTrial() {
    if (BaudIndex == kLastBaudIndex || ComPort_ == 0) {
        BaudIndex = -1;
        ++ComPort_;
        if (ComPort_ > kLastPort) {
            emit AllOK();  // the holder may release us in here: touch nothing after it
            return;
        }
    }
    ++BaudIndex;
    const std::int32_t port = ComPort_;
    const std::int32_t rate = Baudrate();

    // The holder may close (and release us, the port object and the timer) inside any
    // event it handles or any yield; each such point is followed by a check.
    QPointer<cAutoComm> self(this);
    emit StartDetect(port, rate);
    if (!self || !borrowedAlive())
        return;

    oComm->CloseComm();
    Unanswered.clear();
    events_.yieldToPendingEvents();
    if (!self || !borrowedAlive())
        return;

    oComm->OpenComm(port, rate);
    if (oComm->PortOpen()) {
        oComm->SendData(ProbeFrame);
        events_.yieldToPendingEvents();
        if (!self || !borrowedAlive())
            return;
        // An answer taken in the yield is kept: it is reported 300 ms after it came.
        if (DetectStep_ == kAnswered)
            return;
        DetectStep_ = kWaiting;
        restartTimer(TrialWaitMs(ProbeFrame.size(), rate));
        return;
    }

    emit EndDetect(port, rate, false);
    if (!self || !borrowedAlive())
        return;
    // A port that does not open at a rate it supports is absent or held: leave it. A rate the
    // port object does not know says nothing about the port, so its next rate follows.
    if (GetBaudCode(rate) != -1)
        BaudIndex = kLastBaudIndex;
    restartTimer(kBetweenTrialsMs);
    DetectStep_ = kTrialDue;
}

void cAutoComm::endWaitWithoutAnswer() {
    oComm->CloseComm();
    restartTimer(kBetweenTrialsMs);
    DetectStep_ = kTrialDue;
    QPointer<cAutoComm> self(this);
    reportUnanswered();
    if (!self)
        return;
    emit EndDetect(ComPort_, Baudrate(), false);
}

void cAutoComm::reportUnanswered() {
    if (Unanswered.empty())
        return;
    const ByteArray bytes = std::move(Unanswered);
    Unanswered.clear();
    if (JudgeBlock(ProbeFrame, bytes, false).kind == BlockKind::EchoOnly)
        emit EchoData(bytes);
    else
        emit StrayData(bytes);
}

void cAutoComm::takeAnswer() {
    // The answer was taken and judged when it came; the port goes before the listeners hear.
    ContinueScan = false;
    oComm->CloseComm();

    QPointer<cAutoComm> self(this);
    if (!AnswerEcho.empty()) {
        emit EchoData(AnswerEcho);
        if (!self)
            return;
    }
    emit RecvData(AnswerBytes, ContinueScan);
    if (!self)
        return;
    emit EndDetect(ComPort_, Baudrate(), true);
    if (!self)
        return;
    if (ContinueScan) {
        if (!borrowedAlive())
            return;
        restartTimer(kBetweenTrialsMs);
        DetectStep_ = kTrialDue;
        return;
    }
    emit AllOK();  // the holder releases us in here: touch nothing after it
}

void cAutoComm::onComm() {
    if (!oTimer || !oComm)
        return;
    ByteArray block = oComm->GetData();
    QPointer<cAutoComm> self(this);
    if (DetectStep_ == kAnswered) {
        // More bytes after the answer: shown, and the 300 ms start again so the line settles.
        emit StrayData(block);
        if (self && borrowedAlive())
            restartTimer(kAfterReportMs);
        return;
    }
    // A reply may come in more than one block, behind an echo or behind noise: judged with
    // what came before it in this trial, then on its own.
    const std::size_t before = Unanswered.size();
    Unanswered.insert(Unanswered.end(), block.begin(), block.end());
    BlockJudgement judged = JudgeBlock(ProbeFrame, Unanswered, false);
    std::size_t answerStart = 0;
    if (!judged.answered() && before > 0) {
        judged = JudgeBlock(ProbeFrame, block, false);
        answerStart = before;
    }
    if (!judged.answered()) {
        // The trial's own wait goes on: only a module's answer ends it early. What came is
        // shown when the trial ends, or now when it is too long to be the start of an answer.
        if (TooLongForAnyReply(Unanswered.size()))
            reportUnanswered();
        return;
    }
    const auto answer = Unanswered.begin() + static_cast<std::ptrdiff_t>(answerStart);
    const auto echoEnd = answer + static_cast<std::ptrdiff_t>(judged.echoBytes);
    const ByteArray earlier(Unanswered.begin(), answer);
    AnswerEcho.assign(answer, echoEnd);
    AnswerBytes.assign(echoEnd, Unanswered.end());
    Unanswered = earlier;
    reportUnanswered();
    if (!self || !borrowedAlive())
        return;
    // The answer is reported once the line has been quiet for 300 ms.
    restartTimer(kAfterReportMs);
    DetectStep_ = kAnswered;
}

}  // namespace kx72
