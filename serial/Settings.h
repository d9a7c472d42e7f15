#pragma once
#include <QSettings>
#include <memory>

namespace kx72 {

// The tool's own settings store: INI form, per user, organization and application "kx72"
// (on Linux $XDG_CONFIG_HOME/kx72/kx72.ini). Sections "Config" and "Ports".
std::unique_ptr<QSettings> OpenSettingsStore();

}  // namespace kx72
