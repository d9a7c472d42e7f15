#pragma once
// The main window on virtual time with a scripted port library and a private settings store.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>

#include "FakeSerialLibrary.h"
#include "Fonts.h"
#include "RequestQueue.h"
#include "TempSettings.h"
#include "Timer.h"
#include "VirtualTime.h"
#include "cComm.h"
#include "frmMain.h"

// Readable failures for the window's texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kx72::test {

// The two lines the monitor opens with, each ended by CR LF.
inline const QString kMonitorStart =
    QStringLiteral("本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n");
inline const QString kAppTitle = QStringLiteral("KX72-P调试软件");

inline ByteArray Bytes(const std::string& hex) {
    return GetByteArrForHexString(hex, " ").value();
}

inline std::vector<long long> WriteArgs(const std::string& hex) {
    std::vector<long long> out;
    for (std::uint8_t b : Bytes(hex)) out.push_back(b);
    return out;
}

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() { RegisterSongFontSubstitutions(); }
    ~MainWindowTest() override { window.reset(); }

    // Creates the window and shows it, which runs its load.
    frmMain& load() { return load(lib); }
    frmMain& load(SerialLibrary& library) {
        window = std::make_unique<frmMain>(time, library);
        window->show();
        return *window;
    }

    // Loads with port 1 present and opens it at the rate of Combt position baudPosition.
    frmMain& loadAndOpen(int baudPosition = 5) {
        lib.setOpenable(1);
        load();
        window->control<QComboBox>("Combt")->setCurrentIndex(baudPosition);
        window->control<QPushButton>("cmdOpenPort")->click();
        EXPECT_TRUE(lib.isOpen(1));
        return *window;
    }

    template <typename T = QWidget>
    T* widget(const char* name) const {
        auto* w = qobject_cast<T*>(window->control(QString::fromUtf8(name)));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) const { return widget<QPushButton>(name); }
    QString text(const char* name) const {
        QWidget* w = window->control(QString::fromUtf8(name));
        if (auto* box = qobject_cast<QLineEdit*>(w))
            return box->text();
        if (auto* list = qobject_cast<QComboBox*>(w))
            return list->currentText();
        ADD_FAILURE() << "no text control " << name;
        return {};
    }

    // What the monitor shows after its two opening lines.
    QString monitorAfterStart() const {
        const QString all = window->MonitorText();
        EXPECT_TRUE(all.startsWith(kMonitorStart)) << all.toStdString();
        return all.mid(kMonitorStart.size());
    }

    std::vector<SioCall> writes() const { return lib.callsNamed("sio_write"); }

    VirtualTime time;
    FakeSerialLibrary lib{time};
    TempSettings settings;
    std::unique_ptr<SerialLibrary> otherLib;  // a library of the test's own, outlives window
    std::unique_ptr<frmMain> window;
};

}  // namespace kx72::test
