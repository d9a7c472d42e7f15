/*
 * Corrects the code points by which a finished PDF names its glyphs. ReadBackFixes asks each font
 * face which code points share a glyph and maps the unwanted name to the drawn character;
 * FixReadBack then rewrites those names in place in the PDF's bytes. The drawn set must be
 * complete before the first step, since a character missing from it can lose its name to another.
 */
#include "PdfReadBack.h"

#include <QList>
#include <QRawFont>
#include <QString>
#include <optional>

namespace kx72 {

namespace {

std::optional<char16_t> HexCode(const QByteArray& bytes, qsizetype at) {
    // "<XXXX>"
    if (at + 6 > bytes.size() || bytes[at] != '<' || bytes[at + 5] != '>')
        return std::nullopt;
    bool ok = false;
    const uint code = bytes.mid(at + 1, 4).toUInt(&ok, 16);
    return ok ? std::optional<char16_t>(static_cast<char16_t>(code)) : std::nullopt;
}

}  // namespace

std::map<char16_t, char16_t> ReadBackFixes(const QSet<QChar>& drawn,
                                           const std::vector<QFont>& faces) {
    QString everything;
    everything.reserve(0x10000);
    // Surrogates are left out so that each UTF-16 unit is a whole character and glyph i belongs to
    // character i.
    for (char32_t uc = 1; uc < 0x10000; ++uc)
        if (!QChar::isSurrogate(uc))
            everything += QChar(static_cast<char16_t>(uc));
    std::map<char16_t, char16_t> fixes;
    for (const QFont& face : faces) {
        const QRawFont raw = QRawFont::fromFont(face);
        const QList<quint32> glyphs = raw.glyphIndexesForString(everything);
        if (glyphs.size() != everything.size())
            continue;
        // Code points come in ascending order and emplace keeps the first, so each glyph ends up
        // with its lowest one. Glyph 0 means the face lacks the character.
        std::map<quint32, char16_t> lowest;
        for (int i = 0; i < glyphs.size(); ++i)
            if (glyphs[i] != 0)
                lowest.emplace(glyphs[i], everything[i].unicode());
        for (QChar c : drawn) {
            const QList<quint32> g = raw.glyphIndexesForString(QString(c));
            if (g.size() != 1 || g[0] == 0)
                continue;
            const char16_t named = lowest[g[0]];
            // With U+2F42 and U+6587 on one glyph and only U+6587 drawn, 2F42 is mapped to 6587;
            // had both been drawn, the name would stay.
            if (named != c.unicode() && !drawn.contains(QChar(named)))
                fixes.emplace(named, c.unicode());
        }
    }
    return fixes;
}

// A code is four hex digits either way. A range maps consecutive glyphs to consecutive code
// points, which a fix would break (and Qt makes ranges only of ten and more in a row, which a
// drawn text's radicals never are).
void FixReadBack(QByteArray& pdf, const std::map<char16_t, char16_t>& fixes) {
    if (fixes.empty())
        return;
    const auto fixAt = [&](qsizetype at) {
        const auto code = HexCode(pdf, at);
        if (!code)
            return;
        const auto fix = fixes.find(*code);
        // Padding to four digits keeps the length, so positions found earlier stay valid: 0x20
        // becomes 0020.
        if (fix != fixes.end())
            pdf.replace(at + 1, 4,
                        QByteArray::number(fix->second, 16).rightJustified(4, '0').toUpper());
    };
    for (qsizetype begin = pdf.indexOf("beginbfrange"); begin >= 0;
         begin = pdf.indexOf("beginbfrange", begin)) {
        const qsizetype end = pdf.indexOf("endbfrange", begin);
        if (end < 0)
            return;
        // Without a line break indexOf gives -1, so line is 0 and the loop is skipped.
        qsizetype line = pdf.indexOf('\n', begin) + 1;
        while (line > 0 && line < end) {
            qsizetype next = pdf.indexOf('\n', line);
            if (next < 0 || next > end)
                next = end;
            // "<first> <last> <code>" or "<first> <last> [<code> <code> ...]"
            const auto first = HexCode(pdf, line);
            const auto last = HexCode(pdf, line + 7);
            if (first && last) {
                // A code and the space after it take 7 bytes, so in "<0003> <0003> <0009>" the
                // target starts at 14.
                const qsizetype target = line + 14;
                if (target < next && pdf[target] == '<' && *first == *last) {
                    fixAt(target);
                } else if (target < next && pdf[target] == '[') {
                    for (qsizetype at = target + 1; at + 6 <= next; at += 7) fixAt(at);
                }
            }
            line = next + 1;
        }
        begin = end;
    }
}

}  // namespace kx72
