// The layout of the timesheet entry dialog: every control at its place with
// its German default text, nothing read and nothing checked.
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "timesheets/timesheetform.h"
#include "ui/datesle.h"
#include "ui/statics.h"
#include "ui/wizard.h"

namespace pyx::layout {

namespace {

using namespace gui;

// Only builds the object; the window itself comes later, when StdZettBe::create runs through
// controls(). Passing other presentation parameters replaces the transparent default entirely,
// which is how the title texts get their white background.
XbpStatic* label(XbpWindow* parent, Point p, Size s, const std::string& caption, int options,
                 PresParams pp = transparentBackground()) {
    auto* st = new XbpStatic(parent, nullptr, p, s, std::move(pp));
    st->type = XBPSTATIC_TYPE_TEXT;
    st->options = options;
    st->caption = xb::Value(xb::T(caption));
    return st;
}
// The box runs from x 12 to 100 and the text is right-aligned, so captions end four units before
// the entry column at x 104, whatever their length.
XbpStatic* fieldLabel(XbpWindow* parent, int y, const std::string& caption, bool blue = false) {
    PresParams pp = transparentBackground();
    if (blue) ppSet(pp, XBP_PP_FGCLR, xb::Value(GRA_CLR_BLUE));
    return label(parent, {12, y}, {88, 22}, caption, XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER, pp);
}
// len caps the characters that can be typed: 4 for ID, 5 for the time fields, just enough for
// "hh:mm".
XbpSLE* entry(XbpWindow* parent, Point p, Size s, int len) {
    auto* e = new XbpSLE(parent, nullptr, p, s, {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    e->bufferLength = len;
    e->tabStop = true;
    return e;
}
// The width repeats the client width of 436 set in the constructor; widening the dialog means
// changing both.
XbpStatic* bar(XbpWindow* parent, int y) {
    auto* l = new XbpStatic(parent, nullptr, Point{0, y}, Size{436, 1},
                            {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ACTIVETITLE)}});
    l->type = XBPSTATIC_TYPE_BGNDRECT;
    return l;
}
// The frame is only drawn around the fields, which are children of the drawing area and not of the
// group. At y 139 it reaches up to 243 and so encloses the rows at 147, 173 and 199; fields 64
// wide leave 8 on each side of its 80.
XbpStatic* group(XbpWindow* parent, Point p, const std::string& caption) {
    auto* g = new XbpStatic(parent, nullptr, p, Size{80, 104}, transparentBackground());
    g->type = XBPSTATIC_TYPE_GROUPBOX;
    g->caption = xb::Value(xb::T(caption));
    return g;
}
XbpCheckbox* check(XbpWindow* parent, Point p, const std::string& caption) {
    auto* c = new XbpCheckbox(parent, nullptr, p, Size{140, 22}, transparentBackground());
    c->caption = xb::Value(xb::T(caption));
    return c;
}
// With tab false the button stays out of the tab order, so tabbing goes from field to field past
// the selection and weekday buttons.
XbpPushButton* button(XbpWindow* parent, Point p, Size s, const std::string& caption, bool tab) {
    auto* b = new XbpPushButton(parent, nullptr, p, s,
                                {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_BUTTONMIDDLE)},
                                 {XBP_PP_FGCLR, xb::Value(XBPSYSCLR_BUTTONTEXT)}});
    b->caption = xb::Value(xb::T(caption));
    b->tabStop = tab;
    return b;
}
PresParams header(const char* font = nullptr) {
    PresParams pp{{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}};
    if (font) ppSet(pp, XBP_PP_COMPOUNDNAME, xb::Value(font));
    return pp;
}

}  // namespace

// Coordinates count from the bottom left, so a larger y is higher up. Without a parent the dialog
// hangs on the desktop, and it stays hidden unless visible is passed.
StdZettBe::StdZettBe(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                     PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos.value_or(Point{60, 36}), size.value_or(Size{0, 0}),
                withFont(std::move(pp)), visible.value_or(false)) {
    // A size given by the caller wins; otherwise the client height of 369 is exactly the top of
    // the title band, 309 + 60.
    if (!size) clientSize = {436, 369};
    taskList = true;
    setTitle("StdZettBe");
    XbpWindow* da = drawingArea();
    TitelHg = new XbpStatic(da, nullptr, Point{0, 309}, Size{436, 60}, header("12.Arial"));
    TitelHg->type = XBPSTATIC_TYPE_TEXT;
    Titel = label(da, {20, 331}, {358, 36}, "gStundenzettel", XBPSTATIC_TEXT_VCENTER, header("16.Arial"));
    // Ends at 309 + 22 = 331, where the title's box begins, so the two texts stack without
    // overlapping.
    SubTitel = label(da, {32, 309}, {358, 22}, " Wählen Sie einen Mitarbeiter oder eine Mitarbeitergruppe aus!",
                     XBPSTATIC_TEXT_VCENTER, header());
    Bild = new XbpStatic(da, nullptr, Point{392, 318}, Size{42, 42}, transparentBackground());
    Bild->type = XBPSTATIC_TYPE_BITMAP;
    obLinie = bar(da, 308);
    IdBez = fieldLabel(da, 274, "Mitarbeiter:");
    ID = entry(da, {104, 274}, {80, 22}, 4);
    BtnUsrWahl = button(da, {186, 274}, {22, 22}, "UW", false);
    DtBez = fieldLabel(da, 249, "Datum:");
    // Built directly because entry() yields a plain XbpSLE; colour, buffer length and tab stop
    // therefore have to be set here as well.
    Dt = new DTpSLE(da, nullptr, Point{104, 249}, Size{80, 22}, {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    Dt->bufferLength = 10;
    Dt->tabStop = true;
    // The tilde marks the shortcut letter. M, D, I, O, F, A and S are all different, so no two
    // days share a key.
    const char* days[] = {"~Mo", "~Di", "M~i", "D~o", "~Fr", "S~a", "~So"};
    XbpPushButton** slotp[] = {&DtMo, &DtDi, &DtMi, &DtDo, &DtFr, &DtSa, &DtSo};
    // Days and slots must keep the same Monday-first order. The buttons touch: Monday starts at
    // 212, Sunday at 212 + 24 * 6 = 356.
    for (int i = 0; i < 7; ++i) *slotp[i] = button(da, {212 + 24 * i, 249}, {24, 24}, days[i], false);
    vonZBez = fieldLabel(da, 199, "Startzeit:", true);
    DauerBez = fieldLabel(da, 173, "Dauer:");
    bisZBez = fieldLabel(da, 147, "Endzeit:", true);
    SpUebAZ = group(da, {104, 139}, "Arbeitszeit");
    SpUebPa = group(da, {198, 139}, "Pause");
    vonZ = entry(da, {112, 199}, {64, 22}, 5);
    Dauer = entry(da, {112, 173}, {64, 22}, 5);
    bisZ = entry(da, {112, 147}, {64, 22}, 5);
    PvonZ = entry(da, {206, 199}, {64, 22}, 5);
    PDauer = entry(da, {206, 173}, {64, 22}, 5);
    PbisZ = entry(da, {206, 147}, {64, 22}, 5);
    kDauer1g = check(da, {286, 173}, "Dauer überspringen");
    BetreffBez = fieldLabel(da, 114, "Betreff:");
    // The toolkit's combo box drops its list below itself, so it takes only
    // the height of its entry part.
    Betreff = new XbpCombobox(da, nullptr, Point{104, 114}, Size{240, 22},
                              {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    Betreff->tabStop = true;
    // The final false leaves this label and its text field hidden at first. fieldLabel() has no
    // such argument, so its options are repeated here.
    BuInfoFn = new XbpStatic(da, nullptr, Point{12, 83}, Size{88, 22}, transparentBackground(), false);
    BuInfoFn->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    BuInfoFn->caption = xb::Value(xb::T("Buchungsinfo:"));
    BuInfoTxt = new XbpMLE(da, nullptr, Point{104, 59}, Size{300, 48}, {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}},
                           false);
    // Long text wraps within the field's width instead of scrolling sideways.
    BuInfoTxt->horizScroll = false;
    BuInfoTxt->wordWrap = true;
    BuInfoTxt->tabStop = true;
    unLinie = bar(da, 46);
    kPause1g = check(da, {20, 15}, "Pause überspringen");
    BtnOK = button(da, {202, 14}, {100, 24}, "Ok", true);
    // The fields are written back before the close is posted, while the controls still exist. The
    // constructor leaves editControls empty, and with an empty list OK merely closes.
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        for (XbpWindow* c : editControls) pyx::writeBackDataLink(c);
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
    BtnCancel = button(da, {316, 14}, {100, 24}, "Abbrechen", true);
    // Closes without the write-back, so what was typed does not reach the bound values through
    // this button.
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
}

// create() works from this list: a control added to the constructor but not here would never get
// its window.
std::vector<gui::XbpWindow*> StdZettBe::controls() const {
    return {TitelHg, Titel,  SubTitel, Bild,     obLinie,  IdBez,    ID,     BtnUsrWahl, DtBez,      Dt,
            DtMo,    DtDi,   DtMi,     DtDo,     DtFr,     DtSa,     DtSo,   vonZBez,    DauerBez,   bisZBez,
            SpUebAZ, SpUebPa, vonZ,    Dauer,    bisZ,     PvonZ,    PDauer, PbisZ,      kDauer1g,   BetreffBez,
            Betreff, BuInfoFn, BuInfoTxt, unLinie, kPause1g, BtnOK,   BtnCancel};
}

StdZettBe& StdZettBe::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             std::optional<PresParams> pp, std::optional<bool> visible) {
    // The dialog must exist before its children can be created inside it.
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* w : controls()) w->create();
    return *this;
}

}  // namespace pyx::layout
