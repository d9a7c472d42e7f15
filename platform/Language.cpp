/*
 * Picks Chinese or English from a setting and a locale name, and keeps the language chosen for the
 * program in one variable without a lock.
 */
#include "Language.h"

#include <QCoreApplication>

namespace kx72 {
namespace {
Language theProgramLanguage = Language::Chinese;
}

Language ProgramLanguage() {
    return theProgramLanguage;
}

void SetProgramLanguage(Language language) {
    theProgramLanguage = language;
}

Language ChooseLanguage(const QString& configured, const QString& locale) {
    const QString setting = configured.trimmed();
    // Case is ignored, so "ZH_cn" matches; any other value, such as "fr", falls through to the
    // locale.
    if (setting.compare(QLatin1String("zh_CN"), Qt::CaseInsensitive) == 0)
        return Language::Chinese;
    if (setting.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return Language::English;
    // "zh_CN.UTF-8", "C.UTF-8", "POSIX": the part before the encoding decides.
    const QString name =
        locale.trimmed().section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    // "zh_TW.UTF-8" is cut to "zh_TW" and gives Chinese; "de_DE@euro" becomes "de_DE" and gives
    // English.
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX") ||
        name.startsWith(QLatin1String("zh")))
        return Language::Chinese;
    return Language::English;
}

QString SystemLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        // A variable set to an empty text is passed over like an unset one.
        if (!value.isEmpty())
            return value;
    }
    return {};
}

}  // namespace kx72
