/*
 * Drives a real window over a simulated serial module for long runs. startSim launches a
 * simulator, points the COM3 link at its pseudo-terminal and, the first time, builds the port
 * library and the window on top of that link. openPort and closePort then work through the
 * window's own controls, as an operator would. Later startSim calls swap only the simulator and
 * the link target, so the window and library live on across restarts.
 */
#include "LiveWindow.h"

#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "Fonts.h"
#include "PortMap.h"
#include "QtSerialLibrary.h"
#include "frmMain.h"

namespace kx72::bench {

std::string DefaultSimPath() {
    return KX72SIM_DEFAULT;
}

// The predicate is tested before the clock, so one that already holds gives true even with a limit
// of 0. Each wait ends at the next event, at the latest at the 10 ms heartbeat, so the limit can
// be overrun by that much plus the time handlers take.
bool RunEventsUntil(const std::function<bool()>& pred, int limitMs) {
    QTimer heartbeat;  // wakes the loop even when nothing else happens
    heartbeat.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() >= limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

LiveWindow::LiveWindow(const std::string& simPath) {
    // SimProcess takes the program from this variable.
    ::setenv("KX72SIM", simPath.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", settings_.dir().toLocal8Bit().constData(), 1);
    link_ = settings_.dir().toStdString() + "/COM3";
    RegisterSongFontSubstitutions();
}

LiveWindow::~LiveWindow() {
    if (window_)
        window_->close();
    // The window holds a reference to the library, so it must go first; the simulator stops only
    // after both are gone.
    window_.reset();
    lib_.reset();
    stopSim();
    ::unlink(link_.c_str());
}

int LiveWindow::simPid() const {
    return sim_ && sim_->running() ? static_cast<int>(sim_->pid()) : -1;
}

void LiveWindow::stopSim() {
    if (sim_)
        sim_->stop();
    sim_.reset();
}

bool LiveWindow::startSim(const std::vector<std::string>& options, std::string* error) {
    // On the first call there is no window yet, which closePort allows for. Later, the port is
    // closed while its simulator still runs.
    closePort();
    stopSim();
    sim_ = std::make_unique<test::SimProcess>(options);
    if (!sim_->start(error))
        return false;
    if (!pointLinkAt(sim_->link(), error))
        return false;
    return window_ || buildWindow(error);
}

bool LiveWindow::pointLinkAt(const std::string& target, std::string* error) {
    // A new link under another name, renamed over the old one: COM3 never points nowhere.
    const std::string temp = link_ + ".new";
    ::unlink(temp.c_str());
    if (::symlink(target.c_str(), temp.c_str()) != 0 ||
        ::rename(temp.c_str(), link_.c_str()) != 0) {
        if (error)
            *error = "cannot point " + link_ + " at " + target;
        return false;
    }
    return true;
}

bool LiveWindow::buildWindow(std::string* error) {
    // The pin names the link, not the simulator's own device, so it stays valid when the link is
    // moved.
    settings_.pin({{3, QString::fromStdString(link_)}});
    // Pins are read when the map is built.
    lib_ = std::make_unique<QtSerialLibrary>(PortMap::fromSystem());
    window_ = std::make_unique<frmMain>(host_, *lib_);
    window_->show();
    if (window_->control<PortList>("ComboPort")->findText("COM3") < 0) {
        if (error)
            *error = "COM3 was not listed: " + sim_->output();
        return false;
    }
    return true;
}

bool LiveWindow::openPort(std::string* error) {
    window_->control<PortList>("ComboPort")
        ->setCurrentIndex(window_->control<PortList>("ComboPort")->findText("COM3"));
    window_->control<QComboBox>("Combt")->setCurrentIndex(
        window_->control<QComboBox>("Combt")->findText("9600"));
    window_->control<QPushButton>("cmdOpenPort")->click();
    // The button state is read straight after the click, with no event loop run between: an
    // enabled cmdClosePort counts as an open port.
    if (!window_->control<QPushButton>("cmdClosePort")->isEnabled()) {
        if (error)
            *error = "COM3 did not open: " + lib_->lastOpenError(3);
        return false;
    }
    return true;
}

void LiveWindow::closePort() {
    if (window_ && window_->control<QPushButton>("cmdClosePort")->isEnabled())
        window_->control<QPushButton>("cmdClosePort")->click();
}

}  // namespace kx72::bench
