#pragma once
#include <QString>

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
    // The file to save to, chosen by the operator, starting at suggested; "" when cancelled.
    // filter as QFileDialog takes it ("文本文件 (*.txt);;所有文件 (*)").
    virtual QString SaveFileName(const QString& /*title*/, const QString& /*suggested*/,
                                 const QString& /*filter*/) {
        return {};
    }
};

}  // namespace kx72
