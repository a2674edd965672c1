/*
 * Lays out the wizard frame and carries its edits out through the data links. The constructor
 * makes the controls and gives them their anchors, create brings them to the screen, and size
 * passes a new window size on to them. All three take the dialog first, then the title band, then
 * what stands in the band. The vertical coordinates count upward from the bottom edge, which
 * free() relies on. A derived dialog fills editControls, and the "Weiter >" block writes those
 * controls back before it posts the close event.
 */
#include "ui/wizard.h"

#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/xbase/codepage.h"

namespace pyx {

namespace {
constexpr gui::Size kDefaultSize{505, 323};

using gui::withFont;
gui::PresParams colours(int bg, std::optional<int> fg = {}) {
    gui::PresParams pp;
    gui::ppSet(pp, gui::XBP_PP_BGCLR, xb::Value(bg));
    if (fg) gui::ppSet(pp, gui::XBP_PP_FGCLR, xb::Value(*fg));
    return pp;
}
// A given position wins. Otherwise half of the space left over goes to each side: in a 1024 by 768
// parent the default 505 by 323 gives (259, 222). A window larger than its parent gets negative
// coordinates.
std::optional<gui::Point> centred(gui::XbpWindow* parent, std::optional<gui::Point> pos, gui::Size s) {
    if (pos) return pos;
    gui::Size ps = (parent ? parent : gui::AppDesktop())->currentSize();
    return gui::Point{(ps.w - s.w) / 2, (ps.h - s.h) / 2};
}
}  // namespace

// The casts are tried in turn, and a null pointer or a control of another kind falls through
// without effect, so editControls may hold mixed controls.
void writeBackDataLink(gui::XbpWindow* control) {
    if (auto* s = dynamic_cast<gui::XbpSLE*>(control)) s->getData();
    else if (auto* m = dynamic_cast<gui::XbpMLE*>(control)) m->getData();
    else if (auto* c = dynamic_cast<gui::XbpCheckbox*>(control)) c->getData();
    else if (auto* r = dynamic_cast<gui::XbpRadioButton*>(control)) r->getData();
}

VykWizDlg::VykWizDlg(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                     std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : gui::AppDesktop(), owner, centred(parent, pos, size.value_or(kDefaultSize)),
                     size.value_or(kDefaultSize), withFont(std::move(pp)), visible.value_or(false)) {
    // The same fallback as in the initialiser list, so the children are laid out for the size the
    // base class was given.
    const gui::Size s = size.value_or(kDefaultSize);
    const int W = s.w, H = s.h;
    taskList = true;
    setTitle("VykAssistent");
    setMinSize({280, 180});
    gui::XbpWindow* da = drawingArea();

    // At the default height 323 the band stands at y 235 and reaches up to 289.
    TitelHg = new VykXbpStatic(da, nullptr, gui::Point{0, H - 88}, gui::Size{W - 9, 54},
                               colours(gui::GRA_CLR_WHITE, gui::GRA_CLR_BLUE));
    TitelHg->rightBound = true;

    gui::PresParams titleFont;
    gui::ppSet(titleFont, gui::XBP_PP_COMPOUNDNAME, xb::Value("16.Arial CE"));
    Titel = new VykXbpStatic(TitelHg, nullptr, gui::Point{20, 22}, gui::Size{W - 79, 32}, titleFont);
    Titel->caption = xb::Value("Titel h:32");
    Titel->options = gui::XBPSTATIC_TEXT_VCENTER;
    Titel->rightBound = true;
    Titel->autoOffset();

    gui::PresParams subPP = colours(gui::XBPSYSCLR_ENTRYFIELD);
    gui::ppSet(subPP, gui::XBP_PP_DISABLED_BGCLR, xb::Value(gui::GRA_CLR_WHITE));
    Subtitel = new VykXbpMLE(TitelHg, nullptr, gui::Point{32, 2}, gui::Size{W - 91, 20}, subPP);
    Subtitel->border = false;
    Subtitel->editable = false;
    Subtitel->horizScroll = false;
    Subtitel->vertScroll = false;
    Subtitel->rightBound = true;
    Subtitel->bottomBound = true;
    Subtitel->AutoOffset();

    // The figures fit the default width: the band is 505 - 9 = 496 wide and the picture ends at
    // 450 + 42 = 492, which leaves the 4 of rightOffset; above it 54 - 50 leaves the 4 of
    // topOffset.
    Bild = new VykXbpStatic(TitelHg, nullptr, gui::Point{450, 8}, gui::Size{42, 42}, colours(gui::GRA_CLR_WHITE));
    Bild->type = gui::XBPSTATIC_TYPE_BITMAP;
    Bild->leftBound = false;
    Bild->rightBound = true;
    Bild->topOffset = 4;
    Bild->rightOffset = 4;

    auto line = [&](gui::XbpWindow* parent, int y) {
        auto* l = new VykXbpStatic(parent, nullptr, gui::Point{0, y}, gui::Size{496, 1},
                                   colours(gui::XBPSYSCLR_ACTIVETITLE, gui::GRA_CLR_WHITE));
        l->type = gui::XBPSTATIC_TYPE_BGNDRECT;
        l->rightBound = true;
        l->bottomBound = true;
        l->topBound = false;
        return l;
    };
    obLinie = line(TitelHg, 0);
    // 14 + 24 + 8 = 46: the margin under the buttons, their height and the gap above them.
    const int lineY = nBtnAUnLiRe + nBtnH + nBtnAOben;
    unLinie = line(da, lineY);
    unLinie->bottomOffset = lineY;

    auto button = [&](int x, const char* text) {
        gui::PresParams bp = colours(gui::XBPSYSCLR_BUTTONMIDDLE, gui::XBPSYSCLR_BUTTONTEXT);
        auto* b = new gui::XbpPushButton(da, nullptr, gui::Point{x, nBtnAUnLiRe}, gui::Size{nBtnB, nBtnH}, bp);
        b->setCaption(xb::T(text));
        b->tabStop = true;
        return b;
    };
    // At the default width "< Zurück" starts at 265 and "Weiter >" at 377, so 12 pixels lie
    // between them.
    BtnCancel = button(W - nBtnAUnLiRe + 2 - 2 * (nBtnB + nBtnAUnLiRe), "< Zurück");
    BtnOK = button(W - nBtnAUnLiRe - (nBtnB + nBtnAUnLiRe), "Weiter >");
    BtnCancel->activate = [](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close);
    };
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // Writing back comes before the close event is posted, so whoever reacts to the close
        // finds the new values. The pointers in editControls must still be alive here.
        for (gui::XbpWindow* c : editControls) writeBackDataLink(c);
        gui::PostAppEvent(gui::xbeP_Close);
    };
}

VykWizDlg& VykWizDlg::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                             std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                             std::optional<bool> visible) {
    OkCancelDialog::create(parent, owner, pos, size, std::move(pp), visible);
    TitelHg->create();
    Titel->create();
    Subtitel->create();
    Bild->create();
    obLinie->create();
    unLinie->create();
    BtnOK->create();
    BtnCancel->create();
    return *this;
}

VykWizDlg& VykWizDlg::size(gui::Size oldSize, gui::Size newSize) {
    setSize(newSize);
    // The band follows the window before the parts inside it, which are placed relative to it. The
    // buttons are plain push buttons without anchors, so RIGHTBOUND moves them from the old and
    // new sizes.
    TitelHg->size();
    Titel->size();
    Subtitel->size();
    Bild->size();
    obLinie->size();
    unLinie->size();
    RIGHTBOUND(oldSize, newSize, std::vector<gui::XbpWindow*>{BtnOK, BtnCancel});
    return *this;
}

std::pair<int, int> VykWizDlg::free() const {
    // Read from the current positions, so the answer changes with a resize and must be fetched
    // again. With the default size it is {47, 234}.
    return {unLinie->currentPos().y + 1, TitelHg->currentPos().y - 1};
}

}  // namespace pyx
