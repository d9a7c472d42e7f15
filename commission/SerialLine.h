#pragma once
// A serial line of a program's own (kx72ctl has no window to borrow one from): the real port
// library, the port object and the link over it. The window's tools borrow its port instead.

#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

#include "PortInfo.h"

namespace kx72 {
class QtSerialLibrary;
class Runtime;
class Timer;
class cComm;
}  // namespace kx72

namespace kx72::commission {

class ModuleLink;

class SerialLine {
public:
    // Every port of the system, numbered as a fresh start of the window numbers them: the
    // search tries one after another.
    explicit SerialLine(Runtime& runtime);
    // The one port a name chose; its number stands for its device alone.
    SerialLine(Runtime& runtime, const PortChoice& port);
    // Settles and closes (see close()).
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    ModuleLink& link() { return *link_; }
    // The device a port number stands for; "" for none.
    QString device(int number) const;

    // Opens the port at the rate; when it did not open, why not in the operator's words into
    // why. A refusal for want of access rights comes with what to do about it (the dialout
    // group).
    bool open(int number, std::int32_t rate, QString& why);
    // Every frame goes to the file at path, appended; when it cannot be opened, false with the
    // system's reason in why, and the link goes on without a traffic log.
    bool logTo(const QString& path, QString& why);
    // The device went away while open (an adapter pulled out), and the port has not been
    // opened again since.
    bool lost() const;
    // Closes the port once a late answer to the last request can no longer come, so that none
    // is left in the port for the next program. The link stays: what it is asked then ends at
    // once without an answer.
    void close();

private:
    SerialLine(Runtime& runtime, std::unique_ptr<QtSerialLibrary> library);

    Runtime& runtime_;
    std::unique_ptr<QtSerialLibrary> library_;
    std::unique_ptr<Timer> poll_;
    std::unique_ptr<cComm> comm_;
    std::unique_ptr<ModuleLink> link_;
    QFile log_;
    bool lost_ = false;
};

}  // namespace kx72::commission
