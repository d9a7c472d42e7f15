// The search view: the search button starts a detector on the window's port object and
// Timer1, and its four events become monitor lines and the choice of port and rate.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "DeviceCommands.h"
#include "Host.h"
#include "ReplyCheck.h"
#include "Timer.h"
#include "cAutoComm.h"
#include "cComm.h"
#include "frmMain.h"

namespace kx72 {

namespace {

// Reads register 0000 to 0004: any module answers it, whatever its settings.
constexpr const char* kProbeRequest = "00 03 00 00 00 05";

ByteArray BuildProbe() {
    ByteArray probe = GetByteArrForHexString(kProbeRequest, " ").value_or(ByteArray{});
    AppendCRC(probe);
    return probe;
}

}  // namespace

void frmMain::Command1_Click() {
    // The port object and the timers exist from the load on; a click cannot come earlier.
    if (!oComm || !Timer1)
        return;

    CH1->setText(QStringLiteral(" "));
    bt->setCurrentIndex(0);
    just1->setText(QStringLiteral(" "));
    fhGPRSaddr->setText(QStringLiteral(" "));
    const ByteArray probe = BuildProbe();
    Command1->setEnabled(false);
    CmdType = -1;
    // The ports present now are the ones the search finds entries for.
    RebuildPortList();

    oAC = std::make_unique<cAutoComm>(host().events());
    connect(oAC.get(), &cAutoComm::StartDetect, this, &frmMain::oAC_StartDetect);
    connect(oAC.get(), &cAutoComm::EndDetect, this, &frmMain::oAC_EndDetect);
    connect(oAC.get(), &cAutoComm::RecvData, this, &frmMain::oAC_RecvData);
    connect(oAC.get(), &cAutoComm::EchoData, this, &frmMain::oAC_EchoData);
    connect(oAC.get(), &cAutoComm::StrayData, this, &frmMain::oAC_StrayData);
    connect(oAC.get(), &cAutoComm::AllOK, this, &frmMain::oAC_AllOK);
    // The detector drives the port from now on; nothing else may use it meanwhile.
    DropRequests();
    SetSearchRunning(true);
    oAC->InitComm(*oComm, *Timer1, probe);
    UpdateToolState();
    oAC->StartAutoDetect();
}

void frmMain::SetSearchRunning(bool running) {
    SetDeviceButtonsEnabled(!running);
    Combt->setEnabled(!running);
    if (running) {
        ComboPort->setEnabled(false);
        cmdOpenPort->setEnabled(false);
        cmdClosePort->setEnabled(false);
    } else {
        SetButtonState();
    }
}

void frmMain::oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate) {
    AppendMonitor(tr("开始检测: COM-%1, 波特率 = %2").arg(CurCommPort).arg(CurBaudrate));
}

void frmMain::oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK) {
    AppendMonitor((isOK ? tr("完成检测: COM-%1, 波特率 = %2, 通讯正常")
                        : tr("完成检测: COM-%1, 波特率 = %2, 通讯超时"))
                      .arg(CurCommPort)
                      .arg(CurBaudrate));
}

void frmMain::oAC_RecvData(kx72::ByteArray& outData, bool& isContinue) {
    if (!oAC)
        return;
    AppendFrame(tr("收到: \r\n    %1").arg(QString::fromStdString(oAC->GetHEXString(outData))),
                host_.ticks().GetTickCount());
    // The first answer ends the search, whatever its bytes are.
    isContinue = false;

    // A port that had no entry at load (it did not open then) leaves the choice as it is.
    const int portEntry =
        ComboPort->findText(QStringLiteral("COM") + QString::number(oAC->ComPort()));
    if (portEntry >= 0)
        ComboPort->setCurrentIndex(portEntry);

    const int rateEntry = Combt->findText(QString::number(oAC->Baudrate()));
    if (rateEntry >= 0)
        Combt->setCurrentIndex(rateEntry);
}

void frmMain::oAC_EchoData(const kx72::ByteArray& echo) {
    AppendFrame(tr("回波: \r\n    %1").arg(QString::fromStdString(GetHEXString(echo))),
                host_.ticks().GetTickCount());
}

void frmMain::oAC_StrayData(const kx72::ByteArray& bytes) {
    // Not an answer to the probe: shown, and the trial waits on.
    AppendFrame(tr("收到: \r\n    %1").arg(QString::fromStdString(BlockHexText(bytes))),
                host_.ticks().GetTickCount());
}

void frmMain::oAC_AllOK() {
    AppendMonitor(tr("检测完成!"));
    // Released inside its own event: the detector touches nothing of itself after raising it.
    oAC.reset();
    SetSearchRunning(false);
    UpdateToolState();
    Command1->setEnabled(true);
}

}  // namespace kx72
