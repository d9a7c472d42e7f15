/*
 * Builds a serial line from its parts: the port library at the bottom, the port object over it and
 * the link on top. Opening and closing act on the port object, and the library is asked why an
 * opening failed. The runtime is borrowed and must outlive the line, because the destructor may
 * still run it.
 */
#include "SerialLine.h"

#include <QCoreApplication>

#include "DeviceAccess.h"
#include "ModuleLink.h"
#include "PortMap.h"
#include "QtSerialLibrary.h"
#include "Runtime.h"
#include "cComm.h"

namespace kx72::commission {

SerialLine::SerialLine(Runtime& runtime)
    : SerialLine(runtime, std::make_unique<QtSerialLibrary>(PortMap::fromSystem())) {}

SerialLine::SerialLine(Runtime& runtime, const PortChoice& port)
    : SerialLine(runtime,
                 std::make_unique<QtSerialLibrary>(PortMap({{port.number, port.device}}, {}))) {}

// The order of the members matters: comm_ is built on library_ and link_ on comm_, and they are
// destroyed the other way round.
SerialLine::SerialLine(Runtime& runtime, std::unique_ptr<QtSerialLibrary> library)
    : runtime_(runtime),
      library_(std::move(library)),
      poll_(runtime.createTimer()),
      comm_(std::make_unique<cComm>(*library_, runtime.ticks())) {
    comm_->InitObject(*poll_);
    QObject::connect(comm_.get(), &cComm::PortLost, comm_.get(), [this] { lost_ = true; });
    link_ = std::make_unique<ModuleLink>(*comm_, runtime);
}

SerialLine::~SerialLine() {
    close();
}

QString SerialLine::device(int number) const {
    return QString::fromStdString(library_->deviceName(number));
}

bool SerialLine::open(int number, std::int32_t rate, QString& why) {
    const std::int32_t result = comm_->OpenComm(number, rate);
    if (result == 0)
        return true;
    const SerialLibrary::OpenFailure kind = library_->lastOpenFailure(number);
    why = OpenFailureText(kind);
    // When access was refused, advice for this very device follows in brackets. For other kinds,
    // an empty text lets the result code decide: 3 gives the unsupported rate message, anything
    // else the library's own error.
    if (kind == SerialLibrary::OpenFailure::NoPermission)
        why += QStringLiteral(" (%1)").arg(
            AccessAdvice(LookAtDevice(device(number)), MembershipOf(QStringLiteral("dialout"))));
    else if (why.isEmpty())
        why = result == 3 ? QCoreApplication::translate("SerialLine", "不支持该波特率")
                          : QString::fromStdString(library_->lastOpenError(number));
    return false;
}

bool SerialLine::logTo(const QString& path, QString& why) {
    log_.setFileName(path);
    if (!log_.open(QIODevice::Append | QIODevice::Text)) {
        why = log_.errorString();
        return false;
    }
    link_->setTrafficLog(&log_);
    return true;
}

bool SerialLine::lost() const {
    return lost_ && !comm_->PortOpen();
}

void SerialLine::close() {
    // The wait needs an open port, so the destructor adds no second one after an explicit close.
    if (comm_->PortOpen())
        RunToEnd(runtime_, link_->settle());
    comm_->CloseComm();
}

}  // namespace kx72::commission
