#pragma once
// The work of a full profile done in the real window by pressing its buttons, as an operator
// would, against kx72sim on COM3 (LiveWindow); and the requests the simulator took, from its
// frame log. Shared by the commissioning benchmark and the series benchmark, which both set
// other work beside it.

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LiveWindow.h"
#include "RequestQueue.h"
#include "SimProcess.h"
#include "frmMain.h"

namespace kx72::bench {

// What a run of these benchmarks starts from: kx72sim found, no display needed, and the
// settings and records in home, for this process and every program it starts.
inline void PrepareRun(const QTemporaryDir& home) {
    if (!std::getenv("KX72SIM"))
        ::setenv("KX72SIM", DefaultSimPath().c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString config = home.path() + "/config", data = home.path() + "/data";
    QDir().mkpath(config);
    QDir().mkpath(data);
    ::setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    ::setenv("XDG_DATA_HOME", data.toLocal8Bit().constData(), 1);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

constexpr int kPort = 3;  // the number the simulator's link is pinned to

// Every simulator of these benchmarks: a module at station 1 at rate, replying after 10 ms
// (given explicitly, whatever kx72sim's default).
constexpr int kReplyDelayMs = 10;
constexpr int kStation = 1;
inline std::vector<std::string> SimOptions(int rate) {
    return {"--baud",           std::to_string(rate),         "--address", std::to_string(kStation),
            "--reply-delay-ms", std::to_string(kReplyDelayMs)};
}

// The requests the simulator took, by kind, from its frame log.
struct Requests {
    int reads = 0, writes = 0, ignored = 0;
    int all() const { return reads + writes + ignored; }
    std::string text() const {
        std::string t = std::to_string(all()) + " (" + std::to_string(reads) + " reads, " +
                        std::to_string(writes) + " writes";
        if (ignored)
            t += ", " + std::to_string(ignored) + " at another rate";
        return t + ")";
    }
};

inline Requests RequestsOf(const test::SimProcess& sim) {
    Requests r;
    for (const std::string& line : sim.logLines()) {
        if (line.rfind("IGNORED ", 0) == 0)
            ++r.ignored;
        if (line.rfind("RX ", 0) != 0 || line.size() < 8)
            continue;
        // "RX aa ff ...": the function code is the second byte.
        const std::string function = line.substr(6, 2);
        (function == "03" ? r.reads : r.writes) += 1;
    }
    return r;
}

// Every key changed from the simulator's defaults (PT100, offsets 0, address 1, 9600).
inline const char* const kProfile =
    "[profile]\n"
    "type1 = PT1000\n"
    "type2 = PT1000\n"
    "offset1 = 1.5\n"
    "offset2 = -0.7\n"
    "address = 17\n"
    "baud = 19200\n";
constexpr int kStartRate = 9600;
constexpr int kProfileRate = 19200;

// What the window's boxes show, by window name, after a read of its buttons.
using Shown = std::map<std::string, std::string>;
inline const Shown kAsFound = {
    {"CH1", "25.3"},     {"CH2", "24.8"},          {"NtcTemp", "31.5"},
    {"fhGPRSaddr", "1"}, {"bt", "9600"},           {"just1", "0"},
    {"just2", "0"},      {"Array_type_CH1", "#0"}, {"Array_type_CH2", "#0"}};
inline const Shown kAsLeft = {
    {"CH1", "26.8"},      {"CH2", "24.1"},          {"NtcTemp", "31.5"},
    {"fhGPRSaddr", "17"}, {"bt", "19200"},          {"just1", "1.5"},
    {"just2", "-0.7"},    {"Array_type_CH1", "#1"}, {"Array_type_CH2", "#1"}};

// The window's reads that together cover every item, each with the boxes it fills.
struct ReadButton {
    const char* button;
    std::vector<const char*> boxes;
};
inline const std::vector<ReadButton> kReadButtons = {
    {"Command12", {"CH1", "CH2"}},     {"Command25", {"NtcTemp"}},
    {"Command20", {"fhGPRSaddr"}},     {"Command7", {"bt"}},
    {"Command22", {"just1", "just2"}}, {"Command11", {"Array_type_CH1", "Array_type_CH2"}},
};

// The window driven by its buttons as an operator would: each press waits for its request to
// end, and a read for its values to show.
class WindowWork {
public:
    explicit WindowWork(LiveWindow& live) : live_(live) {}

    ~WindowWork() { QObject::disconnect(connection_); }
    WindowWork(const WindowWork&) = delete;
    WindowWork& operator=(const WindowWork&) = delete;

    void attach() {
        connection_ = QObject::connect(live_.window().requestQueue(), &RequestQueue::Ended,
                                       [this](const Request& request, const RequestResult& r) {
                                           ended_.push_back({request.key, r.end});
                                       });
    }

    int presses() const { return presses_; }
    int entries() const { return entries_; }
    const std::string& error() const { return error_; }

    // Presses a device button and waits for its request to end answered.
    bool pressDevice(const char* name) {
        auto* button = qobject_cast<QPushButton*>(live_.window().control(name));
        if (!button)
            return fail(std::string("no button ") + name);
        ended_.clear();
        ++presses_;
        button->click();
        const auto done = [&] {
            return std::any_of(ended_.begin(), ended_.end(),
                               [&](const auto& e) { return e.first == name; });
        };
        if (!RunEventsUntil(done, 5000))
            return fail(std::string(name) + ": its request did not end within 5 s");
        for (const auto& [key, end] : ended_)
            if (key == name && end != RequestEnd::Answered)
                return fail(std::string(name) + ": not answered");
        return true;
    }

    bool read(const ReadButton& r, const Shown& expected) {
        if (!pressDevice(r.button))
            return false;
        for (const char* box : r.boxes) {
            const std::string shown = showing(box);
            if (shown != expected.at(box))
                return fail(std::string(r.button) + ": " + box + " shows \"" + shown +
                            "\", expected \"" + expected.at(box) + "\"");
        }
        return true;
    }

    bool readAll(const Shown& expected) {
        for (const ReadButton& r : kReadButtons)
            if (!read(r, expected))
                return false;
        return true;
    }

    // An entry counts when it changes what the window shows: the operator had to make it.
    void type(QLineEdit* box, const char* text) {
        const QString value = QString::fromUtf8(text);
        entries_ += box->text() != value;
        box->setText(value);
    }
    void choose(QComboBox* list, const QString& text) { choose(list, list->findText(text)); }
    void choose(QComboBox* list, int position) {
        entries_ += list->currentIndex() != position;
        list->setCurrentIndex(position);
    }

    bool openAt(int rate) {
        frmMain& w = live_.window();
        choose(w.control<PortList>("ComboPort"), QStringLiteral("COM%1").arg(kPort));
        choose(w.control<QComboBox>("Combt"), QString::number(rate));
        ++presses_;
        w.control<QPushButton>("cmdOpenPort")->click();
        return w.control<QPushButton>("cmdClosePort")->isEnabled() ||
               fail("COM3 did not open at " + std::to_string(rate));
    }
    void close() {
        ++presses_;
        live_.window().control<QPushButton>("cmdClosePort")->click();
    }

private:
    std::string showing(const char* name) const {
        QWidget* c = live_.window().control(name);
        if (auto* box = qobject_cast<QLineEdit*>(c))
            return box->text().toStdString();
        auto* list = qobject_cast<QComboBox*>(c);
        if (!list)
            return "?";
        // The rate list by its text, the sensor lists by their position.
        if (std::string(name) == "bt")
            return list->currentText().toStdString();
        return "#" + std::to_string(list->currentIndex());
    }
    bool fail(const std::string& why) {
        error_ = why;
        return false;
    }

    LiveWindow& live_;
    QMetaObject::Connection connection_;
    std::vector<std::pair<std::string, RequestEnd>> ended_;
    int presses_ = 0, entries_ = 0;
    std::string error_;
};

// One run of the window: open at 9600, everything as found, the writes (both types in one,
// both offsets in one, the address, the rate), the port reopened at the new rate, everything
// as left.
inline bool WindowApply(WindowWork& work, LiveWindow& live) {
    frmMain& w = live.window();
    if (!work.openAt(kStartRate) || !work.readAll(kAsFound))
        return false;
    work.choose(w.control<QComboBox>("Array_type_CH1"), 1);
    work.choose(w.control<QComboBox>("Array_type_CH2"), 1);
    if (!work.pressDevice("Command15"))
        return false;
    work.type(w.control<QLineEdit>("just1"), "1.5");
    work.type(w.control<QLineEdit>("just2"), "-0.7");
    if (!work.pressDevice("Command19"))
        return false;
    work.type(w.control<QLineEdit>("fhGPRSaddr"), "17");
    if (!work.pressDevice("Command21"))
        return false;
    work.choose(w.control<QComboBox>("bt"), QString::number(kProfileRate));
    if (!work.pressDevice("Command6"))
        return false;
    work.close();
    return work.openAt(kProfileRate) && work.readAll(kAsLeft);
}

// One WindowApply against the window's simulator, timed from the first press to the last value
// shown; with the requests the simulator took, and the presses and entries it needed.
struct WindowRun {
    bool ok = false;
    double ms = 0;
    Requests requests;
    int presses = 0, entries = 0;
    std::string error;  // why it did not pass
};

inline WindowRun RunWindowApply(LiveWindow& live) {
    WindowRun run;
    WindowWork work(live);
    work.attach();
    QElapsedTimer clock;
    clock.start();
    run.ok = WindowApply(work, live);
    run.ms = clock.nsecsElapsed() / 1e6;
    if (!run.ok) {
        run.error = work.error();
        return run;
    }
    run.requests = RequestsOf(live.sim());
    run.presses = work.presses();
    run.entries = work.entries();
    return run;
}

}  // namespace kx72::bench
