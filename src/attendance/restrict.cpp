/*
 * Lets the user narrow the attendance rows by one of two numbers. Einschr builds the modal dialog,
 * wires its handlers and returns while it is still open; OK hands the chosen field's text to
 * Krit1sch, which turns it into a number, opens the table it needs and filters the owner's row
 * array in place. The dialog's nAuswahl (1 or 2) ties the radio buttons, the enabled field and the
 * criterion together. A run filters the rows the previous one left, so restrictions add up as long
 * as the array is not refilled.
 */
#include "attendance/restrict.h"

#include "attendance/rows.h"
#include "attendance/window.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/shown.h"

namespace pyx::attendance {

using namespace pyx::gui;
using xb::Value;

namespace {

constexpr int kCloseEvent = 1048576 + 56;
// Set as the last step of Einschr and cleared by the dialog's close handler before the object is
// deleted, so it does not outlive the dialog.
Shown<WahlEinsch> gShown;

Callback action(std::function<void()> f) {
    return [f = std::move(f)](const Value&, const Value&, XbpWindow*) { f(); };
}

// Narrows the window's rows to those keep() accepts; when none would remain,
// the box and every row kept. True when it narrowed.
bool narrowTo(AnwListe* o, const std::function<bool(const std::string&)>& keep, const std::string& emptyText) {
    if (narrowRows(*o->aAnweLi.arr(), keep)) return true;
    INFO(o, llr("ANLIEINS_FT"), emptyText + "!");
    return false;
}

}  // namespace

// Reading stops at the first character that is not a digit: " 12,5" skips the blank, reads 1, then
// 12, and ends at the comma with 12. A sign or letter in front gives 0, which Krit1sch treats as
// no criterion.
double entryNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    double n = 0;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        n = n * 10 + (text[i] - '0');
        any = true;
    }
    return any ? n : 0;
}

// ---- Layout -------------------------------------------------------------------------------

layout::WahlEinsch::WahlEinsch(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{719, 504}), size,
                     std::move(pp), visible ? visible : false) {
    taskList = true;
    clientSize = {407, 134};
    setFontCompoundName("8.Arial");
    setTitle("Neues Formular");
    XbpWindow* area = nullptr;  // made at create; the controls are placed there
    (void)area;
}

layout::WahlEinsch& layout::WahlEinsch::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                               std::optional<Size> size, std::optional<PresParams> pp,
                                               std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The controls are children of the drawing area, so the dialog itself has to be created first;
    // until then the control pointers are null.
    XbpWindow* a = drawingArea();
    BoxMaAnz = new XbpStatic(a, nullptr, Point{8, 50}, Size{390, 76});
    BoxMaAnz->type = XBPSTATIC_TYPE_GROUPBOX;
    BoxMaAnz->caption = Value("Mitarbeiter anzeigen ..");
    BoxMaAnz->clipSiblings = true;
    BoxMaAnz->create();
    Static1 = new XbpStatic(a, nullptr, Point{20, 58}, Size{310, 48});
    Static1->clipSiblings = true;
    Static1->create();
    // Positions are relative to Static1, which starts at y 58: this button lands at 58 + 26 = 84
    // and RbDgNum at 58 + 0 = 58, the same heights as their entry fields below. Moving one means
    // moving the other.
    RbProjK = new XbpRadioButton(Static1, nullptr, Point{0, 26}, Size{300, 22});
    RbProjK->caption = Value(".. die auf die folgende Projektkostenstelle gebucht sind:");
    RbProjK->selection = true;
    RbProjK->tabStop = true;
    RbProjK->create();
    RbDgNum = new XbpRadioButton(Static1, nullptr, Point{0, 0}, Size{300, 22});
    RbDgNum->caption = Value(".. mit der folgenden Dienstgebernummer:");
    RbDgNum->create();
    SLEProjK = new XbpSLE(a, nullptr, Point{338, 84}, Size{50, 22});
    SLEProjK->bufferLength = 5;
    SLEProjK->tabStop = true;
    SLEProjK->create();
    SLEDgNum = new XbpSLE(a, nullptr, Point{338, 58}, Size{50, 22});
    SLEDgNum->bufferLength = 5;
    SLEDgNum->tabStop = true;
    SLEDgNum->create();
    // BtnOK is inherited from the base dialog, while BtnAbbr is a field of this layout.
    BtnOK = new XbpPushButton(a, nullptr, Point{174, 14}, Size{100, 24});
    BtnOK->caption = Value("Ok");
    BtnOK->tabStop = true;
    BtnOK->create();
    BtnAbbr = new XbpPushButton(a, nullptr, Point{288, 14}, Size{100, 24});
    BtnAbbr->caption = Value("Abbruch");
    BtnAbbr->tabStop = true;
    BtnAbbr->create();
    return *this;
}

WahlEinsch& WahlEinsch::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::WahlEinsch::create(parent, owner, pos, size, pp, visible);
    const Size s = currentSize();
    // Equal minimum and maximum fix the size. The size is read after the layout's create and
    // before the window is shown.
    setMinSize(s);
    setMaxSize(s);
    show();
    return *this;
}

WahlEinsch* shownRestriction() { return gShown.get(); }

// ---- Opening ------------------------------------------------------------------------------

WahlEinsch* Einschr(AnwListe* oOwner, XbpBrowse* oBrowse) {
    // Remembers which window had the focus, so that the close handler can give it back.
    XbpWindow* oFocAlt = SetAppFocus();
    const Point p = oOwner->currentPos();
    const Size s = oOwner->currentSize();
    // Placed relative to the owner: an owner at (100, 50) with height 600 puts the dialog at (120,
    // 430), since 50 + 600 - 220 = 430.
    const Point at{p.x + 20, p.y + s.h - 220};
    auto* d = new WahlEinsch(AppDesktop(), oOwner);
    d->oFocAlt = oFocAlt;
    d->setFontCompoundName("8.Arial CE");
    d->setTitle(llr("ANLIEINS_FT"));
    d->icon = oOwner->icon;
    d->minButton = false;
    d->maxButton = false;
    d->nAuswahl = 1;
    // The list and the former focus window may have gone in the meantime, so both are checked with
    // isLive before use. The delete is posted because this handler is stored in d itself and must
    // not be destroyed while it runs.
    d->close = [d, oBrowse](const Value&, const Value&, XbpWindow*) {
        gShown.clearIf(d);
        if (oBrowse && isLive(oBrowse)) oBrowse->refreshAll();
        DlgEnde(d, d->oFocAlt && isLive(d->oFocAlt) ? d->oFocAlt : nullptr);
        postToGuiThread([d] { delete d; });
    };
    d->keyboard = [d](const Value& mp1, const Value&, XbpWindow*) {
        if (mp1.isNum()) STA(d, int(mp1.num()));
    };
    d->create(nullptr, nullptr, at);
    // The translated captions replace the layout's German ones. This has to follow create, which
    // makes the controls.
    d->BoxMaAnz->setCaption(llr("ANLIEINS_RT") + " ..");
    d->RbProjK->setCaption(".. " + llr("ANLI1AVN_I") + ":");
    d->RbDgNum->setCaption(".. " + llr("ANLI2AVN_I") + ":");
    d->BtnOK->setCaption(Value(llr("IC_OK_TN")));
    d->BtnAbbr->setCaption(Value(llr("IC_ABBRUCH_TN")));
    // The result of Krit1sch is not used: the dialog closes even when nothing was narrowed. The
    // text is read before the close event is posted, while the fields still exist.
    d->BtnOK->activate = action([d, oOwner] {
        if (isLive(oOwner)) Krit1sch(oOwner, d->nAuswahl, EingWert(d, d->nAuswahl));
        PostAppEvent(kCloseEvent, {}, {}, d);
    });
    d->BtnAbbr->activate = action([d] { PostAppEvent(kCloseEvent, {}, {}, d); });
    d->RbProjK->selected = [d](const Value&, const Value&, XbpWindow*) { d->nAuswahl = RbAktiv(d->RbProjK, d, 1); };
    d->RbDgNum->selected = [d](const Value&, const Value&, XbpWindow*) { d->nAuswahl = RbAktiv(d->RbDgNum, d, 2); };
    d->setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(d->RbProjK);
    // Matches the starting state, in which RbProjK is selected and nAuswahl is 1; from here on
    // RbAktiv switches the fields.
    d->SLEDgNum->disable();
    gShown.set(d);
    return d;
}

// A choice other than 1 or 2 gives an empty text, which entryNumber reads as 0, so no restriction
// follows.
std::string EingWert(WahlEinsch* d, int nAuswahl) {
    if (nAuswahl == 1) return d->SLEProjK->editBuffer();
    if (nAuswahl == 2) return d->SLEDgNum->editBuffer();
    return {};
}

// Only a checked button switches the fields: its own is enabled, the other disabled, and the tab
// stop moves to it. The return value is nRb in either case, and the callers store it as nAuswahl.
int RbAktiv(XbpRadioButton* obj, WahlEinsch* d, int nRb) {
    if (obj && obj->isChecked()) {
        (nRb == 1 ? d->SLEProjK : d->SLEDgNum)->enable();
        (nRb == 1 ? d->SLEDgNum : d->SLEProjK)->disable();
        d->RbProjK->tabStop = nRb == 1;
        d->RbDgNum->tabStop = nRb == 2;
    }
    return nRb;
}

// ---- The criterion -------------------------------------------------------------------------

bool Krit1sch(AnwListe* o, int nAuswahl, const std::string& text) {
    // Opening a table can change the selected area; the caller's is put back at the end on each
    // path.
    const int selected = dbe::SELECT();
    const double n = entryNumber(text);
    bool result = false;
    if (nAuswahl == 1 && n > 0) {
        int bz = 0;
        OpenArgs a;
        a.cSelect = "1";
        a.nArea = &bz;
        a.cAlias = std::string("ANL_KBZ");
        if (!PeriName.empty()) a.cBase = PeriName;
        // An error while opening becomes -2 and so counts as not opened: the rows stay as they are
        // and no message appears.
        if (xb::guarded([&] { return BZ_USE(true, a); }, [](const xb::XbError&) { return -2; }) > 0) {
            // The subject by the number the row was built with: names may
            // repeat or hold commas.
            auto keep = [&](const std::string& row) {
                // Only present employees with a named subject pass. "A ." rows (standard subject),
                // absences and employees who have left are dropped before any lookup.
                if (rowPart(row, kStatusPos, 3) != "A :") return false;
                auto it = o->subjects.find(rowPart(row, 1, 4));
                if (it == o->subjects.end() || it->second <= 0) return false;
                dbe::WorkArea& w = dbe::workspace().area(bz);
                // An exact seek: a subject number that is not in the table drops the row instead
                // of matching a neighbour.
                if (!w.seek(Value(it->second), false)) return false;
                return w.get("KST").num() == n;
            };
            result = narrowTo(o, keep, llr("ANLIEINSDT"));
            if (result)
                o->AnwText->setCaption(" " + llr("ANLIAFT_I") + " " + xb::alltrim(xb::str(n, 5, 0)) + " " +
                                       llr("ANLIBFT_I"));
            // Closed only after narrowTo, because keep reads this area for the rows it tests.
            BZ_USE(false, {.nArea = bz});
        }
    } else if (nAuswahl == 2 && n > 0) {
        int ud = 0;
        OpenArgs a;
        a.cSelect = "1";
        a.nArea = &ud;
        a.cAlias = std::string("ANL_KUD");
        if (xb::guarded([&] { return UD_USE(true, a); }, [](const xb::XbError&) { return -2; }) > 0) {
            auto keep = [&](const std::string& row) {
                dbe::WorkArea& w = dbe::workspace().area(ud);
                std::string id = rowPart(row, 1, 4);
                // The seek uses the id at its full width of four, so a shorter piece is filled up
                // with blanks. The status is not looked at here, so absent employees can pass too.
                id.resize(4, ' ');
                if (!w.seek(Value(id), false)) return false;
                return w.get("DGNR").num() == n;
            };
            result = narrowTo(o, keep, llr("ANLIDGNRDT"));
            if (result)
                o->AnwText->setCaption(" " + llr("ANLIA2FT_I") + " " + xb::alltrim(xb::str(n, 4, 0)) + " " +
                                       llr("ANLIBFT_I"));
            UD_USE(false, {.nArea = ud});
        }
    }
    // The buttons change only after a successful narrowing, but the rows are shown again in any
    // case.
    if (result) ANL1BTNS(o, false);
    showRows(o);
    dbe::DBSELECTAREA(selected);
    return result;
}

}  // namespace pyx::attendance
