// drawbitmaps OUTDIR: draws the program's bitmaps as OUTDIR/<id>.png.
// Flat pictures in a few colours: a glyph in the state colour (normal,
// highlighted orange, pressed dark orange, disabled grey) on a clear ground.
// Clear pixels hold the colour the program keys out for that bitmap (4, the
// magenta of the toolbars and image buttons, or 15, pale grey) with alpha 0,
// so the pictures look right keyed or blended.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// Paints the pictures one by one with QPainter and writes each as a PNG named after its number.
// main sets the output directory first, because every write builds its path from that shared
// string and raises a shared counter that is printed at the end. Drawing functions know only a
// painter and mostly a colour; wrappers around them choose the number, size, key colour, scale and
// button state, then hand a closure to save or, for pictures without clear pixels, to saveOpaque.
// The closures run before those calls return, so capturing locals by reference is sound. Painter
// settings carry over from one helper to the next within a picture, so the order of calls inside a
// glyph matters.
enum class State { Normal, Hilite, Pressed, Disabled };

// This and the pale grey below serve only as the key handed to save; no glyph paints with them. An
// opaque pixel in a key colour would vanish wherever the picture is shown by keying instead of
// blending.
const QColor kMagenta(255, 0, 255);    // colour 4
const QColor kPaleGrey(192, 192, 192); // colour 15
const QColor kNavy(0x1f, 0x3f, 0x66);
// Besides being a paint, this is what stateColor returns for the normal state, and framedTick,
// framedCross and the red cross of 380 compare against it to recognise that state.
const QColor kBlue(0x2b, 0x5c, 0x8a);
const QColor kOrange(0xf0, 0x87, 0x0a);
const QColor kDarkOrange(0xb8, 0x5c, 0x00);
const QColor kGrey(0xa3, 0xa3, 0xa3);
const QColor kGreen(0x2e, 0x8b, 0x3e);
const QColor kRed(0xc0, 0x39, 0x2b);
const QColor kWhite(255, 255, 255);

QColor stateColor(State s) {
    switch (s) {
    case State::Hilite: return kOrange;
    case State::Pressed: return kDarkOrange;
    case State::Disabled: return kGrey;
    // Normal lands here, and the return in the default branch also gives the function a value on
    // every path.
    default: return kBlue;
    }
}

using Glyph = std::function<void(QPainter&, QColor)>;

// Set once in main before the first picture is drawn; save and saveOpaque put a slash and the
// number behind it.
QString gOut;
int gCount = 0;

// Draws into a clear image; clear pixels get the key colour with alpha 0.
void save(int id, int w, int h, QColor key, const std::function<void(QPainter&)>& draw) {
    // Painting happens in the premultiplied format, which QPainter blends into quickly. It cannot
    // hold a colour at alpha 0, though, so the key colour has to wait for the conversion further
    // down.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the ground would not be clear and
    // the alpha test below would miss it.
    img.fill(Qt::transparent);
    {
        // The braces end the painter's life before the image is converted, so that all drawing is
        // finished and the image is no longer being painted on. Antialiasing is switched on here
        // for every picture; a draw function may switch it off again, as calendarSmall does.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
    }
    // Plain ARGB32 keeps colour and alpha apart, as PNG does, so a pixel can be fully clear and
    // still carry the key's red, green and blue.
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    // QColor::rgb sets alpha to 255; the mask strips it. Magenta becomes 0x00FF00FF and pale grey
    // 0x00C0C0C0, each ready to be stored as a clear pixel.
    const QRgb k = key.rgb() & 0xFFFFFF;
    for (int y = 0; y < h; ++y) {
        // ARGB32 uses one 32-bit QRgb per pixel, which makes the cast valid. Only pixels at alpha
        // 0 are changed below; the half-clear pixels of antialiased edges keep their own colour
        // and alpha.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0) line[x] = k;  // alpha 0
    }
    const QString file = gOut + "/" + QString::number(id) + ".png";
    // A picture that cannot be written ends the whole run with status 1, so the closing count is
    // not printed after such a failure.
    if (!out.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        std::exit(1);
    }
    ++gCount;
}

// An opaque picture (no clear pixels).
void saveOpaque(int id, int w, int h, const std::function<void(QPainter&)>& draw) {
    // RGB32 has no alpha channel, so this path needs neither a key colour nor the pass over clear
    // pixels that save makes.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kWhite);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
    }
    img.save(gOut + "/" + QString::number(id) + ".png", "PNG");
    ++gCount;
}

QFont sans(double px, bool bold = true) {
    QFont f("Liberation Sans");
    // Sizes are in pixels, not points, so the result does not depend on screen resolution. Qt
    // takes a whole number here: the small logo asks for 20 * 0.4 = 8 and the large one for 40.
    // Inside a scaled painter the text shrinks or grows with the glyph.
    f.setPixelSize(int(std::lround(px)));
    f.setBold(bold);
    return f;
}

void fillRound(QPainter& p, QRectF r, double rad, QColor c) {
    // The painter is left without a pen and with c as its brush. padlock, arrival, printer and
    // floppy count on that: they change only the brush afterwards and draw shapes that must not
    // get an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, rad, rad);
}

QPen pen(QColor c, double w, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPen pn(c, w);
    // A round cap reaches half the pen width beyond each end of a line. Callers pass FlatCap where
    // the ends must stay put: in plusSign the arms run from 3 to 21 with a width of 4.5, and round
    // caps would stretch them to 0.75 and 23.25.
    pn.setCapStyle(cap);
    pn.setJoinStyle(Qt::RoundJoin);
    return pn;
}

void tick(QPainter& p, QPointF at, double s, QColor c, double w) {
    // The point at is the upper left corner of the mark and s its width. For at (14, 11) and s 6
    // the stroke runs from (14, 14) down to (16.1, 16.1) and up to (20, 11). Pen and brush stay
    // changed afterwards, so callers set their own pen before drawing on.
    p.setPen(pen(c, w));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(at + QPointF(0, s * 0.5));
    path.lineTo(at + QPointF(s * 0.35, s * 0.85));
    path.lineTo(at + QPointF(s, 0));
    p.drawPath(path);
}

// ---- Glyphs of the main toolbar, drawn on a 48 x 48 field -------------------------------
void checkList(QPainter& p, QColor c) {
    fillRound(p, QRectF(9, 4, 30, 40), 3, c);
    fillRound(p, QRectF(12, 7, 24, 34), 1.5, kWhite);
    for (int i = 0; i < 3; ++i) {
        double y = 11 + i * 10;
        tick(p, QPointF(14, y), 6, c, 2.2);
        // Needed in every pass, because tick has just left its own thinner pen in the painter.
        p.setPen(pen(c, 2.4));
        p.drawLine(QPointF(23, y + 3.5), QPointF(33, y + 3.5));
    }
}

// kind 0 day, 1 week, 2 month.
void calendar(QPainter& p, QColor c, int kind) {
    // The day variant returns early and leaves a pen in colour c behind, while the week and month
    // variants end without a pen. A caller that draws on top must therefore set its own pen, as
    // the pictures 130, 133 and 135 do.
    fillRound(p, QRectF(5, 8, 38, 36), 3, c);
    fillRound(p, QRectF(8, 17, 32, 24), 1, kWhite);
    p.setPen(pen(c, 3));
    p.drawLine(QPointF(15, 4), QPointF(15, 11));
    p.drawLine(QPointF(33, 4), QPointF(33, 11));
    p.setPen(Qt::NoPen);
    if (kind == 0) {
        p.setPen(c);
        p.setFont(sans(19));
        p.drawText(QRectF(8, 17, 32, 25), Qt::AlignCenter, "1");
        return;
    }
    // A grid of 7 columns and 4 rows of cells.
    const double cw = 32.0 / 7, ch = 24.0 / 4;
    // Each cell is 32 / 7, about 4.57, wide and 6 high, and is drawn 0.8 smaller on every side,
    // which leaves a gap of 1.6 between neighbours. The last column ends at 39.2, just inside the
    // white area's edge at 40.
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 7; ++col) {
            QRectF cell(8 + col * cw + 0.8, 17 + r * ch + 0.8, cw - 1.6, ch - 1.6);
            // The month shows all cells in full colour. The week shows only the second row that
            // way, and the other rows fade to an alpha of 70 out of 255.
            bool strong = kind == 2 || r == 1;
            QColor cc = c;
            if (!strong) cc.setAlpha(70);
            p.setBrush(cc);
            p.drawRect(cell);
        }
}

void clipboard(QPainter& p, QColor c) {
    fillRound(p, QRectF(8, 7, 32, 38), 3, c);
    fillRound(p, QRectF(12, 12, 24, 29), 1, kWhite);
    fillRound(p, QRectF(17, 3, 14, 8), 2, c);
    fillRound(p, QRectF(21, 5, 6, 3), 1, kWhite);
    p.setPen(pen(c, 2.4));
    // Four lines at y 18, 24, 30 and 36; the last one stops at x 26 instead of 32, like the end of
    // a paragraph.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(16, 18 + i * 6), QPointF(i == 3 ? 26 : 32, 18 + i * 6));
}

void barChart(QPainter& p, QColor c) {
    p.setPen(pen(c, 3));
    p.drawLine(QPointF(6, 42), QPointF(42, 42));
    p.drawLine(QPointF(6, 6), QPointF(6, 42));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The three bars differ in height but all end at y 40, so they stand on one level just above
    // the base line, whose stroke of width 3 around y 42 begins at 40.5. A bar with a new height
    // needs its top moved to match.
    p.drawRect(QRectF(11, 28, 7, 12));
    p.drawRect(QRectF(21, 18, 7, 22));
    p.drawRect(QRectF(31, 9, 7, 31));
}

void person(QPainter& p, QPointF at, double s, QColor c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The point at is the middle of the figure's top edge and s its full height. The head covers
    // 0.06 to 0.5 of s. The shoulder curve, pulled by control points at 0.5, peaks at 0.625, so an
    // eighth of the height stays free as a neck gap.
    p.drawEllipse(QPointF(at.x(), at.y() + s * 0.28), s * 0.22, s * 0.22);
    QPainterPath body;
    body.moveTo(at.x() - s * 0.42, at.y() + s);
    body.cubicTo(at.x() - s * 0.42, at.y() + s * 0.5, at.x() + s * 0.42, at.y() + s * 0.5,
                 at.x() + s * 0.42, at.y() + s);
    body.closeSubpath();
    p.drawPath(body);
}

void personsTicked(QPainter& p, QColor c) {
    for (int i = 0; i < 3; ++i) {
        // Rows begin at 3, 17.5 and 32; with a height of 13 the last figure ends at 45, inside the
        // field of 48.
        double y = 3 + i * 14.5;
        person(p, QPointF(12, y), 13, c);
        tick(p, QPointF(24, y + 2), 9, c, 2.6);
        p.setPen(pen(c, 2.4));
        p.drawLine(QPointF(36, y + 8), QPointF(43, y + 8));
    }
}

void padlock(QPainter& p, QColor c) {
    p.setPen(pen(c, 5, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle(QPointF(15, 22));
    shackle.lineTo(15, 15);
    // Qt measures angles counter-clockwise from three o'clock, so a start of 180 with a sweep of
    // -180 goes from the left end over the top to the right. The box is centred on (24, 15), which
    // makes the arc begin exactly at (15, 15), where the line before it ends.
    shackle.arcTo(QRectF(15, 5, 18, 20), 180, -180);
    shackle.lineTo(33, 22);
    p.drawPath(shackle);
    // Drawn after the shackle, whose ends reach y 22, so that the body starting at 21 covers them
    // and no seam shows.
    fillRound(p, QRectF(9, 21, 30, 23), 3, c);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(24, 30), 3.5, 3.5);
    p.drawRect(QRectF(22.5, 30, 3, 8));
}

void questionBubble(QPainter& p, QColor c) {
    QPainterPath b;
    b.addRoundedRect(QRectF(4, 5, 40, 30), 7, 7);
    QPainterPath tail(QPointF(13, 33));
    tail.lineTo(10, 44);
    tail.lineTo(23, 33);
    tail.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The tail begins at y 33, inside the bubble that reaches down to 35. Merging the two outlines
    // fills that overlap once; placed in a single path under the default odd-even rule, the shared
    // strip would cancel out and stay clear.
    p.drawPath(b.united(tail));
    p.setPen(kWhite);
    p.setFont(sans(24));
    p.drawText(QRectF(4, 5, 40, 30), Qt::AlignCenter, "?");
}

void envelope(QPainter& p, QColor c) {
    fillRound(p, QRectF(4, 10, 40, 28), 2.5, c);
    p.setPen(pen(kWhite, 2.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath flap(QPointF(7, 13));
    flap.lineTo(24, 27);
    flap.lineTo(41, 13);
    p.drawPath(flap);
    p.drawLine(QPointF(7, 35), QPointF(18, 25));
    p.drawLine(QPointF(41, 35), QPointF(30, 25));
}

// A glyph drawn on a field of `field` pixels scaled into w x h; pressed pictures
// sit one pixel lower right, as a pressed button does.
void glyphBitmap(int id, int w, int h, double field, QColor key, State s, const Glyph& g) {
    save(id, w, h, key, [&](QPainter& p) {
        // The smaller side sets the scale so the glyph keeps its proportions, and the translation
        // centres it along the longer side. A mailbox row picture of 13 x 12 on a field of 48 gets
        // a scale of 0.25 and a shift of half a pixel to the right.
        double scale = std::min(w, h) / field;
        p.translate((w - field * scale) / 2, (h - field * scale) / 2);
        // This must come before the scaling, so that the shift is one whole pixel of the finished
        // picture. After it, the shift would count in field units, a quarter of a pixel at a scale
        // of 0.25.
        if (s == State::Pressed) p.translate(1, 1);
        p.scale(scale, scale);
        g(p, stateColor(s));
    });
}

// The four pictures of a toolbar button from first id on; disabledId 0: none.
void toolbarSet(int first, int disabledId, int size, QColor key, const Glyph& g) {
    // The first three numbers are consecutive, but the disabled picture's number is passed
    // separately because some sets have no room for it: 225 to 227 is followed directly by the
    // next set at 228.
    glyphBitmap(first, size, size, 48, key, State::Normal, g);
    glyphBitmap(first + 1, size, size, 48, key, State::Hilite, g);
    glyphBitmap(first + 2, size, size, 48, key, State::Pressed, g);
    if (disabledId) glyphBitmap(disabledId, size, size, 48, key, State::Disabled, g);
}

// ---- The large round clocking buttons (72 x 72) -----------------------------------------
enum class Mark { Start, Next, Stop };

void roundButton(int id, QColor base, State s, Mark m) {
    save(id, 72, 72, kMagenta, [&](QPainter& p) {
        // The base colour plays no part in the disabled state, which is grey for every button. 307
        // and 311 therefore differ only in their white mark, though one is called with green and
        // the other with red.
        QColor fill = base;
        if (s == State::Hilite) fill = base.lighter(118);
        if (s == State::Pressed) fill = base.darker(125);
        if (s == State::Disabled) fill = kGrey;
        QPointF ctr(36, 36);
        // The centre moves instead of the painter, and every shape below is placed relative to it.
        // The pressed rim then reaches 37 + 33 = 70, still inside the 72 pixels.
        if (s == State::Pressed) ctr += QPointF(1, 1);
        p.setPen(Qt::NoPen);
        // The dark disc of radius 33 goes first and the face of radius 30 over it, which leaves a
        // rim 3 pixels wide.
        p.setBrush(fill.darker(130));
        p.drawEllipse(ctr, 33, 33);
        p.setBrush(fill);
        p.drawEllipse(ctr, 30, 30);
        if (s == State::Hilite) {
            // The ring is stroked along the rim's outer edge, from radius 31.5 to 34.5. It ends at
            // 70.5 on the right, so it is not cut off.
            p.setPen(pen(kOrange, 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(ctr, 33, 33);
        }
        // Clears the orange pen of the highlighted state; otherwise the white mark would get an
        // orange outline there.
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        if (m == Mark::Start) {
            QPolygonF tri{ctr + QPointF(-9, -14), ctr + QPointF(15, 0), ctr + QPointF(-9, 14)};
            p.drawPolygon(tri);
        } else if (m == Mark::Next) {
            // The triangle spans -13 to 7 around the centre and the bar 8 to 14, so the pair as a
            // whole sits nearly in the middle.
            QPolygonF tri{ctr + QPointF(-13, -13), ctr + QPointF(7, 0), ctr + QPointF(-13, 13)};
            p.drawPolygon(tri);
            p.drawRect(QRectF(ctr.x() + 8, ctr.y() - 13, 6, 26));
        } else {
            p.drawRoundedRect(QRectF(ctr.x() - 12, ctr.y() - 12, 24, 24), 3, 3);
        }
    });
}

void paperClip(QPainter& p, QColor c) {
    // Drawn on an 18 x 30 field.
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(12, 10));
    path.lineTo(12, 22);
    // Negative sweeps run clockwise. This one starts at (12, 22), where the line above ended, and
    // passes through the bottom of the box to (6, 22), from where the next wire goes up.
    path.arcTo(QRectF(6, 18, 6, 8), 0, -180);
    path.lineTo(6, 7);
    path.arcTo(QRectF(4, 2, 10, 10), 180, -180);
    path.lineTo(14, 23);
    path.arcTo(QRectF(3, 18, 11, 10), 0, -180);
    path.lineTo(3, 12);
    p.drawPath(path);
}

void clipSet() {
    for (auto [id, s] : {std::pair{308, State::Normal}, {309, State::Hilite}, {310, State::Pressed}}) {
        // The copy s = s is needed because a structured binding may not be captured by reference
        // in a lambda before C++20. The wire is already drawn in pixels of the 18 x 30 picture, so
        // only the pressed shift is applied and no scale.
        save(id, 18, 30, kMagenta, [&, s = s](QPainter& p) {
            if (s == State::Pressed) p.translate(1, 1);
            paperClip(p, s == State::Normal ? QColor(0x50, 0x5a, 0x64) : stateColor(s));
        });
    }
}

// ---- Program pictures --------------------------------------------------------------------
void clockFace(QPainter& p, QPointF c, double r, QColor ring, QColor face, QColor hands) {
    // The ring is a full disc with the face laid over it at 0.82 of the radius. When both have the
    // same colour, as in the program icon, they merge into one plain disc.
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(c, r, r);
    p.setBrush(face);
    p.drawEllipse(c, r * 0.82, r * 0.82);
    p.setPen(pen(hands, std::max(1.0, r * 0.08)));
    // Stepping by 3 gives only the marks at twelve, three, six and nine. The angle is i times 30
    // degrees; with y growing downwards, (sin, -cos) starts at the top and turns clockwise, so i =
    // 3 yields (1, 0), the right side.
    for (int i = 0; i < 12; i += 3) {
        double a = i * M_PI / 6;
        p.drawLine(c + QPointF(std::sin(a), -std::cos(a)) * r * 0.62,
                   c + QPointF(std::sin(a), -std::cos(a)) * r * 0.72);
    }
    // The lower limits keep the strokes visible on small clocks: at radius 10 the hands would be
    // 1.2 wide and are raised to 1.5, and the marks rise from 0.8 to 1.
    p.setPen(pen(hands, std::max(1.5, r * 0.12)));
    p.drawLine(c, c + QPointF(0, -r * 0.55));
    p.drawLine(c, c + QPointF(r * 0.4, r * 0.12));
}

void programIcon() {
    save(1, 32, 32, kPaleGrey, [](QPainter& p) {
        fillRound(p, QRectF(1, 1, 30, 30), 6, kBlue);
        clockFace(p, QPointF(16, 16), 12, kWhite, kWhite, kNavy);
    });
}

void splash() {
    saveOpaque(2, 128, 64, [](QPainter& p) {
        QLinearGradient g(0, 0, 0, 64);
        g.setColorAt(0, kBlue);
        g.setColorAt(1, kNavy);
        p.fillRect(QRect(0, 0, 128, 64), g);
        clockFace(p, QPointF(30, 32), 20, kWhite, QColor(0xe8, 0xf0, 0xf8), kNavy);
        p.setPen(kWhite);
        p.setFont(sans(20));
        p.drawText(QRectF(55, 14, 72, 28), Qt::AlignLeft | Qt::AlignVCenter, "PYX32");
        p.setPen(pen(kOrange, 2, Qt::FlatCap));
        p.drawLine(QPointF(56, 44), QPointF(120, 44));
    });
}

void logo(int id, int w, int h) {
    save(id, w, h, kPaleGrey, [w, h](QPainter& p) {
        // All measures follow the height; the width only bounds the text and the line under it. At
        // 250 x 100 the clock has radius 42 and the text starts at x 102; at 60 x 20 these become
        // 8.4 and 20.4.
        double r = h * 0.42;
        clockFace(p, QPointF(h * 0.5, h * 0.5), r, kBlue, kWhite, kNavy);
        p.setPen(kNavy);
        p.setFont(sans(h * 0.4));
        QRectF text(h * 1.02, 0, w - h * 1.02, h * 0.78);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, "PYX32");
        // The underline is 4 wide on the large logo. On the small one 4 percent of the height
        // would be 0.8, so the lower limit of 1.5 applies.
        p.setPen(pen(kOrange, std::max(1.5, h * 0.04), Qt::FlatCap));
        p.drawLine(QPointF(h * 1.06, h * 0.74), QPointF(w - h * 0.1, h * 0.74));
    });
}

void loginPicture() {
    saveOpaque(68, 60, 61, [](QPainter& p) {
        QLinearGradient g(0, 0, 0, 61);
        g.setColorAt(0, QColor(0xe6, 0xee, 0xf7));
        g.setColorAt(1, QColor(0xc4, 0xd6, 0xea));
        p.fillRect(QRect(0, 0, 60, 61), g);
        clockFace(p, QPointF(27, 26), 19, kBlue, kWhite, kNavy);
        // A key across the lower right corner.
        p.save();
        // The key is drawn lying flat around its own origin and then moved and turned. Qt's
        // positive angles turn clockwise on screen, so -35 lifts the end with the bits towards the
        // upper right.
        p.translate(44, 47);
        p.rotate(-35);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawEllipse(QPointF(-7, 0), 6, 6);
        p.drawRect(QRectF(-2, -2, 14, 4));
        p.drawRect(QRectF(8, 2, 2.5, 4));
        p.drawRect(QRectF(4, 2, 2.5, 3));
        // The picture is opaque, so the hole in the key cannot be cut out. It is painted in the
        // gradient's lower end colour, and a change to that colour has to be made here as well.
        p.setBrush(QColor(0xc4, 0xd6, 0xea));
        p.drawEllipse(QPointF(-8, 0), 2.2, 2.2);
        p.restore();
    });
}

// ---- Pictures of the dialogs -------------------------------------------------------------
void arrival(QPainter& p, QColor c) {  // a door with an arrow going in
    fillRound(p, QRectF(24, 4, 18, 40), 2, c);
    p.setBrush(kWhite);
    // No outline appears around the door knob because fillRound has already taken the pen away.
    p.drawEllipse(QPointF(28, 25), 1.8, 1.8);
    p.setPen(pen(c, 4));
    p.drawLine(QPointF(4, 24), QPointF(18, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{QPointF(14, 16), QPointF(22, 24), QPointF(14, 32)});
}

void change(QPainter& p, QColor c) {  // two arrows swapping
    p.setPen(pen(c, 4));
    p.drawLine(QPointF(6, 16), QPointF(34, 16));
    p.drawLine(QPointF(42, 32), QPointF(14, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{QPointF(32, 8), QPointF(43, 16), QPointF(32, 24)});
    p.drawPolygon(QPolygonF{QPointF(16, 24), QPointF(5, 32), QPointF(16, 40)});
}

void clockMark(QPainter& p, QColor c) {  // a clock with a tick: the day is done
    clockFace(p, QPointF(22, 24), 19, c, kWhite, c);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(36, 36), 10, 10);
    tick(p, QPointF(31, 32), 10, kWhite, 2.6);
}

void calendarSmall() {  // 74: the calendar button, 14 x 14
    save(74, 14, 14, kPaleGrey, [](QPainter& p) {
        // Whole-pixel rectangles replace smooth shapes at this size. The two rows of three cells
        // are 2 x 2 pixels each, and the middle one of the lower row, at (6, 9), is red.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(1, 2, 12, 11), kBlue);
        p.fillRect(QRect(2, 5, 10, 7), kWhite);
        p.fillRect(QRect(3, 1, 2, 2), kBlue);
        p.fillRect(QRect(9, 1, 2, 2), kBlue);
        for (int y : {6, 9})
            for (int x : {3, 6, 9}) p.fillRect(QRect(x, y, 2, 2), x == 6 && y == 9 ? kRed : kBlue);
    });
}

void calendarStart() {  // 131: a calendar sheet with a circled start arrow, 42 x 42
    save(131, 42, 42, kPaleGrey, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(3, 6, 30, 28), 3, 3);
        p.setBrush(kWhite);
        p.drawRect(QRectF(5, 13, 26, 19));
        p.setBrush(kNavy);
        for (int x : {9, 25}) p.drawRoundedRect(QRectF(x, 2, 3, 8), 1.5, 1.5);
        p.setBrush(kBlue);
        // The columns start at x 7, 13, 19 and 25 and the rows at 15, 20.5 and 26. The last cell
        // ends at (29, 29.5), inside the white sheet; the green disc drawn next covers the lower
        // right cells on purpose of the order.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) p.drawRect(QRectF(7 + col * 6, 15 + row * 5.5, 4, 3.5));
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(30, 30), 11, 11);
        p.setBrush(kWhite);
        p.drawPolygon(QPolygonF{QPointF(26, 23.5), QPointF(26, 36.5), QPointF(36.5, 30)});
    });
}

void downArrow(QPainter& p, QColor c) {  // on a 17 x 20 field
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{QPointF(3.5, 7), QPointF(13.5, 7), QPointF(8.5, 13)});
}

void history(QPainter& p, QColor c) {  // on a 17 x 20 field: a clock turning back
    p.setPen(pen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, hence the factor 16. The arc starts at 120 degrees
    // and runs 300 counter-clockwise to 60, leaving a gap at the top; the arrowhead below sits at
    // its starting end, on the upper left.
    p.drawArc(QRectF(2.5, 4.5, 12, 12), 120 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{QPointF(1.5, 4), QPointF(6.5, 5), QPointF(3, 9)});
    p.setPen(pen(c, 1.5));
    p.drawLine(QPointF(8.5, 10.5), QPointF(8.5, 7));
    p.drawLine(QPointF(8.5, 10.5), QPointF(11, 12));
}

void magnifier(QPainter& p, QColor c, double s) {  // on an s x s field
    // Pen widths and positions are all fractions of s, so the function needs no painter scale, and
    // s should equal the picture's side. The handle starts at 0.62, just beyond the lens, whose
    // edge lies at about 0.60 on the diagonal.
    p.setPen(pen(c, s * 0.12));
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.26, s * 0.26);
    p.setPen(pen(c, s * 0.17));
    p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.88, s * 0.88));
}

void smallSet(int first, int w, int h, const std::function<void(QPainter&, QColor)>& g) {
    for (int i = 0; i < 3; ++i) {
        // Fixes the order of the numbers: first is normal, first + 1 highlighted, first + 2
        // pressed. Unlike glyphBitmap nothing is scaled here, so g has to draw in the real pixels
        // of w x h.
        State s = i == 0 ? State::Normal : i == 1 ? State::Hilite : State::Pressed;
        save(first + i, w, h, kMagenta, [&](QPainter& p) {
            if (s == State::Pressed) p.translate(1, 1);
            g(p, stateColor(s));
        });
    }
}

void splitBar(QPainter& p, QColor c) {  // one bar cut into three parts
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(4, 8, 40, 10));
    // The parts are 14, 10 and 10 wide with gaps of 3, which adds up to the 40 of the uncut bar
    // above, from x 4 to 44.
    p.drawRect(QRectF(4, 30, 14, 10));
    p.drawRect(QRectF(21, 30, 10, 10));
    p.drawRect(QRectF(34, 30, 10, 10));
    p.setPen(pen(c, 2));
    p.drawLine(QPointF(11, 20), QPointF(11, 28));
    p.drawLine(QPointF(26, 20), QPointF(26, 28));
    p.drawLine(QPointF(39, 20), QPointF(39, 28));
}


// ---- Small toolbar glyphs, drawn on a 24 x 24 field --------------------------------------
void arrowH(QPainter& p, QColor c, bool left, bool bar) {
    // The right-hand shapes mirror the left ones at x = 12, so each coordinate is 24 minus its
    // partner. With a bar the triangle moves from 5..16 to 7..17, which leaves one pixel between
    // its tip and the bar at 3..6.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (left)
        p.drawPolygon(QPolygonF{QPointF(bar ? 7 : 5, 12), QPointF(bar ? 17 : 16, 4), QPointF(bar ? 17 : 16, 20)});
    else
        p.drawPolygon(QPolygonF{QPointF(bar ? 17 : 19, 12), QPointF(bar ? 7 : 8, 4), QPointF(bar ? 7 : 8, 20)});
    if (bar) p.drawRect(QRectF(left ? 3 : 18, 4, 3, 16));
}

void arrowV(QPainter& p, QColor c, bool up, bool bar) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (up)
        p.drawPolygon(QPolygonF{QPointF(12, bar ? 7 : 5), QPointF(4, bar ? 17 : 16), QPointF(20, bar ? 17 : 16)});
    else
        p.drawPolygon(QPolygonF{QPointF(12, bar ? 17 : 19), QPointF(4, bar ? 7 : 8), QPointF(20, bar ? 7 : 8)});
    // As in arrowH, the bar stands one unit beyond the tip: it covers y 3 to 6 above an upward tip
    // at 7, or 18 to 21 below a downward tip at 17.
    if (bar) p.drawRect(QRectF(4, up ? 3 : 18, 16, 3));
}

void printer(QPainter& p, QColor c, bool second) {
    fillRound(p, QRectF(7, 2, 10, 7), 1, c);
    fillRound(p, QRectF(2, 8, 20, 9), 2, c);
    fillRound(p, QRectF(6, 14, 12, 8), 1, c);
    p.setBrush(kWhite);
    p.drawRect(QRectF(8, 16, 8, 4.5));
    p.drawEllipse(QPointF(18.5, 11), 1.2, 1.2);
    if (second) {
        p.setPen(c);
        p.setFont(sans(8));
        p.drawText(QRectF(8, 15, 8, 7), Qt::AlignCenter, "2");
    }
}

void sheet(QPainter& p, QColor c) {
    // The outline is filled white, so a sheet hides whatever lies beneath it; the copy picture of
    // the label wizard relies on this. Afterwards the pen has colour c and the brush is white,
    // which newSheet replaces before adding its disc.
    p.setPen(pen(c, 1.8));
    p.setBrush(kWhite);
    QPainterPath path(QPointF(5, 2));
    path.lineTo(14, 2);
    path.lineTo(19, 7);
    path.lineTo(19, 22);
    path.lineTo(5, 22);
    path.closeSubpath();
    p.drawPath(path);
}

void newSheet(QPainter& p, QColor c) {
    sheet(p, c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(17, 17), 6, 6);
    p.setPen(pen(kWhite, 2));
    p.drawLine(QPointF(17, 14), QPointF(17, 20));
    p.drawLine(QPointF(14, 17), QPointF(20, 17));
}

void listSheet(QPainter& p, QColor c) {
    sheet(p, c);
    p.setPen(pen(c, 1.6));
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(8, 8 + i * 3.5), QPointF(16, 8 + i * 3.5));
}

void plusSign(QPainter& p, QColor c) {
    p.setPen(pen(c, 4.5, Qt::FlatCap));
    p.drawLine(QPointF(12, 3), QPointF(12, 21));
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
}

void pauseSign(QPainter& p, QColor c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(6, 4, 4, 16));
    p.drawRect(QRectF(14, 4, 4, 16));
}

void crossSign(QPainter& p, QColor c) {
    p.setPen(pen(c, 4));
    p.drawLine(QPointF(5, 5), QPointF(19, 19));
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
}

void scissors(QPainter& p, QColor c) {
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(6, 18), 3.5, 3.5);
    p.drawEllipse(QPointF(18, 18), 3.5, 3.5);
    p.drawLine(QPointF(8.5, 15.5), QPointF(17, 3));
    p.drawLine(QPointF(15.5, 15.5), QPointF(7, 3));
}

void coins(QPainter& p, QColor c) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(c);
        // The coins are stacked from the bottom up, at y 14, 9 and 4, each 8 high, and each
        // overlaps the one before it.
        p.drawEllipse(QRectF(4, 14 - i * 5, 16, 8));
        if (i < 2) {
            p.setBrush(kWhite);
            // A thin white line parts a coin from the next one. For i = 0 it lies at 17.5, just
            // under the next coin's lower edge at 17, so that coin does not cover it. The top coin
            // has no successor and carries the percent sign instead.
            p.drawRect(QRectF(4, 17.5 - i * 5, 16, 0.8));
        }
    }
    p.setPen(kWhite);
    p.setFont(sans(7));
    p.drawText(QRectF(4, 4, 16, 8), Qt::AlignCenter, "%");
}

void smallClock(QPainter& p, QColor c) { clockFace(p, QPointF(12, 12), 10, c, kWhite, c); }

void floppy(QPainter& p, QColor c) {
    fillRound(p, QRectF(3, 3, 18, 18), 2, c);
    p.setBrush(kWhite);
    p.drawRect(QRectF(7, 3, 10, 6));
    p.drawRect(QRectF(6, 13, 12, 8));
    p.setBrush(c);
    p.drawRect(QRectF(13, 4, 2.5, 4));
}

void smallPerson(QPainter& p, QColor c) { person(p, QPointF(12, 1), 22, c); }

void structureCopy(QPainter& p, QColor c) {
    p.setPen(pen(c, 1.8));
    p.drawLine(QPointF(6, 7), QPointF(6, 18));
    p.drawLine(QPointF(6, 12), QPointF(12, 12));
    p.drawLine(QPointF(6, 18), QPointF(12, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(2, 2, 8, 6));
    p.drawRect(QRectF(12, 9, 8, 6));
    p.drawRect(QRectF(12, 15.5, 8, 6));
}

void sortOrder(QPainter& p, QColor c) {
    p.setPen(c);
    p.setFont(sans(9));
    p.drawText(QRectF(1, 1, 12, 11), Qt::AlignCenter, "A");
    p.drawText(QRectF(1, 12, 12, 11), Qt::AlignCenter, "Z");
    p.setPen(pen(c, 2));
    p.drawLine(QPointF(17, 3), QPointF(17, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{QPointF(17, 22), QPointF(13, 16), QPointF(21, 16)});
}

void flag(QPainter& p, QColor c) {
    p.setPen(pen(c, 2));
    p.drawLine(QPointF(5, 2), QPointF(5, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath f(QPointF(6, 3));
    f.cubicTo(10, 1, 14, 6, 20, 4);
    f.lineTo(20, 13);
    f.cubicTo(14, 15, 10, 10, 6, 12);
    f.closeSubpath();
    p.drawPath(f);
}

void keyGlyph(QPainter& p, QColor c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(7, 12), 5, 5);
    p.drawRect(QRectF(10, 10.5, 12, 3));
    p.drawRect(QRectF(18, 13, 2.5, 4));
    p.drawRect(QRectF(14.5, 13, 2.5, 3));
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(6, 12), 1.8, 1.8);
}

void importGlyph(QPainter& p, QColor c) {
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath tray(QPointF(3, 13));
    tray.lineTo(3, 21);
    tray.lineTo(21, 21);
    tray.lineTo(21, 13);
    p.drawPath(tray);
    p.setPen(pen(c, 3));
    // The shaft ends at 12, one unit inside the arrowhead that begins at 11, so no gap shows
    // between them.
    p.drawLine(QPointF(12, 2), QPointF(12, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{QPointF(12, 18), QPointF(6, 11), QPointF(18, 11)});
}

void smallMagnifier(QPainter& p, QColor c) { magnifier(p, c, 24); }

// ---- The user form's own toolbar elements --------------------------------------------
// Export: the tray of the import with the arrow going out of it.
void exportGlyph(QPainter& p, QColor c) {
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath tray(QPointF(3, 13));
    tray.lineTo(3, 21);
    tray.lineTo(21, 21);
    tray.lineTo(21, 13);
    p.drawPath(tray);
    p.setPen(pen(c, 3));
    p.drawLine(QPointF(12, 17), QPointF(12, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{QPointF(12, 1), QPointF(6, 8), QPointF(18, 8)});
}

// Password: a field of stars under a small padlock.
void passwordGlyph(QPainter& p, QColor c) {
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    // Only the upper half of the ellipse is drawn, from 0 to 180 degrees in sixteenths. Its box
    // has its middle at y 6.5, where the two straight sides take over and lead down to the lock's
    // body at 9.
    p.drawArc(QRectF(8, 2, 8, 9), 0, 180 * 16);
    p.drawLine(QPointF(8, 6.5), QPointF(8, 9));
    p.drawLine(QPointF(16, 6.5), QPointF(16, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(6, 9, 12, 7), 1.5, 1.5);
    p.setPen(pen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 17.5, 21, 5.5), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The dots stand 4 apart on y 20.25, the exact middle of the frame that starts at 17.5 and is
    // 5.5 high.
    for (double x : {6.0, 10.0, 14.0, 18.0}) p.drawEllipse(QPointF(x, 20.25), 1.3, 1.3);
}

// Declared ahead because userFormBitmaps calls it before its definition.
void smallToolbarSet(int first, const std::function<void(QPainter&, QColor)>& g);

void userFormBitmaps() {
    smallToolbarSet(438, passwordGlyph);
    smallToolbarSet(447, exportGlyph);
}

// Normal, highlighted and pressed 24 x 24 pictures from first on.
void smallToolbarSet(int first, const std::function<void(QPainter&, QColor)>& g) {
    for (int i = 0; i < 3; ++i) {
        State s = i == 0 ? State::Normal : i == 1 ? State::Hilite : State::Pressed;
        save(first + i, 24, 24, kMagenta, [&](QPainter& p) {
            // The glyph is not scaled, so this is one real pixel; glyphs for these sets need some
            // room at the right and lower edges.
            if (s == State::Pressed) p.translate(1, 1);
            g(p, stateColor(s));
        });
    }
}

// The two small buttons beside an edit field (apply, discard), 20 x 20 on
// pale grey, the colour TBMP leaves out.
void editFieldButtons() {
    // The status list's up, down and new beside the list box.
    auto arrow = [](QPainter& p, bool up) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // t is the height of the tip and b that of the base. Swapping 5 and 15 turns the arrow
        // over while its sides stay at x 4 and 16.
        const double t = up ? 5 : 15, b = up ? 15 : 5;
        p.drawPolygon(QPolygonF({QPointF(10, t), QPointF(16, b), QPointF(4, b)}));
    };
    save(75, 20, 20, kPaleGrey, [&](QPainter& p) { arrow(p, true); });
    save(76, 20, 20, kPaleGrey, [&](QPainter& p) { arrow(p, false); });
    save(77, 20, 20, kPaleGrey, [](QPainter& p) {
        p.setPen(pen(kGreen, 2.6));
        p.drawLine(QPointF(10, 4), QPointF(10, 16));
        p.drawLine(QPointF(4, 10), QPointF(16, 10));
    });
    save(78, 20, 20, kPaleGrey, [](QPainter& p) { tick(p, QPointF(4, 5), 12, kGreen, 2.6); });
    save(79, 20, 20, kPaleGrey, [](QPainter& p) {
        p.setPen(pen(kRed, 2.6));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
    });
}


// ---- The attendance list ------------------------------------------------------------------
// Status pictures (14 x 14): present, left again, absent with a reason,
// nothing known.
void attendanceStatus() {
    // Shared by three of the four pictures. Red with a green line beneath makes 42, red alone 43,
    // and white on a red tile 44, so 42 and 43 differ mainly by that line.
    auto cross = [](QPainter& p, QColor c, double w) {
        p.setPen(pen(c, w));
        p.drawLine(QPointF(3.5, 3.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 3.5), QPointF(3.5, 10.5));
    };
    save(41, 14, 14, kPaleGrey, [](QPainter& p) { tick(p, QPointF(1.5, 1), 11, kGreen, 2.6); });
    save(42, 14, 14, kPaleGrey, [cross](QPainter& p) {
        cross(p, kRed, 2.2);
        p.setPen(pen(kGreen, 2.2));
        p.drawLine(QPointF(2, 12), QPointF(12, 12));
    });
    save(43, 14, 14, kPaleGrey, [cross](QPainter& p) { cross(p, kRed, 2.4); });
    save(44, 14, 14, kPaleGrey, [cross](QPainter& p) {
        fillRound(p, QRectF(0.5, 0.5, 13, 13), 2, kRed);
        cross(p, kWhite, 2);
    });
}

void framed(QPainter& p, QColor c) {
    p.setPen(pen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 3, 3);
}

void framedTick(QPainter& p, QColor c) {
    framed(p, c);
    // Equality with kBlue means the normal state, and only there is the tick green. Highlighted,
    // pressed and grey pictures use the state colour throughout. If stateColor returned another
    // colour for the normal state, the green would be lost.
    tick(p, QPointF(6, 5.5), 12, c == kBlue ? kGreen : c, 2.4);
}

void framedCross(QPainter& p, QColor c) {
    framed(p, c);
    p.setPen(pen(c == kBlue ? kRed : c, 2.4));
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
}

void framedCursor(QPainter& p, QColor c) {
    framed(p, c);
    p.setPen(pen(c, 1.8));
    p.drawLine(QPointF(12, 7), QPointF(12, 17));
    p.drawLine(QPointF(9.5, 7), QPointF(14.5, 7));
    p.drawLine(QPointF(9.5, 17), QPointF(14.5, 17));
}

void circlingArrows(QPainter& p, QColor c) {
    p.setPen(pen(c, 2.2));
    p.setBrush(Qt::NoBrush);
    // The arcs cover 30 to 180 and 210 to 360 degrees, leaving two gaps of 30. The second half is
    // the first one turned by 180 degrees: each arrowhead point (x, y) returns as (24 - x, 24 -
    // y), such as (19.5, 3.5) as (4.5, 20.5).
    p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
    p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{QPointF(19.5, 3.5), QPointF(20.5, 10.5), QPointF(14, 8)});
    p.drawPolygon(QPolygonF{QPointF(4.5, 20.5), QPointF(3.5, 13.5), QPointF(10, 16)});
}

void attendanceToolbar() {
    // In these groups the grey picture comes directly before its three states, 414 and then 415 to
    // 417, whereas the main toolbar puts it after them. It has to be drawn separately because
    // smallToolbarSet knows no disabled state.
    save(414, 24, 24, kMagenta, [](QPainter& p) { framedTick(p, kGrey); });
    smallToolbarSet(415, framedTick);
    save(418, 24, 24, kMagenta, [](QPainter& p) { framedCross(p, kGrey); });
    smallToolbarSet(419, framedCross);
    save(422, 24, 24, kMagenta, [](QPainter& p) { framedCursor(p, kGrey); });
    smallToolbarSet(423, framedCursor);
    smallToolbarSet(426, circlingArrows);
    smallToolbarSet(429, [](QPainter& p, QColor c) {
        circlingArrows(p, c);
        // The stroke stays red in all three states; only the arrows beneath it take the state
        // colour.
        p.setPen(pen(kRed, 2.4));
        p.drawLine(QPointF(3, 21), QPointF(21, 3));
    });
}

}  // namespace

// ---- Pictures of the report dialogs (64 x 64, in their 80 x 80 frames) --------------------
// 63 the time-account protocol: a sheet of day lines with a clock; 132 the
// project report: a bar chart with a progress bar below it.
void reportPictures() {
    auto pic = [](int id, const std::function<void(QPainter&)>& draw) {
        save(id, 64, 64, kPaleGrey, [&](QPainter& p) {
            // Lets the main toolbar's glyphs, made for a field of 48, fill 64 pixels at a scale of
            // 4 / 3. Coordinates in the closures below are field units, not pixels.
            p.scale(64.0 / 48, 64.0 / 48);
            draw(p);
        });
    };
    pic(63, [](QPainter& p) {
        clipboard(p, kBlue);
        p.setBrush(kWhite);
        p.setPen(Qt::NoPen);
        // A white disc of radius 12 under a clock of 10.5 leaves a margin of 1.5 that separates
        // the clock from the blue clipboard.
        p.drawEllipse(QPointF(35, 35), 12, 12);
        clockFace(p, QPointF(35, 35), 10.5, kOrange, kWhite, kNavy);
    });
    pic(132, [](QPainter& p) {
        // The chart is squeezed to make room below it: its base line moves from y 42 to 42 * 0.8 -
        // 2 = 31.6. The saved state has to be restored before the progress bar, whose coordinates
        // start at 38 on the unsqueezed field.
        p.save();
        p.translate(2, -2);
        p.scale(0.9, 0.8);
        barChart(p, kBlue);
        p.restore();
        fillRound(p, QRectF(5, 38, 38, 8), 2, kNavy);
        fillRound(p, QRectF(6.5, 39.5, 24, 5), 1.5, kOrange);
    });
}

// ---- Pictures of the parameter dialog's callers (42 x 42) ---------------------------------
// 130 timesheet generation, 133 monthly attendance list, 134 open-bookings
// check, 135 period change, and the split dialog's 120 of the same size;
// drawn on the 48 field and scaled.
void parameterPictures() {
    auto pic = [](int id, const std::function<void(QPainter&)>& draw) {
        save(id, 42, 42, kPaleGrey, [&](QPainter& p) {
            p.scale(42.0 / 48, 42.0 / 48);
            draw(p);
        });
    };
    pic(130, [](QPainter& p) {
        calendar(p, kBlue, 1);
        // The white disc clears part of the calendar grid so that the tick can be read; 133 does
        // the same behind its figure.
        p.setBrush(kWhite);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(35, 35), 11, 11);
        tick(p, QPointF(29, 30), 12, kGreen, 3.2);
    });
    pic(133, [](QPainter& p) {
        calendar(p, kBlue, 2);
        p.setBrush(kWhite);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(35, 34), 12, 12);
        person(p, QPointF(35, 23), 20, kOrange);
    });
    pic(134, [](QPainter& p) {
        clipboard(p, kBlue);
        clockFace(p, QPointF(34, 34), 12, kOrange, kWhite, kNavy);
    });
    // 120: the booking split; the booking's time bar cut into parts.
    pic(120, [](QPainter& p) {
        fillRound(p, QRectF(3, 10, 42, 10), 2, kBlue);
        p.setBrush(kWhite);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(24, 15), 13, 13);
        clockFace(p, QPointF(24, 15), 11, kBlue, kWhite, kNavy);
        p.setPen(pen(kNavy, 2));
        // The short marks stand over the middles of the three parts below: 3 to 15 gives 9, 18 to
        // 30 gives 24 and 33 to 45 gives 39.
        for (double x : {9.0, 24.0, 39.0}) p.drawLine(QPointF(x, 30), QPointF(x, 34));
        fillRound(p, QRectF(3, 35, 12, 9), 1.5, kOrange);
        fillRound(p, QRectF(18, 35, 12, 9), 1.5, kOrange);
        fillRound(p, QRectF(33, 35, 12, 9), 1.5, kOrange);
    });
    pic(135, [](QPainter& p) {
        calendar(p, kBlue, 0);
        p.setPen(pen(kOrange, 3.4));
        p.setBrush(Qt::NoBrush);
        // The arc starts at 30 degrees and runs 240 counter-clockwise to the bottom. The arrowhead
        // sits at the starting end, so the arrow reads as turning clockwise.
        p.drawArc(QRectF(24, 24, 22, 22), 30 * 16, 240 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawPolygon(QPolygonF{QPointF(42, 22), QPointF(46, 31), QPointF(37, 30)});
    });
}

// ---- The label wizard and its naming dialog -----------------------------------------------
// 20 new, 16 copy, 14 design and 29 delete template (18 x 18 on the 24
// field, for the 22 x 22 buttons), 72 the label sheet of the title band (42 x 42).
void labelWizardBitmaps() {
    auto button = [](int id, const std::function<void(QPainter&)>& draw) {
        save(id, 18, 18, kPaleGrey, [&](QPainter& p) {
            p.scale(18.0 / 24, 18.0 / 24);
            draw(p);
        });
    };
    button(20, [](QPainter& p) { newSheet(p, kBlue); });
    button(16, [](QPainter& p) {
        // Translations add up. The grey sheet is drawn at (-2, -1); the further (4, 2) puts the
        // blue one at (2, 1), not at (4, 2). Both stay inside the field of 24, and the white fill
        // of the front sheet hides the one behind.
        p.translate(-2, -1);
        sheet(p, kGrey);
        p.translate(4, 2);
        sheet(p, kBlue);
    });
    button(14, [](QPainter& p) {
        sheet(p, kBlue);
        p.setPen(pen(kOrange, 3.2));
        p.drawLine(QPointF(9, 18), QPointF(21, 6));
        p.setPen(pen(kNavy, 1.6));
        p.drawLine(QPointF(7.5, 21), QPointF(9, 18));
    });
    button(29, [](QPainter& p) { crossSign(p, kRed); });
    save(72, 42, 42, kPaleGrey, [](QPainter& p) {
        fillRound(p, QRectF(6, 2, 30, 38), 2, kBlue);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c) {
                // Columns are 13 apart and rows 8.6, so the last label ends at (33, 37.8), within
                // the sheet that reaches (36, 40). The first label is orange and stays without
                // text lines.
                const QRectF cell(9 + c * 13, 5 + r * 8.6, 11, 7);
                fillRound(p, cell, 1.2, r == 0 && c == 0 ? kOrange : kWhite);
                if (!(r == 0 && c == 0)) {
                    p.setPen(pen(kGrey, 1));
                    p.drawLine(QPointF(cell.left() + 2, cell.top() + 2.5), QPointF(cell.right() - 2, cell.top() + 2.5));
                    p.drawLine(QPointF(cell.left() + 2, cell.top() + 4.5), QPointF(cell.right() - 4, cell.top() + 4.5));
                }
            }
    });
}

// The mailbox's row pictures (13 x 12) and its window icons.
void closedEnvelope(QPainter& p, QColor fill) {
    // The mailbox glyphs use heavy strokes because a row picture shrinks them to a quarter: 2.5
    // becomes about 0.6 pixel and a 5 about 1.25.
    p.setPen(pen(kNavy, 2.5));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(4, 10, 40, 28), 2.5, 2.5);
    QPainterPath flap(QPointF(6, 12));
    flap.lineTo(24, 26);
    flap.lineTo(42, 12);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}
void openEnvelope(QPainter& p) {
    p.setPen(pen(kNavy, 2.5));
    p.setBrush(kWhite);
    QPainterPath body(QPointF(4, 20));
    body.lineTo(24, 6);
    body.lineTo(44, 20);
    body.lineTo(44, 42);
    body.lineTo(4, 42);
    body.closeSubpath();
    p.drawPath(body);
    QPainterPath fold(QPointF(4, 20));
    fold.lineTo(24, 33);
    fold.lineTo(44, 20);
    p.setBrush(Qt::NoBrush);
    p.drawPath(fold);
}
void sideArrow(QPainter& p, bool right, QColor c) {
    p.setPen(pen(c, 5));
    // a is the tail and b the tip. d points back from the tip, so that the two barbs open towards
    // the tail in both directions; to the right the tip is at 46 and the barbs end at 38.
    const double y = 40, a = right ? 22 : 46, b = right ? 46 : 22;
    p.drawLine(QPointF(a, y), QPointF(b, y));
    const double d = right ? -8 : 8;
    p.drawLine(QPointF(b, y), QPointF(b + d, y - 7));
    p.drawLine(QPointF(b, y), QPointF(b + d, y + 7));
}
void bubble(QPainter& p, QColor fill) {
    QPainterPath b;
    b.addRoundedRect(QRectF(4, 5, 40, 30), 7, 7);
    QPainterPath tail(QPointF(13, 33));
    tail.lineTo(10, 44);
    tail.lineTo(23, 33);
    tail.closeSubpath();
    p.setPen(pen(kNavy, 2.5));
    p.setBrush(fill);
    // Here the merged outline also matters for the pen: drawn separately, bubble and tail would
    // show a navy line across the place where they join.
    p.drawPath(b.united(tail));
}
void tray(QPainter& p, bool leaving) {
    p.setPen(pen(kNavy, 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath t(QPointF(4, 28));
    t.lineTo(4, 44);
    t.lineTo(44, 44);
    t.lineTo(44, 28);
    p.drawPath(t);
    const QColor c = leaving ? kOrange : kGreen;
    p.setPen(pen(c, 5));
    const double top = 4, bottom = 34;
    p.drawLine(QPointF(24, top), QPointF(24, bottom));
    // The shaft is the same either way; only the end with the barbs changes. Leaving puts the tip
    // at 4 with barbs down to 13, arriving puts it at 34 with barbs up to 25.
    const double tip = leaving ? top : bottom, d = leaving ? 9 : -9;
    p.drawLine(QPointF(24, tip), QPointF(16, tip + d));
    p.drawLine(QPointF(24, tip), QPointF(32, tip + d));
}
void mailboxPictures() {
    auto row = [](int id, const std::function<void(QPainter&)>& g) {
        // Adapts a closure that takes only a painter to the Glyph type by dropping the state
        // colour, since these pictures choose their own colours.
        glyphBitmap(id, 13, 12, 48, kPaleGrey, State::Normal, [g](QPainter& p, QColor) { g(p); });
    };
    row(320, [](QPainter& p) { closedEnvelope(p, QColor(0xf2, 0xc8, 0x1e)); });
    row(321, [](QPainter& p) { closedEnvelope(p, kWhite); });
    row(322, [](QPainter& p) { openEnvelope(p); });
    row(323, [](QPainter& p) {
        openEnvelope(p);
        sideArrow(p, true, kGreen);
    });
    row(324, [](QPainter& p) {
        bubble(p, kWhite);
        tick(p, QPointF(12, 8), 22, kGreen, 5);
    });
    row(325, [](QPainter& p) {
        openEnvelope(p);
        sideArrow(p, false, kBlue);
    });
    row(326, [](QPainter& p) {
        bubble(p, kWhite);
        p.setPen(pen(kRed, 5));
        p.drawLine(QPointF(15, 11), QPointF(33, 29));
        p.drawLine(QPointF(33, 11), QPointF(15, 29));
    });
    row(328, [](QPainter& p) { tray(p, true); });
    row(329, [](QPainter& p) { tray(p, false); });
    // Window icons: the mailbox and a message.
    glyphBitmap(80, 32, 32, 48, kPaleGrey, State::Normal, [](QPainter& p, QColor) {
        // The tray has to come first: the filled envelope then covers the middle of the arrow and
        // appears to lie in the tray.
        tray(p, false);
        closedEnvelope(p, QColor(0xf2, 0xc8, 0x1e));
    });
    glyphBitmap(81, 32, 32, 48, kPaleGrey, State::Normal, [](QPainter& p, QColor) { closedEnvelope(p, kWhite); });
}

int main(int argc, char** argv) {
    // Set before the application object is built, because Qt picks its platform plugin at that
    // moment. With the offscreen plugin the tool runs without a display, for instance within a
    // build.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text drawing needs a running QGuiApplication for its fonts. It also removes the options Qt
    // itself understands from argc and argv, so the check that follows counts only what remains.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawbitmaps OUTDIR\n");
        return 2;
    }
    // The directory has to exist already, since QImage::save creates none. Otherwise the first
    // picture, the program icon, fails to be written and the run ends with status 1.
    gOut = QString::fromLocal8Bit(argv[1]);

    // The calls from here on are independent of each other and could run in any order, provided
    // every number is used once. A repeated number would overwrite the earlier PNG and still be
    // counted.
    programIcon();
    splash();
    mailboxPictures();
    logo(3, 250, 100);
    logo(67, 60, 20);
    loginPicture();

    // Main toolbar: normal, highlighted, pressed and (where the id is free) disabled.
    toolbarSet(201, 204, 48, kMagenta, checkList);
    toolbarSet(205, 208, 48, kMagenta, [](QPainter& p, QColor c) { calendar(p, c, 0); });
    toolbarSet(209, 212, 48, kMagenta, [](QPainter& p, QColor c) { calendar(p, c, 1); });
    toolbarSet(213, 216, 48, kMagenta, [](QPainter& p, QColor c) { calendar(p, c, 2); });
    toolbarSet(217, 220, 48, kMagenta, clipboard);
    toolbarSet(221, 224, 48, kMagenta, barChart);
    toolbarSet(225, 0, 48, kMagenta, personsTicked);
    toolbarSet(228, 0, 48, kMagenta, padlock);
    toolbarSet(231, 0, 48, kMagenta, questionBubble);
    toolbarSet(234, 0, 48, kMagenta, envelope);

    // Clocking buttons.
    roundButton(301, kGreen, State::Normal, Mark::Start);
    roundButton(302, kGreen, State::Hilite, Mark::Start);
    roundButton(303, kGreen, State::Pressed, Mark::Start);
    roundButton(304, kBlue, State::Normal, Mark::Next);
    roundButton(305, kBlue, State::Hilite, Mark::Next);
    roundButton(306, kBlue, State::Pressed, Mark::Next);
    // The grey start button takes 307, after the highlighted and pressed pictures of the next
    // button, while the grey stop button at 311 precedes its set. The paper clip fills 308 to 310
    // between them.
    roundButton(307, kGreen, State::Disabled, Mark::Start);
    clipSet();
    roundButton(311, kRed, State::Disabled, Mark::Stop);
    roundButton(312, kRed, State::Normal, Mark::Stop);
    roundButton(313, kRed, State::Hilite, Mark::Stop);
    roundButton(314, kRed, State::Pressed, Mark::Stop);

    // Dialog pictures.
    glyphBitmap(5, 48, 48, 48, kPaleGrey, State::Normal, arrival);
    glyphBitmap(6, 48, 48, 48, kPaleGrey, State::Normal, change);
    glyphBitmap(7, 48, 48, 48, kPaleGrey, State::Normal, clockMark);
    glyphBitmap(122, 48, 48, 48, kPaleGrey, State::Normal, splitBar);
    // The last argument must match the picture's side, because magnifier sizes itself by it and
    // nothing scales it afterwards.
    save(121, 42, 42, kPaleGrey, [](QPainter& p) { magnifier(p, kBlue, 42); });
    // 22: the search buttons beside the user and subject fields.
    save(22, 18, 18, kPaleGrey, [](QPainter& p) { magnifier(p, kBlue, 18); });
    calendarSmall();
    calendarStart();
    parameterPictures();
    reportPictures();
    smallSet(90, 17, 20, downArrow);
    smallSet(93, 17, 20, history);
    smallSet(96, 20, 20, [](QPainter& p, QColor c) { magnifier(p, c, 20); });


    // Toolbars of the lists and forms (24 x 24).
    smallToolbarSet(350, smallPerson);
    smallToolbarSet(353, [](QPainter& p, QColor c) { arrowH(p, c, true, true); });
    smallToolbarSet(356, [](QPainter& p, QColor c) { arrowH(p, c, true, false); });
    smallToolbarSet(359, [](QPainter& p, QColor c) { arrowH(p, c, false, false); });
    smallToolbarSet(362, [](QPainter& p, QColor c) { arrowH(p, c, false, true); });
    smallToolbarSet(365, [](QPainter& p, QColor c) { printer(p, c, false); });
    smallToolbarSet(368, [](QPainter& p, QColor c) { printer(p, c, true); });
    smallToolbarSet(371, listSheet);
    smallToolbarSet(374, newSheet);
    smallToolbarSet(377, plusSign);
    smallToolbarSet(380, [](QPainter& p, QColor c) { crossSign(p, c == kBlue ? kRed : c); });
    // Follows the rule of framedCross: red in the normal state, the state colour when highlighted
    // or pressed.
    smallToolbarSet(383, [](QPainter& p, QColor c) { arrowV(p, c, true, true); });
    smallToolbarSet(386, [](QPainter& p, QColor c) { arrowV(p, c, true, false); });
    smallToolbarSet(389, [](QPainter& p, QColor c) { arrowV(p, c, false, false); });
    smallToolbarSet(392, [](QPainter& p, QColor c) { arrowV(p, c, false, true); });
    smallToolbarSet(395, scissors);
    smallToolbarSet(398, coins);
    smallToolbarSet(401, pauseSign);
    smallToolbarSet(404, smallClock);
    // The grey disabled picture stands one number before its set, as with the framed attendance
    // buttons.
    save(407, 24, 24, kMagenta, [](QPainter& p) { floppy(p, kGrey); });
    smallToolbarSet(408, floppy);
    smallToolbarSet(411, smallMagnifier);
    smallToolbarSet(432, structureCopy);
    smallToolbarSet(435, sortOrder);
    smallToolbarSet(441, flag);
    smallToolbarSet(444, keyGlyph);
    smallToolbarSet(450, importGlyph);
    userFormBitmaps();
    attendanceStatus();
    attendanceToolbar();

    editFieldButtons();
    labelWizardBitmaps();

    std::printf("%d bitmaps in %s\n", gCount, argv[1]);
    return 0;
}
