// The program in each of its languages, loaded as its start loads them: the window's
// captions, a monitor line, a message box and Qt's own button texts.

#include <QMenuBar>

#include "EnglishScope.h"
#include "MainWindowFixture.h"

namespace kx72::test {
namespace {

struct LanguageCase {
    const char* name;
    Language language;
    const char* readCaption;  // Command8
    const char* toolsMenu;
    const char* sentLine;     // the head of a request's monitor entry
    const char* noReplyLine;  // the line when the answer time passes
    const char* notOpen;      // the message box of a read on a closed port
    const char* title;        // its title
    const char* qtOk;         // Qt's own text of a standard OK button
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

const LanguageCase kLanguages[] = {
    {"Chinese", Language::Chinese, "读取", "工具(&T)", "发送: \r\n", "\r\n无应答\r\n",
     "串口未打开!", "KX72-P调试软件", "确定"},
    {"English", Language::English, "Read", "&Tools", "Sent: \r\n", "\r\nNo reply\r\n",
     "Port not open!", "KX72-P Service Tool", "OK"},
};

class LanguagesTest : public MainWindowTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguagesTest, WindowMonitorAndMessageBoxSpeakTheChosenLanguage) {
    const LanguageCase& c = GetParam();
    LanguageScope scope(c.language);
    ASSERT_TRUE(scope.loaded());
    EXPECT_EQ(ProgramLanguage(), c.language);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QString::fromUtf8(c.qtOk));

    lib.setOpenable(1);
    load();
    EXPECT_EQ(button("Command8")->text(), QString::fromUtf8(c.readCaption));
    const QList<QAction*> menus = window->findChild<QMenuBar*>("menuBar")->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.first()->text(), QString::fromUtf8(c.toolsMenu));

    button("Command8")->click();  // the port is still closed
    const auto& messages = time.recordedDialogs().messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8(c.notOpen));
    EXPECT_EQ(messages[0].title, QString::fromUtf8(c.title));

    window->control<QPushButton>("cmdOpenPort")->click();
    ASSERT_TRUE(lib.isOpen(1));
    button("Command8")->click();
    time.advance(3000);  // no module: the answer time passes
    const QString monitor = window->MonitorText();
    EXPECT_TRUE(monitor.contains(QString::fromUtf8(c.sentLine) + "00 03 00 28 00 01"))
        << monitor.toStdString();
    EXPECT_TRUE(monitor.contains(QString::fromUtf8(c.noReplyLine))) << monitor.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguagesTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings' Config/Language stands over the locale (the tests run under C.UTF-8, which
// alone gives Chinese).
TEST(ConfiguredLanguage, TheSettingStandsOverTheLocale) {
    TempSettings settings;
    EXPECT_EQ(ConfiguredLanguage(), Language::Chinese);
    settings.set("Config/Language", "en");
    EXPECT_EQ(ConfiguredLanguage(), Language::English);
    settings.set("Config/Language", "zh_CN");
    EXPECT_EQ(ConfiguredLanguage(), Language::Chinese);
}

// Without a translation installed the window shows its source texts: the tests of the other
// behaviours read them.
TEST_F(MainWindowTest, WithoutATranslationTheSourceTextsStand) {
    load();
    EXPECT_EQ(button("Command8")->text(), "读取");
    EXPECT_TRUE(window->MonitorText().startsWith(kMonitorStart));
}

}  // namespace
}  // namespace kx72::test
