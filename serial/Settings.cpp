#include "Settings.h"

namespace kx72 {

std::unique_ptr<QSettings> OpenSettingsStore() {
    // The executable is kx72: organization and application are both its base name.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "kx72", "kx72");
}

}  // namespace kx72
