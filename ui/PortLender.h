#pragma once
// What the tool windows and the port they borrow need of the window that lends it: the tools
// depend on this, not on the main window itself.

#include <QString>
#include <cstdint>
#include <string>

class QWidget;

namespace kx72 {

class Host;
class ToolPort;
class cComm;

class PortLender {
public:
    virtual ~PortLender() = default;

    // For the tools.
    virtual Host& host() = 0;
    // The port, lent to one tool at a time.
    virtual ToolPort& toolPort() = 0;
    // The window the tools' windows belong to.
    virtual QWidget& lenderWidget() = 0;
    // The computer's rate the window shows (bit/s).
    virtual std::int32_t shownRate() const = 0;

    // For the lending itself (ToolPort).
    // The port object; nullptr once the window has unloaded.
    virtual cComm* lentPort() = 0;
    // A search runs, or a request of the window's own is out or held.
    virtual bool searching() const = 0;
    virtual bool ownRequestPending() const = 0;
    // The port the window shows ("COM3", "" when none) and opening it as its "打开" does.
    virtual QString shownPort() const = 0;
    virtual void openShownPort() = 0;
    // The device a port number stands for ("" when none).
    virtual std::string deviceOf(std::int32_t port) const = 0;
    // A line in the monitor.
    virtual void tellMonitor(const QString& text) = 0;
    // A tool took the port or gave it back.
    virtual void lendingChanged() = 0;
    virtual void portGivenBack() = 0;
};

}  // namespace kx72
