#pragma once
#include <QString>

namespace kx72 {

// The desktop's default action on a target (a URL, a file). Its outcome is not reported.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void Open(const QString& target, const QString& workingDirectory, int showCommand) = 0;
};

}  // namespace kx72
