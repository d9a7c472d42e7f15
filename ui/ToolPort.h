#pragma once
// The window's port lent to one tool of the menu at a time. While a tool holds it the tool
// talks through a commissioning link (the window's poll rests), the device buttons, the
// search and the other tools rest, and the monitor shows the tool's refused replies and
// failures under its name; its frames go to a traffic log of its own. When the tool gives the
// port back, the port runs again at the rate the window shows.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "TrafficLogFile.h"

namespace kx72 {

class PortLender;
class Timer;

namespace commission {
class ModuleLink;
}

class ToolPort : public QObject {
    Q_OBJECT
public:
    explicit ToolPort(PortLender& window);
    ~ToolPort() override;

    // The port for the tool named. nullptr, with the reason told in a message box, when a
    // search runs, another tool holds the port, a request of the window is out, or the port
    // did not open; when it is closed, the tool offers to open the one the window shows.
    // window is the tool's own window (its menu entry stays enabled while it holds the port).
    commission::ModuleLink* acquire(const QString& tool, QWidget* window = nullptr);
    // The tool gives the port back: at once, or after a request that went unanswered, once a
    // late answer to it can no longer come (it would pass for the window's next answer). Until
    // then the tool still holds the port; asking for it again keeps it.
    void release();
    bool releasing() const { return releasing_; }
    // The window unloads under a tool: the link goes, nothing else is done.
    void abandon();
    bool held() const { return link_ != nullptr; }
    const QString& holder() const { return holder_; }
    QWidget* holderWindow() const { return holderWindow_.data(); }
    commission::ModuleLink* link() const { return link_.get(); }
    // The traffic log of the tool that holds the port ("" when none).
    QString trafficLogPath() const { return log_.fileName(); }
    // The window's port as the window names it ("COM3"), and the device that number stands
    // for in the port library ("" when it names none): what a tool's record says it worked
    // through. The port list's tooltip is no device: it may carry a note for the operator.
    QString portName() const;
    QString deviceName() const;

    // "关闭", or the window's close, while a tool holds the port: the link takes no new
    // request, and the tool is asked to stop and let go.
    void stop();
    bool stopping() const { return stopping_; }

signals:
    // The tool is to end its work and release the port; what it records was interrupted.
    void StopRequested();
    // A tool took the port or gave it back.
    void HolderChanged();

private:
    PortLender& window_;
    std::unique_ptr<commission::ModuleLink> link_;
    QString holder_;
    QPointer<QWidget> holderWindow_;
    TrafficLogFile log_;
    bool logFailed_ = false;
    void logFailed(const QString& reason);
    bool stopping_ = false;
    bool releasing_ = false;
    // Ends a release outside the link's own event, which must not delete the link.
    std::unique_ptr<Timer> releaseTimer_;
    void finishRelease();
};

}  // namespace kx72
