/*
 * Passes the request to the shell unchanged and gives no result back.
 */
#include "ModOpenFile.h"

#include "Shell.h"

namespace kx72 {

void ShellOpen(Shell& shell, const QString& target, const QString& workingDirectory,
               int showCommand) {
    shell.Open(target, workingDirectory, showCommand);
}

}  // namespace kx72
