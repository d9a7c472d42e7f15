#pragma once
// Who makes the tool: the web address shown on the splash and, by its host name, in the main
// window's title; and the application's title that every message box without its own carries.
#include <QCoreApplication>
#include <QString>

namespace kx72 {

inline constexpr const char* kMakerWebAddress = "http://www.corvane.example";
inline constexpr const char* kApplicationTitle = QT_TRANSLATE_NOOP("MakerInfo", "KX72-P调试软件");

// The title in the program's language.
inline QString ApplicationTitle() {
    return QCoreApplication::translate("MakerInfo", kApplicationTitle);
}

}  // namespace kx72
