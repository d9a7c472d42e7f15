// The caret blinks for a while after the last input, then stays on until the next.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <vector>

#include "CaretBlink.h"
#include "VirtualTime.h"

namespace kx72::test {
namespace {

struct Window {
    QWidget window;
    QLineEdit* first = new QLineEdit(QStringLiteral("25.3"), &window);
    QLineEdit* second = new QLineEdit(QStringLiteral("0.0"), &window);
    Window() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(first);
        column->addWidget(second);
    }
};

// Each kind of input starts the blinking again, for the whole while from that input on.
TEST(CaretBlink, StopsAWhileAfterTheLastInputAndBlinksAgainAtTheNext) {
    QApplication::setCursorFlashTime(1000);
    VirtualTime time;
    Window w;
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    {
        CaretBlinkTimeout caret(time);
        ASSERT_TRUE(caret.blinking());
        time.advance(CaretBlinkTimeout::kBlinkForMs - 1);
        EXPECT_TRUE(caret.blinking());
        time.advance(1);
        EXPECT_FALSE(caret.blinking());
        EXPECT_EQ(QApplication::cursorFlashTime(), 0);

        struct Case {
            const char* what;
            std::function<void()> input;
        };
        const std::vector<Case> inputs = {
            {"a key", [&] { QTest::keyClick(w.first, Qt::Key_End); }},
            {"a click", [&] { QTest::mouseClick(w.second, Qt::LeftButton); }},
            {"the focus elsewhere", [&] { w.first->setFocus(Qt::TabFocusReason); }},
        };
        for (const Case& c : inputs) {
            time.advance(2000);
            c.input();
            EXPECT_TRUE(caret.blinking()) << c.what;
            EXPECT_EQ(QApplication::cursorFlashTime(), 1000) << c.what;
            time.advance(CaretBlinkTimeout::kBlinkForMs - 1);
            EXPECT_TRUE(caret.blinking()) << c.what;  // from the input, not the first start
            time.advance(1);
            EXPECT_FALSE(caret.blinking()) << c.what;
        }
    }
    // Gone, it leaves the desktop's blinking.
    EXPECT_EQ(QApplication::cursorFlashTime(), 1000);
}

// A desktop whose caret does not blink keeps it so.
TEST(CaretBlink, ACaretThatDoesNotBlinkIsLeftAlone) {
    QApplication::setCursorFlashTime(0);
    VirtualTime time;
    Window w;
    {
        CaretBlinkTimeout caret(time);
        QTest::keyClick(w.first, Qt::Key_End);
        EXPECT_FALSE(caret.blinking());
        time.advance(CaretBlinkTimeout::kBlinkForMs * 2);
        EXPECT_EQ(QApplication::cursorFlashTime(), 0);
    }
    EXPECT_EQ(QApplication::cursorFlashTime(), 0);
    QApplication::setCursorFlashTime(1000);
}

}  // namespace
}  // namespace kx72::test
