/*
 * Has the host's shell open a folder and, only when the callback brings a non-empty failure text,
 * shows that text in a box with the path.
 */
#include "OpenFolder.h"

#include <QCoreApplication>

#include "Host.h"

namespace kx72 {

void OpenFolderOrSay(Host& host, const QString& folder, const QString& title) {
    Dialogs& dialogs = host.dialogs();
    host.shell().OpenFolder(folder, [&dialogs, folder, title](const QString& failure) {
        if (failure.isEmpty())
            return;
        dialogs.Tell(
            QCoreApplication::translate("OpenFolder", "无法打开文件夹 %1: %2").arg(folder, failure),
            title, Dialogs::Icon::Information);
    });
}

}  // namespace kx72
