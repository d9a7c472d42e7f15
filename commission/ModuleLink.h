#pragma once
// A link to one module over a port object: requests one at a time through the request queue
// (the window's checks and its held requests), read by the link itself while it holds the
// port, so that a reply ends as soon as it is complete instead of on the window's poll and
// reply delay. Requests are retried a set number of times, and every frame can go to a
// traffic log.
//
// RTU carries no transaction id, so an answer is told from a late answer to an earlier
// request only by when it comes. The link promises: what waits in the port when it opens is
// dropped (logged as unasked); after a request went unanswered, nothing goes out (a retry
// included) and the port is not closed or given back (settle()) until one more answer time
// has passed and then the line has been quiet for 150 ms, 2 s at most. An answer later than
// that can still pass for a later request's answer of the same length.

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "FrameCodec.h"
#include "RequestQueue.h"
#include "Work.h"

namespace kx72 {
class Runtime;
class Timer;
class cComm;
}  // namespace kx72

namespace kx72::commission {

class ModuleLink : public QObject, private RequestLine {
    Q_OBJECT
public:
    // Holds comm's port from now on (open or opened later): its poll rests.
    ModuleLink(cComm& comm, Runtime& runtime, QObject* parent = nullptr);
    // Gives the port back: the poll runs again.
    ~ModuleLink() override;

    // How often a request without an answer is sent again (default 1).
    void setRetries(int retries) { retries_ = retries < 0 ? 0 : retries; }
    int retries() const { return retries_; }
    // Every frame, with its time in ms since the epoch, goes to log; nullptr: none. What the
    // link dropped when it took an open port, before it had a log, goes there first.
    void setTrafficLog(QIODevice* log);
    // The clock of the traffic log (the wall clock by default).
    void setClock(std::function<std::int64_t()> epochMs) { clock_ = std::move(epochMs); }
    // The time the module is given to begin its answer (250 ms by default); the answer time
    // of a request is this, the line time of the request and of its longest reply, and the
    // silence that ends a reply.
    void setAnswerTimeoutMs(int ms) { queue_->setModuleMarginMs(ms); }
    int answerTimeoutMs() const { return queue_->moduleMarginMs(); }

    // Sends the frame (CRC included); the work goes on once it is answered, refused by the
    // module, or without an answer after its retries. On a closed port, or once interrupted,
    // it ends at once without an answer.
    Work<RequestResult> exchange(ByteArray frame);
    // The same without waiting: Finished comes when it has ended.
    void submit(const ByteArray& frame, const std::string& key);

    // Once set, no new request goes out: what is outstanding ends, what is held is dropped
    // (kx72ctl's SIGINT, a tool's stop). exchange() then ends at once with no answer, and a
    // pause() ends at once.
    void interrupt();
    bool interrupted() const { return interrupted_; }
    // After an interrupt, requests go out again: a tool whose operator cancelled a step may
    // still undo what the step did. What was dropped stays dropped.
    void resume() { interrupted_ = false; }

    // Opens the port again at another rate (a module that took a new rate answers there);
    // false when it did not open. What waited and what was gathered are dropped.
    bool reopenAt(std::int32_t rate);

    // Lets ms pass; true when they passed, false when the link was (or got) interrupted or the
    // port's device went away meanwhile.
    Work<bool> pause(int ms);

    // Goes on once a late answer can no longer come (see above), having reported the bytes
    // dropped so far: before the port is closed or given back.
    Work<> settle();
    // Whether the line is settled now, with nothing to wait for.
    bool settledNow() const;
    // The same as settle() without waiting: then() runs once the line is settled, inside this
    // call when it is already. It runs inside the queue's own event: it must not delete the
    // link (defer that). cancelSettle() forgets a then() that has not run.
    void settleThen(std::function<void()> then);
    void cancelSettle();

    RequestQueue& queue() { return *queue_; }
    cComm& comm() { return comm_; }
    Runtime& runtime() { return runtime_; }
    // Requests sent so far, retries counted.
    int sentCount() const { return sent_; }

    // Silence that ends a reply that stopped short: 3.5 characters at the rate, but USB
    // adapters deliver in bursts up to 16 ms apart, so at least 20 ms.
    static int SilenceMs(std::int32_t rate);

signals:
    // A request ended, after its retries.
    void Finished(const kx72::Request& request, const kx72::RequestResult& result);
    // Bytes that came faster than they could be kept (a flooded line), since the last report.
    void BytesDropped(qint64 count);
    // interrupt() was called.
    void Interrupted();
    // The traffic log could not be written (a full disk): nothing more goes to it.
    void TrafficLogFailed(const QString& reason);

private:
    // RequestLine
    void writeFrame(ByteArray& frame) override;
    std::int32_t lineRate() const override;
    int handOverMs() const override;
    bool busy() const override;
    int silentMs() const override;

    void onBytesWaiting();
    void onRestDue();
    void takeWaiting();
    int readWaiting(ByteArray& into);  // comm_.ReadWaiting, marked as a read in progress
    // Waits for the rest of the outstanding request's reply, of which have bytes came: false
    // when nothing more is expected.
    bool awaitRest(std::size_t have);
    void onSilence();
    void handOver();
    void dropWaiting();
    void reportDropped();
    void onSettled();
    void onEnded(const Request& request, const RequestResult& result);
    void logLine(const char* what, const ByteArray& bytes, const char* note = nullptr);
    void writeLog(const QByteArray& line);

    cComm& comm_;
    Runtime& runtime_;
    std::unique_ptr<RequestQueue> queue_;
    std::unique_ptr<Timer> silence_;
    std::unique_ptr<Timer> restDue_;  // when the rest of a reply begun can all have come
    ByteArray gathered_;
    bool reading_ = false;
    bool reopening_ = false;
    bool interrupted_ = false;
    int retries_ = 1;
    int sent_ = 0;
    std::map<std::string, int> attempts_;  // by key, for the request outstanding or held
    QPointer<QIODevice> log_;
    std::function<std::int64_t()> clock_;
    std::uint64_t nextKey_ = 0;
    std::function<void()> afterSettle_;
    ByteArray droppedBeforeLog_;
};

}  // namespace kx72::commission
