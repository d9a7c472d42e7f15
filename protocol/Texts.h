#pragma once
// Texts the operator reads, in a layer that knows no Qt. Each one is marked where it stands
// with its context, so that lupdate finds it: TrText("ReplyCheck", "回波: ") for a text
// made here, QT_TRANSLATE_NOOP("DeviceCommands", "...") for a constant that the window
// translates when it shows it. The program that shows the texts installs the translator.
#include <initializer_list>
#include <string>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace kx72 {

using TextTranslator = std::string (*)(const char* context, const char* source);

// nullptr gives the source texts (Chinese) again.
void SetTextTranslator(TextTranslator translator);
// source in the program's language; source itself while no translator is installed.
std::string TrText(const char* context, const char* source);
// The template with %1..%9 replaced by args, as QString::arg fills a translated template:
// a translation may put the arguments in another order.
std::string FormatText(const std::string& templ, std::initializer_list<std::string> args);

}  // namespace kx72
