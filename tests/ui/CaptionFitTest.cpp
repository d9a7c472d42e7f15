// Every caption of the main window and of the tool windows fits its control with the real
// font, in each language: the main window's layout is fixed, so a word too long for its
// button would be cut.

#include <QStackedWidget>

#include "CaptionFit.h"
#include "EnglishScope.h"
#include "MainWindowFixture.h"
#include "RecordsFolderScope.h"
#include "ToolWindows.h"

namespace kx72::test {
namespace {

class CaptionFitTest : public MainWindowTest, public ::testing::WithParamInterface<Language> {
protected:
    RecordsFolderScope records{settings};  // the records window's index stays out of the home
};

// Each page of a stacked widget in turn, since only the shown one is laid out and seen.
std::vector<CaptionMisfit> MisfitsOnEveryPage(QWidget& window) {
    std::vector<CaptionMisfit> all = CaptionsThatDoNotFit(window);
    for (QStackedWidget* pages : window.findChildren<QStackedWidget*>()) {
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            for (const CaptionMisfit& m : CaptionsThatDoNotFit(*pages->widget(i))) all.push_back(m);
        }
        pages->setCurrentIndex(shown);
    }
    return all;
}

TEST_P(CaptionFitTest, MainWindow) {
    LanguageScope scope(GetParam());
    ASSERT_TRUE(scope.loaded());
    lib.setOpenable(1);
    load();
    const auto misfits = CaptionsThatDoNotFit(*window);
    EXPECT_TRUE(misfits.empty()) << Describe(misfits);
}

TEST_P(CaptionFitTest, ToolWindows) {
    LanguageScope scope(GetParam());
    ASSERT_TRUE(scope.loaded());
    lib.setOpenable(1);
    load();
    for (const char* tool :
         {"actLiveReadings", "actTrim", "actSeries", "actInstruments", "actRecords"}) {
        QWidget* w = CreateToolWindow(QString::fromLatin1(tool), *window);
        ASSERT_NE(w, nullptr) << tool;
        w->show();
        const auto misfits = MisfitsOnEveryPage(*w);
        EXPECT_TRUE(misfits.empty()) << tool << ":\n" << Describe(misfits);
        delete w;
    }
}

// A caption that is too long is found: the check itself can fail.
TEST_F(MainWindowTest, ACaptionTooLongForItsButtonIsFound) {
    load();
    button("Command8")->setText(QStringLiteral("Read the temperature of channel one"));
    const auto misfits = CaptionsThatDoNotFit(*window);
    ASSERT_EQ(misfits.size(), 1u) << Describe(misfits);
    EXPECT_EQ(misfits[0].widget, "Command8");
    EXPECT_GT(misfits[0].needed, misfits[0].room);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CaptionFitTest,
                         ::testing::Values(Language::Chinese, Language::English),
                         [](const auto& info) {
                             return std::string(info.param == Language::Chinese ? "Chinese"
                                                                                : "English");
                         });

}  // namespace
}  // namespace kx72::test
