// Which language the program speaks: the locale's rule, the settings' key over it, and Qt's
// own translation for Chinese.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "Language.h"
#include "Translations.h"

namespace kx72::test {
namespace {

// An empty configured value stands for no setting, which leaves the choice to the locale.
struct LanguageCase {
    const char* configured;
    const char* locale;
    Language language;
};

class ChosenLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ChosenLanguage, FollowsTheLocaleUnlessTheSettingSays) {
    const LanguageCase& c = GetParam();
    EXPECT_EQ(ChooseLanguage(c.configured, c.locale), c.language)
        << "'" << c.configured << "' '" << c.locale << "'";
}

// Chinese is also the answer for C, POSIX and an empty locale, which name no language. English is
// the answer for other languages: with the unknown setting "fr", the locale fr_FR still gives
// English.
INSTANTIATE_TEST_SUITE_P(Cases, ChosenLanguage,
                         ::testing::Values(LanguageCase{"", "zh_CN.UTF-8", Language::Chinese},
                                           LanguageCase{"", "zh_TW", Language::Chinese},
                                           LanguageCase{"", "C", Language::Chinese},
                                           LanguageCase{"", "C.UTF-8", Language::Chinese},
                                           LanguageCase{"", "POSIX", Language::Chinese},
                                           LanguageCase{"", "", Language::Chinese},
                                           LanguageCase{"", "en_US.UTF-8", Language::English},
                                           LanguageCase{"", "de_DE@euro", Language::English},
                                           // The setting wins over the locale, both ways.
                                           LanguageCase{"en", "zh_CN.UTF-8", Language::English},
                                           LanguageCase{"zh_CN", "en_GB.UTF-8", Language::Chinese},
                                           // An unknown setting leaves the choice to the locale.
                                           LanguageCase{"fr", "zh_CN", Language::Chinese},
                                           LanguageCase{"fr", "fr_FR", Language::English}));

// The variables are set from the weakest to the strongest, so each new value must override the one
// before it.
TEST(ChosenLanguage, TheLocaleComesFromLcAllThenLcMessagesThenLang) {
    // The environment belongs to the whole process, so the values are saved here and put back at
    // the end. The checks between are EXPECT, so a failed one does not skip the restoring.
    const QByteArray all = qgetenv("LC_ALL"), messages = qgetenv("LC_MESSAGES"),
                     lang = qgetenv("LANG");
    // Empty, not unset: an empty LC_ALL or LC_MESSAGES must be passed over, or LANG would not be
    // reached in the first check.
    qputenv("LC_ALL", "");
    qputenv("LC_MESSAGES", "");
    qputenv("LANG", "en_US.UTF-8");
    EXPECT_EQ(SystemLocaleName(), "en_US.UTF-8");
    qputenv("LC_MESSAGES", "zh_CN.UTF-8");
    EXPECT_EQ(SystemLocaleName(), "zh_CN.UTF-8");
    qputenv("LC_ALL", "C");
    EXPECT_EQ(SystemLocaleName(), "C");
    qputenv("LC_ALL", all);
    qputenv("LC_MESSAGES", messages);
    qputenv("LANG", lang);
}

// Under Chinese, Qt's own "OK" reads "确定"; under English nothing is loaded.
TEST(QtTranslation, GivesTheMessageBoxesButtonsInChinese) {
    QCoreApplication& app = *QCoreApplication::instance();
    // English counts as success although there is nothing to install.
    ASSERT_TRUE(InstallQtTranslation(app, Language::English));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "OK");
    ASSERT_TRUE(InstallQtTranslation(app, Language::Chinese));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "确定");
    // The installed translators are children of the application and would keep translating in
    // later tests. Each is removed before it is deleted, and findChildren returns a list of its
    // own, so deleting children does not disturb the loop.
    for (QTranslator* t : app.findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // Confirms that the cleanup worked and the source text is back.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "OK");
}

}  // namespace
}  // namespace kx72::test
