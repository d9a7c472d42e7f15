#pragma once
#include <QString>
#include <functional>

namespace kx72 {

// The desktop's default action on a target (a URL, a file). Its outcome is not reported.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void Open(const QString& target, const QString& workingDirectory, int showCommand) = 0;
    // Opens a folder in the desktop's file manager without waiting for it; done is told ""
    // when the opener says it did, otherwise why not (no opener, or its exit status), so that
    // the operator learns of it. By default the outcome is not known and counts as done.
    virtual void OpenFolder(const QString& folder, std::function<void(const QString&)> done) {
        Open(folder, QString(), 4);
        if (done)
            done(QString());
    }
};

}  // namespace kx72
