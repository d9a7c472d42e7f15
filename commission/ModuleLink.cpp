#include "ModuleLink.h"

#include <QDateTime>
#include <QFileDevice>
#include <QIODevice>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "ReplyCheck.h"
#include "Runtime.h"
#include "ScopedConnection.h"
#include "Timer.h"
#include "cComm.h"

namespace kx72::commission {

namespace {

// The queue ends every request by its answer time; this only guards the wait against a
// clock that stands still.
constexpr int kWaitSlackMs = 5000;

const char* KindNote(BlockKind kind) {
    switch (kind) {
        case BlockKind::Answer:
            return "answer";
        case BlockKind::Exception:
            return "exception";
        case BlockKind::EchoOnly:
            return "echo";
        case BlockKind::BadCrc:
            return "crc";
        case BlockKind::WrongLength:
            return "length";
        case BlockKind::NotThisRequest:
            return "other";
        case BlockKind::Unrequested:
            return "unasked";
    }
    return "";
}

}  // namespace

ModuleLink::ModuleLink(cComm& comm, Runtime& runtime, QObject* parent)
    : QObject(parent),
      comm_(comm),
      runtime_(runtime),
      silence_(runtime.createTimer()),
      restDue_(runtime.createTimer()) {
    clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    queue_ =
        std::make_unique<RequestQueue>(static_cast<RequestLine&>(*this), runtime.createTimer());
    connect(queue_.get(), &RequestQueue::Ended, this, &ModuleLink::onEnded);
    connect(queue_.get(), &RequestQueue::Sent, this, [this](const Request& request) {
        ++sent_;
        logLine("TX", request.frame);
    });
    connect(queue_.get(), &RequestQueue::BlockJudged, this,
            [this](const ByteArray& block, const BlockJudgement& j, const Request*) {
                logLine("RX", block, KindNote(j.kind));
            });
    queue_->setLateAnswerGuard(true);
    connect(queue_.get(), &RequestQueue::Settled, this, &ModuleLink::onSettled);
    silence_->setEnabled(false);
    connect(silence_.get(), &Timer::Tick, this, &ModuleLink::onSilence);
    restDue_->setEnabled(false);
    connect(restDue_.get(), &Timer::Tick, this, &ModuleLink::onRestDue);
    connect(&comm_, &cComm::BytesWaiting, this, &ModuleLink::onBytesWaiting);
    connect(&comm_, &cComm::PortOpened, this, &ModuleLink::dropWaiting);
    comm_.PausePoll(true);
    // What waits already was asked for by nobody here (an earlier program, a late answer to
    // the window): it must not pass for the first answer.
    if (comm_.PortOpen())
        dropWaiting();
}

ModuleLink::~ModuleLink() {
    disconnect(&comm_, nullptr, this, nullptr);
    comm_.PausePoll(false);
}

int ModuleLink::SilenceMs(std::int32_t rate) {
    const int chars = static_cast<int>(std::ceil(3.5 * 10 * 1000.0 / (rate > 0 ? rate : 50)));
    return std::max(chars, 20);
}

void ModuleLink::writeFrame(ByteArray& frame) {
    comm_.SendData(frame);
}

std::int32_t ModuleLink::lineRate() const {
    return comm_.Baudrate();
}

int ModuleLink::handOverMs() const {
    // A reply that is complete is handed over at once; one that stops short after the silence.
    return SilenceMs(comm_.Baudrate());
}

bool ModuleLink::busy() const {
    return !gathered_.empty() || silence_->Enabled() || restDue_->Enabled();
}

int ModuleLink::silentMs() const {
    return static_cast<int>(std::min<std::uint32_t>(comm_.MsSinceLastReceive(), INT_MAX));
}

void ModuleLink::onBytesWaiting() {
    // While the rest of a reply is on its way, it is taken when it can all have come, not a
    // byte at a time.
    if (reading_ || restDue_->Enabled())
        return;
    takeWaiting();
}

bool ModuleLink::awaitRest(std::size_t have) {
    const Request* request = queue_->outstanding();
    if (!request)
        return false;
    const std::size_t reply = ExpectedReplyBytes(request->frame);
    const std::size_t echo = queue_->echoing() ? request->frame.size() : 0;
    if (reply == 0 || reply + echo <= have)
        return false;
    // Rounded down: a read that comes a little early finds part of it, and the next byte's
    // notice takes the rest at once; one that came late would hold every reply back.
    const std::int32_t rate = std::max<std::int32_t>(comm_.Baudrate(), 1);
    const auto ms = static_cast<std::int64_t>(reply + echo - have) * 10 * 1000 / rate;
    restDue_->setInterval(static_cast<int>(std::clamp<std::int64_t>(ms, 1, 60000)));
    restDue_->setEnabled(true);
    comm_.HoldArrivalNotice();
    return true;
}

void ModuleLink::onRestDue() {
    restDue_->setEnabled(false);
    if (!reading_)
        takeWaiting();
}

int ModuleLink::readWaiting(ByteArray& into) {
    // Qt may tell of bytes again from inside the read itself.
    reading_ = true;
    const int n = comm_.ReadWaiting(into);
    reading_ = false;
    return n;
}

void ModuleLink::takeWaiting() {
    const int n = readWaiting(gathered_);
    if (n < 0) {
        handOver();  // the device went away; what came before it is still a block
        return;
    }
    if (n == 0 || gathered_.empty())
        return;
    if (queue_->judge(gathered_).answered()) {
        silence_->setEnabled(false);
        handOver();
        return;
    }
    silence_->setEnabled(false);
    silence_->setInterval(SilenceMs(comm_.Baudrate()));
    silence_->setEnabled(true);
    // On a slow line the reply comes byte by byte: the rest of it is read once its line time
    // has passed. A block that turns out longer or shorter is still ended by the silence.
    awaitRest(gathered_.size());
}

void ModuleLink::onSilence() {
    silence_->setEnabled(false);
    // A notice may have been missed: take what waits before the block ends.
    const int n = readWaiting(gathered_);
    if (n > 0 && !queue_->judge(gathered_).answered()) {
        silence_->setInterval(SilenceMs(comm_.Baudrate()));
        silence_->setEnabled(true);
        return;
    }
    handOver();
}

void ModuleLink::handOver() {
    restDue_->setEnabled(false);
    if (gathered_.empty())
        return;
    const ByteArray block = std::move(gathered_);
    gathered_.clear();
    QPointer<ModuleLink> self(this);
    queue_->takeBlock(block);
    if (self)
        reportDropped();
}

void ModuleLink::dropWaiting() {
    if (reopening_)
        return;
    silence_->setEnabled(false);
    restDue_->setEnabled(false);
    gathered_.clear();
    ByteArray waiting;
    const int n = readWaiting(waiting);
    if (n > 0 && log_)
        logLine("RX", waiting, "unasked");
    else if (n > 0)
        droppedBeforeLog_ = std::move(waiting);
    reportDropped();
    queue_->forgetLateAnswer();
}

void ModuleLink::reportDropped() {
    const std::int64_t dropped = comm_.TakeDroppedCount();
    if (dropped <= 0)
        return;
    if (log_)
        writeLog(QByteArray::number(static_cast<qlonglong>(clock_())) + " DROPPED " +
                 QByteArray::number(static_cast<qlonglong>(dropped)) + '\n');
    emit BytesDropped(dropped);
}

void ModuleLink::setTrafficLog(QIODevice* log) {
    log_ = log;
    if (log_ && !droppedBeforeLog_.empty())
        logLine("RX", droppedBeforeLog_, "unasked");
    droppedBeforeLog_.clear();
}

bool ModuleLink::settledNow() const {
    return queue_->settledNow();
}

void ModuleLink::settleThen(std::function<void()> then) {
    afterSettle_ = std::move(then);
    queue_->settle();
}

void ModuleLink::cancelSettle() {
    afterSettle_ = nullptr;
}

void ModuleLink::onSettled() {
    reportDropped();
    if (auto then = std::move(afterSettle_)) {
        afterSettle_ = nullptr;
        then();
    }
}

Work<> ModuleLink::settle() {
    Waiting<bool> settled;
    // A settle that goes before it ended takes its callback with it.
    struct Forget {
        QPointer<ModuleLink> link;
        ~Forget() {
            if (link)
                link->cancelSettle();
        }
    } forget{this};
    settleThen([&settled] { settled.finish(true); });
    co_await settled;
}

Work<bool> ModuleLink::pause(int ms) {
    if (interrupted_)
        co_return false;
    if (ms <= 0)
        co_return true;
    Waiting<bool> wait;
    const std::unique_ptr<Timer> timer = runtime_.createTimer();
    const ScopedConnection due = connect(timer.get(), &Timer::Tick, this, [&] {
        timer->setEnabled(false);
        wait.finish(true);
    });
    const ScopedConnection stopped =
        connect(this, &ModuleLink::Interrupted, this, [&] { wait.finish(false); });
    const ScopedConnection lost =
        connect(&comm_, &cComm::PortLost, this, [&] { wait.finish(false); });
    timer->setInterval(ms);
    timer->setEnabled(true);
    co_return co_await wait;
}

void ModuleLink::submit(const ByteArray& frame, const std::string& key) {
    // A port that is closed (its device went away) answers nothing: no wait for it.
    if (interrupted_ || !comm_.PortOpen()) {
        Request request{key, frame, 0};
        RequestResult result;
        emit Finished(request, result);
        return;
    }
    attempts_[key] = 0;
    queue_->submit(Request{key, frame, 0});
}

void ModuleLink::onEnded(const Request& request, const RequestResult& result) {
    if (result.end == RequestEnd::NoAnswer) {
        logLine("NOANSWER", request.frame);
        int& tried = attempts_[request.key];
        if (tried < retries_ && !interrupted_ && comm_.PortOpen()) {
            ++tried;
            queue_->submit(request);
            return;
        }
    }
    attempts_.erase(request.key);
    emit Finished(request, result);
}

Work<RequestResult> ModuleLink::exchange(ByteArray frame) {
    const std::string key = "exchange " + std::to_string(nextKey_++);
    // The queue ends every request by its answer time: the wait needs no limit of its own.
    Waiting<RequestResult> ended;
    const ScopedConnection connection =
        connect(this, &ModuleLink::Finished, this,
                [&](const Request& request, const RequestResult& result) {
                    if (request.key == key)
                        ended.finish(result);
                });
    submit(std::move(frame), key);
    co_return co_await ended;
}

bool ModuleLink::reopenAt(std::int32_t rate) {
    silence_->setEnabled(false);
    restDue_->setEnabled(false);
    gathered_.clear();
    const std::int32_t port = comm_.CurPort();
    comm_.CloseComm();
    // What waits at the new rate is dropped after the log says the port opened.
    reopening_ = true;
    const bool opened = comm_.OpenComm(port, rate) == 0;
    reopening_ = false;
    const QByteArray bps = QByteArray::number(rate);
    logLine(opened ? "OPEN" : "OPENFAIL", {}, bps.constData());
    if (opened)
        dropWaiting();
    return opened;
}

void ModuleLink::interrupt() {
    interrupted_ = true;
    queue_->dropHeld();
    emit Interrupted();
}

void ModuleLink::logLine(const char* what, const ByteArray& bytes, const char* note) {
    if (!log_)
        return;
    QByteArray line = QByteArray::number(static_cast<qlonglong>(clock_())) + ' ' + what;
    if (!bytes.empty())
        line += ' ' + QByteArray::fromStdString(BlockHexText(bytes));
    if (note)
        line += QByteArray(" (") + note + ')';
    line += '\n';
    writeLog(line);
}

void ModuleLink::writeLog(const QByteArray& line) {
    bool ok = log_->write(line) == line.size();
    // A log is for reading while the work goes on (tail -f), or after a crash.
    if (auto* file = qobject_cast<QFileDevice*>(log_.data()))
        ok = file->flush() && ok;
    if (ok)
        return;
    const QString reason = log_->errorString();
    log_ = nullptr;
    emit TrafficLogFailed(reason);
}

}  // namespace kx72::commission
