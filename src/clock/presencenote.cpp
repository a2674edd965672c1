/*
 * Runs the note dialog from opening to end. AnAbInf builds an AnAbwInfDlg, hooks up its callbacks,
 * creates it, puts UD on the user's record and loads the entry field; the callbacks later end it
 * through endDialog. The file-level pointers carry the state between those calls, while the dialog
 * object remembers the work area, record and order to put back. Both ways out restore them: Cancel
 * directly, OK from inside AAI_save.
 */
#include "clock/presencenote.h"

#include <memory>

#include "app/entries.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/statics.h"

namespace pyx {

namespace {

// The open dialog, and the one ended last: kept until the next opening, so
// nothing of it is freed while its own events are still being handled. Plain
// pointers: nothing is torn down after the toolkit at program end.
Shown<AnAbwInfDlg> gShown;
AnAbwInfDlg* gEnded = nullptr;
// The window that had the focus before the opening; endDialog hands it to DlgEnde.
gui::XbpWindow* gFocAlt = nullptr;

constexpr int kNoteWidth = 64;

// Nil unless the variable holds an array of at least two elements, so after one isNil test a
// caller may index [0] and [1].
xb::Value savedPos() {
    xb::Value v;
    if (!xb::getPublic("uZ_AAI_Pos", v) || !v.isArray() || !v.arr() || v.arr()->size() < 2) return {};
    return v;
}

// When setPublic reports failure, the variable is declared with the value instead.
void storePos(gui::Point p) {
    const xb::Value v = xb::Value::array({xb::Value(double(p.x)), xb::Value(double(p.y))});
    if (!xb::setPublic("uZ_AAI_Pos", v)) xb::declarePublic("uZ_AAI_Pos", v);
}

// Looks the area up by its number at every call and gives nullptr for a closed one, so one null
// test covers both cases.
dbe::WorkArea* userArea(const AnAbwInfDlg* d) {
    dbe::WorkArea* a = d ? dbe::workspace().findArea(d->nUD) : nullptr;
    return a && a->used() ? a : nullptr;
}

// UD back on the record and order it had when the dialog opened, and the
// work area selected then.
void restoreAreas(AnAbwInfDlg* d) {
    if (dbe::WorkArea* ud = userArea(d)) {
        if (ud->recNo() != d->nRecno) ud->goTo(d->nRecno);
        ud->ordSetFocus(d->nAktOrd);
    }
    // A number of 0 means no area was noted; the selection then stays as it is.
    if (d->nAktBer > 0) dbe::DBSELECTAREA(d->nAktBer);
}

// The position is read before DlgEnde ends the window. Once gShown is cleared, a further call
// finds no dialog and returns at once.
void endDialog(bool save) {
    AnAbwInfDlg* d = gShown.get();
    if (!d) return;
    storePos(d->currentPos());
    if (save)
        AAI_save(d);
    else
        restoreAreas(d);
    DlgEnde(d, gFocAlt);
    gEnded = d;
    gShown.clear();
    gFocAlt = nullptr;
}

}  // namespace

namespace layout {

AnAbwInfDlg::AnAbwInfDlg(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                         std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : gui::AppDesktop(), owner, pos.value_or(gui::Point{821, 331}),
                     size.value_or(gui::Size{0, 0}), pp, visible.value_or(false)) {
    if (!gui::ppValue(presParams(), gui::XBP_PP_COMPOUNDNAME))
        pp_.push_back({gui::XBP_PP_COMPOUNDNAME, xb::Value("8.Arial")});
    // The default client size applies when the caller gave no size of his own.
    if (!size) clientSize = {534, 121};
    taskList = true;
    setTitle("AnAbwInfDlg");
    gui::XbpWindow* da = drawingArea();
    // The entry field (20 to 514 across, 64 to 86 in y) has to stay inside this box (11 to 522, 56
    // to 106); move or resize them together.
    Rahmen = new gui::XbpStatic(da, nullptr, gui::Point{11, 56}, gui::Size{511, 50}, transparentBackground());
    Rahmen->type = gui::XBPSTATIC_TYPE_GROUPBOX;
    Rahmen->caption = xb::Value(xb::T("An-/Abwesenheitsinfo für die Anwesenheitsliste"));
    AnAbInfoSLE = new gui::XbpSLE(da, nullptr, gui::Point{20, 64}, gui::Size{494, 22});
    AnAbInfoSLE->bufferLength = kNoteWidth;
    AnAbInfoSLE->tabStop = true;
    BtnOK = new gui::XbpPushButton(da, nullptr, gui::Point{300, 16}, gui::Size{100, 24});
    BtnOK->caption = xb::Value("OK");
    BtnOK->tabStop = true;
    BtnCancel = new gui::XbpPushButton(da, nullptr, gui::Point{420, 16}, gui::Size{100, 24});
    BtnCancel->caption = xb::Value("Abbrechen");
    BtnCancel->tabStop = true;
}

AnAbwInfDlg& AnAbwInfDlg::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                 std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                 std::optional<bool> visible) {
    // The dialog comes first because the controls are children of its drawing area.
    OkCancelDialog::create(parent, owner, pos, size, pp, visible);
    Rahmen->create();
    AnAbInfoSLE->create();
    BtnOK->create();
    BtnCancel->create();
    return *this;
}

}  // namespace layout

AnAbwInfDlg::AnAbwInfDlg(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                         std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : layout::AnAbwInfDlg(parent, owner, pos, size, std::move(pp), visible) {
    // Taken before AnAbInf selects UD; read any later, nAktBer could name UD itself and the
    // caller's area would be lost.
    nAktBer = dbe::SELECT();
    nUD = dbe::SELECT("UD");
}

AnAbwInfDlg& AnAbwInfDlg::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                 std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                 std::optional<bool> visible) {
    // Created hidden whatever the caller asked for, so the window does not appear before it has
    // its place; visible is applied at the end.
    layout::AnAbwInfDlg::create(parent, owner, pos, size, pp, false);
    const gui::Size fixed = currentSize();
    setMaxSize(fixed);
    setMinSize(fixed);
    xb::Value p = savedPos();
    // Without a saved position the centred one is stored and read back, so the lines below have a
    // single source.
    if (p.isNil() || (*p.arr())[0].isNil()) {
        gui::XbpWindow* ref = this->owner() ? this->owner() : gui::AppDesktop();
        storePos(ZENTRPOS(this, ref));
        p = savedPos();
    }
    // Shown within the monitors; the setting keeps what the user left.
    gui::Point at{int((*p.arr())[0].num()), int((*p.arr())[1].num())};
    WINPOSKORR(at, fixed);
    setPosAndSize(at, fixed);
    if (visible.value_or(true)) show();
    return *this;
}

AnAbwInfDlg* shownPresenceNoteDialog() { return gShown.get(); }

void AnAbInf(gui::XbpWindow* owner) {
    delete gEnded;
    gEnded = nullptr;
    // Must come before gFocAlt is set: a second call while the dialog is open would otherwise
    // overwrite the window remembered at the first.
    if (gShown.toFront()) return;  // already open: bring it forward
    gFocAlt = gui::SetAppFocus();
    gui::XbpWindow* own = owner && gui::isLive(owner) ? owner : gui::SetAppWindow();
    auto* d = new AnAbwInfDlg(gui::AppDesktop(), own);
    gShown.set(d);

    d->setFontCompoundName("8.Arial CE");
    d->icon = 1;
    d->minButton = false;
    d->maxButton = false;
    d->setTitle(llr("ZE2T01"));
    d->Rahmen->caption = xb::Value(llr("ZE2N01"));
    d->BtnOK->caption = xb::Value(llr("IC_OK"));
    d->BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));

    // The block keeps the area's number, not a pointer, and looks it up at every call; if UD has
    // been closed meanwhile it yields an empty text.
    const int udArea = d->nUD;
    d->AnAbInfoSLE->dataLink = [udArea](std::vector<xb::Value>& a) -> xb::Value {
        dbe::WorkArea* ud = dbe::workspace().findArea(udArea);
        if (!ud || !ud->used() || ud->eof()) return xb::Value(std::string());
        // One block serves both directions: with a text argument it writes the field first,
        // without one it just reads. Trailing blanks are cut, so "Urlaub   " shows as "Urlaub".
        if (!a.empty() && a[0].isText()) ud->put("ABWINFO", a[0]);
        return xb::Value(xb::rtrim(ud->get("ABWINFO").str()));
    };
    d->editControls.push_back(d->AnAbInfoSLE);
    d->AnAbInfoSLE->setInputFocus = [](const xb::Value&, const xb::Value&, gui::XbpWindow* w) {
        auto* sle = static_cast<gui::XbpSLE*>(w);
        // Marks the whole text, so typing replaces it; the end is one past the last character, 1
        // to 6 for five characters.
        sle->setMarked(1, int(sle->editBuffer().size()) + 1);
    };
    d->BtnOK->activate = [](const xb::Value&, const xb::Value&, gui::XbpWindow*) { endDialog(true); };
    d->BtnCancel->activate = [](const xb::Value&, const xb::Value&, gui::XbpWindow*) { endDialog(false); };
    d->close = [](const xb::Value&, const xb::Value&, gui::XbpWindow*) { endDialog(false); };
    d->keyboard = [d](const xb::Value& key, const xb::Value&, gui::XbpWindow*) { DlgTA(d, int(key.num())); };

    d->create(nullptr, own);

    dbe::WorkArea* ud = userArea(d);
    if (ud) {
        dbe::DBSELECTAREA(d->nUD);
        // Noted before the search below can change them, since restoreAreas needs the old order
        // and record.
        d->nAktOrd = ud->ordNumber();
        d->nRecno = ud->recNo();
    }
    // No search is needed when UD already stands on the user. Both sides are compared without
    // trailing blanks, so "AB  " matches "AB".
    bool onUser = ud && !ud->eof() && xb::rtrim(ud->get("ID").str()) == xb::rtrim(c_UsrID);
    if (ud && !onUser) {
        ud->ordSetFocus(1);
        // The seek relies on order 1 being keyed by the ID in four characters: "AB" is looked up
        // as "AB  ".
        onUser = ud->seek(xb::Value(xb::padr(c_UsrID, 4)));
    }
    if (!onUser) {
        Fehler(d, llr("IC_ERROR"), c_UsrID + " " + xb::lower(llr("IC_NIGEFUNDEN")));
        endDialog(false);  // nothing to edit: no field left empty on screen
        return;
    }
    // Loads the field through its dataLink, which reads the current record; before the search it
    // could show another user's note.
    for (gui::XbpWindow* w : d->editControls)
        if (auto* sle = dynamic_cast<gui::XbpSLE*>(w)) sle->setData();
    d->setModalState(gui::XBP_DISP_APPMODAL);
    gui::SetAppFocus(d->AnAbInfoSLE);
}

// False is returned just for a null dialog. A declined lock or an unchanged field still gives
// true, so the result does not tell whether anything was written.
bool AAI_save(AnAbwInfDlg* d) {
    if (!d) return false;
    if (userArea(d)) {
        dbe::DBSELECTAREA(d->nUD);
        // The changed test comes first, so an untouched note asks for no lock. LOCKED is reached
        // after REC_LOCK has failed.
        if (d->AnAbInfoSLE->changed && (REC_LOCK(5) || LOCKED("R"))) {
            for (gui::XbpWindow* w : d->editControls)
                if (auto* sle = dynamic_cast<gui::XbpSLE*>(w)) sle->getData();
            DBCU();
        }
    }
    restoreAreas(d);
    return true;
}

void registerPresenceNote() {
    app::registerEntry("AnAbInf", [](app::EntryCall& c) {
        AnAbInf(c.owner);
        return xb::Value();
    });
}

}  // namespace pyx
