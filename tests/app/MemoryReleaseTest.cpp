// What the program gives back after its start must cost the windows nothing: text drawn
// after the font files' pages went out is the same text, to the pixel.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>

#include "Fonts.h"
#include "MemoryRelease.h"

namespace kx72::test {
namespace {

QImage Drawn(QLabel& label) {
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    label.render(&image);
    return image;
}

TEST(MemoryRelease, TextDrawnAfterwardsIsTheSameAndNewGlyphsStillCome) {
    RegisterSongFontSubstitutions();
    QLabel label;
    label.setFont(SongFont(12));
    label.setText(QStringLiteral("KX72-P温度变送模块 25.3℃"));
    label.resize(label.sizeHint());
    const QImage before = Drawn(label);

    const long released = ReleaseUnusedMemory();
#if defined(__linux__)
    // The Song face is a font file the font library has mapped.
    EXPECT_GT(released, 0);
#endif
    EXPECT_EQ(Drawn(label), before);

    // Glyphs not drawn before the release are read from the file again.
    QLabel other;
    other.setFont(SongFont(12, true));
    other.setText(QStringLiteral("调试软件 稳定 未稳定"));
    other.resize(other.sizeHint());
    const QImage first = Drawn(other);
    ReleaseUnusedMemory();
    other.setFont(SongFont(12.5, true));  // another size: the glyphs are made anew
    other.setFont(SongFont(12, true));
    EXPECT_EQ(Drawn(other), first);
    EXPECT_GT(QFontMetrics(other.font()).horizontalAdvance(other.text()), 0);
}

}  // namespace
}  // namespace kx72::test
