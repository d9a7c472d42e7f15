#pragma once
// A PDF's text as a search or a copy reads it back. Qt names each glyph of an embedded font,
// in the font's ToUnicode map, by the lowest code point the font maps to that glyph: a CJK
// face draws 文 and the Kangxi radical ⽂ with one glyph, and a space with the tab's, so the
// page would read back as ⽂件 with tabs. These put the characters that were drawn back in.

#include <QByteArray>
#include <QFont>
#include <QSet>
#include <map>
#include <vector>

namespace kx72 {

// Per code point that names a glyph the drawn characters were set with in one of faces, the
// drawn character that glyph stands for. A code point that was drawn itself keeps its name.
std::map<char16_t, char16_t> ReadBackFixes(const QSet<QChar>& drawn,
                                           const std::vector<QFont>& faces);

// Puts the fixes into the ToUnicode maps of pdf. No byte moves, so the file's offsets stay
// right. Only one glyph's entry or an entry of a list changes: a range of glyphs is left.
void FixReadBack(QByteArray& pdf, const std::map<char16_t, char16_t>& fixes);

}  // namespace kx72
