#pragma once
#include <QString>

namespace kx72 {

// The language the program speaks. Chinese is the source's own; the system locale chooses
// (zh_*, C, POSIX and none give Chinese, any other English) unless the settings' key
// Config/Language ("zh_CN" or "en") says otherwise.
enum class Language { Chinese, English };

// configured: the value of Config/Language ("" when absent); locale: the system's locale
// name as the environment gives it (see SystemLocaleName).
Language ChooseLanguage(const QString& configured, const QString& locale);
// The locale that messages follow: LC_ALL, then LC_MESSAGES, then LANG, the first one set.
QString SystemLocaleName();
// The language the program was given at its start (InstallTranslations); Chinese until then.
Language ProgramLanguage();
void SetProgramLanguage(Language language);

}  // namespace kx72
