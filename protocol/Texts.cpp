/*
 * Passes texts through one translator shared by the whole process, and fills numbered placeholders
 * in a single pass.
 */
#include "Texts.h"

#include <atomic>
#include <vector>

namespace kx72 {
namespace {
std::atomic<TextTranslator> theTranslator{nullptr};
}

void SetTextTranslator(TextTranslator translator) {
    theTranslator.store(translator);
}

std::string TrText(const char* context, const char* source) {
    // Loaded once: a translator removed between the test and the call cannot leave a null pointer
    // to call.
    const TextTranslator translator = theTranslator.load();
    return translator ? translator(context, source) : std::string(source);
}

std::string FormatText(const std::string& templ, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    std::string out;
    out.reserve(templ.size() + 16 * values.size());
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const char c = templ[i];
        if (c == '%' && i + 1 < templ.size() && templ[i + 1] >= '1' && templ[i + 1] <= '9') {
            const std::size_t index = static_cast<std::size_t>(templ[i + 1] - '1');
            // %3 with two args stays as written. Inserted values are not searched for
            // placeholders.
            if (index < values.size()) {
                out += values[index];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace kx72
