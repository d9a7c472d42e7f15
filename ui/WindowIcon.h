#pragma once
#include <QIcon>

namespace kx72 {

// The main window's own icon, drawn in code: a thermometer on a blue tile.
QIcon MainWindowIcon();

}  // namespace kx72
