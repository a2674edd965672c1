/*
 * Paints the static controls (text, group boxes, icons, bitmaps, frames and lines) and finds
 * bitmaps by number. A repaint enters at paintPane(), which runs paintType() unless the program
 * draws everything itself, and then the paint callback on top. paintType() switches on the
 * control's type and reads caption, options and colours afresh each time, while picture_ keeps a
 * loaded bitmap until setCaption() is called. Bitmap numbers go to the resolver if one is set,
 * else to files on disk; gBmpMu guards the resolver.
 */
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/style.h"
#include "platform/gui/window_p.h"
#include "platform/lang/lang.h"
#include "platform/xbase/resources.h"

namespace pyx::gui {

// ---- Bitmaps by resource id ---------------------------------------------------------------
namespace {
std::mutex gBmpMu;
std::function<QPixmap(int)> gResolver;

// Where the bitmaps are: $PYX_RESOURCES/bitmaps, beside the language files,
// else the first resources/bitmaps upwards from the program's directory.
std::vector<std::filesystem::path> bitmapDirs() {
    namespace fs = std::filesystem;
    // Order is priority: defaultBitmap() takes the first file it finds. Folders need not exist,
    // since each file is tested.
    std::vector<fs::path> dirs;
    if (const char* env = std::getenv("PYX_RESOURCES"); env && *env) dirs.push_back(fs::path(env) / "bitmaps");
    dirs.push_back(fs::path(lang::languageDir()).parent_path() / "bitmaps");
    if (std::string dir = xb::ownResourceDir("bitmaps"); !dir.empty()) dirs.push_back(dir);
    return dirs;
}

QPixmap defaultBitmap(int id) {
    namespace fs = std::filesystem;
    if (id <= 0) return {};
    for (const fs::path& dir : bitmapDirs())
        for (const char* ext : {".png", ".bmp"}) {
            // The folder outranks the extension: for id 12, 12.png and 12.bmp are both tried in
            // one folder before the next.
            fs::path f = dir / (std::to_string(id) + ext);
            std::error_code ec;
            if (fs::is_regular_file(f, ec)) return QPixmap(QString::fromStdString(f.string()));
        }
    return {};
}

// Turns the option bits into Qt flags. When both bits of a direction are set, centre beats right
// and vertical centre beats bottom; with none set the result is left and top.
int alignmentFlags(int options) {
    int f = 0;
    if (options & XBPSTATIC_TEXT_CENTER)
        f |= Qt::AlignHCenter;
    else if (options & XBPSTATIC_TEXT_RIGHT)
        f |= Qt::AlignRight;
    else
        f |= Qt::AlignLeft;
    if (options & XBPSTATIC_TEXT_VCENTER)
        f |= Qt::AlignVCenter;
    else if (options & XBPSTATIC_TEXT_BOTTOM)
        f |= Qt::AlignBottom;
    else
        f |= Qt::AlignTop;
    if (options & XBPSTATIC_TEXT_WORDBREAK) f |= Qt::TextWordWrap;
    return f;
}

// Captions that are not text, such as a bitmap number, give an empty string, which paintType()
// takes as nothing to draw.
QString captionText(const xb::Value& v) {
    if (!v.isText()) return {};
    QString s = detail::mnemonicText(v.str());
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// A 3-D frame: light above and left, dark below and right (or the reverse).
void frame3d(QPainter& p, const QRect& r, bool raised) {
    // The dereferences rely on both codes being in the colour table in style.cpp, because
    // colorOf() gives nothing for an unknown code. The same holds in paintType().
    const QColor light = *colorOf(XBPSYSCLR_3DHIGHLIGHT), dark = *colorOf(XBPSYSCLR_3DSHADOW);
    const QColor tl = raised ? light : dark, br = raised ? dark : light;
    p.setPen(tl);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so the bottom left and top right corner pixels take this colour.
    p.setPen(br);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
}  // namespace

void setBitmapResolver(std::function<QPixmap(int id)> resolver) {
    std::lock_guard lock(gBmpMu);
    gResolver = std::move(resolver);
}

QPixmap bitmapResource(int id) {
    std::function<QPixmap(int)> r;
    {
        // The resolver is copied under the lock and called after its release; called inside, a
        // resolver that itself used bitmapResource() would lock the same mutex twice.
        std::lock_guard lock(gBmpMu);
        r = gResolver;
    }
    return r ? r(id) : defaultBitmap(id);
}

// ---- XbpStatic ---------------------------------------------------------------------------------
XbpStatic::~XbpStatic() = default;

bool XbpStatic::setCaption(const xb::Value& c) {
    return onGui([&] {
        caption = c;
        // Drops the cached bitmap; otherwise paintType() would go on showing the old one after a
        // new number is set.
        picture_.reset();
        if (QWidget* w = widget()) w->update();
        return true;
    });
}

bool XbpStatic::setCaption(const QPixmap& picture) {
    return onGui([&] {
        caption = xb::Value();
        picture_ = std::make_shared<QPixmap>(picture);
        if (QWidget* w = widget()) w->update();
        return true;
    });
}

void XbpStatic::paintPane(QPainter& p, const QRect& dirty) {
    QWidget* w = widget();
    if (!w) return;
    if (drawMode != XBP_DRAW_OWNER) paintType(p);
    if (paint) {
        const int h = w->height();
        PresSpace ps(&p, w->width(), h);
        ps.setFont(w->font());
        auto* d = detail::Access::d(this);
        // paintPS points at a local, so it is set just for the callback and cleared before ps goes
        // away.
        d->paintPS = &ps;
        // Qt counts rows from the top, the callback's Rect from the bottom. With h = 100, dirty
        // rows 10 to 29 become 70 to 89.
        const Rect r{dirty.left(), h - 1 - dirty.bottom(), dirty.right(), h - 1 - dirty.top()};
        paint(r, this);
        d->paintPS = nullptr;
    }
}

void XbpStatic::paintType(QPainter& p) {
    QWidget* w = widget();
    const QRect r = w->rect();
    const std::optional<QColor> bg = ppColor(XBP_PP_BGCLR);
    const std::optional<QColor> fgSet = ppColor(XBP_PP_FGCLR);
    QColor fg = fgSet.value_or(*colorOf(XBPSYSCLR_WINDOWSTATICTEXT));
    if (!w->isEnabled()) fg = *colorOf(XBPSYSCLR_DISABLEDTEXT);
    const QColor dark = *colorOf(XBPSYSCLR_3DDARKSHADOW);

    switch (type) {
    case XBPSTATIC_TYPE_GROUPBOX: {
        if (bg) p.fillRect(r, *bg);
        const QString text = captionText(caption);
        const QFontMetrics fm(w->font());
        // The frame starts half a text line down, so the caption sits across its top edge.
        const int top = fm.height() / 2;
        const QRect box = r.adjusted(0, top, -1, -1);
        // The top edge is left open behind the caption: a 40 pixel text gives a gap from 6 to 52,
        // and the text drawn from 9 ends near 49. With no text both ends are 6 and the edge
        // closes.
        const int gapFrom = 6, gapTo = text.isEmpty() ? 6 : 6 + fm.horizontalAdvance(text) + 6;
        // The shadow frame comes first, then the highlight one pixel right and down, which gives
        // the etched look.
        for (int pass = 0; pass < 2; ++pass) {
            const QRect b = box.adjusted(pass, pass, pass, pass);
            p.setPen(pass == 0 ? *colorOf(XBPSYSCLR_3DSHADOW) : *colorOf(XBPSYSCLR_3DHIGHLIGHT));
            p.drawLine(b.left(), b.top(), b.left() + gapFrom, b.top());
            p.drawLine(std::min(b.left() + gapTo, b.right()), b.top(), b.right() - 1, b.top());
            p.drawLine(b.left(), b.top(), b.left(), b.bottom() - 1);
            p.drawLine(b.left(), b.bottom() - 1, b.right() - 1, b.bottom() - 1);
            p.drawLine(b.right() - 1, b.top(), b.right() - 1, b.bottom() - 1);
        }
        if (!text.isEmpty()) {
            p.setPen(fg);
            p.drawText(QRect(gapFrom + 3, 0, r.width() - gapFrom - 3, fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
        }
        break;
    }
    case XBPSTATIC_TYPE_ICON: case XBPSTATIC_TYPE_SYSICON: {
        if (bg) p.fillRect(r, *bg);
        QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
        // A caption that is not a number, or is one not listed below, keeps the information icon.
        const int n = caption.isNum() ? int(caption.num()) : 0;
        if (n == XBPSTATIC_SYSICON_ICONQUESTION) sp = QStyle::SP_MessageBoxQuestion;
        if (n == XBPSTATIC_SYSICON_ICONWARNING) sp = QStyle::SP_MessageBoxWarning;
        if (n == XBPSTATIC_SYSICON_ICONERROR) sp = QStyle::SP_MessageBoxCritical;
        const int side = std::min(r.width(), r.height());
        if (side > 0) p.drawPixmap(0, 0, w->style()->standardIcon(sp, nullptr, w).pixmap(side, side));
        break;
    }
    case XBPSTATIC_TYPE_BITMAP: {
        if (bg) p.fillRect(r, *bg);
        // Loaded at the first paint that needs it. A failed load is not kept, so it is tried again
        // at the next paint.
        if (!picture_ && caption.isNum()) {
            QPixmap pm = bitmapResource(int(caption.num()));
            if (!pm.isNull()) picture_ = std::make_shared<QPixmap>(pm);
        }
        if (picture_ && !picture_->isNull()) {
            // Word wrap is a text flag, not an alignment, so it is masked out before the cast.
            const QRect at = QStyle::alignedRect(Qt::LeftToRight, Qt::Alignment(alignmentFlags(options) & ~Qt::TextWordWrap),
                                                 picture_->size(), r);
            p.drawPixmap(at.topLeft(), *picture_);
        }
        break;
    }
    case XBPSTATIC_TYPE_FGNDRECT:
        // Filled with the background colour the program gives it, else the foreground's.
        p.fillRect(r, bg.value_or(fgSet.value_or(dark)));
        break;
    case XBPSTATIC_TYPE_BGNDRECT:
        p.fillRect(r, bg.value_or(*colorOf(XBPSYSCLR_DIALOGBACKGROUND)));
        break;
    case XBPSTATIC_TYPE_HALFTONERECT:
        p.fillRect(r, QColor(128, 128, 128));
        break;
    case XBPSTATIC_TYPE_FGNDFRAME: case XBPSTATIC_TYPE_BGNDFRAME: case XBPSTATIC_TYPE_HALFTONEFRAME: {
        QColor c = type == XBPSTATIC_TYPE_FGNDFRAME ? fgSet.value_or(dark)
                   : type == XBPSTATIC_TYPE_BGNDFRAME ? bg.value_or(dark)
                                                      : QColor(128, 128, 128);
        p.setPen(c);
        // drawRect() with a one pixel pen covers one pixel more than the width and height, hence
        // the -1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    }
    case XBPSTATIC_TYPE_RAISEDBOX: case XBPSTATIC_TYPE_RECESSEDBOX: case XBPSTATIC_TYPE_RAISEDRECT:
    case XBPSTATIC_TYPE_RECESSEDRECT: {
        if (bg) p.fillRect(r, *bg);
        const bool raised = type == XBPSTATIC_TYPE_RAISEDBOX || type == XBPSTATIC_TYPE_RAISEDRECT;
        frame3d(p, r.adjusted(0, 0, -1, -1), raised);
        break;
    }
    case XBPSTATIC_TYPE_RAISEDLINE: case XBPSTATIC_TYPE_RECESSEDLINE: {
        if (bg) p.fillRect(r, *bg);
        const bool raised = type == XBPSTATIC_TYPE_RAISEDLINE;
        // The longer side sets the direction; a square counts as horizontal.
        const bool horizontal = r.width() >= r.height();
        const QColor a = raised ? *colorOf(XBPSYSCLR_3DHIGHLIGHT) : *colorOf(XBPSYSCLR_3DSHADOW);
        const QColor b = raised ? *colorOf(XBPSYSCLR_3DSHADOW) : *colorOf(XBPSYSCLR_3DHIGHLIGHT);
        if (horizontal) {
            // The two strokes straddle the middle: height 10 gives rows 4 and 5.
            const int y = r.height() / 2 - 1;
            p.setPen(a);
            p.drawLine(0, y, r.width() - 1, y);
            p.setPen(b);
            p.drawLine(0, y + 1, r.width() - 1, y + 1);
        } else {
            const int x = r.width() / 2 - 1;
            p.setPen(a);
            p.drawLine(x, 0, x, r.height() - 1);
            p.setPen(b);
            p.drawLine(x + 1, 0, x + 1, r.height() - 1);
        }
        break;
    }
    case XBPSTATIC_TYPE_TEXT:
    default: {
        if (bg) p.fillRect(r, *bg);
        const QString text = captionText(caption);
        if (text.isEmpty()) break;
        p.setPen(fg);
        p.setFont(w->font());
        p.drawText(r, alignmentFlags(options) | Qt::TextShowMnemonic, text);
        break;
    }
    }
}

}  // namespace pyx::gui
