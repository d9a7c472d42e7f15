// The PDF's text as it reads back: the fixes a face's shared glyphs need, and where in a
// ToUnicode map they go (a page Qt wrote, and maps written out by hand for the rules).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <map>
#include <string>

#include "Fonts.h"
#include "PdfReadBack.h"

namespace kx72::test {
namespace {

// The face the record's page is set in: the Song face, unshaped.
QFont PageFace(bool bold) {
    RegisterSongFontSubstitutions();
    QFont font = SongFont(10, bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QSet<QChar> CharactersOf(const QString& text) {
    QSet<QChar> out;
    for (QChar c : text) out.insert(c);
    return out;
}

// The ToUnicode map's ranges of a PDF, from its first "beginbfrange" to its "endbfrange".
QByteArray Ranges(const QByteArray& pdf) {
    const qsizetype begin = pdf.indexOf("beginbfrange");
    const qsizetype end = pdf.indexOf("endbfrange", begin);
    return begin < 0 || end < 0 ? QByteArray() : pdf.mid(begin, end - begin);
}

TEST(PdfReadBack, AGlyphSharedWithARadicalOrATabIsNamedByWhatWasDrawn) {
    const std::vector<QFont> faces = {PageFace(false), PageFace(true)};
    // 文 and 工 share their glyphs with the Kangxi radicals ⽂ and ⼯, a space with the tab.
    const auto fixes = ReadBackFixes(CharactersOf(QStringLiteral("文工 A")), faces);
    EXPECT_EQ(fixes, (std::map<char16_t, char16_t>{{u'\t', u' '}, {u'⼯', u'工'}, {u'⽂', u'文'}}));

    // A radical that was drawn itself keeps its name; so does a glyph of its own.
    EXPECT_EQ(ReadBackFixes(CharactersOf(QStringLiteral("文⽂")), faces).count(u'⽂'), 0u);
    EXPECT_TRUE(ReadBackFixes(CharactersOf(QStringLiteral("A件")), faces).empty());
}

TEST(PdfReadBack, APageQtWroteReadsBackAsItWasDrawn) {
    const QString drawn = QStringLiteral("文件 工长 A");
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.setFont(PageFace(false));
        painter.drawText(100, 100, drawn);
    }
    const QByteArray before = Ranges(pdf);
    ASSERT_TRUE(before.contains("<2F42>")) << before.toStdString();  // ⽂ for 文

    const qsizetype size = pdf.size();
    FixReadBack(pdf, ReadBackFixes(CharactersOf(drawn), {PageFace(false)}));
    const QByteArray after = Ranges(pdf);
    EXPECT_EQ(pdf.size(), size);
    for (const char* radical : {"<2F42>", "<2F2F>", "<2ED3>", "<0009>"})
        EXPECT_FALSE(after.contains(radical)) << radical << " in " << after.toStdString();
    for (const char* character : {"<6587>", "<5DE5>", "<957F>", "<0020>", "<4EF6>", "<0041>"})
        EXPECT_TRUE(after.contains(character)) << character << " not in " << after.toStdString();
}

// One map, one row a rule: which entries change, and that nothing moves.
TEST(PdfReadBack, OnlyOneGlyphsEntryOrAnEntryOfAListIsChanged) {
    const std::map<char16_t, char16_t> fixes = {{0x2F42, 0x6587}, {0x0009, 0x0020}};
    struct Case {
        const char* name;
        const char* pdf;
        const char* fixed;
    } cases[] = {
        {"OneGlyph", "beginbfrange\n<0005> <0005> <2F42>\nendbfrange",
         "beginbfrange\n<0005> <0005> <6587>\nendbfrange"},
        {"AList", "beginbfrange\n<0001> <0003> [<2F42> <4EF6> <0009> ]\nendbfrange",
         "beginbfrange\n<0001> <0003> [<6587> <4EF6> <0020> ]\nendbfrange"},
        {"ARangeStays", "beginbfrange\n<0010> <0019> <0009>\nendbfrange",
         "beginbfrange\n<0010> <0019> <0009>\nendbfrange"},
        {"LowerCaseHex", "beginbfrange\n<0005> <0005> <2f42>\nendbfrange",
         "beginbfrange\n<0005> <0005> <6587>\nendbfrange"},
        {"OutsideTheRangesStays", "<2F42> beginbfchar\n<0005> <2F42>\nendbfchar",
         "<2F42> beginbfchar\n<0005> <2F42>\nendbfchar"},
        {"EveryMap",
         "beginbfrange\n<0001> <0001> <2F42>\nendbfrange x beginbfrange\n"
         "<0001> <0001> <0009>\nendbfrange",
         "beginbfrange\n<0001> <0001> <6587>\nendbfrange x beginbfrange\n"
         "<0001> <0001> <0020>\nendbfrange"},
        {"AMapWithoutItsEnd", "beginbfrange\n<0001> <0001> <2F42>\n",
         "beginbfrange\n<0001> <0001> <2F42>\n"},
        {"ACutEntry", "beginbfrange\n<0001> <0001> <2F4\nendbfrange",
         "beginbfrange\n<0001> <0001> <2F4\nendbfrange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray pdf(c.pdf);
        FixReadBack(pdf, fixes);
        EXPECT_EQ(pdf.toStdString(), std::string(c.fixed));
    }
    QByteArray untouched("beginbfrange\n<0005> <0005> <2F42>\nendbfrange");
    FixReadBack(untouched, {});
    EXPECT_EQ(untouched, "beginbfrange\n<0005> <0005> <2F42>\nendbfrange");
}

}  // namespace
}  // namespace kx72::test
