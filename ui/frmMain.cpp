#include "frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "DeviceAccess.h"
#include "DeviceCommands.h"
#include "Fonts.h"
#include "Host.h"
#include "MainLayout.h"
#include "MakerInfo.h"
#include "OpenFolder.h"
#include "PortInfo.h"
#include "PortMap.h"
#include "Record.h"
#include "ReplyCheck.h"
#include "RequestQueue.h"
#include "SerialLibrary.h"
#include "Settings.h"
#include "Timer.h"
#include "ToolPort.h"
#include "ToolWindows.h"
#include "UserGuide.h"
#include "WindowIcon.h"
#include "cAutoComm.h"
#include "cComm.h"

namespace kx72 {

namespace {

const char* const kCrLf = "\r\n";
// The module baud-rate list must never rest on "43000": the module cannot run at it.
constexpr int kBaud43000 = 8;
constexpr int kBaud9600 = 5;
constexpr int kReplyDelayMs = 300;
// A reply's last bytes are taken by the poll up to 50 ms after they come; the block ends at
// the first poll more than 100 ms after that.
constexpr int kSilenceOnPollGridMs = 200;

// Earlier versions read only the position, so it is still written; the name goes first.
const QString kConfigComPort = QStringLiteral("Config/ComPort");
const QString kConfigPortName = QStringLiteral("Config/PortName");
const QString kConfigBaudrate = QStringLiteral("Config/Baudrate");

// A stored list position: text that is not a whole number, or a position outside the list,
// counts as the first entry.
int StoredPosition(const QSettings& store, const QString& key, int count) {
    bool whole = false;
    const int position = store.value(key, QStringLiteral("0")).toString().trimmed().toInt(&whole);
    return whole && position >= 0 && position < count ? position : 0;
}

// The number of a port name such as "COM3" (any case, leading zeros allowed); 0 for none.
int PortNumberOf(const QString& name) {
    return std::max(0, PortMap::ComNumber(name));
}

QString WindowTitle() {
    return QCoreApplication::translate("kx72::frmMain", "KX72 调试软件 %1")
        .arg(QUrl(QString::fromUtf8(kMakerWebAddress)).host().toUpper());
}

}  // namespace

// The window's port object as the request queue's line.
class frmMain::Line : public RequestLine {
public:
    explicit Line(frmMain& window) : w_(window) {}
    void writeFrame(ByteArray& frame) override { w_.oComm->SendData(frame); }
    std::int32_t lineRate() const override { return w_.oComm->Baudrate(); }
    int handOverMs() const override { return kSilenceOnPollGridMs + w_.Timer1->Interval(); }
    bool busy() const override {
        // A block being gathered, or waiting for the reply delay.
        const cComm& comm = *w_.oComm;
        return !comm.RecvIdle() || comm.DataLen() > 0 || w_.Timer1->Enabled();
    }
    int silentMs() const override {
        return static_cast<int>(std::min<std::uint32_t>(w_.oComm->MsSinceLastReceive(), INT_MAX));
    }

private:
    frmMain& w_;
};

frmMain::frmMain(Host& host, SerialLibrary& library, QWidget* parent)
    : QWidget(parent), host_(host), library_(library) {
    setObjectName(QStringLiteral("frmMain"));
    // The two timers exist from the start, so the search view and tests can reach them. The
    // window's Timer1 handler is connected here, right at creation: it is the first listener
    // and so runs before the detector's (connected later, in cAutoComm::InitComm). The
    // detector relies on that: this handler stops the timer, then the detector restarts it.
    timerPCComm = host_.createTimer();
    Timer1 = host_.createTimer();
    // Named and parented like the window's other controls, so they are found the same way;
    // the members still end them first, before the window lets go of its children.
    timerPCComm->setObjectName(QStringLiteral("timerPCComm"));
    timerPCComm->setParent(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setParent(this);
    connect(Timer1.get(), &Timer::Tick, this, &frmMain::Timer1_Timer);
    Timer1->setEnabled(false);
    Timer1->setInterval(kReplyDelayMs);

    buildControls();
}

frmMain::~frmMain() {
    // A window destroyed without being closed still lets go of its port in the unload's order.
    if (loaded_ && !unloaded_)
        Form_Unload();
    if (bt)
        bt->removeEventFilter(this);
}

void frmMain::buildControls() {
    setWindowTitle(WindowTitle());
    setWindowIcon(MainWindowIcon());
    // Fixed single border: a title and the close box, nothing to minimise, maximise or resize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The layout's inner area under a menu bar, as a menu stands outside a form's inner area:
    // every control keeps its place and size in it, and the window grows by the menu bar.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    column->setMenuBar(menuBar);
    formArea = new QWidget(this);
    formArea->setObjectName(QStringLiteral("formArea"));
    formArea->setFixedSize(TwipsToPixels(kWindowWidthTwips), TwipsToPixels(kWindowHeightTwips));
    column->addWidget(formArea);
    buildMenu();
    controls_ = ApplyMainLayout(*formArea);
    setFont(formArea->font());
    // The menus in the size of the frames' captions, not in the window's large font.
    menuBar->setFont(SongFont(9));
    for (QMenu* menu : menuBar->findChildren<QMenu*>()) menu->setFont(SongFont(9));
    setFixedSize(formArea->width(), formArea->height() + menuBar->sizeHint().height());
    const auto find = [this](const char* name) { return controls_.at(QString::fromUtf8(name)); };
    Label5 = qobject_cast<QLabel*>(find("Label5"));
    Frame1 = qobject_cast<QGroupBox*>(find("Frame1"));
    Frame2 = qobject_cast<QGroupBox*>(find("Frame2"));
    Frame3 = qobject_cast<QGroupBox*>(find("Frame3"));
    Frame4 = qobject_cast<QGroupBox*>(find("Frame4"));
    Frame5 = qobject_cast<QGroupBox*>(find("Frame5"));
    Frame6 = qobject_cast<QGroupBox*>(find("Frame6"));
    Frame7 = qobject_cast<QGroupBox*>(find("Frame7"));
    txtMonitor = qobject_cast<QPlainTextEdit*>(find("txtMonitor"));
    ComboPort = qobject_cast<PortList*>(find("ComboPort"));
    Combt = qobject_cast<QComboBox*>(find("Combt"));
    bt = qobject_cast<QComboBox*>(find("bt"));
    Array_type_CH1 = qobject_cast<QComboBox*>(find("Array_type_CH1"));
    Array_type_CH2 = qobject_cast<QComboBox*>(find("Array_type_CH2"));
    CH1 = qobject_cast<QLineEdit*>(find("CH1"));
    CH2 = qobject_cast<QLineEdit*>(find("CH2"));
    just1 = qobject_cast<QLineEdit*>(find("just1"));
    just2 = qobject_cast<QLineEdit*>(find("just2"));
    fhGPRSaddr = qobject_cast<QLineEdit*>(find("fhGPRSaddr"));
    NtcTemp = qobject_cast<QLineEdit*>(find("NtcTemp"));
    Command1 = qobject_cast<QPushButton*>(find("Command1"));
    cmdOpenPort = qobject_cast<QPushButton*>(find("cmdOpenPort"));
    cmdClosePort = qobject_cast<QPushButton*>(find("cmdClosePort"));
    Command23 = qobject_cast<QPushButton*>(find("Command23"));
    Command24 = qobject_cast<QPushButton*>(find("Command24"));
    Command10 = qobject_cast<QPushButton*>(find("Command10"));

    // The monitor is bounded: past this many lines the oldest go first, so a long session
    // neither exhausts memory nor slows the appends down.
    txtMonitor->setMaximumBlockCount(kMonitorMaxLines);
    buildMonitorMenu();

    connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    connect(cmdOpenPort, &QPushButton::clicked, this, &frmMain::cmdOpenPort_Click);
    connect(cmdClosePort, &QPushButton::clicked, this, &frmMain::cmdClosePort_Click);
    connect(Command23, &QPushButton::clicked, this, &frmMain::Command23_Click);
    connect(Command24, &QPushButton::clicked, this, &frmMain::Command24_Click);
    // Command10 ("Reset" of the sensor types) has no action.
    connect(ComboPort, &PortList::aboutToShowPopup, this, &frmMain::RebuildPortList);

    // The table is static, so each button can keep its own row.
    for (const DeviceCommand& command : DeviceCommandTable()) {
        auto* button = qobject_cast<QPushButton*>(control(QString::fromUtf8(command.button)));
        if (!button)
            qWarning("kx72: the command table's button %s is no button of the window",
                     command.button);
        connect(button, &QPushButton::clicked, this,
                [this, &command] { DeviceCommand_Click(command); });
    }

    // The rule runs on every change of bt, also one made by the program (a decoded reply).
    connect(bt, qOverload<int>(&QComboBox::currentIndexChanged), this, &frmMain::bt_Click);
    bt->installEventFilter(this);
}

void frmMain::buildMenu() {
    const auto action = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* tools = menuBar->addMenu(tr("工具(&T)"));
    tools->setObjectName(QStringLiteral("menuTools"));
    actLiveReadings = action(tools, "actLiveReadings", tr("实时数据…"));
    actTrim = action(tools, "actTrim", tr("偏移校准…"));
    actSeries = action(tools, "actSeries", tr("批量调试…"));
    actInstruments = action(tools, "actInstruments", tr("参考仪器…"));
    tools->addSeparator();
    actRecords = action(tools, "actRecords", tr("调试记录…"));
    actRecordsFolder = action(tools, "actRecordsFolder", tr("打开记录文件夹"));
    QMenu* help = menuBar->addMenu(tr("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    actGuide = action(help, "actGuide", tr("使用说明…"));
    actAbout = action(help, "actAbout", tr("关于…"));
    // The register of instruments needs no port: it stays open to use while a tool or a
    // search has the port.
    for (QAction* a : {actLiveReadings, actTrim, actSeries, actInstruments})
        connect(a, &QAction::triggered, this, [this, a] { openTool(a); });
    // The records need no port: they stay open to use while a tool or a search has it.
    connect(actRecords, &QAction::triggered, this, [this] { openTool(actRecords); });
    connect(actRecordsFolder, &QAction::triggered, this, &frmMain::openRecordsFolder);
    connect(actGuide, &QAction::triggered, this, [this] { ShowUserGuide(this); });
    connect(actAbout, &QAction::triggered, this, &frmMain::showAbout);
    toolPort_ = std::make_unique<ToolPort>(*this);
}

std::int32_t frmMain::shownRate() const {
    return Combt->currentText().toInt();
}

bool frmMain::ownRequestPending() const {
    return requests && (requests->outstanding() || requests->heldCount() > 0);
}

QString frmMain::shownPort() const {
    return ComboPort->currentText();
}

std::string frmMain::deviceOf(std::int32_t port) const {
    return library_.deviceName(port);
}

void frmMain::UpdateToolState() {
    // One tool at a time holds the port; none while the search drives it.
    const bool free = !oAC && !(toolPort_ && toolPort_->held());
    for (QAction* a : {actLiveReadings, actTrim, actSeries}) {
        const QWidget* own = toolWindow(a->objectName());
        const bool holder =
            toolPort_ && toolPort_->held() && own && toolPort_->holderWindow() == own;
        a->setEnabled(free || holder);
    }
    if (!oAC)
        SetDeviceButtonsEnabled(!(toolPort_ && toolPort_->held()));
}

void frmMain::SetDeviceButtonsEnabled(bool enabled) {
    for (const DeviceCommand& command : DeviceCommandTable())
        control(QString::fromUtf8(command.button))->setEnabled(enabled);
}

QWidget* frmMain::toolWindow(const QString& actionName) const {
    const auto found = toolWindows_.find(actionName);
    return found == toolWindows_.end() ? nullptr : found->second.data();
}

void frmMain::openTool(QAction* action) {
    QPointer<QWidget>& tool = toolWindows_[action->objectName()];
    if (!tool)
        tool = CreateToolWindow(action->objectName(), *this);
    if (!tool)
        return;
    tool->show();
    tool->raise();
    tool->activateWindow();
}

void frmMain::openRecordsFolder() {
    OpenFolderOrSay(host_, commission::RecordsFolder(), ApplicationTitle());
}

void frmMain::showAbout() {
    // Not modal: the window goes on working beside it.
    auto* about = new QDialog(this);
    about->setObjectName(QStringLiteral("aboutDialog"));
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowTitle(tr("关于 %1").arg(ApplicationTitle()));
    auto* text = new QLabel(about);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextFormat(Qt::RichText);
    text->setOpenExternalLinks(false);
    text->setText(tr("<p><b>%1</b> 版本 %2</p><p>%3</p>"
                     "<p>本软件使用以下部件:</p><ul>"
                     "<li>Qt %4 (Core, Gui, Widgets, Serial Port): GNU LGPL-3.0</li>"
                     "<li>Noto Serif CJK 字体 (由系统提供): SIL Open Font License 1.1</li>"
                     "</ul><p>Qt 的源代码可从 https://download.qt.io 获取; 本软件动态链接 Qt,"
                     " 可换用其它版本的 Qt 库。</p>")
                      .arg(ApplicationTitle(), QStringLiteral(KX72_VERSION),
                           QString::fromUtf8(kMakerWebAddress), QString::fromLatin1(qVersion())));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, about);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    connect(buttons, &QDialogButtonBox::accepted, about, &QDialog::accept);
    auto* column = new QVBoxLayout(about);
    column->addWidget(text);
    column->addWidget(buttons);
    about->show();
}

void frmMain::ToolReleasedPort() {
    if (oComm) {
        const std::int32_t port = oComm->CurPort();
        if (closePortAfterTool_ || closeAfterTool_) {
            oComm->CloseComm();
            DropRequests();
            Command1->setEnabled(true);
        } else if (oComm->PortOpen() && oComm->Baudrate() != Combt->currentText().toInt()) {
            // A tool may have moved the line (a module given a new rate).
            oComm->CloseComm();
            const std::int32_t result = oComm->OpenComm(port, Combt->currentText().toInt());
            if (result != 0) {
                AppendMonitor(OpenFailureLine(port, result));
                Command1->setEnabled(true);
            }
        }
    }
    // The tool may have written any setting: what the boxes show was read before, and "设置所有"
    // would write it back. Blank, as before a read, until the operator reads them again; the
    // readings are no settings and stay.
    for (const char* name :
         {"just1", "just2", "Array_type_CH1", "Array_type_CH2", "fhGPRSaddr", "bt"})
        blankControl(name);
    closePortAfterTool_ = false;
    SetButtonState();
    UpdateToolState();
    if (closeAfterTool_)
        QTimer::singleShot(0, this, &QWidget::close);
}

QWidget* frmMain::control(const QString& name) const {
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second;
}

// ---- load and unload ------------------------------------------------------------------

void frmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (loaded_)
        return;
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect frame = frameGeometry();
        move(screen->availableGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    txtMonitor->setFocus(Qt::OtherFocusReason);
    Form_Load();
}

void frmMain::Form_Load() {
    if (loaded_)
        return;
    loaded_ = true;

    AllowMonitor = true;
    oComm = std::make_unique<cComm>(library_, host_.ticks());
    connect(oComm.get(), &cComm::OnComm, this, &frmMain::oComm_OnComm);
    connect(oComm.get(), &cComm::PortLost, this, &frmMain::oComm_PortLost);
    oComm->InitObject(*timerPCComm);
    line_ = std::make_unique<Line>(*this);
    requests = std::make_unique<RequestQueue>(*line_, host_.createTimer());
    connect(requests.get(), &RequestQueue::Sent, this, &frmMain::requests_Sent);
    connect(requests.get(), &RequestQueue::BlockJudged, this, &frmMain::requests_BlockJudged);
    connect(requests.get(), &RequestQueue::Ended, this, &frmMain::requests_Ended);
    SetButtonState();
    GetComPortList();
}

void frmMain::GetComPortList() {
    std::vector<std::int32_t> ports;
    const std::int32_t found = oComm->GetComPortList(ports);
    const auto store = OpenSettingsStore();
    const QString remembered = store->value(kConfigPortName).toString().trimmed();

    if (found > 0) {
        FillPortList(ports, found);
        // The list holds only the ports that opened just now, so a position may have moved on
        // to another device: the name, when known, is the port last opened, or none at all.
        int entry = -1;
        if (remembered.isEmpty())
            entry = StoredPosition(*store, kConfigComPort, ComboPort->count());
        else if (const int number = PortNumberOf(remembered); number > 0)
            entry = ComboPort->findText(QStringLiteral("COM") + QString::number(number));
        ComboPort->setCurrentIndex(entry);
    }
    if (!remembered.isEmpty() && ComboPort->currentIndex() < 0)
        AppendMonitor(RememberedPortLine(remembered));
    if (found <= 0)
        host_.dialogs().MsgBox(tr("未发现串口!"), tr("警告"), Dialogs::Icon::Information);
    ReportDeniedDevices();
    Combt->setCurrentIndex(StoredPosition(*store, kConfigBaudrate, Combt->count()));
}

void frmMain::closeEvent(QCloseEvent* event) {
    // A tool's work may be on the stack: it stops first, and the window closes once it has
    // let go of the port.
    if (toolPort_ && toolPort_->held()) {
        closeAfterTool_ = true;
        toolPort_->stop();
        event->ignore();
        return;
    }
    for (auto& [name, tool] : toolWindows_)
        if (tool)
            tool->close();
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload() {
    if (!loaded_ || unloaded_)
        return;
    unloaded_ = true;
    if (toolPort_)
        toolPort_->abandon();
    if (oComm)
        oComm->CloseComm();
    requests.reset();
    oAC.reset();
    oComm.reset();
}

// ---- port controls --------------------------------------------------------------------

void frmMain::SetButtonState() {
    const bool open = oComm && oComm->PortOpen();
    ComboPort->setEnabled(!open);
    cmdOpenPort->setEnabled(!open);
    cmdClosePort->setEnabled(open);
}

void frmMain::cmdOpenPort_Click() {
    const QString portText = ComboPort->currentText();
    if (portText.isEmpty() || !oComm)
        return;
    const std::int32_t port = portText.mid(3).toInt();
    const std::int32_t baudrate = Combt->currentText().toInt();
    // The device behind the number may have changed since the list was made.
    RebuildPortList();
    const std::int32_t result = oComm->OpenComm(port, baudrate);
    SetButtonState();
    SaveSettings();
    if (oComm->PortOpen()) {
        // The search needs the port closed; after a failed attempt it stays available.
        Command1->setEnabled(false);
        requests->setEchoing(echoDevices_.count(library_.deviceName(port)) > 0);
    } else {
        AppendMonitor(OpenFailureLine(port, result));
    }
}

QString frmMain::OpenFailureLine(std::int32_t port, std::int32_t result) const {
    QString reason =
        result == 3 ? tr("不支持该波特率") : OpenFailureText(library_.lastOpenFailure(port));
    if (reason.isEmpty())
        reason = tr("无法打开");
    const std::string device = library_.deviceName(port);
    return tr("串口打开失败: COM%1 (%2): %3")
        .arg(port)
        .arg(device.empty() ? tr("无设备") : QString::fromStdString(device))
        .arg(reason);
}

QString frmMain::RememberedPortLine(const QString& name) const {
    const int number = PortNumberOf(name);
    SerialLibrary::OpenFailure kind =
        number > 0 ? library_.lastOpenFailure(number) : SerialLibrary::OpenFailure::None;
    // A name that is no port number, or a number the list does not try, stands for no device.
    if (kind == SerialLibrary::OpenFailure::None)
        kind = SerialLibrary::OpenFailure::Missing;
    QString reason = OpenFailureText(kind);
    if (reason.isEmpty())
        reason = tr("无法打开");
    return tr("上次使用的串口 %1 不可用: %2").arg(name, reason);
}

void frmMain::RebuildPortList() {
    if (!oComm || oComm->PortOpen())
        return;
    const QString chosen = ComboPort->currentText();
    library_.refreshPorts();
    std::vector<std::int32_t> ports;
    FillPortList(ports, oComm->GetComPortList(ports));
    ReportDeniedDevices();
    // The same port keeps its entry; a port that is gone leaves nothing chosen, so that no
    // other port is opened in its place.
    ComboPort->setCurrentIndex(chosen.isEmpty() ? -1 : ComboPort->findText(chosen));
}

void frmMain::ReportDeniedDevices() {
    // Without this the operator cannot tell a missing adapter from a missing permission. Each
    // device is named once while it stays refused, not at every look at the ports.
    const std::vector<std::string> denied = library_.permissionDeniedDevices();
    std::set<std::string> now(denied.begin(), denied.end());
    GroupMembership dialout;
    bool looked = false;
    for (const std::string& device : denied) {
        if (deniedReported_.count(device))
            continue;
        if (!looked) {
            dialout = MembershipOf(QStringLiteral("dialout"));
            looked = true;
        }
        AppendMonitor(DeniedDeviceNote(LookAtDevice(QString::fromStdString(device)), dialout));
    }
    deniedReported_ = std::move(now);
}

void frmMain::FillPortList(const std::vector<std::int32_t>& ports, std::int32_t found) {
    const QString sysfsRoot = qEnvironmentVariable("KX72_SYSFS_ROOT", QStringLiteral("/sys"));
    ComboPort->clear();
    for (std::int32_t i = 0; i < found && i < static_cast<std::int32_t>(ports.size()); ++i) {
        const std::int32_t port = ports[static_cast<std::size_t>(i)];
        ComboPort->addItem(QStringLiteral("COM") + QString::number(port));
        const std::string device = library_.deviceName(port);
        if (!device.empty()) {
            QString tip = QString::fromStdString(device);
            // An FTDI adapter holds back what it received until its timer runs out: every reply
            // comes that much later, unless the udev rule has set it to 1 ms.
            const std::optional<int> latency = commission::FtdiLatencyMs(tip, sysfsRoot);
            if (latency && *latency > 1)
                tip += tr("\n延迟计时器为 %1 ms, 大于 1 ms: 每个应答都会晚到这么久").arg(*latency);
            ComboPort->setItemData(ComboPort->count() - 1, tip, Qt::ToolTipRole);
        }
    }
}

void frmMain::SaveSettings() {
    const auto store = OpenSettingsStore();
    store->setValue(kConfigComPort, QString::number(ComboPort->currentIndex()));
    if (oComm && oComm->PortOpen())
        store->setValue(kConfigPortName, QStringLiteral("COM") + QString::number(oComm->CurPort()));
    store->setValue(kConfigBaudrate, QString::number(Combt->currentIndex()));
    store->sync();
}

void frmMain::cmdClosePort_Click() {
    if (toolPort_ && toolPort_->held()) {
        // The tool stops first; the port closes when it has let go.
        closePortAfterTool_ = true;
        toolPort_->stop();
        return;
    }
    if (oComm)
        oComm->CloseComm();
    DropRequests();
    SetButtonState();
    Command1->setEnabled(true);
}

void frmMain::DropRequests() {
    if (requests)
        requests->dropAll();
}

void frmMain::oComm_PortLost() {
    // cComm has closed the port already; show it and free the search again. A reply that
    // came in before the device went away is still shown.
    if (requests)
        requests->dropHeld();
    SetButtonState();
    if (!oAC)
        Command1->setEnabled(true);
    AppendMonitor(tr("串口已断开: COM%1").arg(oComm->CurPort()));
}

void frmMain::bt_Click() {
    keepBtOff43000();
}

void frmMain::bt_LostFocus() {
    keepBtOff43000();
}

void frmMain::keepBtOff43000() {
    // Setting 9600 re-enters through currentIndexChanged and then changes nothing.
    if (bt->currentIndex() == kBaud43000)
        bt->setCurrentIndex(kBaud9600);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bt && event->type() == QEvent::FocusOut)
        bt_LostFocus();
    if (event->type() == QEvent::ContextMenu && txtMonitor &&
        (watched == txtMonitor || watched == txtMonitor->viewport())) {
        const std::unique_ptr<QMenu> menu(CreateMonitorMenu());
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::Command23_Click() {
    // Replacing the whole text is fine here: it is a reset, not an append.
    txtMonitor->setPlainText(QStringLiteral(" "));
    txtMonitor->moveCursor(QTextCursor::End);
}

void frmMain::Command24_Click() {
    just1->setText(QStringLiteral("0"));
    just2->setText(QStringLiteral("0"));
}

// ---- request and response -------------------------------------------------------------

void frmMain::DeviceCommand_Click(const DeviceCommand& command) {
    CommandInputs inputs;
    inputs.fhGPRSaddr = fhGPRSaddr->text().toStdString();
    inputs.just1 = just1->text().toStdString();
    inputs.just2 = just2->text().toStdString();
    inputs.bt = bt->currentIndex();
    inputs.Array_type_CH1 = Array_type_CH1->currentIndex();
    inputs.Array_type_CH2 = Array_type_CH2->currentIndex();

    // Built first, from the values at the press: a request that cannot be sent changes
    // nothing in the window.
    const BuiltRequest built = BuildRequest(command, inputs);
    const QString title = ApplicationTitle();
    if (!built.request) {
        host_.dialogs().MsgBox(
            QString::fromStdString(built.message), title,
            built.messageHasIcon ? Dialogs::Icon::Information : Dialogs::Icon::None);
        return;
    }
    if (!built.question.empty() &&
        !host_.dialogs().Ask(QString::fromStdString(built.question), title))
        return;
    for (const char* name : command.blanks) blankControl(name);
    CmdType = command.cmdType;
    SendRequest(command.button, *built.request, command.cmdType);
}

void frmMain::blankControl(const std::string& name) {
    QWidget* target = control(QString::fromStdString(name));
    if (auto* box = qobject_cast<QLineEdit*>(target)) {
        box->setText(QStringLiteral(" "));
    } else if (auto* list = qobject_cast<QComboBox*>(target)) {
        list->setCurrentIndex(-1);
        if (list->isEditable())
            list->setEditText(QStringLiteral(" "));
    }
}

void frmMain::SendHexCommand(const std::string& text) {
    SendRequest(text, text, CmdType);
}

void frmMain::SendRequest(const std::string& key, const std::string& text, int kind) {
    std::optional<ByteArray> parsed = GetByteArrForHexString(text, " ");
    if (!parsed) {
        host_.dialogs().MsgBox(tr("命令格式错误: %1").arg(QString::fromStdString(text)),
                               ApplicationTitle(), Dialogs::Icon::Information);
        return;
    }
    ByteArray frame = std::move(*parsed);
    AppendCRC(frame);

    if (oComm && oComm->PortOpen() && requests) {
        // Goes out now, or when the request before it has ended.
        requests->submit(Request{key, std::move(frame), kind});
    } else {
        host_.dialogs().MsgBox(tr("串口未打开!"), ApplicationTitle(), Dialogs::Icon::Information);
    }
}

void frmMain::requests_Sent(const Request& request) {
    if (AllowMonitor) {
        AppendFrame(tr("发送: ") + kCrLf + QString::fromStdString(GetHEXString(request.frame)),
                    host_.ticks().GetTickCount());
    }
}

void frmMain::oComm_OnComm() {
    // During a search the detector takes this event.
    if (oAC)
        return;
    // A restart: another block before the tick starts the wait again from zero.
    Timer1->setEnabled(false);
    Timer1->setEnabled(true);
}

void frmMain::Timer1_Timer() {
    // Stopping first makes the timer fire once per start; during a search the detector's
    // handler runs next and starts it again.
    Timer1->setEnabled(false);
    if (!oAC)
        ParseReceive();
}

void frmMain::ParseReceive() {
    if (oAC || !oComm || !requests)
        return;
    // With nothing gathered there is no block; GetData would hand out a stale byte.
    const bool nothingCame = oComm->DataLen() == 0;
    RecvBytes = oComm->GetData();
    const std::int64_t dropped = oComm->TakeDroppedCount();
    if (!nothingCame) {
        judgingTakenBlock_ = true;
        requests->takeBlock(RecvBytes);
        judgingTakenBlock_ = false;
        if (oComm && oComm->PortOpen() && requests) {
            const std::string device = library_.deviceName(oComm->CurPort());
            if (requests->echoing())
                echoDevices_.insert(device);
            else
                echoDevices_.erase(device);
        }
    }
    if (dropped > 0)
        AppendMonitor(tr("丢弃 %1 字节(接收缓冲区已满)").arg(dropped));
}

void frmMain::requests_BlockJudged(const ByteArray& block, const BlockJudgement& judgement,
                                   const Request* request) {
    const auto hex = [](ByteArray::const_iterator from, ByteArray::const_iterator to) {
        return QString::fromStdString(GetHEXString(ByteArray(from, to)));
    };
    const auto replyStart = block.begin() + static_cast<std::ptrdiff_t>(judgement.echoBytes);
    // When the block's bytes came (a block judged otherwise, such as at a close, came now).
    const auto cameAt = [this](std::size_t offset) {
        return judgingTakenBlock_ && oComm
                   ? oComm->ArrivalTickOfTaken(static_cast<std::int32_t>(offset))
                   : host_.ticks().GetTickCount();
    };
    switch (judgement.kind) {
        case BlockKind::Answer:
        case BlockKind::Exception:
            if (judgement.echoBytes > 0 && AllowMonitor)
                AppendFrame(tr("回波: ") + kCrLf + hex(block.begin(), replyStart), cameAt(0));
            if (judgement.kind == BlockKind::Answer && request)
                ApplyReply(request->kind, ByteArray(replyStart, block.end()));
            if (AllowMonitor)
                AppendFrame(tr("接收: ") + kCrLf + hex(replyStart, block.end()),
                            cameAt(judgement.echoBytes));
            if (judgement.kind == BlockKind::Exception) {
                AppendEntry(QString::fromStdString(ExceptionText(judgement.exceptionFunction,
                                                                 judgement.exceptionCode)),
                            cameAt(judgement.echoBytes), false);
            }
            return;
        case BlockKind::Unrequested:
            // Nothing was asked: shown as received, and nothing is decoded.
            if (AllowMonitor)
                AppendFrame(tr("接收: ") + kCrLf + hex(block.begin(), block.end()), cameAt(0));
            return;
        case BlockKind::EchoOnly:
        case BlockKind::BadCrc:
        case BlockKind::WrongLength:
        case BlockKind::NotThisRequest:
            // Refused bytes are shown with the reason, so that noise and wiring faults can be
            // told from a module that is not there.
            AppendFrame(QString::fromStdString(BlockHead(judgement.kind)) + kCrLf +
                            QString::fromStdString(BlockHexText(block)),
                        cameAt(0));
            return;
    }
}

void frmMain::requests_Ended(const Request& request, const RequestResult& result) {
    if (result.end == RequestEnd::NoAnswer)
        AppendMonitor(tr("无应答"));
    if (result.end == RequestEnd::Answered)
        return;
    // A read without an answer leaves its boxes blank; a write must say that it failed.
    const DeviceCommand* command = FindDeviceCommand(request.key);
    if (!command || command->cmdType != CmdTypes::Write)
        return;
    QString reason;
    if (result.end == RequestEnd::Exception) {
        reason = QString::fromStdString(
            ExceptionText(result.judgement.exceptionFunction, result.judgement.exceptionCode));
    } else if (!result.refused) {
        reason = tr("无应答");
    } else if (*result.refused == BlockKind::EchoOnly) {
        reason = tr("只收到回波, 模块无应答");
    } else {
        QString head = QString::fromStdString(BlockHead(*result.refused));
        reason = tr("应答被%1").arg(head.left(head.indexOf(QChar(')')) + 1));
    }
    host_.dialogs().MsgBox(tr("写入失败: %1\r\n%2").arg(WriteCaption(*command), reason),
                           ApplicationTitle(), Dialogs::Icon::Information);
}

QString frmMain::WriteCaption(const DeviceCommand& command) const {
    const auto* button = qobject_cast<QPushButton*>(control(QString::fromUtf8(command.button)));
    const auto* frame = button ? qobject_cast<QGroupBox*>(button->parentWidget()) : nullptr;
    if (!button)
        return QString::fromUtf8(command.button);
    return frame ? frame->title() + QStringLiteral(" ") + button->text() : button->text();
}

void frmMain::ApplyReply(int kind, const ByteArray& reply) {
    for (const ControlUpdate& update : DecodeReply(kind, reply)) {
        QWidget* target = control(QString::fromStdString(update.control));
        if (update.kind == ControlUpdate::Kind::Text) {
            if (auto* box = qobject_cast<QLineEdit*>(target)) {
                box->setText(QString::fromStdString(update.text));
            }
        } else if (auto* list = qobject_cast<QComboBox*>(target)) {
            if (update.position < 0 || update.position >= list->count())
                continue;
            // On bt this runs the 43000 rule through currentIndexChanged.
            list->setCurrentIndex(update.position);
            if (list->isEditable())
                list->setEditText(list->itemText(update.position));
        }
    }
}

// ---- monitor --------------------------------------------------------------------------

}  // namespace kx72
