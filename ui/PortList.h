#pragma once
#include <QComboBox>

namespace kx72 {

// The port list: says when it is about to open, so that its entries can be made anew from
// the ports present at that moment (an adapter plugged in after the start shows up).
class PortList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        emit aboutToShowPopup();
        QComboBox::showPopup();
    }

signals:
    void aboutToShowPopup();
};

}  // namespace kx72
