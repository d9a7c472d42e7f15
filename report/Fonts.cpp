#include "Fonts.h"

#include <QStringList>

namespace kx72 {

void RegisterSongFontSubstitutions() {
    // Tried in this order; the first one present wins. "Noto Sans CJK SC" only when no serif
    // CJK face is installed: it still has every glyph the window needs.
    static const QStringList substitutes = {
        QStringLiteral("SimSun"),
        QStringLiteral("NSimSun"),
        QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("AR PL UMing CN"),
        QStringLiteral("Noto Sans CJK SC"),
    };
    if (QFont::substitutes(kSongFamily) != substitutes) {
        QFont::removeSubstitutions(kSongFamily);
        QFont::insertSubstitutions(kSongFamily, substitutes);
    }
}

QFont SongFont(double pointSize, bool bold) {
    QFont font(kSongFamily);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

}  // namespace kx72
