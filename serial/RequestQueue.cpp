/*
 * Sends requests over a RequestLine one at a time and ends each with an answer, an exception or no
 * answer, unless dropAll forgets it first. submit, settle and finish all lead to pump, which sends
 * the next held request once the line is quiet or the wait for quiet has reached its bound.
 * Received blocks enter through takeBlock; it and onTimer both end a request through finish. One
 * timer serves the answer time, the grace after a missed answer and the wait for quiet, and
 * outstanding_ tells onTimer whether a request was being timed.
 */
#include "RequestQueue.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "Timer.h"

namespace kx72 {

RequestQueue::RequestQueue(RequestLine& line, std::unique_ptr<Timer> timer, QObject* parent)
    : QObject(parent), line_(line), timer_(std::move(timer)) {
    timer_->setEnabled(false);
    connect(timer_.get(), &Timer::Tick, this, &RequestQueue::onTimer);
}

RequestQueue::~RequestQueue() = default;

int RequestQueue::answerTimeMs(const Request& request) const {
    // A frame of 8 bytes whose longest reply is 25 gets the line time of 33 bytes, plus the
    // hand-over time and the module margin.
    const std::size_t bytes = request.frame.size() + LongestReplyBytes(request.frame);
    return LineTimeMs(bytes, line_.lineRate()) + line_.handOverMs() + moduleMarginMs_;
}

void RequestQueue::submit(Request request) {
    // Only held requests are compared: one with the key of the request now outstanding queues
    // behind it.
    const auto same = std::find_if(held_.begin(), held_.end(),
                                   [&](const Request& r) { return r.key == request.key; });
    if (same != held_.end())
        *same = std::move(request);  // the newer values, in the older one's place
    else
        held_.push_back(std::move(request));
    pump();
}

// Emits neither Ended nor Settled for what it forgets.
void RequestQueue::dropAll() {
    timer_->setEnabled(false);
    outstanding_.reset();
    held_.clear();
    refused_.reset();
    quietNeeded_ = false;
    waitedForQuietMs_ = 0;
    graceRunning_ = false;
    settleWanted_ = false;
}

void RequestQueue::forgetLateAnswer() {
    // With a request outstanding the timer is measuring its answer time and must keep running.
    if (!outstanding_)
        timer_->setEnabled(false);
    graceRunning_ = false;
    quietNeeded_ = false;
    waitedForQuietMs_ = 0;
    pump();
}

bool RequestQueue::settledNow() const {
    if (outstanding_ || graceRunning_ || !held_.empty())
        return false;
    // The same test as in pump, but without arming a wait; the two must stay in step.
    const bool quiet =
        !line_.busy() && (!quietNeeded_ || line_.silentMs() >= kQuietAfterNoAnswerMs);
    return quiet || waitedForQuietMs_ >= kLongestWaitForQuietMs;
}

void RequestQueue::settle() {
    settleWanted_ = true;
    pump();
}

void RequestQueue::pump() {
    if (outstanding_ || graceRunning_)
        return;
    if (held_.empty() && !settleWanted_)
        return;
    const bool busy = line_.busy();
    const int silent = line_.silentMs();
    const bool quiet = !busy && (!quietNeeded_ || silent >= kQuietAfterNoAnswerMs);
    if (!quiet && waitedForQuietMs_ < kLongestWaitForQuietMs) {
        // A busy line is looked at again after a fixed step; an idle one only lacks the rest of
        // its silence: 20 ms out of a needed 50 would leave 30.
        const int wait = busy ? kQuietCheckMs : kQuietAfterNoAnswerMs - silent;
        waitedForQuietMs_ += wait;
        timer_->setEnabled(false);
        timer_->setInterval(wait);
        timer_->setEnabled(true);
        return;
    }
    quietNeeded_ = false;
    waitedForQuietMs_ = 0;
    if (held_.empty()) {
        // Cleared before the signal, so that a handler can ask to settle again.
        settleWanted_ = false;
        timer_->setEnabled(false);
        emit Settled();
        return;
    }
    outstanding_ = std::move(held_.front());
    held_.pop_front();
    refused_.reset();
    echoArrived_ = false;

    // Armed before the write: a write at a slow rate holds the thread for its line time.
    timer_->setEnabled(false);
    timer_->setInterval(answerTimeMs(*outstanding_));
    timer_->setEnabled(true);
    // A copy, so that Sent carries this request even if outstanding_ has changed by then.
    const Request sent = *outstanding_;
    ByteArray frame = sent.frame;
    line_.writeFrame(frame);
    emit Sent(sent);
}

void RequestQueue::onTimer() {
    timer_->setEnabled(false);
    if (!outstanding_) {
        graceRunning_ = false;
        pump();  // the wait for a quiet line
        return;
    }
    RequestResult result;
    result.end = RequestEnd::NoAnswer;
    result.refused = refused_;
    // Makes pump want silence before the next send, as a late answer could be taken for that
    // request's own.
    quietNeeded_ = true;
    if (lateAnswerGuard_) {
        // Armed before the end is told, so that a retry asked for then is held.
        graceRunning_ = true;
        timer_->setInterval(answerTimeMs(*outstanding_));
        timer_->setEnabled(true);
    }
    finish(std::move(result));
}

BlockJudgement RequestQueue::judge(const ByteArray& block) const {
    if (!outstanding_)
        return JudgeUnrequested(block);
    // An echo is expected only while echoing_ holds and this request's echo has not come yet.
    return JudgeBlock(outstanding_->frame, block, echoing_ && !echoArrived_);
}

void RequestQueue::takeBlock(const ByteArray& block) {
    const BlockJudgement judgement = judge(block);
    if (!outstanding_) {
        emit BlockJudged(block, judgement, nullptr);
        return;
    }
    const Request request = *outstanding_;
    if (judgement.echoBytes > 0) {
        echoing_ = true;
        echoArrived_ = true;
    } else if (judgement.answered() && !echoArrived_ && request.frame.size() > 1 &&
               request.frame[1] == 0x03) {
        // A read answered with no echo before it: whatever adapter is there now echoes
        // nothing (a read's echo could never be taken for its answer).
        echoing_ = false;
    }
    // A handler may delete the queue; no member may be touched after that.
    QPointer<RequestQueue> self(this);
    emit BlockJudged(block, judgement, &request);
    if (!self)
        return;
    if (!judgement.answered()) {
        // A lone echo does not replace the kind of an earlier refused block, which a NoAnswer
        // result passes on.
        if (judgement.kind != BlockKind::EchoOnly || !refused_)
            refused_ = judgement.kind;
        return;  // still outstanding, until an answer or its answer time
    }
    // The handler above may have closed the port, which forgets the request.
    if (!outstanding_)
        return;
    timer_->setEnabled(false);
    RequestResult result;
    result.end =
        judgement.kind == BlockKind::Exception ? RequestEnd::Exception : RequestEnd::Answered;
    // With 8 echo bytes in a block of 15, the reply is the last 7.
    result.reply.assign(block.begin() + static_cast<std::ptrdiff_t>(judgement.echoBytes),
                        block.end());
    result.judgement = judgement;
    finish(std::move(result));
}

void RequestQueue::finish(RequestResult result) {
    // Taken out before Ended is emitted, so that a submit from a handler may already send the next
    // request; the pump below then finds it outstanding and returns.
    const Request ended = std::move(*outstanding_);
    outstanding_.reset();
    refused_.reset();
    QPointer<RequestQueue> self(this);
    emit Ended(ended, result);
    if (self)
        pump();
}

}  // namespace kx72
