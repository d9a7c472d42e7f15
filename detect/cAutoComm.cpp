#include "cAutoComm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "EventPump.h"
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

// The list is a constant text, so it always parses.
std::vector<std::int32_t> BaudList() {
    return initArr_Long(cAutoComm::kBaudListText).value_or(std::vector<std::int32_t>{});
}

}  // namespace

cAutoComm::cAutoComm(EventPump& events, QObject* parent)
    : QObject(parent), events_(events), Trials({}, BaudList()), Judge(ByteArray{}) {}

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

    Judge = SearchJudge(arrSendBuff);
    AnswerBytes.clear();
    ContinueScan = false;
    DetectStep_ = kBound;
    Trials.restart();
}

void cAutoComm::StartAutoDetect() {
    DetectStep_ = kTrialDue;
    Trials.restart();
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
    if (!Trials.next()) {
        emit AllOK();  // the holder may release us in here: touch nothing after it
        return;
    }
    const std::int32_t port = Trials.port();
    const std::int32_t rate = Trials.rate();

    // The holder may close (and release us, the port object and the timer) inside any
    // event it handles or any yield; each such point is followed by a check.
    QPointer<cAutoComm> self(this);
    emit StartDetect(port, rate);
    if (!self || !borrowedAlive())
        return;

    oComm->CloseComm();
    Judge.startTrial();
    events_.yieldToPendingEvents();
    if (!self || !borrowedAlive())
        return;

    oComm->OpenComm(port, rate);
    if (oComm->PortOpen()) {
        // OnSend's listeners get the bytes to change: a copy, so the probe stays as given.
        ByteArray probe = Judge.probe();
        oComm->SendData(probe);
        events_.yieldToPendingEvents();
        if (!self || !borrowedAlive())
            return;
        // An answer taken in the yield is kept: it is reported 300 ms after it came.
        if (DetectStep_ == kAnswered)
            return;
        DetectStep_ = kWaiting;
        restartTimer(TrialWaitMs(Judge.probe().size(), rate));
        return;
    }

    emit EndDetect(port, rate, false);
    if (!self || !borrowedAlive())
        return;
    Trials.notOpened();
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
    emit EndDetect(Trials.port(), Trials.rate(), false);
}

void cAutoComm::reportUnanswered() {
    if (Judge.unanswered().empty())
        return;
    const ByteArray bytes = Judge.takeUnanswered();
    if (Judge.isEcho(bytes))
        emit EchoData(bytes);
    else
        emit StrayData(bytes);
}

void cAutoComm::takeAnswer() {
    // The answer was taken and judged when it came; the port goes before the listeners hear.
    ContinueScan = false;
    oComm->CloseComm();

    QPointer<cAutoComm> self(this);
    if (!Judge.echo().empty()) {
        emit EchoData(Judge.echo());
        if (!self)
            return;
    }
    emit RecvData(AnswerBytes, ContinueScan);
    if (!self)
        return;
    emit EndDetect(Trials.port(), Trials.rate(), true);
    if (!self)
        return;
    if (ContinueScan) {
        if (!borrowedAlive())
            return;
        // Whatever comes before the next trial is judged afresh, as in any trial.
        Judge.startTrial();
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
    if (!Judge.take(block)) {
        // The trial's own wait goes on: only a module's answer ends it early. What came is
        // shown when the trial ends, or now when it is too long to be the start of an answer.
        if (Judge.unansweredTooLong())
            reportUnanswered();
        return;
    }
    AnswerBytes = Judge.answer();
    // What came before the answer and its echo is shown first.
    reportUnanswered();
    if (!self || !borrowedAlive())
        return;
    // The answer is reported once the line has been quiet for 300 ms.
    restartTimer(kAfterReportMs);
    DetectStep_ = kAnswered;
}

}  // namespace kx72
