#include "ReplyCheck.h"

#include <algorithm>

#include "Texts.h"

namespace kx72 {
namespace {

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::uint8_t kWriteMultiple = 0x10;
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::size_t kExceptionReplyBytes = 5;
// A block too long to be a reply shows this many of its first bytes.
constexpr std::size_t kShownHeadBytes = 16;

std::uint16_t Word(const ByteArray& frame, std::size_t high) {
    return static_cast<std::uint16_t>(frame[high] << 8 | frame[high + 1]);
}

BlockJudgement Judged(BlockKind kind) {
    BlockJudgement j;
    j.kind = kind;
    return j;
}

// The block as a reply of its own, with no echo before it.
BlockJudgement JudgeReply(const ByteArray& request, const ByteArray& reply) {
    if (!CheckCRC(reply, static_cast<int>(reply.size())))
        return Judged(BlockKind::BadCrc);
    if (request.size() < 6)
        return Judged(BlockKind::NotThisRequest);
    const std::uint8_t function = request[1];
    if (reply[1] == (function | kExceptionBit)) {
        if (reply.size() != kExceptionReplyBytes)
            return Judged(BlockKind::WrongLength);
        BlockJudgement j = Judged(BlockKind::Exception);
        j.exceptionFunction = reply[1];
        j.exceptionCode = reply[2];
        return j;
    }
    if (reply[1] != function)
        return Judged(BlockKind::NotThisRequest);
    switch (function) {
        case kReadHolding: {
            const std::size_t count = Word(request, 4);
            if (reply[2] != 2 * count || reply.size() != 5 + 2 * count)
                return Judged(BlockKind::WrongLength);
            return Judged(BlockKind::Answer);
        }
        case kWriteSingle:
        case kWriteMultiple:
            // Both answer with the register and, for 06, the value or, for 10, the count.
            if (reply.size() != 8)
                return Judged(BlockKind::WrongLength);
            if (!std::equal(reply.begin() + 2, reply.begin() + 6, request.begin() + 2))
                return Judged(BlockKind::NotThisRequest);
            return Judged(BlockKind::Answer);
        default:
            return Judged(BlockKind::NotThisRequest);
    }
}

}  // namespace

std::size_t ExpectedReplyBytes(const ByteArray& request) {
    if (request.size() < 6)
        return 0;
    switch (request[1]) {
        case kReadHolding:
            return 5 + 2 * static_cast<std::size_t>(Word(request, 4));
        case kWriteSingle:
        case kWriteMultiple:
            return 8;
        default:
            return 0;
    }
}

std::size_t LongestReplyBytes(const ByteArray& request) {
    return std::max(ExpectedReplyBytes(request), kExceptionReplyBytes);
}

int LineTimeMs(std::size_t bytes, std::int32_t rate) {
    // No rate known: count it as the slowest rate a port can run at.
    const long long bitsPerSecond = rate > 0 ? rate : 50;
    const long long bitsMs = static_cast<long long>(bytes) * 10 * 1000;
    return static_cast<int>((bitsMs + bitsPerSecond - 1) / bitsPerSecond);
}

BlockJudgement JudgeBlock(const ByteArray& request, const ByteArray& block, bool echoPending) {
    if (TooLongForAnyReply(block.size()))
        return Judged(BlockKind::WrongLength);
    if (block == request) {
        // A single-register write is answered with its own bytes: the same block is the
        // answer, unless the port echoes and this request's echo is still to come.
        if (request.size() >= 2 && request[1] == kWriteSingle && !echoPending)
            return JudgeReply(request, block);
        BlockJudgement j = Judged(BlockKind::EchoOnly);
        j.echoBytes = block.size();
        return j;
    }
    if (!request.empty() && block.size() > request.size() &&
        std::equal(request.begin(), request.end(), block.begin())) {
        const ByteArray rest(block.begin() + static_cast<std::ptrdiff_t>(request.size()),
                             block.end());
        BlockJudgement j = JudgeReply(request, rest);
        if (j.answered()) {
            j.echoBytes = request.size();
            return j;
        }
        // Only an echo followed by an answer is taken apart; anything else is judged whole.
    }
    return JudgeReply(request, block);
}

BlockJudgement JudgeUnrequested(const ByteArray& block) {
    if (TooLongForAnyReply(block.size()))
        return Judged(BlockKind::WrongLength);
    if (!CheckCRC(block, static_cast<int>(block.size())))
        return Judged(BlockKind::BadCrc);
    return Judged(BlockKind::Unrequested);
}

std::string ExceptionMeaning(std::uint8_t code) {
    switch (code) {
        case 0x01:
            return TrText("ReplyCheck", "非法功能");
        case 0x02:
            return TrText("ReplyCheck", "非法数据地址");
        case 0x03:
            return TrText("ReplyCheck", "非法数据值");
        case 0x04:
            return TrText("ReplyCheck", "从站设备故障");
        case 0x05:
            return TrText("ReplyCheck", "确认");
        case 0x06:
            return TrText("ReplyCheck", "从站设备忙");
        case 0x08:
            return TrText("ReplyCheck", "存储奇偶性差错");
        case 0x0A:
            return TrText("ReplyCheck", "网关路径不可用");
        case 0x0B:
            return TrText("ReplyCheck", "网关目标设备无响应");
        default:
            return TrText("ReplyCheck", "未知异常");
    }
}

std::string ExceptionText(std::uint8_t function, std::uint8_t code) {
    return FormatText(TrText("ReplyCheck", "异常应答: 功能码 %1, 异常码 %2 (%3)"),
                      {TwoDigitForm(function), TwoDigitForm(code), ExceptionMeaning(code)});
}

std::string BlockHead(BlockKind kind) {
    switch (kind) {
        case BlockKind::EchoOnly:
            return TrText("ReplyCheck", "回波: ");
        case BlockKind::BadCrc:
            return TrText("ReplyCheck", "拒收(CRC错误): ");
        case BlockKind::WrongLength:
            return TrText("ReplyCheck", "拒收(长度不符): ");
        case BlockKind::NotThisRequest:
            return TrText("ReplyCheck", "拒收(非本次应答): ");
        case BlockKind::Answer:
        case BlockKind::Exception:
        case BlockKind::Unrequested:
            break;
    }
    return TrText("ReplyCheck", "接收: ");
}

std::string BlockHexText(const ByteArray& block) {
    if (!TooLongForAnyReply(block.size()))
        return GetHEXString(block);
    const ByteArray head(block.begin(), block.begin() + kShownHeadBytes);
    return FormatText(TrText("ReplyCheck", "%1 ... (共 %2 字节)"),
                      {GetHEXString(head), std::to_string(block.size())});
}

}  // namespace kx72
