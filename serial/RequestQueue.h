#pragma once
// One request at a time on a line: a request is outstanding from the moment its frame is
// written until a block answers it or its answer time passes. Requests asked for meanwhile are
// held and go out in order; each block that comes is judged against the outstanding request
// alone, so no reply is ever decoded by another request's layout. The window, the
// commissioning link and the command-line program all go through this one queue.

#include <QObject>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "FrameCodec.h"
#include "ReplyCheck.h"

namespace kx72 {

class Timer;

struct Request {
    std::string key;  // who asked (a button): asked again while held, the request is replaced
    ByteArray frame;  // as it goes on the line, CRC included
    int kind = 0;     // the asker's own code, for its reply layout
};

// What the queue needs of the port that carries its requests.
class RequestLine {
public:
    virtual ~RequestLine() = default;
    virtual void writeFrame(ByteArray& frame) = 0;
    // The line's rate in bit/s.
    virtual std::int32_t lineRate() const = 0;
    // What the holder's gathering adds after a reply's last byte before it hands the block
    // over (the window: the port object's silence on its poll grid and the reply delay).
    virtual int handOverMs() const = 0;
    // Bytes are arriving, or wait to be handed over.
    virtual bool busy() const = 0;
    // Milliseconds since bytes last came in (a very large number when none ever came).
    virtual int silentMs() const = 0;
};

enum class RequestEnd { Answered, Exception, NoAnswer };

struct RequestResult {
    RequestEnd end = RequestEnd::NoAnswer;
    ByteArray reply;           // Answered, Exception: the reply, its echo taken off
    BlockJudgement judgement;  // of the reply
    // NoAnswer: why the last block that came while it was outstanding was refused, if one
    // came (an echo alone counts as EchoOnly).
    std::optional<BlockKind> refused;
};

class RequestQueue : public QObject {
    Q_OBJECT
public:
    RequestQueue(RequestLine& line, std::unique_ptr<Timer> timer, QObject* parent = nullptr);
    ~RequestQueue() override;

    // Sends at once when nothing is outstanding and the line may be used; holds it otherwise.
    void submit(Request request);
    // The port closed: the outstanding request and the held ones are forgotten, quietly.
    void dropAll();
    // Asks for Settled once nothing is outstanding or held and a late answer can no longer come
    // (the rules before the next request below): at once, inside this call, when none can.
    // For a holder about to close the port or give it to another reader.
    void settle();
    bool settling() const { return settleWanted_; }
    // Whether settle() would say so at once.
    bool settledNow() const;
    // The port opened anew: an answer to a request sent before can no longer pass for one to
    // come, and what waited was dropped. The wait after an unanswered request ends.
    void forgetLateAnswer();
    // The device went away: the held requests are forgotten; the outstanding one may still
    // be answered by what came before, or ends at its answer time.
    void dropHeld() { held_.clear(); }
    // A block the holder gathered from the line.
    void takeBlock(const ByteArray& block);
    // What takeBlock would take the block for, with no effect: a holder that gathers byte by
    // byte asks this to tell when an answer is complete.
    BlockJudgement judge(const ByteArray& block) const;

    const Request* outstanding() const { return outstanding_ ? &*outstanding_ : nullptr; }
    std::size_t heldCount() const { return held_.size(); }
    // Once a port has shown an echo, every answer on it must follow its echo, until a read is
    // answered without one.
    bool echoing() const { return echoing_; }
    void setEchoing(bool on) { echoing_ = on; }

    // The line time of the request and of its longest reply, the holder's hand-over and the
    // time the module is given to begin its answer.
    int answerTimeMs(const Request& request) const;
    // The time the module is given to begin its answer (kModuleMarginMs unless set).
    void setModuleMarginMs(int ms) { moduleMarginMs_ = ms < 0 ? 0 : ms; }
    int moduleMarginMs() const { return moduleMarginMs_; }
    // RTU carries no transaction id: after a request went unanswered, its answer may still
    // come, and would pass for the next request's answer of the same length. With the guard
    // on, the next request (a retry too) waits one more answer time of the unanswered one
    // before the wait for a quiet line begins. It costs nothing while every request is
    // answered.
    void setLateAnswerGuard(bool on) { lateAnswerGuard_ = on; }

    // Time a module may take to start its reply (the simulated one takes 10 ms; slow modules
    // take up to about 100 ms after a write to their memory).
    static constexpr int kModuleMarginMs = 250;
    // After a request ended without an answer, the line must be silent this long before the
    // next one goes out, so that a late reply cannot pass for the next request's. At other
    // times a request waits only while bytes are coming in or wait to be handed over, so that
    // its reply does not join them.
    static constexpr int kQuietAfterNoAnswerMs = 150;
    // A line that never falls silent (a chattering port) does not hold requests for ever.
    static constexpr int kLongestWaitForQuietMs = 2000;
    static constexpr int kQuietCheckMs = 50;

signals:
    // The frame has been written.
    void Sent(const kx72::Request& request);
    // Every block, with what it was; request is the outstanding one (nullptr when none).
    void BlockJudged(const kx72::ByteArray& block, const kx72::BlockJudgement& judgement,
                     const kx72::Request* request);
    // A request ended: answered, refused by the module, or its answer time passed.
    void Ended(const kx72::Request& request, const kx72::RequestResult& result);
    // What settle() asked for.
    void Settled();

private:
    void pump();
    void onTimer();
    void finish(RequestResult result);

    RequestLine& line_;
    std::unique_ptr<Timer> timer_;
    std::optional<Request> outstanding_;
    std::deque<Request> held_;
    std::optional<BlockKind> refused_;  // last refusal for the outstanding request
    bool echoing_ = false;
    bool echoArrived_ = false;  // the outstanding request's echo came
    bool quietNeeded_ = false;  // the last request ended without an answer
    int waitedForQuietMs_ = 0;  // how long the next request has waited for a quiet line
    bool lateAnswerGuard_ = false;
    bool graceRunning_ = false;  // the extra answer time after an unanswered request
    bool settleWanted_ = false;
    int moduleMarginMs_ = kModuleMarginMs;
};

}  // namespace kx72
