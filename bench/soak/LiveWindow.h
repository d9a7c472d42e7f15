#pragma once
// The real window offscreen, on Qt's timers and the real port library, talking to kx72sim on
// a pseudo-terminal pinned as COM3. The simulator can be restarted with other options while
// the window keeps running: COM3 is a link of our own, pointed at each new simulator.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordingQtHost.h"
#include "SimProcess.h"
#include "TempSettings.h"

namespace kx72 {

class QtSerialLibrary;
class frmMain;

namespace bench {

// The kx72sim built in this tree: what a program runs when no other is given.
std::string DefaultSimPath();

// Runs the event loop until pred holds or limitMs have passed; false on the limit.
bool RunEventsUntil(const std::function<bool()>& pred, int limitMs);

class LiveWindow {
public:
    // simPath: the kx72sim to run. The settings store lives in a temporary directory (also
    // made XDG_CONFIG_HOME) while this object exists.
    explicit LiveWindow(const std::string& simPath);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Closes the port if open, stops the running simulator, starts one with these options
    // (they follow --link and --log) and points COM3 at it. The first call also builds and
    // shows the window, whose load lists COM3 only while a simulator is there.
    bool startSim(const std::vector<std::string>& options, std::string* error);
    // Chooses COM3 and 9600 and clicks cmdOpenPort; true when the port opened.
    bool openPort(std::string* error);
    // Clicks cmdClosePort when the port is open.
    void closePort();
    void stopSim();

    frmMain& window() { return *window_; }
    test::SimProcess& sim() { return *sim_; }
    test::RecordingQtHost& host() { return host_; }
    // The process id of the running simulator, -1 when none.
    int simPid() const;

private:
    bool pointLinkAt(const std::string& target, std::string* error);
    bool buildWindow(std::string* error);

    test::TempSettings settings_;
    test::RecordingQtHost host_;
    std::string link_;
    std::unique_ptr<test::SimProcess> sim_;
    std::unique_ptr<QtSerialLibrary> lib_;
    std::unique_ptr<frmMain> window_;
};

}  // namespace bench
}  // namespace kx72
