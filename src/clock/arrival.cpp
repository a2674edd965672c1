/*
 * Runs the modal dialog in which a user starts work or changes to another subject, and returns
 * whether to book, log off or cancel. The layout class places the controls, the derived class adds
 * a picture and fixes the window size, and KOMMT fills in texts, callbacks and rights before it
 * enters the event loop. Callbacks and loop share two locals: RnAktion holds the action asked for
 * and lBetreffOK whether the subject was accepted, and a result other than cancel needs both.
 * KOMMT writes no booking itself; it hands over the answers of the check boxes and leaves the
 * subject table selected. Users without the right to choose get a confirm-only form that closes by
 * itself after a time.
 */
#include "clock/arrival.h"

#include <optional>

#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "bookings/subjectcheck.h"
#include "bookings/subjectsle.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/lists.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/sysparam.h"
#include "ui/anchored.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/statics.h"
#include "ui/vykbutton.h"
#include "users/subjectsel.h"

namespace pyx {

namespace {

// The dialog is a local of KOMMT, so the pointer is set just before the event loop and cleared
// right after it, before the dialog is destroyed.
Shown<Buchen> gShown;

// The background is transparent so that the text shows on whatever lies behind it; without a font
// the control keeps its usual one.
gui::PresParams coloured(int fg, const char* font = nullptr) {
    gui::PresParams pp = {{gui::XBP_PP_BGCLR, xb::Value(gui::XBPSYSCLR_TRANSPARENT)},
                          {gui::XBP_PP_FGCLR, xb::Value(fg)}};
    if (font) pp.push_back({gui::XBP_PP_COMPOUNDNAME, xb::Value(font)});
    return pp;
}

// Reads from the selected work area, so the caller must select the table first. A missing field or
// one that holds no text gives an empty string.
std::string textField(const char* name) {
    if (dbe::FIELDPOS(name) <= 0) return {};
    const xb::Value v = dbe::fieldGet(name);
    return v.isText() ? v.str() : std::string();
}

int nameWidth(int bzArea) {
    dbe::WorkArea* a = dbe::workspace().findArea(bzArea);
    // Field positions count from 1 and structure() from 0, so BEZ as third field is element 2.
    // Position 0 means there is no such field, and the width falls back to 48, the field's
    // bufferLength.
    const int pos = a ? a->fieldPos("BEZ") : 0;
    return pos > 0 ? a->structure()[size_t(pos - 1)].width : 48;
}

// The default subject of a user who may not choose: found by its number and
// bookable (status below nPrjBVS); the subject table then stands on it.
bool seekDefaultSubject(int bzArea, double nr) {
    // A number of zero or less means no default subject; the table then keeps its record.
    if (nr <= 0) return false;
    dbe::DBSELECTAREA(bzArea);
    const int order = dbe::ordSetFocus(1);
    const bool found = dbe::DBSEEK(xb::Value(nr), false);
    // Order 1 is needed for the seek by number alone; the former order comes back while the record
    // found stays current.
    dbe::ordSetFocus(order);
    return found && dbe::fieldGet("REIHUNG").num() < nPrjBVS;
}

}  // namespace

namespace layout {

// Coordinates are in pixels and grow upwards from the lower left corner. KOMMT replaces title and
// captions with the texts of the user's language tables before the window is created.
Buchen::Buchen(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
               std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpDialog(parent ? parent : gui::AppDesktop(), owner, pos.value_or(gui::Point{0, 0}),
                     size.value_or(gui::Size{0, 0}), pp, visible.value_or(false)) {
    // Applies only when the caller gave no font; KOMMT passes its own.
    if (!gui::ppValue(presParams(), gui::XBP_PP_COMPOUNDNAME))
        pp_.push_back({gui::XBP_PP_COMPOUNDNAME, xb::Value("8.MS Sans Serif")});
    // Without an explicit size the client area becomes 502 by 298, which the positions below are
    // computed for: the title band starts at 238 and is 60 high, so it ends at 298.
    if (!size) clientSize = {502, 298};
    taskList = true;
    setTitle("Neues Formular");
    gui::XbpWindow* da = drawingArea();
    TitelHG = staticAt(da, {0, 238}, {502, 60}, gui::XBPSTATIC_TYPE_TEXT, "",
                       {{gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_WHITE)}});
    BuAktionInfo = staticAt(da, {20, 262}, {390, 36}, gui::XBPSTATIC_TYPE_TEXT, "Wechselg",
                            coloured(gui::GRA_CLR_DARKBLUE, "24.Arial"));
    UsrFullName = staticAt(da, {32, 240}, {378, 22}, gui::XBPSTATIC_TYPE_TEXT, "Vorname Name");
    // Each frame is a control of its own, with the text laid one pixel inside it. This row at 187
    // shows the previous booking, the row at 161 the new one.
    LetztKoRa = staticAt(da, {8, 187}, {48, 22}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    LetztKommtZ = staticAt(da, {9, 188}, {42, 20}, gui::XBPSTATIC_TYPE_TEXT, "23:59");
    LetztKommtZ->options |= gui::XBPSTATIC_TEXT_CENTER;
    LetztBetRa = staticAt(da, {59, 187}, {240, 22}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    LetztBetreff = staticAt(da, {65, 188}, {233, 20}, gui::XBPSTATIC_TYPE_TEXT, "Zuletzt gebuchter Betreff");
    LetztDRa = staticAt(da, {302, 187}, {55, 22}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    LetztDauer = staticAt(da, {303, 188}, {49, 20}, gui::XBPSTATIC_TYPE_TEXT, "0:01");
    LetztDauer->options |= gui::XBPSTATIC_TEXT_RIGHT;
    BuStaRa = staticAt(da, {8, 161}, {48, 22}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    BuStartZ = staticAt(da, {9, 162}, {42, 20}, gui::XBPSTATIC_TYPE_TEXT, "0:00");
    BuStartZ->options |= gui::XBPSTATIC_TEXT_CENTER;
    // The box holds the two info lines: BetrInfo2 from 119 to 137 and BetrInfo1 above it from 137
    // to 155.
    BetrInfoRa = staticAt(da, {59, 118}, {240, 40}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "", {});
    BiEingKK = new gui::XbpCheckbox(da, nullptr, gui::Point{60, 90}, gui::Size{250, 20}, transparentBackground());
    BiEingKK->caption = xb::Value("Buchungsinfo jetzt eingeben");
    BiEingKK->tabStop = true;
    BiEingKK->selection = false;
    AlsVorgabeKK = new gui::XbpCheckbox(da, nullptr, gui::Point{60, 70}, gui::Size{250, 20}, transparentBackground());
    AlsVorgabeKK->caption = xb::Value(xb::T("Betreff beim nächsten Mal vorschlagen"));
    AlsVorgabeKK->tabStop = true;
    AlsVorgabeKK->selection = false;
    TrennliUn = staticAt(da, {0, 46}, {502, 1}, gui::XBPSTATIC_TYPE_RECESSEDLINE, "", {});
    BtnOK = new gui::XbpPushButton(da, nullptr, gui::Point{274, 14}, gui::Size{100, 24});
    BtnOK->caption = xb::Value("Ok");
    BtnOK->tabStop = true;
    // This action and the one of BtnCancel only close the window. KOMMT replaces both with actions
    // that also record which button was pressed.
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, this);
    };
    BtnCancel = new gui::XbpPushButton(da, nullptr, gui::Point{388, 14}, gui::Size{100, 24});
    BtnCancel->caption = xb::Value("Abbruch");
    BtnCancel->tabStop = true;
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, this);
    };
    // The button gets no action here; KOMMT installs one.
    BtnAbmelden = new gui::XbpPushButton(da, nullptr, gui::Point{388, 186}, gui::Size{100, 24});
    BtnAbmelden->caption = xb::Value("Abmelden");
    BtnAbmelden->tabStop = true;
    BetrInfo2 = staticAt(da, {64, 119}, {230, 18}, gui::XBPSTATIC_TYPE_TEXT, "fangsbuchstaben des Betreffs ein",
                         coloured(gui::GRA_CLR_DARKGRAY));
    BetrInfo1 = staticAt(da, {64, 137}, {230, 18}, gui::XBPSTATIC_TYPE_TEXT, "Geben Sie die signifikanten An-",
                         coloured(gui::GRA_CLR_DARKGRAY));
    Static1 = staticAt(da, {0, 237}, {502, 1}, gui::XBPSTATIC_TYPE_RECESSEDLINE, "", {});
    SpTit1 = staticAt(da, {14, 209}, {47, 20}, gui::XBPSTATIC_TYPE_TEXT, "START", coloured(gui::GRA_CLR_DARKBLUE));
    SpTit2 = staticAt(da, {65, 209}, {80, 20}, gui::XBPSTATIC_TYPE_TEXT, "BETREFF", coloured(gui::GRA_CLR_DARKBLUE));
    SpTit3 = staticAt(da, {308, 209}, {80, 20}, gui::XBPSTATIC_TYPE_TEXT, "DAUER", coloured(gui::GRA_CLR_DARKBLUE));
    // The last argument asks for the history button. The dialog is passed as owner and so becomes
    // the owner of the subject search opened from the field.
    BuBetreff = new BetreffSLE(da, this, gui::Point{59, 161}, gui::Size{240, 22}, {}, {}, xb::Value(true));
    BuBetreff->bufferLength = 48;
    BuBetreff->tabStop = true;
}

Buchen& Buchen::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                       std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                       std::optional<bool> visible) {
    // The window must exist before its controls. A control added to the constructor has to be
    // added to this list too, or it is never created; backgrounds and frames stand before the
    // texts that lie on them.
    gui::XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (gui::XbpWindow* w : std::initializer_list<gui::XbpWindow*>{
             TitelHG, BuAktionInfo, UsrFullName, LetztKoRa, LetztKommtZ, LetztBetRa, LetztBetreff, LetztDRa,
             LetztDauer, BuStaRa, BuStartZ, BetrInfoRa, BiEingKK, AlsVorgabeKK, TrennliUn, BtnOK, BtnCancel,
             BtnAbmelden, BetrInfo2, BetrInfo1, Static1, SpTit1, SpTit2, SpTit3, BuBetreff})
        w->create();
    return *this;
}

}  // namespace layout

Buchen::Buchen(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
               std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : layout::Buchen(parent, owner, pos, size, std::move(pp), visible) {
    Bild = new VykXbpStatic(drawingArea(), nullptr, gui::Point{0, 0}, gui::Size{48, 48});
    // The picture is bound to the right edge and released from the left and bottom ones.
    Bild->leftBound = false;
    Bild->rightBound = true;
    Bild->bottomBound = false;
    Bild->type = gui::XBPSTATIC_TYPE_BITMAP;
    // Bitmap 5 belongs to the arrival; KOMMT sets 6 for a change of subject.
    Bild->caption = xb::Value(5);
}

Buchen& Buchen::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                       std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                       std::optional<bool> visible) {
    // The window is created hidden, so that it appears with its corrected size and with the
    // picture in place. Shown is the default here, unlike in the constructor.
    layout::Buchen::create(parent, owner, pos, size, pp, false);
    const gui::Size fit = WINSIZEKORR(this);
    setSize(fit);
    Bild->create();
    // Equal minimum and maximum sizes keep the user from resizing the window.
    setMinSize(currentSize());
    setMaxSize(currentSize());
    if (visible.value_or(true)) show();
    return *this;
}

Buchen* shownArrivalDialog() { return gShown.get(); }

// The caller must have the time bookings selected, because that area feeds the history of the
// subject field. lVorgabe and lInfoJetzt are written only when the result is not a cancel;
// otherwise they keep the caller's values.
int KOMMT(gui::XbpWindow* owner, bool lWechsel, const std::string& cLetztZ, const std::string& cLetztBetr,
          const std::string& cLetztDauer, const std::string& cStartZ, bool& lVorgabe, bool& lInfoJetzt) {
    // 1. - 3.
    gui::XbpWindow* focusBefore = gui::SetAppFocus();
    const int areaBefore = dbe::SELECT();
    const int BZ_ = dbe::SELECT("BZ");
    const int UD_ = dbe::SELECT("UD");
    // ErfErl goes to Betreff as the permission to create a new subject from the typed text.
    // Without the second right the user may only confirm the default subject.
    const bool ErfErl = app::zErlaubt(42, 2, xb::Value(false));
    const bool confirmOnly = !app::zErlaubt(5, 2, xb::Value(false));
    // 4.
    bool lBetreffOK = false;
    // Cancel is the starting value, so closing the window without pressing a button books nothing.
    int RnAktion = kKommtCancel;
    // 5. - 6.
    if (BZ_ > 0) dbe::DBSELECTAREA(BZ_);
    // An owner that is missing or no longer live is replaced by the application window; the dialog
    // becomes a sibling of its owner, or a child of the desktop.
    gui::XbpWindow* own = owner && gui::isLive(owner) ? owner : gui::SetAppWindow();
    gui::XbpWindow* parent = own && own->parent() ? own->parent() : gui::AppDesktop();
    gui::PresParams pp = {{gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}};
    // The callbacks below capture locals by reference, so the dialog must be destroyed before
    // KOMMT returns.
    Buchen dlg(parent, own, {}, {}, pp);
    dlg.setTitle(llr("BUTITL"));
    dlg.icon = 1;
    dlg.maxButton = false;
    dlg.minButton = false;
    if (lWechsel) dlg.Bild->caption = xb::Value(6);
    // 7.
    dlg.BtnCancel->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // The action is recorded before the close event is posted, because the loop ends on that
        // event and RnAktion is judged right after it.
        RnAktion = kKommtCancel;
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &dlg);
    };
    // Ok does not check the subject. It relies on lBetreffOK as set by the valid block when the
    // focus left the field, or by the seek in the confirm-only form.
    dlg.BtnOK->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        RnAktion = kKommtBook;
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &dlg);
    };
    dlg.BtnAbmelden->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        RnAktion = kKommtLogOff;
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &dlg);
    };
    // 8. - 10.
    dlg.BuAktionInfo->caption = xb::Value(llr(lWechsel ? "WECHSEL" : "KOMMT"));
    dlg.LetztKommtZ->caption = xb::Value(cLetztZ);
    dlg.LetztBetreff->caption = xb::Value(cLetztBetr);
    dlg.LetztDauer->caption = xb::Value(cLetztDauer);
    dlg.BuStartZ->caption = xb::Value(cStartZ);
    dlg.UsrFullName->setFontCompoundName("10.Arial CE");
    double defaultNr = 0;
    if (UD_ > 0) {
        dbe::DBSELECTAREA(UD_);
        dlg.UsrFullName->caption =
            xb::Value(xb::alltrim(textField("VORNAME")) + " " + xb::alltrim(textField("NAME")));
        // NR of the user record is the number of the default subject. It stays 0 when there is no
        // user table, which counts as no default.
        defaultNr = dbe::fieldGet("NR").num();
    }
    if (BZ_ > 0) dbe::DBSELECTAREA(BZ_);
    // 11.
    BetreffSLE* s = dlg.BuBetreff;
    // The drop-down list uses the same status limit as seekDefaultSubject, so it does not offer
    // subjects that can take no bookings.
    linkSubjectTable(s, BZ_, nPrjBVS);
    s->nUD = UD_;
    s->nZE = areaBefore;
    s->setInputFocus = [s](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // Marks the whole text, so that the first typed character replaces it. The end lies one
        // past the last character: a text of 3 characters is marked from 1 to 4.
        s->setMarked(1, int(s->editBuffer().size()) + 1);
    };
    // Shared by the valid block and by Enter in the loop. On success the subject table stands on
    // the accepted subject, which the caller can then book.
    auto check = [&]() {
        return Betreff(s, &dlg, xb::Value(BZ_), xb::Value(UD_), xb::Value(true), xb::Value(ErfErl));
    };
    s->bValid = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // A move to the cancel button skips the check, so the user can give up with an unfinished
        // text and is not held in the field.
        lBetreffOK = gui::SetAppFocus() == dlg.BtnCancel ? false : check();
    };
    // 12.
    dlg.SpTit1->caption = xb::Value(llr("Z4FT01"));
    dlg.SpTit2->caption = xb::Value(llr("Z4FT02"));
    dlg.SpTit3->caption = xb::Value(llr("Z4FT03"));
    dlg.BiEingKK->caption = xb::Value(llr("BUINEIN"));
    dlg.AlsVorgabeKK->caption = xb::Value(llr("BETRVOR"));
    dlg.BetrInfo1->caption = xb::Value(llr("BETRIN1"));
    dlg.BetrInfo2->caption = xb::Value(llr("BETRIN2"));
    dlg.BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    dlg.BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    dlg.BtnAbmelden->caption = xb::Value(llr("IC_ABMELDEN_TN"));
    // 13.
    dlg.create(nullptr, nullptr, ZENTRPOS(&dlg, own ? own : gui::AppDesktop()), {}, {}, true);
    dlg.setModalState(gui::XBP_DISP_APPMODAL);
    // Logging off makes sense only for a user who is already at work, so an arrival does not show
    // the button.
    if (!lWechsel) dlg.BtnAbmelden->hide();
    // 14., 15.
    if (xb::alltrim(cLetztBetr).empty()) {
        // Without a previous subject the frames of the upper row and the duration title have
        // nothing to show.
        dlg.LetztKoRa->hide();
        dlg.LetztBetRa->hide();
        dlg.LetztDRa->hide();
        dlg.SpTit3->hide();
    }
    if (!lWechsel) {
        for (gui::XbpStatic* t : {dlg.SpTit1, dlg.SpTit2}) {
            // An arrival moves the two titles from 209 to 187, into the row of the previous
            // booking and so directly above the entry field, whose top is at 183.
            const gui::Point p = t->currentPos();
            t->setPos({p.x, p.y - 22});
        }
    }
    // 16.
    if (confirmOnly) {
        // The field cannot be edited and its buttons are hidden, the history button only if there
        // is one. Presetting kKommtBook makes the form book when its time runs out without any
        // button pressed.
        s->disable();
        for (gui::XbpWindow* b : std::initializer_list<gui::XbpWindow*>{s->oPullBtn, s->oFavoBtn, s->oSuchBtn})
            if (b) b->hide();
        dlg.BetrInfo1->hide();
        dlg.BetrInfo2->hide();
        dlg.BiEingKK->disable();
        dlg.AlsVorgabeKK->disable();
        lBetreffOK = true;
        RnAktion = kKommtBook;
    }
    // 17.
    std::string text;
    if (defaultNr == 0) {
        // The standard text is padded to the width of BEZ, the width at which stored names come
        // back.
        text = xb::padr(llr("STDDBETRFI_I"), nameWidth(BZ_));
    } else {
        text = users::EBEZ(defaultNr, BZ_);
    }
    s->setData(xb::Value(text));
    // 18. The confirm-only form books the default subject by its number, and
    // only while it is bookable.
    if (confirmOnly) {
        // This replaces the valid block's check in the confirm-only form and puts the subject
        // table on the default subject. If the subject is missing or no longer bookable, the form
        // still opens but ends as a cancel.
        lBetreffOK = seekDefaultSubject(BZ_, defaultNr);
        gui::SetAppFocus(dlg.BtnOK);
    } else {
        gui::SetAppFocus(s);
    }
    // 19.
    app::setHelpTopic(&dlg, "buchenechtzeit.htm");
    gShown.set(&dlg);
    // 20., 21.
    const double start = xb::clock().secondsSinceMidnight();
    // Any key, click or focus move of the user in the confirm-only form holds
    // it, whichever control Qt hands it to: it must not close under the
    // user's hands and leave the rest of the keys to the main window.
    std::optional<gui::InputWatch> watch;
    // The watch starts after the form is filled and the focus set on OK, so it covers what the
    // user does from here on.
    if (confirmOnly) watch.emplace(&dlg);
    bool held = false, timedOut = false;
    // Asked before each wait: the confirm-only form goes by itself after
    // xz_DisTime seconds untouched.
    const auto runsOut = [&] {
        if (confirmOnly && !held) {
            // A touch is looked for before the time, so input in the last moment still wins. With
            // xz_DisTime at 10, an untouched form closes after 10 seconds; a key after 3 seconds
            // sets held, and the form then stays until the user closes it.
            held = watch->touched();
            if (!held && WARTESEK(start) >= xz_DisTime) timedOut = true;
        }
        return timedOut;
    };
    // Asked once before the loop as well: with xz_DisTime at 0 an untouched form ends without
    // waiting for an event.
    if (!runsOut())
        runModalEvents(10, [&](ModalEvent& ev) {
            // With no event waiting, the only question is whether the time has run out.
            if (ev.none()) return !runsOut();
            gui::XbpWindow* obj = ev.obj;
            // Esc in the dropped-down history or subject list closes the list alone.
            const bool inHistory = obj && s && gui::isLive(s) &&
                                   (obj == s->historyList() || (s->IsOpen && gui::parentDialog(obj) == s->Listbox));
            // inHistory has to be worked out before this call, because handling Esc closes the
            // list and the test would then no longer recognise it.
            ev.handle();
            if (ev.is(gui::xbeP_Quit) || (ev.isKey(gui::xbeK_ESC) && !inHistory)) {
                RnAktion = kKommtCancel;
                return false;
            }
            // Enter on a focused button presses it (the confirm-only form opens
            // with the focus on OK).
            if (ev.isKey(gui::xbeK_ENTER)) {
                gui::XbpWindow* f = gui::SetAppFocus();
                for (gui::XbpPushButton* b : {dlg.BtnOK, dlg.BtnCancel, dlg.BtnAbmelden})
                    if (b && f == b && b->isEnabled() && b->isVisible())
                        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b);
            }
            // Tab after the subject leads to the check boxes: Enter there books too.
            const bool onBox = obj && gui::isLive(obj) && gui::parentDialog(obj) == &dlg &&
                               dynamic_cast<gui::XbpCheckbox*>(obj) != nullptr;
            if (ev.isKey(gui::xbeK_ENTER) && !confirmOnly && (obj == s || gui::SetAppFocus() == s || onBox)) {
                // A refused subject keeps the loop running, so the user can correct the text and
                // press Enter again.
                lBetreffOK = check();
                if (lBetreffOK) {
                    RnAktion = kKommtBook;
                    return false;
                }
            }
            // The buttons post xbeP_Close, so their dialogs end here with the action already
            // recorded.
            return !ev.is(gui::xbeP_Close) && !runsOut();
        });
    gShown.clear();
    // 22.
    if (RnAktion == kKommtCancel || !lBetreffOK) {
        // Whatever was pressed, a subject that was not accepted turns the result into a cancel,
        // and the user is told that nothing was booked. The message comes while the dialog still
        // exists, as it is the message's owner.
        RnAktion = kKommtCancel;
        INFO(&dlg, llr("ANWAB"), llr("NIBU"));
    } else {
        // The boxes are read before destroy takes the controls away.
        lInfoJetzt = dlg.BiEingKK->isChecked();
        lVorgabe = dlg.AlsVorgabeKK->isChecked();
    }
    // 23.
    dlg.setModalState(gui::XBP_DISP_MODELESS);
    // The watch refers to the dialog, so it ends before the dialog is destroyed.
    watch.reset();
    dlg.destroy();
    // The caller gets the subject table selected, not the area that was selected on entry, and
    // must select its own area again if it needs it.
    if (BZ_ > 0) dbe::DBSELECTAREA(BZ_);
    // The control that had the focus may have gone while the dialog was open, so it is tested
    // before it gets the focus back.
    if (focusBefore && gui::isLive(focusBefore)) gui::SetAppFocus(focusBefore);
    // Keys typed on for the dialog, however it closed (the Enter that booked
    // the subject, the countdown of the confirm-only form), start nothing below it.
    gui::guardStrayInput();
    return RnAktion;
}

}  // namespace pyx
