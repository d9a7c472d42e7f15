// Arbitrary blocks judged against each request the tool sends, with and without the request's
// echo before them: no read outside the block, and whatever is taken for an answer has the
// request's function, its answer's exact length and a right CRC, with the echo only at the
// head; the monitor's text of any block stays short.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DeviceCommands.h"
#include "FrameCodec.h"
#include "ReplyCheck.h"

namespace {

std::vector<kx72::ByteArray> Requests() {
    std::vector<kx72::ByteArray> out;
    kx72::CommandInputs inputs;
    inputs.fhGPRSaddr = "7";
    inputs.just1 = "1.5";
    inputs.just2 = "-1.5";
    inputs.bt = 5;
    inputs.Array_type_CH1 = 1;
    inputs.Array_type_CH2 = 0;
    for (const auto& command : kx72::DeviceCommandTable()) {
        const auto built = kx72::BuildRequest(command, inputs);
        auto frame = kx72::GetByteArrForHexString(*built.request, " ");
        kx72::AppendCRC(*frame);
        out.push_back(*frame);
    }
    kx72::ByteArray probe = {0x00, 0x03, 0x00, 0x00, 0x00, 0x05};
    kx72::AppendCRC(probe);
    out.push_back(probe);
    return out;
}

void Check(const kx72::ByteArray& request, const kx72::ByteArray& block, bool echoPending) {
    const kx72::BlockJudgement j = kx72::JudgeBlock(request, block, echoPending);
    if (j.echoBytes > block.size())
        std::abort();
    if (j.echoBytes > 0) {
        if (j.echoBytes != request.size())
            std::abort();
        if (!std::equal(request.begin(), request.end(), block.begin()))
            std::abort();
    }
    const kx72::ByteArray reply(block.begin() + static_cast<std::ptrdiff_t>(j.echoBytes),
                                block.end());
    switch (j.kind) {
        case kx72::BlockKind::Answer:
            if (!kx72::CheckCRC(reply, static_cast<int>(reply.size())))
                std::abort();
            if (reply.size() != kx72::ExpectedReplyBytes(request))
                std::abort();
            if (reply[1] != request[1])
                std::abort();
            break;
        case kx72::BlockKind::Exception:
            if (reply.size() != 5 || reply[1] != (request[1] | 0x80))
                std::abort();
            if (!kx72::CheckCRC(reply, 5) || j.exceptionCode != reply[2])
                std::abort();
            break;
        case kx72::BlockKind::EchoOnly:
            if (block != request)
                std::abort();
            break;
        default:
            if (j.echoBytes != 0)
                std::abort();
            break;
    }
    // A block that may be a reply is shown whole; one too long for any is cut to its head.
    const std::string shown = kx72::BlockHexText(block);
    if (!kx72::TooLongForAnyReply(block.size()) ? shown != kx72::GetHEXString(block)
                                                : shown.size() > 3 * 16 + 40)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<kx72::ByteArray> requests = Requests();
    if (size < 1)
        return 0;
    const kx72::ByteArray& request = requests[data[0] % requests.size()];
    const bool echoPending = (data[0] & 0x80) != 0;
    kx72::ByteArray block(data + 1, data + size);
    Check(request, block, echoPending);
    // The same bytes with a right CRC, and behind the request's echo.
    kx72::AppendCRC(block);
    Check(request, block, echoPending);
    kx72::ByteArray echoed = request;
    echoed.insert(echoed.end(), block.begin(), block.end());
    Check(request, echoed, echoPending);
    if (kx72::JudgeUnrequested(block).kind == kx72::BlockKind::Answer)
        std::abort();
    return 0;
}
