#include "QtSerialLibrary.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>

#include "Global.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kx72 {
namespace {
// This layer's own result codes; callers only tell 0 from the rest.
constexpr int kDone = 0;
constexpr int kNotOpen = -1;     // the number is not open here
constexpr int kBadParam = -2;    // a code this layer does not know
constexpr int kOpenFailed = -3;  // no device for the number, or the device did not open
constexpr int kLineFailed = -4;  // the device refused the setting or the transfer

// The write timeout a port starts with; cComm sets its own right after the open.
constexpr std::int32_t kDefaultWriteTimeoutMs = 1000;

// Line mode: bits 0-1 data bits (0 = 5 ... 3 = 8), bit 2 stop bits (0 = one, 4 = two),
// bits 3 and up parity (0 = none; this tool never asks for another, and sio_ioctl refuses it).
bool applyLineMode(QSerialPort& sp, int lineMode) {
    static constexpr QSerialPort::DataBits kData[4] = {QSerialPort::Data5, QSerialPort::Data6,
                                                       QSerialPort::Data7, QSerialPort::Data8};
    return sp.setDataBits(kData[lineMode & 0x03]) && sp.setParity(QSerialPort::NoParity) &&
           sp.setStopBits((lineMode & 0x04) ? QSerialPort::TwoStop : QSerialPort::OneStop);
}
// True when the device behind an open port has gone: its other side hung up (a pseudo-
// terminal whose master closed, a USB adapter pulled out).
bool hungUp(const QSerialPort& sp) {
#ifdef Q_OS_UNIX
    pollfd p{static_cast<int>(sp.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    Q_UNUSED(sp);
    return false;
#endif
}

// Something to take (bytes, or the news that the other side hung up). A plain poll first
// spares the common empty poll Qt's time-out path, which builds an error text each time.
bool somethingWaiting(const QSerialPort& sp) {
#ifdef Q_OS_UNIX
    pollfd p{static_cast<int>(sp.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && p.revents != 0;
#else
    Q_UNUSED(sp);
    return true;
#endif
}

// Why an open failed. Qt says PermissionError also for a device that another program holds
// (its lock file, TIOCEXCL); only missing access rights are a permission problem.
SerialLibrary::OpenFailure classifyOpenFailure(QSerialPort::SerialPortError error,
                                               const QString& device) {
    using F = SerialLibrary::OpenFailure;
#ifdef Q_OS_UNIX
    const QByteArray path = device.toLocal8Bit();
    struct stat st {};
    // stat follows a link: a link whose target went away is as missing as an absent node.
    if (::stat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return F::Missing;
    const bool noAccess = ::access(path.constData(), R_OK | W_OK) != 0;
#else
    Q_UNUSED(device);
    const bool noAccess = false;
#endif
    if (error == QSerialPort::DeviceNotFoundError)
        return F::Missing;
    if (error == QSerialPort::PermissionError)
        return noAccess ? F::NoPermission : F::Busy;
    return F::Other;
}

// The device node a port name leads to, links followed. QSerialPort names its lock file after
// the path it opens, and root is not stopped by a terminal's exclusive mode: opened through a
// link and through its target, one device would open twice. A name that leads nowhere stays
// as it is, and its open fails as missing.
QString resolvedDevice(const QString& device) {
#ifdef Q_OS_UNIX
    // A bare name is a node in /dev, as QSerialPort reads it.
    const bool path = device.startsWith(QLatin1Char('/')) ||
                      device.startsWith(QLatin1String("./")) ||
                      device.startsWith(QLatin1String("../"));
    const QString canonical =
        QFileInfo(path ? device : QStringLiteral("/dev/") + device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
#else
    return device;  // COMn: Windows locks the port itself
#endif
}
}  // namespace

struct QtSerialLibrary::Port {
    QSerialPort serial;
    QString device;  // what the number stood for when it was opened, as the pin or list named it
    std::int32_t writeTimeoutMs = kDefaultWriteTimeoutMs;
    bool lost = false;    // the device went away; the next read reports it
    QByteArray leftover;  // what was received before the device went away, not yet read
    std::function<void()> arrivalNotice;
    QPointer<QSocketNotifier> readNotifier;  // Qt's own, found at the first arrival
    bool reading = false;                    // inside sio_read, which takes what came anyway

    // Bytes arrive one by one on a slow line, and every one would wake the event loop. Once
    // bytes have been told of, the rest wait in the driver for the read that takes them: the
    // notifier rests until the next sio_read.
    void restReadNotifier() {
        if (!readNotifier) {
            for (QSocketNotifier* n : serial.findChildren<QSocketNotifier*>())
                if (n->type() == QSocketNotifier::Read)
                    readNotifier = n;
        }
        if (readNotifier)
            readNotifier->setEnabled(false);
    }
    void wakeReadNotifier() {
        if (readNotifier && serial.isOpen())
            readNotifier->setEnabled(true);
    }

    // Closes a device that went away, keeping what it had received for the reads to come.
    void closeKeepingInput() {
        if (!serial.isOpen())
            return;
        leftover += serial.readAll();
        serial.close();
    }
};

QtSerialLibrary::QtSerialLibrary(PortMap map) : map_(std::move(map)) {}

QtSerialLibrary::~QtSerialLibrary() = default;

QtSerialLibrary::Port* QtSerialLibrary::find(int port) const {
    auto it = open_.find(port);
    return it == open_.end() ? nullptr : it->second.get();
}

int QtSerialLibrary::sio_open(int port) {
    if (find(port)) {
        lastOpenError_[port] = "COM" + std::to_string(port) + " is already open";
        lastOpenFailure_[port] = OpenFailure::Busy;
        return kOpenFailed;
    }
    const QString device = map_.device(port);
    if (device.isEmpty()) {
        // Never fall back to a made-up path such as /dev/COM1.
        lastOpenError_[port] = "no serial device stands for COM" + std::to_string(port);
        lastOpenFailure_[port] = OpenFailure::Missing;
        return kOpenFailed;
    }
    auto p = std::make_unique<Port>();
    p->device = device;
    // Opened by the node it is; everything shown and recorded keeps the name it was given.
    p->serial.setPortName(resolvedDevice(device));
    // Set before the open, so that Qt never takes more than this from the driver.
    p->serial.setReadBufferSize(kReadBufferBytes);
    if (!p->serial.open(QIODevice::ReadWrite)) {
        const std::string dev = device.toStdString();
        lastOpenError_[port] = dev + ": " + p->serial.errorString().toStdString();
        const OpenFailure kind = classifyOpenFailure(p->serial.error(), device);
        lastOpenFailure_[port] = kind;
        // Only missing access rights call for the dialout hint.
        if (kind == OpenFailure::NoPermission)
            denied_.insert(dev);
        return kOpenFailed;
    }
    Port* raw = p.get();
    // A device that disappears shows as a resource error, or, on a pseudo-terminal whose
    // master closed, as a read error (the read gives end of file, so errno is stale). Qt keeps
    // its read notifier on after a read error, and the event loop would spin on the hung-up
    // descriptor: close the device soon, outside Qt's own call, keeping what was received.
    // The next sio_read reports the loss and forgets the number.
    QObject::connect(&raw->serial, &QSerialPort::errorOccurred, &raw->serial,
                     [raw](QSerialPort::SerialPortError e) {
                         if (raw->lost)
                             return;
                         if (e != QSerialPort::ResourceError &&
                             !(e == QSerialPort::ReadError && hungUp(raw->serial)))
                             return;
                         raw->lost = true;
                         // A reader of its own is told too: no more bytes will come to say so.
                         QMetaObject::invokeMethod(
                             &raw->serial,
                             [raw] {
                                 raw->closeKeepingInput();
                                 if (raw->arrivalNotice)
                                     raw->arrivalNotice();
                             },
                             Qt::QueuedConnection);
                     });
    QObject::connect(&raw->serial, &QSerialPort::readyRead, &raw->serial, [raw] {
        if (raw->reading)
            return;
        raw->restReadNotifier();
        if (raw->arrivalNotice)
            raw->arrivalNotice();
    });
    denied_.erase(device.toStdString());
    lastOpenError_.erase(port);
    lastOpenFailure_.erase(port);
    open_[port] = std::move(p);
    return kDone;
}

void QtSerialLibrary::setArrivalNotice(int port, std::function<void()> notice) {
    if (Port* p = find(port))
        p->arrivalNotice = std::move(notice);
}

void QtSerialLibrary::holdArrivalNotice(int port) {
    if (Port* p = find(port); p && !p->lost)
        p->restReadNotifier();
}

int QtSerialLibrary::sio_close(int port) {
    auto it = open_.find(port);
    if (it == open_.end())
        return kNotOpen;
    it->second->arrivalNotice = nullptr;
    it->second->serial.close();
    // Closed now, freed later: a port may be closed from inside its own readyRead (a request
    // ends on its answer, the tool gives the port back, the window closes it), and Qt goes on
    // using the object when that call returns. Freed once the event loop is back at the level
    // the close came from, or with the library.
    Port* closed = it->second.get();
    closed_.push_back(std::move(it->second));
    open_.erase(it);
    if (!sweeper_)
        sweeper_ = std::make_unique<QObject>();
    // Each port has a marker of its own: a close inside a nested event loop must not free a
    // port whose own call further out has not returned yet.
    auto* due = new QObject(sweeper_.get());
    QObject::connect(due, &QObject::destroyed, sweeper_.get(), [this, closed] {
        std::erase_if(closed_, [closed](const auto& port) { return port.get() == closed; });
    });
    due->deleteLater();
    return kDone;
}

int QtSerialLibrary::sio_ioctl(int port, int baudCode, int lineMode) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    InitCommTables();
    if (baudCode < 0 || baudCode >= kBaudTableRows)
        return kBadParam;
    if (lineMode & ~0x07)
        return kBadParam;
    if (!p->serial.setBaudRate(BaudTable[baudCode].rate))
        return kLineFailed;
    return applyLineMode(p->serial, lineMode) ? kDone : kLineFailed;
}

int QtSerialLibrary::sio_flowctrl(int port, int flowMode) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    QSerialPort::FlowControl flow;
    switch (flowMode) {
        case 0:
            flow = QSerialPort::NoFlowControl;
            break;
        case 3:
            flow = QSerialPort::HardwareControl;
            break;  // RTS/CTS
        case 12:
            flow = QSerialPort::SoftwareControl;
            break;  // XON/XOFF
        default:
            return kBadParam;
    }
    return p->serial.setFlowControl(flow) ? kDone : kLineFailed;
}

// Pseudo-terminals have no modem lines and answer with UnsupportedOperationError: for a line
// that does not exist, nothing is left to set, so that counts as done. Any other error fails.
static int modemLineResult(QSerialPort& sp, bool ok) {
    if (ok)
        return kDone;
    if (sp.error() == QSerialPort::UnsupportedOperationError) {
        sp.clearError();
        return kDone;
    }
    return kLineFailed;
}

int QtSerialLibrary::sio_DTR(int port, int level) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    return modemLineResult(p->serial, p->serial.setDataTerminalReady(level != 0));
}

int QtSerialLibrary::sio_RTS(int port, int level) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    return modemLineResult(p->serial, p->serial.setRequestToSend(level != 0));
}

int QtSerialLibrary::sio_getbaud(int port) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    return p->serial.baudRate();
}

int QtSerialLibrary::sio_GetWriteTimeouts(int port, std::int32_t& timeoutMs) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    timeoutMs = p->writeTimeoutMs;
    return kDone;
}

int QtSerialLibrary::sio_SetWriteTimeouts(int port, std::int32_t timeoutMs) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    p->writeTimeoutMs = timeoutMs < 0 ? 0 : timeoutMs;
    return kDone;
}

// The one call that blocks: until the bytes are handed to the driver, at most the port's
// write timeout. What is not handed over by then is dropped rather than sent late.
int QtSerialLibrary::sio_write(int port, const std::uint8_t* data, int count) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    if (p->lost)
        return kLineFailed;
    if (count <= 0)
        return 0;
    QSerialPort& sp = p->serial;
    if (sp.write(reinterpret_cast<const char*>(data), count) < 0)
        return kLineFailed;
    // A request fits the driver's buffer: handed over at once, nothing is left to wait for.
    sp.flush();
    QDeadlineTimer deadline(p->writeTimeoutMs);
    while (sp.bytesToWrite() > 0 && !p->lost) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !sp.waitForBytesWritten(static_cast<int>(left)))
            break;
    }
    const qint64 pending = sp.bytesToWrite();
    if (pending > 0)
        sp.clear(QSerialPort::Output);
    if (p->lost)
        return kLineFailed;
    return count - static_cast<int>(pending);
}

int QtSerialLibrary::sio_read(int port, std::uint8_t* buffer, int maxCount) {
    Port* p = find(port);
    if (!p)
        return kNotOpen;
    if (maxCount <= 0)
        return 0;
    QSerialPort& sp = p->serial;
    if (!p->lost && sp.bytesAvailable() < maxCount && somethingWaiting(sp)) {
        // Takes what the driver holds now, without waiting, even when no event loop ran since
        // the last poll. Nothing there is a time-out, not an error. This is also what keeps a
        // flood moving: once Qt's buffer was at its bound, Qt reads the driver again only after a
        // read empties the buffer, and a read that leaves bytes behind does not.
        p->reading = true;
        if (!sp.waitForReadyRead(0) && sp.error() == QSerialPort::TimeoutError)
            sp.clearError();
        p->reading = false;
    }
    if (!p->lost) {
        // The usual poll finds nothing: spare Qt's read path.
        if (sp.bytesAvailable() == 0) {
            p->wakeReadNotifier();
            return 0;
        }
        const qint64 n = sp.read(reinterpret_cast<char*>(buffer), maxCount);
        p->wakeReadNotifier();
        return n < 0 ? kLineFailed : static_cast<int>(n);
    }
    // Gone: hand out what came before, then report the loss once; from then on the number
    // is simply not open.
    p->closeKeepingInput();
    if (!p->leftover.isEmpty()) {
        const int n = std::min<int>(maxCount, static_cast<int>(p->leftover.size()));
        std::memcpy(buffer, p->leftover.constData(), static_cast<std::size_t>(n));
        p->leftover.remove(0, n);
        return n;
    }
    open_.erase(port);
    return kPortLost;
}

std::string QtSerialLibrary::deviceName(int port) const {
    return map_.device(port).toStdString();
}

std::string QtSerialLibrary::lastOpenError(int port) const {
    auto it = lastOpenError_.find(port);
    return it == lastOpenError_.end() ? std::string() : it->second;
}

std::vector<std::string> QtSerialLibrary::permissionDeniedDevices() const {
    return {denied_.begin(), denied_.end()};
}

// Only the map changes: the QSerialPort of an open port is left as it is, and its number keeps
// standing for its device until it is closed.
void QtSerialLibrary::refreshPorts() {
    std::map<int, QString> inUse;
    for (const auto& [number, p] : open_) inUse[number] = p->device;
    map_ = PortMap::refreshedFromSystem(map_, inUse);
}

SerialLibrary::OpenFailure QtSerialLibrary::lastOpenFailure(int port) const {
    auto it = lastOpenFailure_.find(port);
    return it == lastOpenFailure_.end() ? OpenFailure::None : it->second;
}

qint64 QtSerialLibrary::bufferedBytes(int port) const {
    const Port* p = find(port);
    if (!p)
        return 0;
    return p->leftover.size() + (p->serial.isOpen() ? p->serial.bytesAvailable() : 0);
}

}  // namespace kx72
