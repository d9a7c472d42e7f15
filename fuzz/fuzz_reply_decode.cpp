// Arbitrary replies, with a good CRC appended and as they come, decoded by every request
// kind: no read outside the block, and only updates of the controls the layout names, with
// texts of the forms the rules allow.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "DeviceCommands.h"
#include "FrameCodec.h"

namespace {

bool IsReadingText(const std::string& t) {
    // -?digits(.digit)?, no leading zeros but "0"
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const std::size_t digits = i - start;
    if (digits == 0 || (digits > 1 && t[start] == '0')) return false;
    if (i == t.size()) return t != "-0";
    if (t[i] != '.' || i + 2 != t.size()) return false;
    return t[i + 1] >= '1' && t[i + 1] <= '9';
}

bool IsAddressText(const std::string& t) {
    if (t.empty() || t.size() > 5 || (t.size() > 1 && t[0] == '0')) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return std::stol(t) <= 65535;
}

void Check(int cmdType, const kx72::ByteArray& reply) {
    const auto& layout = kx72::ReplyLayout(cmdType);
    const auto updates = kx72::DecodeReply(cmdType, reply);
    if (updates.size() > layout.size()) std::abort();
    for (const auto& u : updates) {
        const kx72::ReplyStep* step = nullptr;
        for (const auto& s : layout)
            if (u.control == s.control) step = &s;
        if (!step) std::abort();
        if (static_cast<std::size_t>(step->lowByte) >= reply.size()) std::abort();
        switch (step->rule) {
            case kx72::ReplyRule::Temperature:
                if (u.kind != kx72::ControlUpdate::Kind::Text) std::abort();
                if (u.text != "错误" && !IsReadingText(u.text)) std::abort();
                break;
            case kx72::ReplyRule::Offset:
                if (u.kind != kx72::ControlUpdate::Kind::Text || !IsReadingText(u.text))
                    std::abort();
                break;
            case kx72::ReplyRule::Address:
                if (u.kind != kx72::ControlUpdate::Kind::Text || !IsAddressText(u.text))
                    std::abort();
                break;
            case kx72::ReplyRule::ListPosition:
                if (u.kind != kx72::ControlUpdate::Kind::ListPosition || u.position < 0 ||
                    u.position >= step->listSize)
                    std::abort();
                break;
        }
    }
}

bool CheckCRCExpected(const kx72::ByteArray& framed) { return framed.size() >= 3; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<int> kinds = [] {
        std::set<int> k = {-1, 0, 1, 7, 99};
        for (const auto& c : kx72::DeviceCommandTable()) k.insert(c.cmdType);
        return k;
    }();
    // Exact-size copies so the sanitizer sees any read past the end.
    kx72::ByteArray raw(data, data + size);
    kx72::ByteArray framed = raw;
    kx72::AppendCRC(framed);
    // Below three bytes no frame passes, whatever its CRC.
    if (CheckCRCExpected(framed) != kx72::CheckCRC(framed, static_cast<int>(framed.size())))
        std::abort();
    kx72::CheckCRC(raw, static_cast<int>(raw.size()));
    for (int kind : kinds) {
        Check(kind, raw);
        Check(kind, framed);
    }
    return 0;
}
