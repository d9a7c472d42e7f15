#pragma once
// One trial of a search judged: what came after the probe, block by block, and whether a
// module answered it. The window's search and kx72ctl's both judge through this, so that they
// take the same bytes for a module and read the same station address from its answer.
// Standard C++ only.

#include <cstdint>
#include <optional>

#include "FrameCodec.h"
#include "ReplyCheck.h"

namespace kx72 {

class SearchJudge {
public:
    // probe: the frame every trial sends, CRC included.
    explicit SearchJudge(ByteArray probe);

    const ByteArray& probe() const { return probe_; }

    // A new trial: nothing has come yet.
    void startTrial();

    // A block that came in this trial; true when the trial is answered with it. A module's
    // reply to the probe answers it, and so does its exception reply (a module answered),
    // each also behind the probe's echo. A reply may come in more than one block or behind
    // noise: the block is judged with what came before it that answers nothing, then on
    // its own. Once the trial is answered, later blocks change nothing.
    bool take(const ByteArray& block);

    bool answered() const { return answered_; }
    // Answered: Answer or Exception.
    BlockKind kind() const { return kind_; }
    // Answered: the reply, its echo taken off, and the probe's echo that stood before it.
    const ByteArray& answer() const { return answer_; }
    const ByteArray& echo() const { return echo_; }
    // The station address a reply to a read of it reports; none for an exception reply.
    std::optional<int> stationAddress() const;

    // What came in this trial and answers nothing (once answered: what came before the
    // answer and its echo). Taking it leaves none.
    const ByteArray& unanswered() const { return unanswered_; }
    ByteArray takeUnanswered();
    // Too long to be the start of an answer: nothing that follows can make it one.
    bool unansweredTooLong() const { return TooLongForAnyReply(unanswered_.size()); }
    // The probe's own bytes alone, as an echoing RS-485 adapter sends them back.
    bool isEcho(const ByteArray& bytes) const;

private:
    ByteArray probe_;
    ByteArray unanswered_;
    ByteArray answer_;
    ByteArray echo_;
    BlockKind kind_ = BlockKind::BadCrc;
    bool answered_ = false;
};

}  // namespace kx72
