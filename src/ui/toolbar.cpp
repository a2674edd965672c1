/*
 * Lays out a strip of image buttons and separators at the top of a window and runs a button's
 * action on a click or by id. The constructor chooses the look, makes the strip and its bottom
 * line and calls AddElements, which gives each button a record with its images, state and action.
 * The handlers from installHandlers and the methods that work by id both read that record and draw
 * through showImage. create() brings the strip up before its children, and rebuild replaces the
 * children in place. If the window deletes the strip first, stripGone clears the pointers into it,
 * and later calls do nothing.
 */
#include "ui/toolbar.h"

#include <QPixmap>

#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "ui/childpos.h"
#include "ui/placement.h"

namespace pyx {

namespace {
constexpr int kLineDefault = gui::XBPSYSCLR_3DSHADOW;

// The cargo holds copies of the id and the state, so enable and disable must build it again after
// changing the record.
xb::Value record2Cargo(const ToolbarButtonRecord& r) { return xb::Value::array({xb::Value(r.id), xb::Value(r.enabled)}); }

// The picture in pale grey, its transparent parts kept.
QImage greyed(const QImage& src) {
    // In this format each pixel is one QRgb with its alpha kept apart, as the loop below expects.
    // Writing through scanLine detaches the image, so src keeps its colours.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Squeezes the grey value into the upper half of the range: black (0) becomes 128 and
            // white (255) becomes 128 + 127 = 255.
            const int g = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return img;
}
}  // namespace

// The strip tells its toolbar when its window deletes it first.
class VYKsymbolleiste::Strip : public gui::XbpStatic {
public:
    Strip(VYKsymbolleiste* bar, gui::XbpWindow* parent, gui::Point pos, gui::Size size)
        : gui::XbpStatic(parent, nullptr, pos, size), bar_(bar) {}
    // bar_ is null when the toolbar itself deletes the strip, so only a deletion from outside is
    // reported.
    ~Strip() override {
        if (bar_) bar_->stripGone();
    }
    VYKsymbolleiste* bar_;
};

// A null Leiste makes create, size, refreshChilds and rebuild return at once. With Symbol empty,
// exist gives 0, so enable, disable, Activate and SetCaption return false.
void VYKsymbolleiste::stripGone() {
    Leiste = nullptr;
    Linie = nullptr;
    Symbol.clear();
}

// ---- ToolbarButton -----------------------------------------------------------------------------
void ToolbarButton::showImage(const std::shared_ptr<gui::XbpBitmap>& img) {
    // Holds a share in the picture, so the plain pointer from shownImage stays valid while it is
    // shown.
    shown_ = img;
    // A disabled button without a picture of its own for that state shows
    // its picture greyed: an action the user may not take never looks
    // available.
    if (img && !img->isEmpty())
        setCaption(QPixmap::fromImage(!record.enabled && img == record.standard ? greyed(img->drawable())
                                                                                 : img->drawable()));
    else
        setCaption(QPixmap());
}

// ---- Construction ------------------------------------------------------------------------------
VYKsymbolleiste::VYKsymbolleiste(gui::XbpWindow* oParent, const xb::Value&, const ToolbarElements& aElemente,
                                 int height, std::optional<int> nBtnH, const ToolbarLook& look)
    : gui::XbpWindow(nullptr) {
    nStyle = look.style;
    // The gradient's paint handler below reads both colours without a test, so they must be set
    // for this look.
    if (nStyle == 1) {
        aBottomRGB = RgbColor{216, 228, 248};
        aTopRGB = RgbColor{255, 255, 255};
    }
    nBmpTraClr = gui::GRA_CLR_IMAGEKEY;
    nLeistenhoehe = height;
    nBtnHoehe = nBtnH ? *nBtnH : nLeistenhoehe - 6;

    auto* dlg = dynamic_cast<gui::XbpDialog*>(oParent);
    // A dialog takes the strip in its drawing area; any other window takes it directly.
    area_ = dlg ? static_cast<gui::XbpWindow*>(dlg->drawingArea()) : oParent;
    const gui::Size ps = area_ ? area_->currentSize() : gui::Size{};
    aSize = {ps.w, nLeistenhoehe};
    aPos = {0, ps.h - nLeistenhoehe};
    // Centres the buttons vertically: a strip of 36 with buttons of 24 gives y = 6. An odd
    // remainder leaves the extra pixel above, as y counts from the bottom.
    aNextPos = {4, (nLeistenhoehe - nBtnHoehe) / 2};
    nNextPosX = 4;
    mitLinie = true;

    Leiste = new Strip(this, area_, aPos, aSize);
    if (nStyle == 2) {
        Leiste->type = gui::XBPSTATIC_TYPE_TEXT;
        Leiste->setPresParam(look.pp);
        // Separators: the system's separator colour on the default
        // background, the default background on any other.
        nTrennerFarbe = 0;
        for (const auto& [attr, value] : look.pp) {
            if (attr != gui::XBP_PP_BGCLR) continue;
            nTrennerFarbe = value.isNum() && value.num() == 0 ? gui::XBPSYSCLR_SEPARATOR : 0;
            break;
        }
    } else if (nStyle == 3) {
        Leiste->type = gui::XBPSTATIC_TYPE_RAISEDBOX;
        // create, size and rebuild also read this flag, so the raised box never gets a line.
        mitLinie = false;
    } else {
        Leiste->type = gui::XBPSTATIC_TYPE_BITMAP;
        Leiste->drawMode = gui::XBP_DRAW_OWNER;
        // Qt paints the children over the fresh gradient by itself, so the
        // handler does not invalidate them again (that would repaint forever).
        Leiste->paint = [this](const gui::Rect& r, gui::XbpWindow* self) {
            FarbVerlauf(self, r, *aBottomRGB, *aTopRGB);
        };
    }
    Leiste->clipSiblings = true;
    Leiste->clipParent = true;

    if (mitLinie) {
        // Must come before makeLine, which reads the colour.
        nLinienFarbe = kLineDefault;
        makeLine();
    }
    AddElements(aElemente);
}

VYKsymbolleiste::~VYKsymbolleiste() {
    // Leiste is null when the window has already deleted the strip. Otherwise bar_ is cleared
    // first, so that the strip's destructor does not call back into a toolbar that is being
    // destroyed.
    if (auto* s = static_cast<Strip*>(Leiste)) {
        s->bar_ = nullptr;
        delete s;
    }
}

void VYKsymbolleiste::makeLine() {
    // Lies on the strip's bottom edge, y = 0. The width of 100 is only a start: size() calls the
    // line's own size() once the strip has its new width.
    Linie = new VykXbpStatic(Leiste, nullptr, gui::Point{0, 0}, gui::Size{100, 1},
                             {{gui::XBP_PP_BGCLR, xb::Value(nLinienFarbe)}});
    Linie->type = gui::XBPSTATIC_TYPE_TEXT;
    Linie->leftBound = true;
    Linie->bottomBound = true;
    Linie->rightBound = true;
    Linie->topBound = false;
}

std::shared_ptr<gui::XbpBitmap> VYKsymbolleiste::loadImage(int id) const {
    // The transparent colour is read at each load, so a change to nBmpTraClr affects only images
    // loaded afterwards.
    return TBMP(id, nBmpTraClr);  // a missing image draws nothing
}

// Gives the button its four pointer handlers. They read the record at the time of the event, so a
// later enable, disable or SetCaption takes effect without installing them again.
void VYKsymbolleiste::installHandlers(ToolbarButton* b) {
    b->enter = [b](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        if (b->record.enabled) b->showImage(b->record.highlighted);
    };
    b->leave = [this, b](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // Handles both states, because a button may be disabled while the pointer is over it.
        b->showImage(b->record.enabled ? b->record.standard : b->record.disabled);
        // On the gradient the button's background is transparent, so the strip has to repaint the
        // area beneath it. PosAndSize gives that area in the strip's own coordinates.
        if (nStyle == 1 && Leiste) Leiste->invalidateRect(PosAndSize(b));
    };
    b->lbDown = [b](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        if (b->record.enabled) b->showImage(b->record.pressed);
    };
    b->lbUp = [b](const xb::Value& mp1, const xb::Value&, gui::XbpWindow*) {
        if (!b->record.enabled) return;
        b->showImage(b->record.highlighted);
        // The action may rebuild the bar; nothing of the button is touched after it.
        gui::Callback action = b->record.action;
        if (action) action(mp1, {}, b);
    };
}

// ---- Layout --------------------------------------------------------------------------------------
VYKsymbolleiste& VYKsymbolleiste::AddElements(const ToolbarElements& aElemente) {
    // Starts at aNextPos as the caller left it and only forgets the old pointers in Symbol;
    // removing old controls is up to rebuild.
    elementPP_.clear();
    if (nStyle == 1) elementPP_ = {{gui::XBP_PP_BGCLR, xb::Value(gui::XBPSYSCLR_TRANSPARENT)}};
    Symbol.clear();
    Symbol.reserve(aElemente.size());
    bool buttonSinceSeparator = false;
    nSymbole = 0;
    nNextPosX = aNextPos.x;
    for (const ToolbarElement& e : aElemente) {
        ++nSymbole;
        if (e.isSeparator()) {
            // Leading and repeated separators are dropped, and since skipped elements leave the
            // flag alone, the separators around a hidden group shrink to one.
            if (buttonSinceSeparator) {
                aNextPos.x += 3;
                gui::XbpStatic* s;
                if (nStyle == 2) {
                    s = new gui::XbpStatic(Leiste, nullptr, aNextPos, gui::Size{1, nBtnHoehe},
                                           {{gui::XBP_PP_BGCLR, xb::Value(nTrennerFarbe)}});
                    s->type = gui::XBPSTATIC_TYPE_FGNDRECT;
                } else {
                    s = new gui::XbpStatic(Leiste, nullptr, aNextPos, gui::Size{2, nBtnHoehe}, elementPP_);
                    s->type = gui::XBPSTATIC_TYPE_RECESSEDBOX;
                }
                s->clipSiblings = true;
                s->cargo = xb::Value::array({xb::Value(0)});
                Symbol.push_back(s);
                // Both kinds leave 3 free pixels on each side. After a button ending at x = 27 the
                // separator stands at 31; the next button starts at 35 when it is 1 wide and at 36
                // when it is 2 wide.
                aNextPos.x += nStyle == 2 ? 4 : 5;
                buttonSinceSeparator = false;
            }
        } else if (e.shown) {
            const std::vector<int>& ids = e.images;
            // Only a list of exactly five ids sets a width: {10, 11, 12, 13, 40} gives a button 40
            // wide, any other count a square one.
            const int width = ids.size() == 5 ? ids[4] : nBtnHoehe;
            auto* b = new ToolbarButton(Leiste, nullptr, aNextPos, gui::Size{width, nBtnHoehe}, elementPP_);
            b->type = gui::XBPSTATIC_TYPE_BITMAP;
            ToolbarButtonRecord& r = b->record;
            // isSeparator has already taken empty lists and a first id of 0, so ids[0] exists and
            // a button's id is not 0.
            r.id = ids[0];
            r.enabled = true;
            r.action = e.action;
            r.standard = loadImage(ids[0]);
            if (ids.size() == 1) {
                r.highlighted = r.pressed = r.disabled = r.standard;
            } else {
                r.highlighted = ids.size() > 1 ? loadImage(ids[1]) : r.standard;
                r.pressed = ids.size() > 2 ? loadImage(ids[2]) : r.standard;
                // Without a disabled image the record shares the very pointer of the standard one.
                // showImage compares these pointers to decide whether to grey the picture, so {10,
                // 11, 12, 0} shows image 10 greyed when disabled.
                r.disabled = ids.size() > 3 && ids[3] != 0 ? loadImage(ids[3]) : r.standard;
            }
            b->showImage(r.standard);
            b->cargo = record2Cargo(r);
            b->toolTipText = e.toolTip;
            b->clipSiblings = true;
            installHandlers(b);
            Symbol.push_back(b);
            aNextPos.x += width;
            buttonSinceSeparator = true;
        }
        nNextPosX = aNextPos.x;
    }
    return *this;
}

VYKsymbolleiste& VYKsymbolleiste::create(gui::XbpWindow*, gui::XbpWindow*, std::optional<gui::Point>,
                                         std::optional<gui::Size>, std::optional<gui::PresParams>,
                                         std::optional<bool>) {
    if (!Leiste) return *this;
    Leiste->create();
    if (mitLinie && Linie) {
        // Applied again because a caller may have changed nLinienFarbe since the constructor made
        // the line.
        Linie->setPresParam({{gui::XBP_PP_BGCLR, xb::Value(nLinienFarbe)}});
        Linie->create();
    }
    for (gui::XbpStatic* s : Symbol) s->create();
    return *this;
}

VYKsymbolleiste& VYKsymbolleiste::size() {
    if (!Leiste) return *this;
    const gui::Size ps = area_ ? area_->currentSize() : gui::Size{};
    aPos = {0, ps.h - nLeistenhoehe};
    aSize = {ps.w, nLeistenhoehe};
    Leiste->hide();
    Leiste->setPosAndSize(aPos, aSize, false);
    // Comes after the strip has its new size, to which the line is fitted.
    if (mitLinie && Linie) Linie->size();
    Leiste->show();
    return *this;
}

// ---- Lookups -------------------------------------------------------------------------------------
ToolbarButtonRecord* VYKsymbolleiste::recordOf(gui::XbpWindow* oXbp) {
    auto* b = dynamic_cast<ToolbarButton*>(oXbp);
    return b ? &b->record : nullptr;
}

int VYKsymbolleiste::exist(int nId) const {
    for (size_t i = 0; i < Symbol.size(); ++i) {
        const ToolbarButtonRecord* r = recordOf(Symbol[i]);
        // A separator counts as id 0, so exist(0) gives the position of the first separator.
        if ((r ? r->id : 0) == nId) return int(i) + 1;
    }
    return 0;
}

bool VYKsymbolleiste::enable(int nId) {
    const int n = exist(nId);
    // The cast fails for a separator, so an id of 0 ends in false instead of touching a record
    // that is not there.
    auto* b = n > 0 ? dynamic_cast<ToolbarButton*>(Symbol[n - 1]) : nullptr;
    if (!b) return false;
    b->record.enabled = true;
    b->cargo = record2Cargo(b->record);
    b->showImage(b->record.standard);
    return true;
}

bool VYKsymbolleiste::disable(int nId) {
    const int n = exist(nId);
    auto* b = n > 0 ? dynamic_cast<ToolbarButton*>(Symbol[n - 1]) : nullptr;
    if (!b) return false;
    // The flag has to change before showImage, which reads it to decide on greying.
    b->record.enabled = false;
    b->cargo = record2Cargo(b->record);
    b->showImage(b->record.disabled);
    return true;
}

gui::Rect VYKsymbolleiste::PosAndSize(gui::XbpWindow* oXbp) const {
    const gui::Point p = oXbp->currentPos();
    const gui::Size s = oXbp->currentSize();
    // The far corner is inclusive: a control at x = 4 with a width of 24 gives x2 = 27.
    return {p.x, p.y, p.x + s.w - 1, p.y + s.h - 1};
}

VYKsymbolleiste& VYKsymbolleiste::refreshChilds(const gui::Rect& aRect) {
    if (!Leiste) return *this;
    const int L = aRect.x1, R = aRect.x2;
    for (gui::XbpWindow* c : Leiste->childList()) {
        // Two ranges meet when either one's left end lies within the other. For a rectangle from
        // 10 to 20, a child from 18 to 41 passes the first test and one from 4 to 27 the second; y
        // is not looked at.
        const int x1 = c->currentPos().x, x2 = x1 + c->currentSize().w - 1;
        if ((x1 >= L && x1 <= R) || (L >= x1 && L <= x2)) c->invalidateRect();
    }
    return *this;
}

bool VYKsymbolleiste::Activate(int nId) {
    const int n = exist(nId);
    if (n <= 0) return false;
    const ToolbarButtonRecord* r = recordOf(Symbol[n - 1]);
    if (!r || !r->enabled) return false;
    // Runs from a local copy, because the action may rebuild the bar and take the record with it.
    gui::Callback action = r->action;
    if (action) action(gui::toValue(gui::Point{0, 0}), {}, this);
    return true;
}

bool VYKsymbolleiste::SetCaption(int nId, const std::array<int, 4>& aIds) {
    const int n = exist(nId);
    auto* b = n > 0 ? dynamic_cast<ToolbarButton*>(Symbol[n - 1]) : nullptr;
    if (!b) return false;
    // The record's id stays as it was, so the button is still found by nId and not by the new
    // image number.
    ToolbarButtonRecord& r = b->record;
    r.standard = loadImage(aIds[0]);
    r.highlighted = loadImage(aIds[1]);
    r.pressed = loadImage(aIds[2]);
    r.disabled = loadImage(aIds[3] != 0 ? aIds[3] : aIds[0]);
    // This also holds for a disabled button: showImage then draws the new standard picture greyed.
    b->showImage(r.standard);
    return true;
}

// ---- Rebuild -------------------------------------------------------------------------------------
VYKsymbolleiste& VYKsymbolleiste::rebuild(const ToolbarElements& aElemente, std::optional<int> nFarbe) {
    if (!Leiste) return *this;
    // Every child goes, also what a window placed on the strip.
    for (gui::XbpWindow* c : Leiste->childList()) destroyChild(c);
    // The line was a child of the strip too, so both kinds of pointer are dropped before anything
    // new is made.
    Symbol.clear();
    Linie = nullptr;
    aNextPos = {4, (nLeistenhoehe - nBtnHoehe) / 2};
    if (mitLinie) {
        // The colour falls back to the default when none is given; the one used before is not
        // kept.
        nLinienFarbe = nFarbe ? *nFarbe : kLineDefault;
        makeLine();
    }
    AddElements(aElemente);
    // On a strip not yet created the new controls are only prepared, and create() brings them up
    // later with the strip.
    if (Leiste->status() == gui::XBP_STAT_CREATE) {
        for (gui::XbpStatic* s : Symbol) s->create();
        if (mitLinie && Linie) Linie->create();
    }
    return *this;
}

}  // namespace pyx
