#pragma once
// "偏移校准" on virtual time against the simulated module on COM1: the wizard from the main
// window's menu, its parts by name, the operator's hand at a moment of virtual time, the frames
// the module heard and the record the run left.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "MainWindowFixture.h"
#include "SimulatedModule.h"
#include "ToolPort.h"
#include "TrimWizard.h"

namespace kx72::test {

// Channel 1 reads 24.3 before its offset, channel 2 30.0; channel 1 holds +0.1 already, so it
// reads 24.4 against a reference of 25: the trim writes +0.7.
constexpr int kRaw1 = 243, kRaw2 = 300;

class TrimWizardFixture : public MainWindowTest {
protected:
    void SetUp() override { settings.set("Config/RecordsFolder", settings.dir() + "/records"); }

    TrimWizard& open(int offset1 = 1, int offset2 = 0) {
        sim::ModuleState state;
        state.channel1Offset = static_cast<std::int16_t>(offset1);
        state.channel2Offset = static_cast<std::int16_t>(offset2);
        module = std::make_unique<SimulatedModule>(lib, time, 1, state);
        module->measured = [this](int channel, std::uint64_t) {
            const int raw = channel == 1 ? kRaw1 : kRaw2;
            lastRead = raw + (channel == 1 ? module->state().channel1Offset
                                           : module->state().channel2Offset);
            return raw;
        };
        loadAndOpen(5);
        window->findChild<QAction*>("actTrim")->trigger();
        wizard = qobject_cast<TrimWizard*>(window->toolWindow("actTrim"));
        EXPECT_NE(wizard, nullptr);
        return *wizard;
    }

    template <typename T>
    T* part(const char* name) const {
        T* w = wizard->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString label(const char* name) const { return part<QLabel>(name)->text(); }
    void type(const char* name, const QString& text) {
        QLineEdit* box = part<QLineEdit>(name);
        box->clear();
        QTest::keyClicks(box, text);
    }
    void click(const char* name) {
        QPushButton* b = part<QPushButton>(name);
        EXPECT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        drain();
    }
    // Lets virtual time run while the wizard's work goes on (until it waits for the operator).
    void drain() {
        if (wizard) {
            EXPECT_TRUE(time.advanceUntil([this] { return !wizard->working(); }, 3600000));
        }
    }
    // Channel 1 against 25 ℃, a hold of 2 s to keep the runs short.
    void fill(int channels = 0, const QString& reference1 = "25", const QString& reference2 = "") {
        part<QComboBox>("cboChannel")->setCurrentIndex(channels);
        if (channels != 1)
            type("txtReference1", reference1);
        if (channels != 0)
            type("txtReference2", reference2);
        type("txtHold", "2");
    }

    // The operator's hand: f runs once, ms of virtual time from now, inside whatever wait of
    // the wizard is under way.
    void at(int ms, std::function<void()> f) {
        hands.push_back(time.createTimer());
        Timer* t = hands.back().get();
        QObject::connect(t, &Timer::Tick, [t, f] {
            t->setEnabled(false);
            f();
        });
        t->setInterval(ms);
        t->setEnabled(true);
    }
    // f runs at the first millisecond at which when() holds.
    void once(std::function<bool()> when, std::function<void()> f) {
        hands.push_back(time.createTimer());
        Timer* t = hands.back().get();
        QObject::connect(t, &Timer::Tick, [t, when, f] {
            if (!when())
                return;
            t->setEnabled(false);
            f();
        });
        t->setInterval(1);
        t->setEnabled(true);
    }

    // From now on the module refuses every read that takes in a channel's register (40, 41)
    // with exception 02, as kx72sim --exception 40:2 does.
    void refuseChannelReads() {
        module->refuse = [](const ByteArray& f) -> std::uint8_t {
            const int first = f[2] << 8 | f[3], count = f[4] << 8 | f[5];
            return f[1] == 0x03 && first <= 41 && first + count > 40 ? 0x02 : 0;
        };
    }

    // The values written to a register, in order.
    std::vector<int> writesTo(std::uint16_t reg) const {
        std::vector<int> out;
        for (const ByteArray& f : module->heard)
            if (f.size() == 8 && f[1] == 0x06 && (f[2] << 8 | f[3]) == reg)
                out.push_back(static_cast<std::int16_t>(f[4] << 8 | f[5]));
        return out;
    }
    int writes() const {
        int n = 0;
        for (const ByteArray& f : module->heard) n += f[1] == 0x06;
        return n;
    }

    QJsonObject record() const {
        QFile f(wizard->recordJsonPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << wizard->recordJsonPath().toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QJsonObject trim(int i = 0) const { return record().value("trims").toArray().at(i).toObject(); }

    bool portLent() const { return window->toolPort().held(); }
    bool deviceButtonsEnabled() const {
        for (const char* name : {"Command8", "Command21", "Command12", "Command15", "Command6"})
            if (!button(name)->isEnabled())
                return false;
        return true;
    }

    std::unique_ptr<SimulatedModule> module;
    TrimWizard* wizard = nullptr;
    std::vector<std::unique_ptr<Timer>> hands;
    int lastRead = 0;  // channel 1's last reading, offset included
};

}  // namespace kx72::test
