/*
 * Gathers the bytes that follow a probe until they hold a module's answer. take() appends to
 * unanswered_, lets JudgeBlock() judge it, and then splits it into echo_, answer_ and the noise
 * that stays. startTrial() has to come before the next probe, since an answered judge ignores
 * further blocks.
 */
#include "SearchJudge.h"

#include <utility>

#include "Registers.h"

namespace kx72 {

namespace {
constexpr std::uint8_t kReadHolding = 0x03;
}  // namespace

SearchJudge::SearchJudge(ByteArray probe) : probe_(std::move(probe)) {}

void SearchJudge::startTrial() {
    unanswered_.clear();
    answer_.clear();
    echo_.clear();
    kind_ = BlockKind::BadCrc;
    answered_ = false;
}

bool SearchJudge::take(const ByteArray& block) {
    if (answered_)
        return true;
    const std::size_t before = unanswered_.size();
    unanswered_.insert(unanswered_.end(), block.begin(), block.end());
    BlockJudgement judged = JudgeBlock(probe_, unanswered_, false);
    std::size_t answerStart = 0;
    if (!judged.answered() && before > 0) {
        judged = JudgeBlock(probe_, block, false);
        answerStart = before;
    }
    if (!judged.answered())
        return false;
    // With 3 bytes of noise held and a block of 8 echo and 7 reply bytes judged on its own,
    // answerStart is 3: echo_ gets 8 bytes, answer_ 7, and the 3 stay in unanswered_.
    const auto answer = unanswered_.begin() + static_cast<std::ptrdiff_t>(answerStart);
    const auto echoEnd = answer + static_cast<std::ptrdiff_t>(judged.echoBytes);
    echo_.assign(answer, echoEnd);
    answer_.assign(echoEnd, unanswered_.end());
    unanswered_.erase(answer, unanswered_.end());
    kind_ = judged.kind;
    answered_ = true;
    return true;
}

std::optional<int> SearchJudge::stationAddress() const {
    if (!answered_ || kind_ != BlockKind::Answer || probe_.size() < 6 || probe_[1] != kReadHolding)
        return std::nullopt;
    // Registers first .. first + count - 1, high byte first.
    const int first = probe_[2] << 8 | probe_[3];
    // A read that starts at register 16 has register 18 at index 2. A read that misses the
    // register gives none.
    const int index = Register::StationAddress - first;
    const std::vector<std::uint16_t> words = RegisterValues(answer_);
    if (index < 0 || static_cast<std::size_t>(index) >= words.size())
        return std::nullopt;
    return words[static_cast<std::size_t>(index)];
}

ByteArray SearchJudge::takeUnanswered() {
    // A moved-from vector has no specified content, hence the clear().
    ByteArray bytes = std::move(unanswered_);
    unanswered_.clear();
    return bytes;
}

bool SearchJudge::isEcho(const ByteArray& bytes) const {
    return JudgeBlock(probe_, bytes, false).kind == BlockKind::EchoOnly;
}

}  // namespace kx72
