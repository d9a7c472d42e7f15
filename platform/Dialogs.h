#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "Work.h"

namespace kx72 {

// Modal message boxes (one with an OK button, and a question with "是" and "否") and the
// file dialog that asks where to save.
class Dialogs {
public:
    enum class Icon { None, Information };
    virtual ~Dialogs() = default;
    virtual void MsgBox(const QString& text, const QString& title, Icon icon) = 0;
    // True when the operator chose "是"; closing the box counts as "否".
    virtual bool Ask(const QString& text, const QString& title) = 0;
    // The same with "是" the default button (Enter gives it), for a question whose safe answer
    // is yes; closing the box still counts as "否".
    virtual bool AskYesFirst(const QString& text, const QString& title) { return Ask(text, title); }
    // The same two boxes without waiting for the operator, for work that must not hold the
    // thread in a box's own event loop: the box is shown and the caller goes on; answered is
    // told when the operator has answered. By default they wait as the two above do.
    virtual void Tell(const QString& text, const QString& title, Icon icon) {
        MsgBox(text, title, icon);
    }
    virtual void AskThen(const QString& text, const QString& title,
                         std::function<void(bool)> answered) {
        answered(Ask(text, title));
    }
    // The file to save to, chosen by the operator, starting at suggested; "" when cancelled.
    // filter as QFileDialog takes it ("文本文件 (*.txt);;所有文件 (*)").
    virtual QString SaveFileName(const QString& /*title*/, const QString& /*suggested*/,
                                 const QString& /*filter*/) {
        return {};
    }
};

// AskThen as a wait in a piece of work: it goes on with the answer. A work that goes while
// the box is still open hears nothing of the answer.
inline Work<bool> Asked(Dialogs& dialogs, QString text, QString title) {
    Waiting<bool> answer;
    const auto alive = std::make_shared<Waiting<bool>*>(&answer);
    struct Forget {
        std::shared_ptr<Waiting<bool>*> waiting;
        ~Forget() { *waiting = nullptr; }
    } forget{alive};
    dialogs.AskThen(text, title, [alive](bool yes) {
        if (*alive)
            (*alive)->finish(yes);
    });
    co_return co_await answer;
}

}  // namespace kx72
