// Draws the program's pictures: the splash picture (800 x 641) in Chinese and in English, each
// also at twice the size for a screen at a scale of 2, and the icon in its sizes.
// Run by scripts/draw-assets.sh, which writes them into app/assets/; the results are committed,
// so a build never depends on the fonts of the machine it runs on.
//
//   kx72_draw_assets OUTPUT_DIR

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>

namespace kx72 {
namespace {

// Qt puts another face in place of a missing family without failing, so on a machine lacking one
// of these the pictures come out with other letter shapes and widths.
const QString kLatin = QStringLiteral("DejaVu Sans");
const QString kChinese = QStringLiteral("Noto Sans CJK SC");

// Sizes are in pixels, not points, so that text keeps its proportion to the shapes whatever the
// DPI; the painter's scale then enlarges both alike.
QFont font(const QString& family, int pixels, int weight = QFont::Normal) {
    QFont f(family);
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A screw terminal seen from the front: a square well with a slotted screw head.
void drawTerminal(QPainter& p, QPointF c, double size) {
    const double h = size / 2;
    p.setPen(QPen(QColor(60, 66, 74), 1.2));
    p.setBrush(QColor(92, 100, 110));
    p.drawRoundedRect(QRectF(c.x() - h, c.y() - h, size, size), 2, 2);
    // The highlight lies up and to the left of the centre. At size 24, h is 12, so it is shifted
    // by 4 units, and the head's radius is 12 * 0.72 = 8.64.
    QRadialGradient g(c - QPointF(h / 3, h / 3), h);
    g.setColorAt(0, QColor(235, 238, 242));
    g.setColorAt(1, QColor(150, 156, 164));
    p.setBrush(g);
    p.setPen(QPen(QColor(70, 76, 84), 1));
    p.drawEllipse(c, h * 0.72, h * 0.72);
    p.setPen(QPen(QColor(55, 60, 66), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-h * 0.5, h * 0.18), c + QPointF(h * 0.5, -h * 0.18));
}

// A wire from a to b that sags like a cable.
void drawWire(QPainter& p, QPointF a, QPointF b, QPointF c1, QPointF c2, QColor color,
              double width = 4) {
    // The bend comes wholly from the control points: the wire leaves a towards c1 and arrives at b
    // from the side of c2.
    QPainterPath path(a);
    path.cubicTo(c1, c2, b);
    // drawPath fills as well as strokes, so a brush left from an earlier shape would fill the
    // bend. The caller has to set its own pen and brush again afterwards.
    p.setBrush(Qt::NoBrush);
    // The dark stroke is 2 units wider and goes first, which leaves a rim of 1 unit on both sides
    // of the coloured one.
    p.setPen(QPen(QColor(20, 24, 30, 150), width + 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
}

// An RTD probe lying on its side: a stainless sheath, a hex fitting and a cable gland.
void drawProbe(QPainter& p, QPointF tip, double length, const QString& label) {
    // Half the sheath's height and also its corner radius, so the ends come out round. tip is the
    // left end of the axis.
    const double r = 7;
    QLinearGradient sheath(0, tip.y() - r, 0, tip.y() + r);
    sheath.setColorAt(0, QColor(240, 243, 246));
    sheath.setColorAt(0.45, QColor(190, 196, 204));
    sheath.setColorAt(1, QColor(120, 126, 134));
    p.setPen(QPen(QColor(80, 86, 94), 1));
    p.setBrush(sheath);
    p.drawRoundedRect(QRectF(tip.x(), tip.y() - r, length, 2 * r), r, r);
    // The fitting overlaps the sheath by 4 units to join it without a gap. The gland ends 48 units
    // after hx, and drawSplash repeats this sum to find where the wires start.
    const double hx = tip.x() + length - 4;
    QLinearGradient hex(0, tip.y() - 14, 0, tip.y() + 14);
    hex.setColorAt(0, QColor(214, 218, 224));
    hex.setColorAt(1, QColor(110, 116, 124));
    p.setBrush(hex);
    p.drawRect(QRectF(hx, tip.y() - 14, 26, 28));
    p.setPen(QPen(QColor(90, 96, 104), 1));
    p.drawLine(QPointF(hx + 13, tip.y() - 14), QPointF(hx + 13, tip.y() + 14));
    p.setBrush(QColor(40, 44, 50));
    p.drawRoundedRect(QRectF(hx + 26, tip.y() - 9, 22, 18), 4, 4);
    p.setPen(QColor(214, 236, 250));
    p.setFont(font(kLatin, 13, QFont::Bold));
    p.drawText(QRectF(tip.x(), tip.y() - 34, length + 40, 18), Qt::AlignLeft | Qt::AlignVCenter,
               label);
}

// The gradient and the lines count from 0, so r has to have its corner at the origin.
void drawBackground(QPainter& p, const QRect& r) {
    QLinearGradient bg(0, 0, 0, r.height());
    bg.setColorAt(0, QColor(12, 38, 66));
    bg.setColorAt(1, QColor(20, 78, 104));
    p.fillRect(r, bg);
    // Faint drawing-paper grid.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    for (int x = 0; x < r.width(); x += 20) p.drawLine(x, 0, x, r.height());
    for (int y = 0; y < r.height(); y += 20) p.drawLine(0, y, r.width(), y);
    p.setPen(QPen(QColor(255, 255, 255, 26), 1));
    // These lines fall on every fifth line of the 20-unit grid, so the two faint strokes add up
    // there and the large squares stand out.
    for (int x = 0; x < r.width(); x += 100) p.drawLine(x, 0, x, r.height());
    for (int y = 0; y < r.height(); y += 100) p.drawLine(0, y, r.width(), y);
}

// The font at the largest pixel size up to pixels at which text fits into width.
QFont fitted(const QString& family, int pixels, int weight, const QString& text, double width) {
    // The text is measured apart from the painter, hence in unscaled units, so both scales of a
    // splash get the same font size.
    QFont f = font(family, pixels, weight);
    // Goes down one pixel at a time and stops at 8 even if the text is still too wide.
    while (pixels > 8 && QFontMetricsF(f).horizontalAdvance(text) > width)
        f = font(family, --pixels, weight);
    return f;
}

// Words and face travel together because the Chinese lines need a face with Chinese characters.
// titleTexts fills the members by position, so a change of their order has to be made in both of
// its lists.
struct TitleTexts {
    QString family;  // the face for the lines below the name
    QString product, program;
    QString lines[4];
};

TitleTexts titleTexts(bool english) {
    if (english) {
        return {kLatin,
                QStringLiteral("Two-channel RTD transmitter"),
                QStringLiteral("Service tool"),
                {QStringLiteral("PT100 / PT1000 inputs × 2"), QStringLiteral("RS-485  Modbus-RTU"),
                 QStringLiteral("Temperatures · offsets · sensor types"),
                 QStringLiteral("Address · baud rate · search")}};
    }
    return {kChinese,
            QStringLiteral("两通道RTD温度变送模块"),
            QStringLiteral("调试软件"),
            {QStringLiteral("PT100 / PT1000 输入 × 2"), QStringLiteral("RS-485  Modbus-RTU"),
             QStringLiteral("实时温度 · 零点偏移 · 传感器类型"),
             QStringLiteral("站地址 · 波特率 · 自动查找")}};
}

// Draws the text column at fixed positions. Longer words change the font size, not the layout,
// which keeps the column clear of the module at x = 512.
void drawTitle(QPainter& p, bool english) {
    const TitleTexts texts = titleTexts(english);
    p.setPen(QColor(255, 255, 255));
    p.setFont(font(kLatin, 84, QFont::Bold));
    p.drawText(QRectF(40, 70, 380, 100), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("KX72-P"));
    p.setPen(QColor(120, 210, 240));
    // English words are longer: the size shrinks until the line fits beside the module.
    p.setFont(fitted(texts.family, 30, QFont::Bold, texts.product, 380));
    p.drawText(QRectF(44, 176, 380, 44), Qt::AlignLeft | Qt::AlignVCenter, texts.product);
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(font(texts.family, 24));
    p.drawText(QRectF(44, 222, 380, 40), Qt::AlignLeft | Qt::AlignVCenter, texts.program);
    p.setPen(QPen(QColor(120, 210, 240), 3));
    p.drawLine(QPointF(46, 276), QPointF(200, 276));

    // The four lines share the smallest size that one of them needs: if one fits only at 17, all
    // are drawn at 17. The 360 is also the width of their rectangles below.
    int pixels = 19;
    for (const QString& line : texts.lines)
        pixels = std::min(pixels, fitted(texts.family, 19, QFont::Normal, line, 360).pixelSize());
    p.setFont(font(texts.family, pixels));
    // The rows start at 300, 338, 376 and 414. The dot's centre at y + 14 is the middle of the
    // 28-unit text rectangle.
    double y = 300;
    for (const QString& line : texts.lines) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 210, 240));
        p.drawEllipse(QPointF(52, y + 14), 4, 4);
        p.setPen(QColor(225, 235, 242));
        p.drawText(QRectF(66, y, 360, 28), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += 38;
    }
    p.setPen(QColor(255, 255, 255, 150));
    p.setFont(font(kLatin, 22, QFont::Bold));
    p.drawText(QRectF(44, 580, 300, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("CORVANE"));
}

// The DIN rail (top-hat profile) the module clips onto, seen from the front.
void drawRail(QPainter& p, double y) {
    // y is the rail's middle line, and the gradient spans the same 34 units as the rectangle. The
    // light stops near both ends suggest the raised lips.
    QLinearGradient rail(0, y - 17, 0, y + 17);
    rail.setColorAt(0, QColor(200, 206, 212));
    rail.setColorAt(0.15, QColor(236, 240, 244));
    rail.setColorAt(0.5, QColor(168, 174, 182));
    rail.setColorAt(0.85, QColor(226, 230, 236));
    rail.setColorAt(1, QColor(140, 146, 154));
    p.setPen(QPen(QColor(90, 96, 104), 1));
    p.setBrush(rail);
    p.drawRect(QRectF(420, y - 17, 380, 34));
    p.setBrush(QColor(60, 66, 74));
    // The slots start at 432, 478 and so on up to 754; the next would be 800, which ends the loop.
    // The last one ends at 780, inside the picture.
    for (double x = 432; x < 800; x += 46) p.drawRoundedRect(QRectF(x, y - 4, 26, 8), 4, 4);
}

// Positions follow the edges of box, but the heights are fixed. The front label ends at box.top()
// + 288 and the printing over the lower block begins at box.bottom() - 80, so a box less than 368
// high would make them overlap; drawSplash passes 380.
void drawModule(QPainter& p, const QRectF& box) {
    // Shadow, housing, front panel.
    p.setPen(Qt::NoPen);
    // The shadow goes first, so the housing covers all of it but a strip at the right and the
    // bottom.
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(box.translated(8, 10), 10, 10);
    QLinearGradient housing(box.left(), 0, box.right(), 0);
    housing.setColorAt(0, QColor(206, 211, 217));
    housing.setColorAt(0.12, QColor(238, 241, 244));
    housing.setColorAt(0.88, QColor(230, 233, 237));
    housing.setColorAt(1, QColor(186, 191, 198));
    p.setPen(QPen(QColor(96, 102, 110), 1.5));
    p.setBrush(housing);
    p.drawRoundedRect(box, 10, 10);

    // Terminal blocks, top (the two RTD inputs, three wires each) and bottom (RS-485, supply).
    const QRectF top(box.left() + 8, box.top() + 8, box.width() - 16, 52);
    const QRectF bottom(box.left() + 8, box.bottom() - 60, box.width() - 16, 52);
    p.setBrush(QColor(44, 110, 78));
    p.setPen(QPen(QColor(28, 70, 50), 1.2));
    p.drawRoundedRect(top, 4, 4);
    p.setBrush(QColor(40, 90, 150));
    p.setPen(QPen(QColor(24, 56, 96), 1.2));
    p.drawRoundedRect(bottom, 4, 4);
    // In a box 200 wide the pitch is 184 / 6 = 30.67, and the first screw's centre lies 8 + 15.33
    // from the left edge. drawSplash works out the same centres for its wires, so a change here
    // has to be made there too.
    const double pitch = top.width() / 6;
    for (int i = 0; i < 6; ++i)
        drawTerminal(p, QPointF(top.left() + pitch * (i + 0.5), top.top() + 20), 24);
    // The pitch is 46 here. The screws sit 32 below the block's top instead of 20, which leaves
    // room for the pin names above them.
    const double pitch4 = bottom.width() / 4;
    for (int i = 0; i < 4; ++i)
        drawTerminal(p, QPointF(bottom.left() + pitch4 * (i + 0.5), bottom.top() + 32), 24);
    p.setPen(QColor(235, 245, 238));
    p.setFont(font(kLatin, 10, QFont::Bold));
    for (int i = 0; i < 6; ++i)
        p.drawText(QRectF(top.left() + pitch * i, top.bottom() - 16, pitch, 14), Qt::AlignCenter,
                   QString::number(i + 1));
    // The index is the terminal's place from the left. drawSplash runs the bus wires to places 0
    // and 1, so A+ and B- have to stay there.
    const char* pins[] = {"A+", "B-", "V+", "GND"};
    p.setPen(QColor(230, 238, 250));
    for (int i = 0; i < 4; ++i)
        p.drawText(QRectF(bottom.left() + pitch4 * i, bottom.top() + 2, pitch4, 14),
                   Qt::AlignCenter, QString::fromLatin1(pins[i]));

    // Printing on the housing under and over the blocks.
    p.setPen(QColor(40, 46, 54));
    p.setFont(font(kLatin, 12, QFont::Bold));
    p.drawText(QRectF(top.left(), top.bottom() + 2, top.width() / 2, 18), Qt::AlignCenter,
               QStringLiteral("CH1 RTD"));
    p.drawText(QRectF(top.center().x(), top.bottom() + 2, top.width() / 2, 18), Qt::AlignCenter,
               QStringLiteral("CH2 RTD"));
    p.drawText(QRectF(bottom.left(), bottom.top() - 20, bottom.width() / 2, 18), Qt::AlignCenter,
               QStringLiteral("RS-485"));
    p.drawText(QRectF(bottom.center().x(), bottom.top() - 20, bottom.width() / 2, 18),
               Qt::AlignCenter, QStringLiteral("24V DC"));

    // Front label with the name, the LEDs and a vent.
    const QRectF label(box.left() + 18, box.top() + 92, box.width() - 36, 196);
    QLinearGradient plate(0, label.top(), 0, label.bottom());
    plate.setColorAt(0, QColor(30, 40, 52));
    plate.setColorAt(1, QColor(18, 24, 32));
    p.setBrush(plate);
    p.setPen(QPen(QColor(12, 16, 22), 1));
    p.drawRoundedRect(label, 6, 6);
    p.setPen(QColor(255, 255, 255));
    p.setFont(font(kLatin, 30, QFont::Bold));
    p.drawText(QRectF(label.left(), label.top() + 12, label.width(), 40), Qt::AlignCenter,
               QStringLiteral("KX72-P"));
    p.setPen(QColor(120, 210, 240));
    p.setFont(font(kLatin, 10, QFont::Bold));
    p.drawText(QRectF(label.left(), label.top() + 52, label.width(), 16), Qt::AlignCenter,
               QStringLiteral("2-CH RTD TRANSMITTER"));
    p.setPen(QPen(QColor(120, 210, 240), 1));
    p.drawLine(QPointF(label.left() + 16, label.top() + 76),
               QPointF(label.right() - 16, label.top() + 76));

    struct Led {
        const char* name;
        QColor color;
    };
    const Led leds[] = {
        {"PWR", QColor(60, 230, 90)}, {"RUN", QColor(255, 200, 40)}, {"COM", QColor(255, 120, 40)}};
    // The lamps are 32 apart, twice the glow's radius, so neighbouring glows touch without
    // overlapping.
    double ly = label.top() + 98;
    for (const Led& led : leds) {
        const QPointF c(label.left() + 32, ly);
        QRadialGradient glow(c, 16);
        // Both stops have the lamp's colour and differ in alpha, so the glow fades out at its
        // radius without an edge.
        glow.setColorAt(0, QColor(led.color.red(), led.color.green(), led.color.blue(), 150));
        glow.setColorAt(1, QColor(led.color.red(), led.color.green(), led.color.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 16, 16);
        p.setBrush(led.color);
        p.setPen(QPen(led.color.darker(160), 1));
        p.drawEllipse(c, 6, 6);
        p.setPen(QColor(220, 228, 236));
        p.setFont(font(kLatin, 13, QFont::Bold));
        // This rectangle ends 128 units from the label's left edge, while the vent starts at 108
        // in a label 164 wide. Names have to stay short, or the slots are drawn over them.
        p.drawText(QRectF(c.x() + 16, ly - 10, 80, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(led.name));
        ly += 32;
    }
    p.setPen(QPen(QColor(70, 84, 100), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        const double vx = label.right() - 56 + i * 9;
        p.drawLine(QPointF(vx, label.top() + 96), QPointF(vx, label.top() + 170));
    }

    // The DIN clip at the bottom edge.
    p.setBrush(QColor(64, 70, 78));
    p.setPen(QPen(QColor(36, 40, 46), 1));
    p.drawRoundedRect(QRectF(box.center().x() - 18, box.bottom() - 2, 36, 10), 3, 3);
}

// scale 2: the same picture drawn with twice the pixels, for a screen at a scale of 2.
QImage drawSplash(bool english, int scale) {
    // A new QImage holds undefined pixels. No fill is needed here because drawBackground paints
    // the whole area first.
    QImage img(800 * scale, 641 * scale, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on all coordinates, pen widths and font sizes are in units of the 800 x 641
    // picture, whatever the scale.
    p.scale(scale, scale);
    drawBackground(p, QRect(0, 0, 800, 641));
    drawTitle(p, english);

    // The rail's 340 is the middle of this box: 150 + 380 / 2.
    const QRectF box(512, 150, 200, 380);
    drawRail(p, 340);

    // Probes first, so that their cables run under nothing but over the background.
    drawProbe(p, QPointF(438, 58), 112, QStringLiteral("PT100"));
    drawProbe(p, QPointF(600, 58), 112, QStringLiteral("PT1000"));

    // Comes after the rail, which it has to cover, and before the wires, whose ends have to lie on
    // its screws.
    drawModule(p, box);

    // Three-wire RTD hook-up: red, red, white into terminals 1-3 and 4-6.
    const double pitch = (box.width() - 16) / 6;
    auto terminal = [&](int i) {
        return QPointF(box.left() + 8 + pitch * (i + 0.5), box.top() + 8 + 20);
    };
    const QColor wires[] = {QColor(220, 40, 40), QColor(220, 40, 40), QColor(245, 245, 245)};
    // The right ends of the glands, x = 594 and x = 756, by the sum in drawProbe. They have to
    // follow the tips and lengths passed to it above.
    const QPointF gland1(438 + 112 - 4 + 48, 58), gland2(600 + 112 - 4 + 48, 58);
    for (int i = 0; i < 3; ++i) {
        // Offsets of -4, 0 and 4 put the wires at y = 54, 58 and 62, within the gland's height of
        // 18.
        const QPointF a = gland1 + QPointF(0, (i - 1) * 4);
        const QPointF b = terminal(i);
        // The second control point lies 70 above the screw, so the wire comes down onto it; the
        // growing first offset fans the curves out.
        drawWire(p, a, b, a + QPointF(40 + i * 6, 10), b + QPointF(-10, -70), wires[i], 3.5);
    }
    for (int i = 0; i < 3; ++i) {
        const QPointF a = gland2 + QPointF(0, (i - 1) * 4);
        const QPointF b = terminal(3 + i);
        // This gland is to the right of its terminals, so the wires drop first and then come in
        // from the right.
        drawWire(p, a, b, a + QPointF(20 + i * 4, 60), b + QPointF(20, -60), wires[i], 3.5);
    }

    // RS-485 pair to a USB adapter on the way to the PC.
    const double pitch4 = (box.width() - 16) / 4;
    // box.bottom() - 60 is the top of the lower block in drawModule. The first two centres are
    // (543, 502) and (589, 502).
    auto busTerminal = [&](int i) {
        return QPointF(box.left() + 8 + pitch4 * (i + 0.5), box.bottom() - 60 + 32);
    };
    const QRectF adapter(560, 574, 150, 46);
    // The pair is drawn before the adapter, whose body then covers the round wire ends that reach
    // into it.
    drawWire(p, busTerminal(0), QPointF(adapter.left() + 40, adapter.top()),
             busTerminal(0) + QPointF(0, 60), QPointF(adapter.left() + 40, adapter.top() - 40),
             QColor(250, 210, 60), 3.5);
    drawWire(p, busTerminal(1), QPointF(adapter.left() + 56, adapter.top()),
             busTerminal(1) + QPointF(0, 56), QPointF(adapter.left() + 56, adapter.top() - 36),
             QColor(60, 160, 255), 3.5);
    p.setPen(QPen(QColor(20, 24, 30), 1));
    p.setBrush(QColor(36, 42, 50));
    p.drawRoundedRect(adapter, 8, 8);
    p.setBrush(QColor(170, 176, 184));
    p.drawRect(QRectF(adapter.right(), adapter.center().y() - 8, 22, 16));
    // The cable ends on the picture's right edge, so it seems to run on outside.
    drawWire(p, QPointF(adapter.right() + 22, adapter.center().y()), QPointF(800, 600),
             QPointF(adapter.right() + 46, adapter.center().y()), QPointF(780, 600),
             QColor(30, 30, 34), 6);
    p.setPen(QColor(230, 236, 244));
    p.setFont(font(kLatin, 12, QFont::Bold));
    p.drawText(adapter, Qt::AlignCenter, QStringLiteral("USB - RS-485"));
    return img;
}

// The icon: the module's silhouette, two terminals on top, a thermometer on its face.
QImage drawIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // New pixels are undefined, and the area outside the rounded square has to be transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out on 256 units. The divisor is a double because whole-number division
    // would give 0 for the sizes below 256.
    p.scale(size / 256.0, size / 256.0);

    QLinearGradient bg(0, 0, 0, 256);
    bg.setColorAt(0, QColor(22, 70, 120));
    bg.setColorAt(1, QColor(14, 40, 72));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    const QRectF body(58, 46, 140, 172);
    p.setBrush(QColor(236, 240, 244));
    p.drawRoundedRect(body, 16, 16);
    p.setBrush(QColor(44, 140, 90));
    p.drawRoundedRect(QRectF(66, 54, 124, 34), 6, 6);
    p.setBrush(QColor(240, 244, 248));
    // The two screws lie 36 units to either side of the icon's middle line at 128.
    for (double x : {92.0, 164.0}) p.drawEllipse(QPointF(x, 71), 11, 11);

    // Thermometer: stem and bulb, red column.
    p.setBrush(QColor(24, 32, 44));
    p.drawRoundedRect(QRectF(116, 100, 24, 78), 12, 12);
    p.drawEllipse(QPointF(128, 184), 22, 22);
    // The red shapes are smaller than the dark ones under them, which leaves a rim of 6 units at
    // the stem and 7 at the bulb.
    p.setBrush(QColor(232, 56, 48));
    p.drawRoundedRect(QRectF(122, 120, 12, 60), 6, 6);
    p.drawEllipse(QPointF(128, 184), 15, 15);
    // The marks are 5 units high: 0.94 of a pixel at size 48, but only 0.63 at size 32, where they
    // would blur.
    if (size >= 48) {
        p.setBrush(QColor(24, 32, 44));
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(146, 112 + i * 18, 16, 5));
    }
    return img;
}

bool save(const QImage& img, const QString& path) {
    if (img.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace
}  // namespace kx72

int main(int argc, char** argv) {
    // Has to happen before the application object is built, which reads the variable. The
    // offscreen platform needs no display; a value set by the caller stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes the options it knows out of argc and argv here, so the check below counts what is
    // left. Fonts need this object to exist.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (bool english : {false, true}) {
        for (int scale : {1, 2}) {
            const QString name = QStringLiteral("splash%1%2.png")
                                     .arg(english ? QStringLiteral("-en") : QString(),
                                          scale == 2 ? QStringLiteral("@2x") : QString());
            // The save stands before && so that it runs even after an earlier one failed; one
            // failure still makes the exit code 1.
            ok = kx72::save(kx72::drawSplash(english, scale), out.filePath(name)) && ok;
        }
    }
    // 96 and 512 are the 2x forms of 48 and 256; the others double into the next size.
    for (int size : {16, 24, 32, 48, 64, 96, 128, 256, 512})
        ok = kx72::save(kx72::drawIcon(size),
                        out.filePath(QStringLiteral("icon-%1.png").arg(size))) &&
             ok;
    return ok ? 0 : 1;
}
