#pragma once
#include <QString>

namespace kx72 {

// Modal message boxes: one with an OK button, and a question with "是" and "否".
class Dialogs {
public:
    enum class Icon { None, Information };
    virtual ~Dialogs() = default;
    virtual void MsgBox(const QString& text, const QString& title, Icon icon) = 0;
    // True when the operator chose "是"; closing the box counts as "否".
    virtual bool Ask(const QString& text, const QString& title) = 0;
};

}  // namespace kx72
