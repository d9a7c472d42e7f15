#include "CaretBlink.h"

#include <QApplication>
#include <QEvent>

#include "Runtime.h"

namespace kx72 {

CaretBlinkTimeout::CaretBlinkTimeout(Runtime& runtime, QObject* parent)
    : QObject(parent), timer_(runtime.createTimer()), flashMs_(QApplication::cursorFlashTime()) {
    timer_->setEnabled(false);
    if (flashMs_ <= 0)
        return;
    timer_->setInterval(kBlinkForMs);
    // The text boxes stop their blinking timer when the flash time goes to 0 and show the
    // caret; they start it again when it comes back.
    connect(timer_.get(), &Timer::Tick, this, [this] {
        timer_->setEnabled(false);
        QApplication::setCursorFlashTime(0);
    });
    qApp->installEventFilter(this);
    timer_->setEnabled(true);
}

CaretBlinkTimeout::~CaretBlinkTimeout() {
    if (flashMs_ > 0) {
        qApp->removeEventFilter(this);
        QApplication::setCursorFlashTime(flashMs_);
    }
}

bool CaretBlinkTimeout::blinking() const {
    return QApplication::cursorFlashTime() > 0;
}

void CaretBlinkTimeout::blinkAgain() {
    if (QApplication::cursorFlashTime() != flashMs_)
        QApplication::setCursorFlashTime(flashMs_);
    // From this input on.
    timer_->setEnabled(false);
    timer_->setEnabled(true);
}

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::FocusIn:
        case QEvent::TouchBegin:
            blinkAgain();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kx72
