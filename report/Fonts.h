#pragma once
// The window asks for "宋体" everywhere; this makes that name resolve to a Song face that is
// actually installed (SimSun on Windows, a CJK serif on Linux, a CJK sans as the last resort).

#include <QFont>
#include <QString>

namespace kx72 {

// The family every window text asks for.
inline const QString kSongFamily = QStringLiteral("宋体");

// Registers the substitutes of kSongFamily once per process; later calls change nothing.
void RegisterSongFontSubstitutions();

// "宋体" at the given size in points.
QFont SongFont(double pointSize, bool bold = false);

}  // namespace kx72
