#pragma once
// "打开记录文件夹" and its kind: the folder in the desktop's file manager, and when the opener
// could not show it, a box that says why, with the folder's path to copy.

#include <QString>

namespace kx72 {

class Host;

void OpenFolderOrSay(Host& host, const QString& folder, const QString& title);

}  // namespace kx72
