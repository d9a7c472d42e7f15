// Every name the command table gives the window is a control of the window of the kind the
// window treats it as: a button it connects, a box or list it blanks, a box or list a reply
// fills. The window looks each one up by name and would skip a name that is none without a
// word, leaving a button dead or a reply shown nowhere.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <set>
#include <string>
#include <vector>

#include "DeviceCommands.h"
#include "MainWindowFixture.h"

namespace kx72::test {
namespace {

class CommandNamesTest : public MainWindowTest {
protected:
    void SetUp() override { load(); }

    QWidget* named(const char* name) const {
        QWidget* w = window->control(QString::fromUtf8(name));
        if (w) {
            EXPECT_EQ(w->objectName(), QString::fromUtf8(name));
        }
        return w;
    }
};

// The request kinds the buttons leave, each once.
std::set<int> RequestKinds() {
    std::set<int> kinds;
    for (const DeviceCommand& command : DeviceCommandTable()) kinds.insert(command.cmdType);
    return kinds;
}

TEST_F(CommandNamesTest, EveryButtonIsAButtonOfTheWindow) {
    ASSERT_FALSE(DeviceCommandTable().empty());
    for (const DeviceCommand& command : DeviceCommandTable()) {
        SCOPED_TRACE(command.button);
        QWidget* w = named(command.button);
        ASSERT_NE(w, nullptr) << "no control of the window";
        EXPECT_NE(qobject_cast<QPushButton*>(w), nullptr) << w->metaObject()->className();
    }
}

// A blank sets a box's text or leaves a list with nothing chosen; anything else is untouched.
TEST_F(CommandNamesTest, EveryBlankedNameIsABoxOrAListOfTheWindow) {
    int names = 0;
    for (const DeviceCommand& command : DeviceCommandTable()) {
        for (const char* name : command.blanks) {
            SCOPED_TRACE(std::string(command.button) + " blanks " + name);
            ++names;
            QWidget* w = named(name);
            ASSERT_NE(w, nullptr) << "no control of the window";
            EXPECT_TRUE(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
                << w->metaObject()->className();
        }
    }
    EXPECT_GT(names, 0);
}

// A reading goes only into a box and a position only into a list that has that many entries;
// the window drops an update whose control is of the other kind.
TEST_F(CommandNamesTest, EveryReplyStepFillsABoxOrAListOfTheWindow) {
    int steps = 0;
    for (int kind : RequestKinds()) {
        const std::vector<ReplyStep>& layout = ReplyLayout(kind);
        // A read whose kind has no layout would show its reply nowhere.
        EXPECT_EQ(layout.empty(), kind <= CmdTypes::Write) << "request kind " << kind;
        for (const ReplyStep& step : layout) {
            SCOPED_TRACE("request kind " + std::to_string(kind) + " fills " + step.control);
            ++steps;
            QWidget* w = named(step.control);
            ASSERT_NE(w, nullptr) << "no control of the window";
            if (step.rule == ReplyRule::ListPosition) {
                auto* list = qobject_cast<QComboBox*>(w);
                ASSERT_NE(list, nullptr) << w->metaObject()->className();
                EXPECT_EQ(list->count(), step.listSize);
            } else {
                EXPECT_NE(qobject_cast<QLineEdit*>(w), nullptr) << w->metaObject()->className();
            }
        }
    }
    EXPECT_GT(steps, 0);
}

}  // namespace
}  // namespace kx72::test
