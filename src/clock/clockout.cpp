/*
 * Shows the booking just ended with its duration, the day total and an editable note, and closes
 * by itself after a number of seconds unless the user steps in. The layout constructor builds the
 * controls with placeholder texts, the derived class adds the picture and fixes the window size,
 * and GEHT puts in the real texts and handlers before it creates the window. GEHT then runs a
 * modal loop whose end is decided by flags local to it, which the handlers set by reference. OK
 * passes the note field to SaveAAI, which writes it to the user's record and puts the caller's
 * work area back.
 */
#include "clock/clockout.h"

#include "app/mainvars.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/dlgkeys.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "ui/anchored.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/statics.h"
#include "users/selection.h"

namespace pyx {

namespace {

// Points at the dialog on GEHT's stack, so it must be cleared before GEHT returns.
Shown<GehtInfo> gShown;

// The transparent background lets whatever lies behind the text show through, such as the white
// title strip.
gui::PresParams font(const char* name, int fg = gui::GRA_CLR_BLACK) {
    return {{gui::XBP_PP_BGCLR, xb::Value(gui::XBPSYSCLR_TRANSPARENT)},
            {gui::XBP_PP_FGCLR, xb::Value(fg)},
            {gui::XBP_PP_COMPOUNDNAME, xb::Value(name)}};
}

}  // namespace

namespace layout {

// Creates the control objects but not their windows; those follow in create, so captions and
// handlers can still be replaced in between, as GEHT does.
GehtInfo::GehtInfo(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                   std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : gui::AppDesktop(), owner, pos.value_or(gui::Point{630, 248}),
                     size.value_or(gui::Size{0, 0}), pp, visible.value_or(false)) {
    // A font given by the caller wins. GEHT passes one, so this default serves callers that name
    // none.
    if (!gui::ppValue(presParams(), gui::XBP_PP_COMPOUNDNAME))
        pp_.push_back({gui::XBP_PP_COMPOUNDNAME, xb::Value("8.MS Sans Serif")});
    // Without an explicit size the window is measured by its client area, which the fixed
    // coordinates below are laid out for.
    if (!size) clientSize = {503, 297};
    taskList = true;
    setTitle("GehtInfo");
    gui::XbpWindow* da = drawingArea();
    // Positions count from the bottom left corner: a strip 60 high starting at 238 ends at the
    // upper edge of the 297 high client area, while the buttons at 14 sit at the bottom.
    TitelHG = staticAt(da, {0, 238}, {502, 60}, gui::XBPSTATIC_TYPE_TEXT, "",
                       {{gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_WHITE)}});
    BuAktionInfo = staticAt(da, {20, 262}, {256, 36}, gui::XBPSTATIC_TYPE_TEXT, "Gehtg",
                            font("24.Arial", gui::GRA_CLR_DARKBLUE));
    UsrFullName = staticAt(da, {32, 240}, {283, 22}, gui::XBPSTATIC_TYPE_TEXT, "Vorname Name");
    BuDatenRahmen = staticAt(da, {8, 124}, {480, 105}, gui::XBPSTATIC_TYPE_GROUPBOX, "Information");
    BuStaRa = staticAt(da, {20, 160}, {356, 50}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    LetztBetreff = staticAt(da, {25, 183}, {346, 24}, gui::XBPSTATIC_TYPE_TEXT, "Anwesend", font("12.MS Sans Serif"));
    BuZeit = staticAt(da, {25, 161}, {346, 22}, gui::XBPSTATIC_TYPE_TEXT, "7:53 - 16:34", transparentBackground(),
                      gui::XBPSTATIC_TEXT_RIGHT);
    LetztDRa = staticAt(da, {380, 160}, {96, 50}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    BuDauer = staticAt(da, {384, 162}, {88, 48}, gui::XBPSTATIC_TYPE_TEXT, "8:41", font("24.Arial"),
                       gui::XBPSTATIC_TEXT_RIGHT);
    TagesdauerFn = staticAt(da, {246, 135}, {128, 22}, gui::XBPSTATIC_TYPE_TEXT, "Tagessumme:", transparentBackground(),
                            gui::XBPSTATIC_TEXT_RIGHT);
    TgSummeRa = staticAt(da, {380, 135}, {96, 22}, gui::XBPSTATIC_TYPE_RECESSEDBOX, "");
    TgSumme = staticAt(da, {383, 136}, {86, 20}, gui::XBPSTATIC_TYPE_TEXT, "10:45", transparentBackground(),
                       gui::XBPSTATIC_TEXT_RIGHT);
    TrennliUn = staticAt(da, {0, 46}, {502, 1}, gui::XBPSTATIC_TYPE_RECESSEDLINE, "", {});
    AnAbwInfoRa = staticAt(da, {8, 62}, {480, 50}, gui::XBPSTATIC_TYPE_GROUPBOX, "An-/Abwesenheitsinfo");
    AnAbwInfo = new gui::XbpSLE(da, nullptr, gui::Point{20, 70}, gui::Size{456, 22});
    // Limits the note to 64 characters of input.
    AnAbwInfo->bufferLength = 64;
    AnAbwInfo->tabStop = true;
    BtnOK = new gui::XbpPushButton(da, nullptr, gui::Point{274, 14}, gui::Size{100, 24});
    BtnOK->caption = xb::Value(xb::T("Schließen"));
    BtnOK->tabStop = true;
    // Default behaviour for a window used without GEHT, which puts handlers of its own in place of
    // this one and the one for BtnCancel.
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        AnAbwInfo->getData();
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, this);
    };
    BtnCancel = new gui::XbpPushButton(da, nullptr, gui::Point{388, 14}, gui::Size{100, 24});
    BtnCancel->caption = xb::Value("Halten");
    BtnCancel->tabStop = true;
    BtnCancel->activate = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, this);
    };
}

GehtInfo& GehtInfo::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                           std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                           std::optional<bool> visible) {
    // The dialog comes first because the controls need their parent's window to exist. A control
    // added to the constructor must also be added to this list, or its window is not created here.
    gui::XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (gui::XbpWindow* w : std::initializer_list<gui::XbpWindow*>{
             TitelHG, BuAktionInfo, UsrFullName, BuDatenRahmen, BuStaRa, LetztBetreff, BuZeit, LetztDRa, BuDauer,
             TagesdauerFn, TgSummeRa, TgSumme, TrennliUn, AnAbwInfoRa, AnAbwInfo, BtnOK, BtnCancel})
        w->create();
    return *this;
}

}  // namespace layout

GehtInfo::GehtInfo(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                   std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : layout::GehtInfo(parent, owner, pos, size, std::move(pp), visible) {
    // The position given here is nominal: the right bound and the top offset of 4 tie the picture
    // to the upper right corner.
    Bild = new VykXbpStatic(drawingArea(), owner, gui::Point{0, 0}, gui::Size{48, 48});
    Bild->topOffset = 4;
    Bild->leftBound = false;
    Bild->rightBound = true;
    Bild->bottomBound = false;
    Bild->type = gui::XBPSTATIC_TYPE_BITMAP;
    Bild->caption = xb::Value(7);
}

// The pos argument is ignored, as the window is centred on the application window or, without one,
// on the desktop. It is created hidden so that the size correction and the picture are done before
// the user sees it.
GehtInfo& GehtInfo::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                           std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                           std::optional<bool> visible) {
    (void)pos;
    gui::XbpWindow* app = gui::SetAppWindow();
    layout::GehtInfo::create(parent, owner, ZENTRPOS(this, app ? app : gui::AppDesktop()), size, pp, false);
    setSize(WINSIZEKORR(this));
    Bild->create();
    // Equal upper and lower limits keep the user from resizing the window, so this must come after
    // the size correction.
    setMaxSize(currentSize());
    setMinSize(currentSize());
    if (visible.value_or(true)) show();
    return *this;
}

GehtInfo* shownClockOutWindow() { return gShown.get(); }

// Does nothing to the table when the field is null or unchanged or UD is not open. A record that
// can't be found or locked also leaves the note unwritten, and the caller can't tell this from the
// result.
bool SaveAAI(gui::XbpSLE* oSLE) {
    const int before = dbe::SELECT();
    const int ud = dbe::SELECT("UD");
    if (oSLE && oSLE->changed && ud > 0) {
        const std::string text = oSLE->editBuffer();
        dbe::DBSELECTAREA(ud);
        // The note is the logged-in user's own: put the table back on him
        // when something moved it.
        const bool onUser = xb::upper(xb::alltrim(dbe::fieldGet("ID").str())) == xb::upper(xb::alltrim(c_UsrID)) &&
                            !dbe::Eof();
        // The search runs only if UD is not already on the user. IDs are compared trimmed and in
        // upper case, so "ab  " matches "AB".
        if (onUser || users::USELID(ud, c_UsrID)) {
            dbe::DBSELECTAREA(ud);
            if (REC_LOCK(5) || LOCKED("R")) {
                dbe::fieldPut("ABWINFO", xb::Value(text));
                DBCU();
            }
        }
    }
    if (before > 0) dbe::DBSELECTAREA(before);
    return true;
}

// Blocks until the window is gone. The handlers capture locals by reference, which holds because
// the dialog does not outlive this call.
void GEHT(gui::XbpWindow* owner, double nSek, const std::string& cName, const std::string& cVon,
          const std::string& cBis, const std::string& cBetreff, const std::string& cDauer,
          const std::string& cTagSumme, const std::string& cNotiz) {
    // 1., 2.
    gui::XbpWindow* focusBefore = gui::SetAppFocus();
    // A total made up of blanks counts as empty.
    const bool withTotal = !xb::alltrim(cTagSumme).empty();
    gui::PresParams pp = {{gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}};
    GehtInfo dlg(gui::AppDesktop(), owner, {}, {}, pp);
    // 3., 4.
    dlg.setTitle(llr("BUTITL"));
    dlg.icon = 1;
    dlg.maxButton = false;
    dlg.minButton = false;
    dlg.BuAktionInfo->caption = xb::Value(llr("ZEWRGEHT_I"));
    dlg.UsrFullName->setFontCompoundName("10.Arial CE");
    dlg.UsrFullName->caption = xb::Value(cName);
    dlg.LetztBetreff->caption = xb::Value(cBetreff);
    dlg.BuZeit->caption = xb::Value(cVon + " - " + cBis);
    dlg.BuDauer->caption = xb::Value(cDauer);
    dlg.BuDatenRahmen->caption = xb::Value(llr("INFO"));
    dlg.AnAbwInfoRa->caption = xb::Value(llr("ZE2N01"));
    dlg.TagesdauerFn->caption = xb::Value(llr("GBFNTGSUM") + ":");
    dlg.TgSumme->caption = xb::Value(cTagSumme);
    dlg.BtnOK->caption = xb::Value(llr("GBTNOK"));
    dlg.BtnCancel->caption = xb::Value(llr("GBTNCANCEL"));
    // 5.
    bool lExit = false;
    bool lCountDown = true;
    dlg.AnAbwInfo->setInputFocus = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        // The focus the window's first showing gave the field, taken back
        // to OK at once, holds nothing.
        if (!dlg.AnAbwInfo->hasInputFocus()) return;
        // Entering the note stops the countdown for good; nothing sets the flag back to true.
        lCountDown = false;
        // Marks the whole note so that typing replaces it. The end is one past the last character:
        // a note of five characters gives 1 and 6.
        dlg.AnAbwInfo->setMarked(1, int(dlg.AnAbwInfo->editBuffer().size()) + 1);
        dlg.BtnCancel->disable();
    };
    // This is the one place in GEHT that saves the note; the close box, the quit event and the
    // timeout leave the record as it was. Setting lExit is enough to close, since the loop tests
    // it after each handled event.
    dlg.BtnOK->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        SaveAAI(dlg.AnAbwInfo);
        lExit = true;
    };
    // Holds the window open rather than closing it. The focus moves to OK because the button just
    // disabled can't keep it.
    dlg.BtnCancel->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        lCountDown = false;
        dlg.BtnCancel->disable();
        gui::SetAppFocus(dlg.BtnOK);
    };
    dlg.keyboard = [&](const xb::Value& key, const xb::Value&, gui::XbpWindow*) { DlgTA(&dlg, int(key.num())); };
    // 6.
    dlg.create();
    // Label, value and frame go together, and after create, when their windows exist.
    if (!withTotal) {
        dlg.TagesdauerFn->hide();
        dlg.TgSumme->hide();
        dlg.TgSummeRa->hide();
    }
    dlg.setModalState(gui::XBP_DISP_APPMODAL);
    dlg.AnAbwInfo->setData(xb::Value(cNotiz));
    gui::SetAppFocus(dlg.BtnOK);
    gShown.set(&dlg);
    // 7., 8.
    const double start = xb::clock().secondsSinceMidnight();
    // Any key, click or focus move of the user in the window holds it, as
    // Halten does, whichever control Qt hands it to: the window must not
    // close under the user's hands and leave the rest to the main window.
    gui::InputWatch watch(&dlg);
    bool timedOut = false;
    // Asked before each wait: untouched, the window goes after nSek seconds.
    const auto goesOn = [&] {
        if (lExit) return false;
        // Input is tested before the time, so a key pressed just before the limit still wins. With
        // nSek 5 and a key at 4.9 seconds, a check at 5.0 clears lCountDown and the time test
        // below is skipped.
        if (lCountDown && watch.touched()) {
            lCountDown = false;
            dlg.BtnCancel->disable();
        }
        if (lCountDown && WARTESEK(start) >= nSek) timedOut = true;
        return !timedOut;
    };
    // Asked once before the loop too: with nSek 0 the time is already up and no event is waited
    // for.
    if (goesOn())
        runModalEvents(10, [&](ModalEvent& ev) {
            // The quit event ends the loop without being handled here, whereas a close event is
            // handled first and then ends it.
            if (ev.is(gui::xbeP_Quit)) return false;
            ev.handle();
            return !ev.is(gui::xbeP_Close) && goesOn();
        });
    // Cleared before the window is destroyed, so shownClockOutWindow does not hand out a dialog
    // that is being torn down.
    gShown.clear();
    // 9.
    dlg.setModalState(gui::XBP_DISP_MODELESS);
    dlg.destroy();
    // The window that had the focus may have been destroyed while the loop ran, hence the test
    // before it is used.
    if (focusBefore && gui::isLive(focusBefore)) gui::SetAppFocus(focusBefore);
    // Whoever types on after the window went, by itself or by a key, means
    // the note or the key that closed it, not the main window's buttons.
    gui::guardStrayInput();
}

}  // namespace pyx
