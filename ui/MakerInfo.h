#pragma once
// Who makes the tool: the web address shown on the splash and, by its host name, in the main
// window's title; and the application's title that every message box without its own carries.

namespace kx72 {

inline constexpr const char* kMakerWebAddress = "http://www.corvane.example";
inline constexpr const char* kApplicationTitle = "KX72-P调试软件";

}  // namespace kx72
