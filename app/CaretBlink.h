#pragma once
// The text boxes' caret blinks for a few seconds after the last key, click or change of focus,
// then stays on, as the desktop's own text boxes do to save power: the main window leaves its
// focus in a text box, and a caret that blinks for as long as the window is open repaints it
// twice a second with nobody at the keyboard. The next key or click makes it blink again. A
// desktop whose caret does not blink at all is left as it is.

#include <QObject>
#include <memory>

namespace kx72 {

class Runtime;
class Timer;

class CaretBlinkTimeout : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlinkForMs = 5000;

    // Watches the application's input from now on; the caret blinks as the desktop says
    // until kBlinkForMs after the last input.
    explicit CaretBlinkTimeout(Runtime& runtime, QObject* parent = nullptr);
    // The desktop's blinking is back.
    ~CaretBlinkTimeout() override;

    bool blinking() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void blinkAgain();

    std::unique_ptr<Timer> timer_;
    int flashMs_ = 0;  // the desktop's, 0 for a caret that does not blink
};

}  // namespace kx72
