#pragma once
// Hands a target (a web address, a file) to the desktop's default action.

#include <QString>

namespace kx72 {

class Shell;

// Asks the shell to carry out its default action on target, in workingDirectory (none when
// empty), with the given show command. The outcome is not examined.
void ShellOpen(Shell& shell, const QString& target, const QString& workingDirectory,
               int showCommand);

}  // namespace kx72
