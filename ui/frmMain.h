#pragma once
// The tool's working window: port controls, one button per device command, the hex monitor.
// The search view (Command1 and the detector's events) lives in frmMainDetection.cpp.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FrameCodec.h"
#include "PortLender.h"
#include "PortList.h"
#include "ReplyCheck.h"

class QAction;
class QComboBox;
class QMenuBar;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kx72 {

class Host;
class ToolPort;
class RequestQueue;
class SerialLibrary;
struct DeviceCommand;
struct Request;
struct RequestResult;
class Timer;
class cAutoComm;
class cComm;

class frmMain : public QWidget, public PortLender {
    Q_OBJECT
public:
    frmMain(Host& host, SerialLibrary& library, QWidget* parent = nullptr);
    ~frmMain() override;

    Host& host() override { return host_; }

    // PortLender
    QWidget& lenderWidget() override { return *this; }
    std::int32_t shownRate() const override;
    cComm* lentPort() override { return oComm.get(); }
    bool searching() const override { return oAC != nullptr; }
    bool ownRequestPending() const override;
    QString shownPort() const override;
    void openShownPort() override { cmdOpenPort_Click(); }
    std::string deviceOf(std::int32_t port) const override;
    void tellMonitor(const QString& text) override { AppendMonitor(text); }
    void lendingChanged() override { UpdateToolState(); }
    void portGivenBack() override { ToolReleasedPort(); }

    // The monitor: text + CR LF at the end, last line kept in view. The monitor keeps its last
    // kMonitorMaxLines lines; older ones are dropped first.
    void AppendMonitor(const QString& text);
    static constexpr int kMonitorMaxLines = 100000;
    // An entry that carries a frame: tick is when its first byte went out or came in, which
    // is what the time shown with it says (a reply is shown a while after it came).
    void AppendFrame(const QString& text, std::uint32_t tick);
    // The monitor's text with its line breaks written as CR LF, as they were appended.
    QString MonitorText() const;
    // The monitor's context menu: the text box's own, then 显示时间, 保存… and 复制全部. The
    // caller owns it.
    QMenu* CreateMonitorMenu();
    // 显示时间: each entry from now on starts with its time and the time since the frame before
    // it; remembered in the settings.
    void SetMonitorTimeShown(bool shown);
    bool MonitorTimeShown() const { return monitorTime_; }

    // Whether the window has loaded (at its first showing).
    bool loaded() const { return loaded_; }

    // A control by its window name (nullptr when there is none), and the same as the class
    // it is of (nullptr also when it is of another class). The menu bar, the form's inner area,
    // the menus' actions and the two timers carry their window names too: findChild finds them.
    QWidget* control(const QString& name) const;
    template <typename T>
    T* control(const QString& name) const {
        return qobject_cast<T*>(control(name));
    }

    // The tools of the menu borrow the port through this (one at a time).
    ToolPort& toolPort() override { return *toolPort_; }
    // The tool window of a menu entry, made at its first use (nullptr before).
    QWidget* toolWindow(const QString& actionName) const;

    // The request flow as it stands. The kind of the outstanding request (codes in
    // DeviceCommands.h): -1 while a search runs and after it, until a button; the kind a
    // button leaves behind may be set, as a search or an earlier button would leave it.
    std::int32_t cmdType() const { return CmdType; }
    void setCmdType(std::int32_t kind) { CmdType = kind; }
    // From the load on, what goes on the line is shown in the monitor.
    bool monitorAllowed() const { return AllowMonitor; }
    // The block last taken from the port object.
    const ByteArray& lastBlock() const { return RecvBytes; }
    // One request at a time on the port object; nullptr before the load and after the unload.
    const RequestQueue* requestQueue() const { return requests.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's load (at its first showing) and unload (at its closing).
    void Form_Load();
    void Form_Unload();

    // 保存…: the monitor's text, as shown, in UTF-8, to a file the operator chooses.
    void SaveMonitor();
    // 复制全部: the whole text to the clipboard, as the text box's own copy gives it.
    void CopyMonitor();
    // Request text (frame hex text without CRC) -> frame with CRC -> the request queue, when
    // the port is open; its reply is decoded by the CmdType in force now.
    void SendHexCommand(const std::string& text);
    // Takes the block from oComm and hands it to the request queue, which judges it against
    // the outstanding request; the window shows what it was and decodes an answer by the
    // layout of the request it answers.
    void ParseReceive();
    // ComboPort and cmdOpenPort enabled exactly when the port is closed, cmdClosePort when open.
    void SetButtonState();
    // While a search runs, or a tool holds the port, the tools rest as the device buttons do.
    void UpdateToolState();

    // Search view (frmMainDetection.cpp).
    void Command1_Click();
    void oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate);
    void oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK);
    void oAC_RecvData(kx72::ByteArray& outData, bool& isContinue);
    void oAC_EchoData(const kx72::ByteArray& echo);
    void oAC_StrayData(const kx72::ByteArray& bytes);
    void oAC_AllOK();

    void buildControls();
    void buildMenu();
    void openTool(QAction* action);
    void showAbout();
    void openRecordsFolder();
    // The tool let go of the port: it runs again at the rate Combt shows, or closes when
    // "关闭" or the window's close came meanwhile; the settings' boxes and lists are blanked.
    void ToolReleasedPort();
    void SetDeviceButtonsEnabled(bool enabled);
    void cmdOpenPort_Click();
    void cmdClosePort_Click();
    void Command23_Click();
    void Command24_Click();
    void DeviceCommand_Click(const DeviceCommand& command);
    void bt_Click();
    void bt_LostFocus();
    void keepBtOff43000();
    void oComm_OnComm();
    void oComm_PortLost();
    void Timer1_Timer();
    void blankControl(const std::string& name);
    void GetComPortList();
    // The positions in the port and rate lists, and, when a port is open, its name.
    void SaveSettings();

    // The request flow through the queue.
    void SendRequest(const std::string& key, const std::string& text, int kind);
    void requests_Sent(const Request& request);
    void requests_BlockJudged(const ByteArray& block, const BlockJudgement& judgement,
                              const Request* request);
    void requests_Ended(const Request& request, const RequestResult& result);
    void ApplyReply(int kind, const ByteArray& reply);
    QString WriteCaption(const DeviceCommand& command) const;

    // Ports that come and go: the list made anew from the ports present, keeping the chosen
    // entry by its port number.
    void RebuildPortList();
    // One entry per port number found, its device as the entry's tooltip.
    void FillPortList(const std::vector<std::int32_t>& ports, std::int32_t found);
    // Names in the monitor the devices this user may not open, each once while refused.
    void ReportDeniedDevices();
    QString OpenFailureLine(std::int32_t port, std::int32_t result) const;
    // The monitor's line for the remembered port (Config/PortName) when it is not in the list
    // at the load, with the reason its open failed.
    QString RememberedPortLine(const QString& name) const;
    // While a search runs the port controls and the device buttons rest.
    void SetSearchRunning(bool running);
    void DropRequests();

    // Kind of the outstanding request (codes in DeviceCommands.h); -1 while a search runs.
    std::int32_t CmdType = 0;
    bool AllowMonitor = false;
    // The bytes last taken from oComm.
    ByteArray RecvBytes;

    // Declared in this order, and before everything below, on purpose: members end in
    // reverse, so the detector goes first, then the port object, and the timers both of them
    // borrow outlive them.
    std::unique_ptr<Timer> timerPCComm;
    std::unique_ptr<Timer> Timer1;
    std::unique_ptr<cComm> oComm;
    // One request at a time on oComm; made at the load, ends before the port object.
    std::unique_ptr<RequestQueue> requests;
    std::unique_ptr<cAutoComm> oAC;

    // The monitor's own entries of its context menu.
    QAction* actMonitorTime = nullptr;
    QAction* actMonitorSave = nullptr;
    QAction* actMonitorCopyAll = nullptr;

    // The menu bar stands above the form's inner area, which keeps the layout's size.
    QMenuBar* menuBar = nullptr;
    QWidget* formArea = nullptr;
    QAction* actLiveReadings = nullptr;
    QAction* actTrim = nullptr;
    QAction* actSeries = nullptr;
    QAction* actInstruments = nullptr;
    QAction* actRecords = nullptr;
    QAction* actRecordsFolder = nullptr;
    QAction* actGuide = nullptr;
    QAction* actAbout = nullptr;

    // Controls, by their window names (objectName is the same).
    QLabel* Label5 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QGroupBox* Frame7 = nullptr;
    QPlainTextEdit* txtMonitor = nullptr;
    PortList* ComboPort = nullptr;
    QComboBox* Combt = nullptr;
    QComboBox* bt = nullptr;
    QComboBox* Array_type_CH1 = nullptr;
    QComboBox* Array_type_CH2 = nullptr;
    QLineEdit* CH1 = nullptr;
    QLineEdit* CH2 = nullptr;
    QLineEdit* just1 = nullptr;
    QLineEdit* just2 = nullptr;
    QLineEdit* fhGPRSaddr = nullptr;
    QLineEdit* NtcTemp = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdOpenPort = nullptr;
    QPushButton* cmdClosePort = nullptr;
    QPushButton* Command23 = nullptr;
    QPushButton* Command24 = nullptr;
    QPushButton* Command10 = nullptr;

    class Line;
    std::unique_ptr<Line> line_;
    std::unique_ptr<ToolPort> toolPort_;
    std::map<QString, QPointer<QWidget>> toolWindows_;
    std::set<std::string> deniedReported_;
    // The monitor's time: the wall clock at one tick, so that a tick gives a time of day.
    void buildMonitorMenu();
    void AppendEntry(const QString& text, std::uint32_t tick, bool frame);
    bool monitorTime_ = false;
    QDateTime clockAt_;
    std::uint32_t clockTick_ = 0;
    bool lastFrameKnown_ = false;
    std::uint32_t lastFrameTick_ = 0;
    // Blocks taken from the port are judged while this holds: their entries take the times
    // their bytes came.
    bool judgingTakenBlock_ = false;
    bool closeAfterTool_ = false;      // the window closes once the tool has let go
    bool closePortAfterTool_ = false;  // the port closes once the tool has let go
    // Devices that have shown an echo of what was sent, and have not answered a read since
    // without one: by device, since a number may stand for another adapter later.
    std::set<std::string> echoDevices_;

    Host& host_;
    SerialLibrary& library_;
    std::map<QString, QWidget*> controls_;
    bool loaded_ = false;
    bool unloaded_ = false;
};

}  // namespace kx72
