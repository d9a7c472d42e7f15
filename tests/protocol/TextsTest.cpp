// Filling a translated template: the translation decides where each value goes, and what is
// not a placeholder of a given value stays as written.

#include <gtest/gtest.h>

#include <string>

#include "ReplyCheck.h"
#include "Texts.h"

namespace kx72::test {
namespace {

struct FormatCase {
    const char* name;
    std::string templ;
    std::initializer_list<std::string> args;
    std::string filled;
};

TEST(FormatText, FillsEachPlaceholderWithItsValue) {
    const FormatCase cases[] = {
        {"InOrder", "%1 ... (共 %2 字节)", {"00 03", "300"}, "00 03 ... (共 300 字节)"},
        {"Reordered", "%2 bytes from %1", {"00 03", "300"}, "300 bytes from 00 03"},
        {"Repeated", "%1-%1", {"a"}, "a-a"},
        {"MissingArgumentStays", "%1 and %3", {"a", "b"}, "a and %3"},
        {"NoArguments", "%1: %2", {}, "%1: %2"},
        {"PercentAtTheEnd", "100%", {"a"}, "100%"},
        {"PercentBeforeNoDigit", "%x %", {"a"}, "%x %"},
        {"PercentPercent", "%%1", {"a"}, "%a"},
        {"ZeroIsNoPlaceholder", "%0", {"a"}, "%0"},
        {"TenIsOneThenZero", "%10", {"a"}, "a0"},
        {"NineArguments",
         "%9%8%7%6%5%4%3%2%1",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
         "987654321"},
        // A value is put in as it is, even when it reads like a placeholder.
        {"ValueNotFilledAgain", "%1-%2", {"%2", "x"}, "%2-x"},
        {"EmptyValue", "[%1]", {""}, "[]"},
        {"EmptyTemplate", "", {"a"}, ""},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(FormatText(c.templ, c.args), c.filled) << c.name;
}

// Stands for a translator: marks every text with its context.
std::string Marked(const char* context, const char* source) {
    return std::string("<") + context + ">" + source;
}

TEST(TrText, GoesThroughTheInstalledTranslatorAndBackToTheSource) {
    EXPECT_EQ(TrText("ReplyCheck", "回波: "), "回波: ");
    SetTextTranslator(&Marked);
    EXPECT_EQ(TrText("ReplyCheck", "回波: "), "<ReplyCheck>回波: ");
    // The template is translated, then filled: values are not translated with it.
    EXPECT_EQ(ExceptionText(0x83, 0x02),
              "<ReplyCheck>异常应答: 功能码 83, 异常码 02 (<ReplyCheck>非法数据地址)");
    SetTextTranslator(nullptr);
    EXPECT_EQ(ExceptionText(0x83, 0x02), "异常应答: 功能码 83, 异常码 02 (非法数据地址)");
}

}  // namespace
}  // namespace kx72::test
