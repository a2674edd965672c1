// The window of the project report and its controls with their default
// texts; the logic class replaces captions and actions.
#include "bookings/subjectsle.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "reports/project/dialog.h"
#include "ui/datesle.h"
#include "ui/wizard.h"

namespace pyx::reports::project {

using namespace gui;

namespace {

// Text alignments for stat(): each joins one horizontal position with vertical centring.
constexpr int kLeft = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
constexpr int kCenter = XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER;
constexpr int kRight = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
// One colour per role throughout the dialog.
constexpr int kFrameCaption = XBPSYSCLR_ACTIVETITLE;
constexpr int kAccent = GRA_CLR_DARKBLUE;
constexpr int kPanelBg = XBPSYSCLR_ACTIVETITLE, kPanelFg = XBPSYSCLR_ACTIVETITLETEXT;
constexpr int kFigureBg = XBPSYSCLR_ENTRYFIELD;

// Sets the text colour and leaves the background transparent, so the surface under the control
// shows through.
PresParams fg(int c) { return {{XBP_PP_FGCLR, xb::Value(c)}, {XBP_PP_BGCLR, xb::Value(XBPSYSCLR_TRANSPARENT)}}; }
PresParams transparent() { return {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_TRANSPARENT)}}; }

// Builds a static control and sets its properties without creating the window; that follows in
// PROJEKTBERICHT::create, so the properties are in place by then.
XbpStatic* stat(XbpWindow* da, Point pos, Size size, const std::string& text, int options, PresParams pp = {},
                int type = XBPSTATIC_TYPE_TEXT) {
    auto* s = new XbpStatic(da, nullptr, pos, size, std::move(pp));
    s->type = type;
    s->caption = xb::Value(text);
    s->options = options;
    return s;
}

}  // namespace

namespace layout {

// Without a parent the dialog goes on the desktop, without a position to 613, 172. A size of 0 by
// 0 counts as none given, and unless told otherwise the window starts hidden.
PROJEKTBERICHT::PROJEKTBERICHT(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, PresParams p, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{613, 172}),
                size && (size->w != 0 || size->h != 0) ? size : std::nullopt,
                [&] {
                    p.emplace_back(XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE));
                    p.emplace_back(XBP_PP_COMPOUNDNAME, xb::Value("8.Arial"));
                    return p;
                }(),
                visible ? visible : std::optional<bool>(false)) {
    // Same test as in the base call above; keep the two alike. The fixed control positions below
    // do not adapt to a size the caller passes.
    if (!size || (size->w == 0 && size->h == 0)) clientSize = {kClientW, kClientH};
    setTitle("Projektbericht");
    taskList = true;
    editControls.clear();
    XbpWindow* da = drawingArea();
    const PresParams entry{{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}};

    // Report kind.
    BerichtArtRa = add(stat(da, at(8, 4, 54), Size{566, 54}, "Berichtart", kLeft, fg(kFrameCaption),
                            XBPSTATIC_TYPE_GROUPBOX));
    // Placed by its entry line; the list drops as a popup of its own.
    BerArtCB = add(new XbpCombobox(da, da, at(20, 21, 26), Size{542, 26},
                                   {{XBP_PP_FGCLR, xb::Value(GRA_CLR_BLUE)},
                                    {XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)},
                                    {XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")}}));
    // The user can pick from the list but not type.
    BerArtCB->editable = false;
    BerArtCB->tabStop = true;

    // Scope.
    const int rows[] = {94, 120, 146, 173, 199};
    // The entries of rows are the top edges of the five lines in this box. Each at() call repeats
    // the control's height from Size as its third argument, so change both together.
    UmfangRa = add(stat(da, at(8, 70, 160), Size{566, 160}, "Umfang", kLeft, fg(kFrameCaption), XBPSTATIC_TYPE_GROUPBOX));
    // Backdrop for Mitarbeiter, which is one unit smaller on every side (103 to 341 inside 102 to
    // 342), so a thin grey frame remains visible.
    MitarbRa = add(stat(da, at(102, rows[4], 22), Size{240, 22}, "", kLeft, {{XBP_PP_BGCLR, xb::Value(GRA_CLR_PALEGRAY)}},
                        XBPSTATIC_TYPE_BGNDRECT));
    BetrFn = add(stat(da, at(21, rows[0], 22), Size{80, 22}, "Betreff", kLeft, transparent()));
    Betreff = add(new BetreffSLE(da, this, at(102, rows[0], 22), Size{240, 22}, entry));
    // Limits the input to 48 characters.
    Betreff->bufferLength = 48;
    Betreff->tabStop = true;
    TitelFn = add(stat(da, at(20, rows[1], 22), Size{80, 22}, "Titel", kLeft, transparent()));
    PrjInfo = add(stat(da, at(102, rows[1], 22), Size{460, 22}, "", kLeft, fg(kAccent)));
    StatusChk = add(new XbpCheckbox(da, nullptr, at(20, rows[2], 22), Size{80, 22}, transparent()));
    StatusChk->caption = xb::Value("Status");
    StatusChk->tabStop = true;
    // The from and to fields of status and period share the left edges 102 and 242, with the
    // dashes between them at 228. Move them together to keep both lines aligned.
    StatusVon = add(new XbpCombobox(da, nullptr, at(102, rows[2], 22), Size{123, 22}, entry));
    StatusVon->editable = false;
    StatusVon->tabStop = true;
    bisStatus = add(stat(da, at(228, rows[2], 22), Size{12, 22}, "-", kCenter, transparent()));
    StatusBis = add(new XbpCombobox(da, nullptr, at(242, rows[2], 22), Size{123, 22}, entry));
    StatusBis->editable = false;
    StatusBis->tabStop = true;
    ZeitraumFn = add(stat(da, at(20, rows[3], 22), Size{80, 22}, "Zeitraum", kLeft, transparent()));
    vonDt = add(new DTpSLE(da, nullptr, at(102, rows[3], 22), Size{100, 22}, entry));
    vonDt->tabStop = true;
    bis = add(stat(da, at(228, rows[3], 22), Size{12, 22}, "-", kCenter, transparent()));
    bisDt = add(new DTpSLE(da, nullptr, at(242, rows[3], 22), Size{100, 22}, entry));
    bisDt->tabStop = true;
    MitarbFn = add(stat(da, at(20, rows[4], 22), Size{80, 22}, "Mitarbeiter", kLeft, transparent()));
    // A static text in entry colours: it looks like a field but takes no typing.
    Mitarbeiter = add(stat(da, at(103, rows[4] + 1, 20), Size{238, 20}, " Alle", kLeft, entry));
    BtnUsrWahl = add(new XbpPushButton(da, nullptr, at(344, rows[4], 22), Size{22, 22}));
    BtnUsrWahl->caption = xb::Value("Uw");
    BtnUsrWahl->tabStop = true;
    // Spans the last two lines of the box: from 173 to 173 + 48 = 221, which is also the lower
    // edge of the last line, 199 + 22.
    BtnOK = add(new XbpPushButton(da, nullptr, at(462, 173, 48), Size{100, 48}));
    BtnOK->caption = xb::Value("~Auswerten");
    BtnOK->tabStop = true;

    // Result.
    AuswErgRa = add(stat(da, at(8, 242, 236), Size{566, 236}, "", kLeft, fg(GRA_CLR_DARKGREEN), XBPSTATIC_TYPE_GROUPBOX));
    PrjFortschRa = add(stat(da, at(120, 278, 60), Size{442, 60}, "Projektfortschritt", kLeft, fg(kFrameCaption),
                            XBPSTATIC_TYPE_GROUPBOX));
    // The bar's frame runs from 168 to 514, between FertigDt, which ends at 166, and RestDt, which
    // starts at 518. A new width has to respect both neighbours.
    BalkenRa = add(stat(da, at(168, 299, 16), Size{346, 16}, "", kLeft, {}, XBPSTATIC_TYPE_RECESSEDBOX));
    // The trailing blanks of the caption keep the right-aligned text away from the edge.
    AuswErgRt = add(stat(da, at(102, 256, 24), Size{458, 24}, "Auswertungsergebnis   ", kRight,
                         {{XBP_PP_FGCLR, xb::Value(kAccent)},
                          {XBP_PP_BGCLR, xb::Value(XBPSYSCLR_TRANSPARENT)},
                          {XBP_PP_COMPOUNDNAME, xb::Value("16.Arial")}}));
    FertigDt = add(stat(da, at(128, 299, 16), Size{38, 16}, "fertig", kLeft, fg(kAccent)));
    RestDt = add(stat(da, at(518, 299, 16), Size{40, 16}, "Rest", kRight, fg(kAccent)));
    // The two percentages start as 0 and 100, the state with nothing done.
    FertigProz = add(stat(da, at(124, 315, 20), Size{44, 20}, "0%", kRight, transparent()));
    RestProz = add(stat(da, at(518, 315, 20), Size{40, 20}, "100%", kRight, transparent()));
    const PresParams panel{{XBP_PP_BGCLR, xb::Value(kPanelBg)}, {XBP_PP_FGCLR, xb::Value(kPanelFg)}};
    constexpr int kTopCentre = XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_TOP;
    // The three panels are 80 wide and start 84 apart. Their captions are aligned to the top
    // because the figure cells cover the area from 368 downwards.
    SollSpRt = add(stat(da, at(168, 350, 120), Size{80, 120}, "SOLL", kTopCentre, panel));
    IstSpRt = add(stat(da, at(252, 350, 120), Size{80, 120}, "IST", kTopCentre, panel));
    RestSpRt = add(stat(da, at(336, 350, 120), Size{80, 120}, "REST", kTopCentre, panel));
    const int tops[] = {368, 386, 412, 430, 450};
    auto rowLabel = [&](int r, const char* text) {
        // Labels end at 12 + 152 = 164, four units before the first panel.
        return add(stat(da, at(12, tops[r], 18), Size{152, 18}, xb::T(text), kRight, transparent()));
    };
    const PresParams cell{{XBP_PP_BGCLR, xb::Value(kFigureBg)}};
    auto figure = [&](int r, int col, const std::string& text) {
        // Column 0 is SOLL, 1 is IST, 2 is REST. A cell is 76 wide and leaves 2 units of panel on
        // both sides: column 1 runs from 254 to 330 inside the panel from 252 to 332.
        return add(stat(da, at(170 + 84 * col, tops[r], 18), Size{76, 18}, text, kRight, cell));
    };
    // Zero in the number format of the language, used for the amounts; durations start as "0:00"
    // instead.
    const std::string zero = lang::readableNumber("0.00");
    DauerFn = rowLabel(0, "Dauer:");
    DurchschnFn = rowLabel(1, "Durchschn.wert:");
    GesWertFn = rowLabel(2, "Gesamtwert:");
    GesKostenFn = rowLabel(3, "Kosten:");
    LeistgErloesFn = rowLabel(4, "Leistungserlös:");
    SollDauer = figure(0, 0, "0:00");
    IstDauer = figure(0, 1, "0:00");
    RestDauer = figure(0, 2, "0:00");
    SollMW = figure(1, 0, zero);
    IstMW = figure(1, 1, zero);
    ProzVonSoll = figure(1, 2, zero);
    SollWert = figure(2, 0, zero);
    IstWert = figure(2, 1, zero);
    RestWert = figure(2, 2, zero);
    // The cost line has a figure under IST alone, and the line after it has none under REST, so
    // the panel shows through there.
    Kosten = figure(3, 1, zero);
    SollErloes = figure(4, 0, zero);
    IstErloes = figure(4, 1, zero);

    // Output switch and commands.
    AusgabeWahl = add(new XbpCheckbox(da, nullptr, at(462, 394, 20), Size{100, 20}, transparent()));
    // The tilde marks the following letter as the keyboard shortcut, here the w.
    AusgabeWahl->caption = xb::Value("Ausgabe~wahl");
    AusgabeWahl->tabStop = true;
    // Stands directly left of BtnDrucken with the same top edge: 434 + 24 = 458, four units before
    // 462.
    BtnDesign = add(new XbpPushButton(da, nullptr, at(434, 418, 24), Size{24, 24}));
    BtnDesign->caption = xb::Value("~Design");
    BtnDesign->tabStop = true;
    BtnDrucken = add(new XbpPushButton(da, nullptr, at(462, 418, 24), Size{100, 24}));
    BtnDrucken->caption = xb::Value("~Details ");
    BtnDrucken->tabStop = true;
    BtnExport = add(new XbpPushButton(da, nullptr, at(462, 446, 24), Size{100, 24}));
    BtnExport->caption = xb::Value("~Exportieren");
    BtnExport->tabStop = true;
    BtnCancel = add(new XbpPushButton(da, nullptr, at(462, 486, 24), Size{100, 24}));
    BtnCancel->caption = xb::Value("~Beenden");
    BtnCancel->tabStop = true;
    Bild80x85 = add(stat(da, at(16, 258, 80), Size{80, 80}, "", kLeft, {}, XBPSTATIC_TYPE_FGNDFRAME));

    // The layout's own actions: the collective take-over, the close event.
    auto takeOver = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The list is read at the click, not now, so controls entered in editControls after
        // construction are included. The action holds this and must not outlive the dialog.
        for (XbpWindow* c : editControls) writeBackDataLink(c);
    };
    BtnUsrWahl->activate = takeOver;
    BtnDesign->activate = takeOver;
    BtnDrucken->activate = takeOver;
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The values are written back before the close is posted, so they are in place when the
        // dialog closes. Posting lets this handler finish before the event is processed.
        for (XbpWindow* c : editControls) writeBackDataLink(c);
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
    // Closes without writing back, so the edits are not taken over by this action.
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
}

// Creates the dialog first, because the controls need an existing parent window, and then the
// controls in the sequence of order_. Returns the dialog itself so that calls can be chained.
PROJEKTBERICHT& PROJEKTBERICHT::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                       std::optional<Size> size, std::optional<PresParams> pp,
                                       std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* w : order_) w->create();
    return *this;
}

}  // namespace layout

}  // namespace pyx::reports::project
