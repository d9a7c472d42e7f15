#pragma once
#include <QString>

namespace kx72 {

// Modal message box with one OK button.
class Dialogs {
public:
    enum class Icon { None, Information };
    virtual ~Dialogs() = default;
    virtual void MsgBox(const QString& text, const QString& title, Icon icon) = 0;
};

}  // namespace kx72
