#include "ToolPort.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>

#include "DeviceCommands.h"
#include "Host.h"
#include "MakerInfo.h"
#include "ModuleLink.h"
#include "PortLender.h"
#include "Record.h"
#include "ReplyCheck.h"
#include "RequestQueue.h"
#include "SerialLibrary.h"
#include "Timer.h"
#include "cComm.h"

namespace kx72 {

ToolPort::ToolPort(PortLender& window)
    : window_(window), log_(window.host()), releaseTimer_(window.host().createTimer()) {
    // A log that could not take what waited at a flush stops the tool as one that failed a
    // line does; the link finds out at its next line, and that is the same failure.
    connect(&log_, &TrafficLogFile::Failed, this, &ToolPort::logFailed);
    releaseTimer_->setEnabled(false);
    releaseTimer_->setInterval(1);
    connect(releaseTimer_.get(), &Timer::Tick, this, [this] {
        releaseTimer_->setEnabled(false);
        finishRelease();
    });
}

ToolPort::~ToolPort() = default;

commission::ModuleLink* ToolPort::acquire(const QString& tool, QWidget* window) {
    Dialogs& dialogs = window_.host().dialogs();
    const QString title = ApplicationTitle();
    const auto refuse = [&](const QString& why) {
        dialogs.MsgBox(why, title, Dialogs::Icon::Information);
        return nullptr;
    };
    if (held() && holder_ == tool && releasing_) {
        // The tool asks again before its release ended: it keeps the port.
        link_->cancelSettle();
        releaseTimer_->setEnabled(false);
        releasing_ = false;
        return link_.get();
    }
    if (held())
        return holder_ == tool ? link_.get() : refuse(tr("%1 正在使用串口").arg(holder_));
    if (window_.searching())
        return refuse(tr("正在自动查找, 串口不可用"));
    if (!window_.lentPort())
        return nullptr;
    if (window_.ownRequestPending())
        return refuse(tr("串口正在等待应答, 请稍后再试"));
    if (!window_.lentPort()->PortOpen()) {
        const QString port = window_.shownPort();
        if (port.isEmpty())
            return refuse(tr("串口未打开!"));
        // Opening the port the window shows is what the operator came for: 是 is the default.
        if (!dialogs.AskYesFirst(tr("串口未打开。打开 %1 (%2 bit/s)?")
                                     .arg(port, QString::number(window_.shownRate())),
                                 title))
            return nullptr;
        window_.openShownPort();
        if (!window_.lentPort()->PortOpen())
            return nullptr;  // the monitor says why
    }

    holder_ = tool;
    holderWindow_ = window;
    stopping_ = false;
    link_ = std::make_unique<commission::ModuleLink>(*window_.lentPort(), window_.host());
    // The tool's frames go to a log of its own: at 100 ms the live readings alone would fill
    // the monitor with some 80 lines a second.
    const QString folder = commission::RecordsFolder() + QStringLiteral("/logs");
    QDir().mkpath(folder);
    // The tool's name in the program's language; a space (English) would make the file awkward
    // to name on a command line.
    QString fileTool = tool;
    fileTool.replace(QLatin1Char(' '), QLatin1Char('-'));
    log_.setFileName(folder + QStringLiteral("/%1-%2.log")
                                  .arg(fileTool, QDateTime::currentDateTime().toString(
                                                     QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    logFailed_ = false;
    if (log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        link_->setTrafficLog(&log_);

    // What the monitor still shows of a tool's work: refused replies and failures.
    connect(&link_->queue(), &RequestQueue::BlockJudged, this,
            [this](const ByteArray& block, const BlockJudgement& j, const Request*) {
                if (j.kind == BlockKind::Exception) {
                    window_.tellMonitor(holder_ + QStringLiteral(": ") +
                                        QString::fromStdString(
                                            ExceptionText(j.exceptionFunction, j.exceptionCode)));
                } else if (!j.answered() && j.kind != BlockKind::Unrequested) {
                    window_.tellMonitor(
                        holder_ + QStringLiteral(": ") + QString::fromStdString(BlockHead(j.kind)) +
                        QStringLiteral("\r\n") + QString::fromStdString(BlockHexText(block)));
                }
            });
    // A traffic log that cannot be written stops the tool: its work would have no trace.
    connect(link_.get(), &commission::ModuleLink::TrafficLogFailed, this, &ToolPort::logFailed);
    connect(link_.get(), &commission::ModuleLink::BytesDropped, this, [this](qint64 count) {
        window_.tellMonitor(holder_ + QStringLiteral(": ") +
                            tr("丢弃 %1 字节(接收缓冲区已满)").arg(count));
    });
    connect(link_.get(), &commission::ModuleLink::Finished, this,
            [this](const Request&, const RequestResult& result) {
                if (result.end == RequestEnd::NoAnswer && !stopping_)
                    window_.tellMonitor(holder_ + tr(": 无应答"));
            });
    window_.tellMonitor(tr("%1 正在使用串口 (通讯记录: %2)").arg(tool, log_.fileName()));
    window_.lendingChanged();
    emit HolderChanged();
    return link_.get();
}

void ToolPort::logFailed(const QString& reason) {
    if (logFailed_ || !held())
        return;
    logFailed_ = true;
    window_.tellMonitor(holder_ + QStringLiteral(": ") +
                        tr("通讯记录写入失败: %1: %2").arg(log_.fileName(), reason));
    stop();
}

QString ToolPort::portName() const {
    return window_.lentPort() ? QStringLiteral("COM%1").arg(window_.lentPort()->CurPort())
                              : QString();
}

QString ToolPort::deviceName() const {
    return window_.lentPort()
               ? QString::fromStdString(window_.deviceOf(window_.lentPort()->CurPort()))
               : QString();
}

void ToolPort::stop() {
    if (!held())
        return;
    stopping_ = true;
    // The tool hears first: the interrupt wakes its work, which may run to its end at once.
    emit StopRequested();
    if (link_)
        link_->interrupt();
}

void ToolPort::abandon() {
    // The window's port object is about to go: the link lets go of it first, quietly.
    releaseTimer_->setEnabled(false);
    releasing_ = false;
    link_.reset();
    log_.close();
    holder_.clear();
    holderWindow_.clear();
    stopping_ = false;
}

void ToolPort::release() {
    if (!held() || releasing_)
        return;
    if (link_->settledNow()) {
        finishRelease();
        return;
    }
    releasing_ = true;
    link_->settleThen([this] { releaseTimer_->setEnabled(true); });
}

void ToolPort::finishRelease() {
    if (!held())
        return;
    releasing_ = false;
    const QString tool = holder_;
    log_.flushNow();  // a last failure is still the tool's, told under its name
    link_.reset();    // the window's poll runs again
    log_.close();
    holder_.clear();
    holderWindow_.clear();
    stopping_ = false;
    window_.tellMonitor(tr("%1 已交还串口, 请重新读取").arg(tool));
    window_.portGivenBack();
    emit HolderChanged();
}

}  // namespace kx72
