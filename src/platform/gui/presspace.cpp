/*
 * Draws boxes, lines and texts given in bottom-left coordinates onto a window's painter or an
 * image. The Gra functions keep colours, font and current position in the PresSpace, where they
 * last from one drawing to the next. Each drawing function flips y through qtY and hands its Qt
 * calls to paint(), which sets up the painter for either kind of surface. The current position is
 * moved afterwards, so a line or text given no start continues from the last drawing.
 */
#include "platform/gui/presspace.h"

#include <algorithm>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "platform/gui/app.h"
#include "platform/gui/style.h"
#include "platform/xbase/codepage.h"

namespace pyx::gui {

namespace {
// A missing code takes the fallback; transparency is tested before the colour lookup, and a code
// without a colour comes out black.
QColor colorOr(std::optional<int> code, int fallback) {
    int c = code.value_or(fallback);
    if (isTransparent(c)) return Qt::transparent;
    return colorOf(c).value_or(QColor(Qt::black));
}

QString qtText(std::string_view cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)); }
}  // namespace

PresSpace::PresSpace(QPainter* painter, int width, int height)
    : painter_(painter), width_(width), height_(height), font_(defaultFont()) {
    // A window's painter brings its own font, which replaces the default until setFont is called.
    if (painter_) font_ = painter_->font();
}

PresSpace::PresSpace(QImage* image, std::function<void()> changed)
    : image_(image), changed_(std::move(changed)), font_(defaultFont()) {}

PresSpace::~PresSpace() = default;

// An image is asked for its size on each call, so qtY follows an image whose size changes.
int PresSpace::width() const { return image_ ? image_->width() : width_; }
int PresSpace::height() const { return image_ ? image_->height() : height_; }

void PresSpace::paint(const std::function<void(QPainter&)>& fn) {
    // Drawing into a window's surface happens on the GUI thread, as the
    // window's repaint does.
    if (!painter_ && !isGuiThread()) {
        // fn is captured by reference, so this depends on the call being finished before paint
        // returns.
        runOnGuiThread([&] { paint(fn); });
        return;
    }
    if (painter_) {
        // The caller's painter gets its state back, so pens, brushes and composition modes set by
        // fn do not leak into later painting.
        painter_->save();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setFont(font_);
        fn(*painter_);
        painter_->restore();
        return;
    }
    // With no image to draw on, fn and changed_ are both skipped.
    if (!image_ || image_->isNull()) return;
    {
        // The inner block ends this painter before changed_ runs, so the image is no longer being
        // painted when the callback uses it.
        QPainter p(image_);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setFont(font_);
        fn(p);
    }
    if (changed_) changed_();
}

AreaAttrs GraSetAttrArea(PresSpace* ps, const AreaAttrs& attrs) {
    if (!ps) return {};
    // This must be a copy, since area() refers to the member overwritten next. The new list
    // replaces the old one whole: an entry left empty falls back to its default. Passing the
    // returned list back restores the former state.
    AreaAttrs old = ps->area();
    ps->setArea(attrs);
    return old;
}

LineAttrs GraSetAttrLine(PresSpace* ps, const LineAttrs& attrs) {
    if (!ps) return {};
    LineAttrs old = ps->line();
    ps->setLine(attrs);
    return old;
}

StringAttrs GraSetAttrString(PresSpace* ps, const StringAttrs& attrs) {
    if (!ps) return {};
    StringAttrs old = ps->string();
    ps->setString(attrs);
    return old;
}

// Changes colours only; widths, patterns and the like stay. Without a background the previous one
// is kept.
void GraSetColor(PresSpace* ps, int foreground, std::optional<int> background) {
    if (!ps) return;
    AreaAttrs a = ps->area();
    a.color = foreground;
    if (background) a.backColor = background;
    ps->setArea(a);
    LineAttrs l = ps->line();
    l.color = foreground;
    ps->setLine(l);
    StringAttrs s = ps->string();
    s.color = foreground;
    if (background) s.backColor = background;
    ps->setString(s);
}

void GraSetFont(PresSpace* ps, std::string_view compoundName) {
    if (ps) ps->setFont(fontFromCompoundName(compoundName));
}

bool GraBox(PresSpace* ps, Point from, Point to, int fill) {
    if (!ps) return false;
    // The corners may come in any order. On a surface 100 high, (10,20) to (30,50) gives x 10 to
    // 30 and Qt rows 49 to 79, that is 21 by 31 pixels with both corners included.
    const int l = std::min(from.x, to.x), r = std::max(from.x, to.x);
    const int t = ps->qtY(std::max(from.y, to.y)), b = ps->qtY(std::min(from.y, to.y));
    const QRect rect(QPoint(l, t), QPoint(r, b));
    ps->paint([&](QPainter& p) {
        if (fill == GRA_FILL || fill == GRA_OUTLINEFILL) {
            // Into an image a fill replaces what is there, transparency included.
            if (ps->drawsIntoImage()) p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(rect, colorOr(ps->area().color, GRA_CLR_NEUTRAL));
            // Back to normal blending, so the outline of a GRA_OUTLINEFILL box is not drawn in
            // replace mode.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (fill == GRA_OUTLINE || fill == GRA_OUTLINEFILL) {
            QPen pen(colorOr(ps->line().color, GRA_CLR_NEUTRAL));
            pen.setWidth(1);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // A one-pixel rectangle on the outermost pixels of the box.
            p.drawRect(QRect(rect.topLeft(), QSize(rect.width() - 1, rect.height() - 1)));
        }
    });
    // The corner passed as `to` counts here, not the sorted one.
    ps->setCurrentPos(to);
    return true;
}

bool GraLine(PresSpace* ps, std::optional<Point> from, Point to) {
    if (!ps) return false;
    Point a = from.value_or(ps->currentPos());
    ps->paint([&](QPainter& p) {
        QPen pen(colorOr(ps->line().color, GRA_CLR_NEUTRAL));
        // An unset, zero or negative width is drawn as 1 pixel.
        pen.setWidth(std::max(1, ps->line().width.value_or(1)));
        // Square caps make the line cover its end points too.
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        // Equal ends have no direction to draw along, so they are drawn as a point.
        if (a == to)
            p.drawPoint(ps->qtX(a.x), ps->qtY(a.y));
        else
            p.drawLine(QPoint(ps->qtX(a.x), ps->qtY(a.y)), QPoint(ps->qtX(to.x), ps->qtY(to.y)));
    });
    ps->setCurrentPos(to);
    return true;
}

bool GraStringAt(PresSpace* ps, std::optional<Point> pos, std::string_view text) {
    if (!ps) return false;
    Point at = pos.value_or(ps->currentPos());
    const QString s = qtText(text);
    ps->paint([&](QPainter& p) {
        p.setPen(colorOr(ps->string().color, GRA_CLR_NEUTRAL));
        p.drawText(QPoint(ps->qtX(at.x), ps->qtY(at.y)), s);
    });
    QFontMetrics fm(ps->font());
    // Moves on by the text's advance, so the next text without a position follows directly: a text
    // 42 wide at x = 10 leaves x = 52 on the same baseline.
    ps->setCurrentPos({at.x + fm.horizontalAdvance(s), at.y});
    return true;
}

// Corners use y upwards from the baseline: width 40, ascent 12 and descent 3 give upperLeft (0,12)
// and lowerRight (40,-3). concat is (40,0), the same step GraStringAt makes. Without a surface the
// default font is measured.
TextBox GraQueryTextBox(PresSpace* ps, std::string_view text) {
    QFont f = ps ? ps->font() : defaultFont();
    QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(qtText(text));
    const int asc = fm.ascent(), desc = fm.descent();
    TextBox b;
    b.upperLeft = {0, asc};
    b.lowerLeft = {0, -desc};
    b.upperRight = {w, asc};
    b.lowerRight = {w, -desc};
    b.concat = {w, 0};
    return b;
}

}  // namespace pyx::gui
