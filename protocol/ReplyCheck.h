#pragma once
// A received block judged against the request it may answer: function, byte count, length,
// the echo of a write, exception replies and their names. Standard C++ only, so the window,
// the commissioning link and the search all judge the same way.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FrameCodec.h"

namespace kx72 {

// What a block turned out to be.
enum class BlockKind {
    Answer,          // answers the request: decode it
    Exception,       // the module refused the request (function code + 80 hex)
    EchoOnly,        // the request's own bytes, as an echoing RS-485 adapter sends them back
    BadCrc,          // its last two bytes are not the CRC of the rest
    WrongLength,     // the request's function, but not the length its answer has; or too long
    NotThisRequest,  // another function, or a write echo that names another register or value
    Unrequested,     // a frame with a right CRC while no request was outstanding
};

struct BlockJudgement {
    BlockKind kind = BlockKind::BadCrc;
    // Bytes at the head of the block that were the request's echo (0 when none).
    std::size_t echoBytes = 0;
    // Exception only: the function code as received and the exception code.
    std::uint8_t exceptionFunction = 0;
    std::uint8_t exceptionCode = 0;

    bool answered() const { return kind == BlockKind::Answer || kind == BlockKind::Exception; }
};

// The longest reply this module gives is a read of its six registers from 0, the longest run
// of its registers; the longest request this tool sends is a write of two registers, whose
// echo may stand before a reply. No block longer than both together can be a reply of this
// module: it is refused as too long whatever its CRC, and shown by its head and its length.
constexpr std::size_t kLongestReplyBytes = 5 + 2 * 6;
constexpr std::size_t kLongestRequestBytes = 9 + 2 * 2;
constexpr std::size_t kLongestBlockBytes = kLongestRequestBytes + kLongestReplyBytes;
constexpr bool TooLongForAnyReply(std::size_t bytes) {
    return bytes > kLongestBlockBytes;
}

// Bytes of the reply that answers request: 5 + 2n for a read of n registers, 8 for a write
// (06 or 10); 0 for a request this module has no reply layout for.
std::size_t ExpectedReplyBytes(const ByteArray& request);
// The longest reply the request can get: its answer or a 5-byte exception reply.
std::size_t LongestReplyBytes(const ByteArray& request);
// Whole milliseconds, rounded up, that bytes take on the line at 10 bits a byte.
int LineTimeMs(std::size_t bytes, std::int32_t rate);

// Judges a block that came while request (CRC included) was outstanding. echoPending: this
// port echoes what is sent and the request's echo has not come yet; a block that is exactly a
// single-register write (whose correct answer has the same bytes as the request) is then taken
// for the echo, not for the answer. The address byte is not checked: a module may answer a
// request to 0 with 0 or with its own address.
BlockJudgement JudgeBlock(const ByteArray& request, const ByteArray& block, bool echoPending);
// Judges a block that came while no request was outstanding: Unrequested, BadCrc or, for a
// block too long to be any reply, WrongLength.
BlockJudgement JudgeUnrequested(const ByteArray& block);

// The texts below are in the program's language (protocol/Texts.h); these are the sources.
// "非法数据地址" and the other names of the exception codes; "未知异常" for any other code.
std::string ExceptionMeaning(std::uint8_t code);
// "异常应答: 功能码 83, 异常码 02 (非法数据地址)"
std::string ExceptionText(std::uint8_t function, std::uint8_t code);
// "拒收(CRC错误): ", "拒收(长度不符): ", "拒收(非本次应答): ", "回波: " or "接收: " by kind.
std::string BlockHead(BlockKind kind);
// The hex text of a block for the monitor and the traffic logs; a block too long to be a reply
// shows its first 16 bytes and its length instead of every byte.
std::string BlockHexText(const ByteArray& block);

}  // namespace kx72
