// The single appointment dialog (TERMBU1G): opening, the subject field,
// the save through the window-free checks (TBU1GSAVE) and the end.
#include "appointments/appointmentform.h"

#include <functional>

#include "app/appsys.h"
#include "app/bookingdates.h"
#include "app/helpcalls.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "appointments/appointmentrules.h"
#include "appointments/appointmentwin.h"
#include "appointments/engine.h"
#include "bookings/bookhelpers.h"
#include "bookings/subjectsle.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "ui/anchored.h"
#include "ui/datesle.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/statics.h"
#include "users/lookups.h"

namespace pyx {

using namespace gui;

namespace {

// Holds the dialog opened last. An ended one stays allocated until TERMBU1G opens the next, so a
// handler that has just called TBU1GENDE can still read its members.
OwnedShown<TermB1g> gShown;

// The alignment is applied to plain text only; frames and group boxes keep their default options.
gui::XbpStatic* label(gui::XbpWindow* parent, gui::Point p, gui::Size s, const char* caption,
                      int type = gui::XBPSTATIC_TYPE_TEXT, gui::PresParams pp = transparentBackground(),
                      int align = gui::XBPSTATIC_TEXT_RIGHT) {
    auto* st = new gui::XbpStatic(parent, nullptr, p, s, std::move(pp));
    st->type = type;
    if (type == gui::XBPSTATIC_TYPE_TEXT) st->options = align | gui::XBPSTATIC_TEXT_VCENTER;
    st->caption = xb::Value(caption);
    return st;
}

DTpSLE* dateField(gui::XbpWindow* parent, gui::Point p) {
    auto* d = new DTpSLE(parent, nullptr, p, gui::Size{80, 22});
    d->bufferLength = 10;
    d->tabStop = true;
    return d;
}

// A blank field gives an empty date. The program's date object converts the text when there is
// one, otherwise the run-time's ctod does.
xb::Date dateOf(DTpSLE* f) {
    const std::string t = f->editBuffer();
    if (xb::alltrim(t).empty()) return {};
    return c_oDt ? c_oDt->c2d(t) : xb::ctod(t);
}

// Reads the field without changing the selected work area. An area that is missing, closed or at
// its end gives an empty text, as does a field that is not text.
std::string fieldText(int area, const char* name) {
    dbe::WorkArea* a = area > 0 ? dbe::workspace().findArea(area) : nullptr;
    if (!a || !a->used() || a->eof()) return {};
    const xb::Value v = a->get(name);
    return v.isText() ? v.str() : std::string();
}

// The end of the marking is the position after the last character: seven characters are marked
// from 1 to 8.
void markAll(XbpSLE* f) { f->setMarked(1, int(f->editBuffer().size()) + 1); }

// Gives back the record lock taken when the dialog opened. The number is cleared afterwards, so
// the save, the end and the destructor may each call this without unlocking twice.
void release(TermB1g* d) {
    if (d->lockedRec > 0 && d->SE_ > 0) {
        dbe::WorkArea* se = dbe::workspace().findArea(d->SE_);
        if (se && se->used()) se->unlock(d->lockedRec);
    }
    d->lockedRec = 0;
}

}  // namespace

namespace layout {

// Only constructs the controls; create() makes their windows. Most captions here are replaced by
// TERMBU1G before that. The client size of 424 by 262 applies only when the caller gives no size.
TermB1g::TermB1g(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                 std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : gui::AppDesktop(), owner, pos.value_or(gui::Point{1029, 423}),
                     size.value_or(gui::Size{0, 0}), gui::withFont(std::move(pp)), visible.value_or(false)) {
    if (!size) clientSize = {424, 262};
    taskList = true;
    setTitle("TermB1g");
    gui::XbpWindow* da = drawingArea();
    Mitarbeiter = label(da, {0, 231}, {416, 28}, "Name Vorname", gui::XBPSTATIC_TYPE_TEXT,
                        {{gui::XBP_PP_COMPOUNDNAME, xb::Value("12.Arial")},
                         {gui::XBP_PP_FGCLR, xb::Value(gui::GRA_CLR_BLUE)},
                         {gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_WHITE)}});
    TBu1gRt = label(da, {8, 68}, {408, 155}, "Terminbuchung", gui::XBPSTATIC_TYPE_GROUPBOX,
                    {{gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_WHITE)}});
    BetreffBez = label(da, {20, 181}, {80, 22}, "Betreff :");
    Betreff = new BetreffSLE(da, this, gui::Point{102, 181}, gui::Size{240, 22});
    Betreff->bufferLength = 48;
    Betreff->tabStop = true;
    RaBetrInfo = label(da, {102, 138}, {240, 40}, "Gruppe", gui::XBPSTATIC_TYPE_FGNDFRAME);
    BetrInfo1 = label(da, {107, 158}, {230, 18}, "", gui::XBPSTATIC_TYPE_TEXT, transparentBackground(),
                      gui::XBPSTATIC_TEXT_LEFT);
    BetrInfo2 = label(da, {107, 139}, {230, 18}, "", gui::XBPSTATIC_TYPE_TEXT, transparentBackground(),
                      gui::XBPSTATIC_TEXT_LEFT);
    vonDtBez = label(da, {20, 104}, {80, 22}, "von Datum :");
    vonDt = dateField(da, {102, 104});
    bisDtBez = label(da, {19, 78}, {80, 22}, "bis Datum :");
    bisDt = dateField(da, {102, 78});
    BtnOK = new gui::XbpPushButton(da, nullptr, gui::Point{196, 36}, gui::Size{100, 24});
    BtnOK->caption = xb::Value("Ok");
    BtnOK->tabStop = true;
    BtnCancel = new gui::XbpPushButton(da, nullptr, gui::Point{310, 36}, gui::Size{100, 24});
    BtnCancel->caption = xb::Value("Abbrechen");
    BtnCancel->tabStop = true;
    Zuletzt = label(da, {8, 0}, {380, 22}, "Zuletzt bearbeitet von SUPV am Mo. 16:08.02 um 12:32:16",
                    gui::XBPSTATIC_TYPE_TEXT,
                    {{gui::XBP_PP_FGCLR, xb::Value(gui::GRA_CLR_DARKGRAY)},
                     {gui::XBP_PP_BGCLR, xb::Value(gui::XBPSYSCLR_TRANSPARENT)}},
                    gui::XBPSTATIC_TEXT_LEFT);
}

// The dialog is created before its controls, which lie in its drawing area. A new control has to
// be added to this list as well, or its window is never made.
TermB1g& TermB1g::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                         std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                         std::optional<bool> visible) {
    gui::XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (gui::XbpWindow* w : std::initializer_list<gui::XbpWindow*>{
             Mitarbeiter, TBu1gRt, BetreffBez, Betreff, RaBetrInfo, BetrInfo1, BetrInfo2, vonDtBez, vonDt, bisDtBez,
             bisDt, BtnOK, BtnCancel, Zuletzt})
        if (w) w->create();
    return *this;
}

}  // namespace layout

// Both base classes have members BetrInfo1 and BetrInfo2. The pointers are copied so that code
// working through SubjectInfoLines reaches the same two statics as the layout; elsewhere the names
// need the class in front.
TermB1g::TermB1g(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                 PresParams pp, std::optional<bool> visible)
    : layout::TermB1g(parent, owner, pos, size, std::move(pp), visible) {
    SubjectInfoLines::BetrInfo1 = layout::TermB1g::BetrInfo1;
    SubjectInfoLines::BetrInfo2 = layout::TermB1g::BetrInfo2;
}

// A dialog destroyed with the program still holds no lock.
TermB1g::~TermB1g() { release(this); }

// TERMBU1G constructs the dialog invisible; it is shown here, once all its controls exist.
TermB1g& TermB1g::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::TermB1g::create(parent, owner, pos, size, pp, visible);
    show();
    return *this;
}

// An ended dialog may still be allocated, so the flag is tested as well as the pointer.
TermB1g* shownAppointmentDialog() { return gShown && !gShown->ended ? gShown.get() : nullptr; }

// Ends the dialog in a fixed order: lock, modal state, window, focus, work area. The object itself
// survives destroy(), so its members can still be read at the end.
void TBU1GENDE(TermB1g* d, XbpWindow* oFocAlt) {
    if (!d || d->ended) return;
    // Set before the window goes: the field checks and the focus handler test this flag and do
    // nothing while the window is taken down, and a second call returns at once.
    d->ended = true;
    release(d);
    if (d->getModalState() == XBP_DISP_APPMODAL) d->setModalState(XBP_DISP_MODELESS);
    d->destroy();
    // The window that had the focus may itself have been closed in the meantime.
    if (oFocAlt && isLive(oFocAlt)) SetAppFocus(oFocAlt);
    if (d->SE_ > 0) dbe::DBSELECTAREA(d->SE_);
}

// True means the dialog may close, because the appointment was written or nothing had changed.
// False means a message was shown and the dialog stays open for another try. The steps run from
// the checks over lock, write and commit to the browse and the unlock; a failed write is undone
// before the browse is refreshed.
bool TBU1GSAVE(TermB1g* d, XbpBrowse* oBrowse, bool lNeu_, const std::string& UsrKz_, xb::Date dVon,
               xb::Date dVonA, xb::Date dBis, xb::Date dBisA, const std::string& cBez, const std::string& BetrAlt,
               double nNr) {
    AppointmentEntry entry{.isNew = lNeu_,
                           .from = dVon,
                           .fromBefore = dVonA,
                           .to = dBis,
                           .toBefore = dBisA,
                           .subject = cBez,
                           .subjectBefore = BetrAlt,
                           .typed = d->Betreff ? d->Betreff->editBuffer() : cBez,
                           .fromAllowed = d->lVonReOK,
                           .toAllowed = d->lBisReOK};
    // Tested before the refusals, so closing an untouched appointment with Ok is not refused over
    // its dates.
    if (appointmentUnchanged(entry)) {
        release(d);
        return true;
    }
    // Its result is false in every case, so a caller can return it directly.
    auto refuse = [d](const char* title, const std::string& key, XbpWindow* focus = nullptr) {
        OK(llr(title), llr(key), {}, d);
        if (focus) SetAppFocus(focus);
        return false;
    };
    // The record stays locked after a refusal, since the user goes on editing it. Only a refused
    // subject moves the focus; a refused date leaves it where it is.
    if (const auto r = appointmentRefusal(entry, {.first = PeriADat, .last = PeriEDat, .current = AktPeri}))
        return refuse("IC_ERROR", r->key, r->field == AppointmentField::subject ? d->Betreff : nullptr);

    dbe::DBSELECTAREA(d->SE_);
    // A changed appointment uses the lock taken at opening when the record pointer still stands on
    // that record. Otherwise, for instance when that lock was not obtained, it is tried again
    // here.
    const bool locked = lNeu_ ? ADD_REC(0.5) : (d->lockedRec == dbe::RECNO() || REC_LOCK(0.5));
    if (!locked) return refuse("IC_ABBRUCH", "IC_DATNIGESP");
    const int64_t rec = dbe::RECNO();
    dbe::WorkArea& se = dbe::workspace().area(d->SE_);
    // Copied only once the record is locked, so that no other station can change it between the
    // copy and a later restoring.
    const std::vector<xb::Value> before = se.record();
    // An engine error in a step counts as false instead of leaving the function, so the undo, the
    // refresh and the unlock below are still reached.
    auto attempt = [](const std::function<bool()>& step) {
        return xb::guarded(step, [](const xb::XbError&) { return false; });
    };
    bool written = attempt([&] {
        return SE_WRREC({xb::Value(UsrKz_), xb::Value(dVon), xb::Value(dBis), xb::Value(nNr)});
    });
    // The commit belongs to the write: an error that shows only when the data is flushed leads to
    // the undo as well.
    if (written)
        written = attempt([] {
            dbe::DBCOMMIT();
            return true;
        });
    if (!written) {
        // No half-written appointment stays: the appended one goes again, a
        // changed one gets its fields back.
        attempt([&] {
            if (lNeu_) {
                dbe::DBDELETE();
            } else {
                // Field numbers start at 1, the copy at 0: before[0] goes back into field 1.
                for (size_t i = 0; i < before.size(); ++i) se.put(int(i) + 1, before[i]);
            }
            dbe::DBCOMMIT();
            return true;
        });
    }
    if (oBrowse && written && lNeu_) {
        // The browse keeps its cursor line when its source moves, so a new
        // appointment showed there with the ones before it above the window.
        // Laid out from the top and walked down to it, they stay in view.
        oBrowse->goTop();
        oBrowse->refreshAll();
        oBrowse->forceStable();
        // The browse moves the record pointer of SE_, and only once it is stable does recNo() tell
        // the line reached. The test for the bottom ends the loop when the new record does not
        // appear in the browse.
        while (se.recNo() != rec && !oBrowse->hitBottom()) {
            oBrowse->down();
            oBrowse->forceStable();
        }
        oBrowse->refreshAll();
    } else if (oBrowse) {
        // Taken for a changed appointment and also after a failed write, where the browse has to
        // show the restored state.
        oBrowse->refreshAll();
        XbPosKor(oBrowse);
    }
    // The browse may have left another area selected, and DBRUNLOCK works on the selected one. The
    // unlock goes by rec, since an appended record was never noted in lockedRec. It runs after a
    // failed write too; the next try then takes a new lock.
    dbe::DBSELECTAREA(d->SE_);
    dbe::DBRUNLOCK(rec);
    d->lockedRec = 0;
    if (!written) return refuse("IC_ABBRUCH", "IC_DATNIGESP");
    return true;
}

// Builds the dialog, connects its handlers, creates the window, fills the fields and returns while
// it is open. Saving happens later in the handlers, so whatever they need is stored in the dialog
// and not in locals of this function.
void TERMBU1G(XbpWindow* oOwner, XbpBrowse* oBrowse, bool lNeu_, const std::string& UsrKz_, int SE_, int BZ_,
              int UD_, std::optional<Point>& TBu1gPos_, xb::Date dZKtoPer_) {
    const bool lPrjErfErl = app::zErlaubt(42, 2, xb::Value(false));
    const xb::Date today = xb::clock().today();
    // The earlier of today and the end of the period: with a period ending on 31 March, 15 April
    // gives 31 March and 10 March stays 10 March.
    const xb::Date start = PeriEDat < today ? PeriEDat : today;

    dbe::DBSELECTAREA(SE_);
    xb::Date dVon = start, dBis = start;
    std::string BetrAlt;
    if (!lNeu_) {
        dVon = TBuAnfDt();
        dBis = TBuEndDt();
        // Brought to upper case and trimmed, the same form in which the subject field's check
        // compares the typed text.
        BetrAlt = xb::upper(xb::alltrim(fieldText(BZ_, "BEZ")));
    }
    const std::string lastChange = TBUAEUSR(UD_, SE_);
    const std::string writerName = users::UsrName(UD_, 0);
    dbe::DBSELECTAREA(SE_);

    gShown.deleteLast();  // the previous one; its handlers ran to their end
    TermB1g* d = gShown.set(new TermB1g(AppDesktop(), oOwner, std::nullopt, std::nullopt,
                                        {{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}}, false));
    d->SE_ = SE_;
    d->BZ_ = BZ_;
    d->UD_ = UD_;
    d->lNeu = lNeu_;
    d->lPrjErfErl = lPrjErfErl;
    // dVonA and dBisA keep the dates as opened for the comparison in the save; dVon and dBis are
    // overwritten when Ok is pressed.
    d->dVon = d->dVonA = dVon;
    d->dBis = d->dBisA = dBis;
    d->BetrAlt = BetrAlt;
    d->UsrKz_ = UsrKz_;
    d->closing = dZKtoPer_;
    d->oFocAlt = oBrowse;
    d->oBrowse = oBrowse;
    // The address of the caller's variable is kept, so that variable must live as long as the
    // dialog can be closed.
    d->pos = &TBu1gPos_;
    d->setTitle(llr("TBUBEARB"));
    if (auto* o = dynamic_cast<XbpDialog*>(oOwner)) d->icon = o->icon;
    d->taskList = true;
    d->minButton = false;
    d->maxButton = false;
    // Work in another window may have selected a different work area; SE_ is selected again when
    // the dialog gets the focus.
    d->setDisplayFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (!d->ended) dbe::DBSELECTAREA(d->SE_);
    };
    // Centred only the first time. The position then stands in the caller's variable, which
    // remember() updates, so the next dialog opens where the last one was left.
    if (!TBu1gPos_) TBu1gPos_ = ZENTRPOS(d, oOwner ? oOwner : AppDesktop());

    // The employee heading: the owner's user line.
    std::string heading;
    if (auto* w = dynamic_cast<AppointmentListWindow*>(oOwner); w && w->oUsr) heading = w->oUsr->caption.str();
    d->Mitarbeiter->setPos({16, 234});
    d->Mitarbeiter->setSize({396, 28});
    d->Mitarbeiter->caption = xb::Value(heading);
    d->Mitarbeiter->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    d->TBu1gRt->caption = xb::Value(llr("TBU_RT"));
    d->BetreffBez->caption = xb::Value(llr("BZSDALLGRT_I") + ":");
    d->vonDtBez->caption = xb::Value(llr("TBUVONDAT") + ":");
    d->bisDtBez->caption = xb::Value(llr("TBUBISDAT") + ":");
    d->BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    d->BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    d->Zuletzt->caption =
        xb::Value(lNeu_ ? std::string() : llr("IC_LASTCHANGE") + " " + writerName + ", " + lastChange);

    BetreffSLE* s = d->Betreff;
    linkSubjectTable(s, BZ_, nPrjBVS);
    s->nUD = UD_;
    s->setInputFocus = [s](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(s); };
    // No check when the focus goes to the Cancel button, so that a wrong subject cannot hold up
    // someone who wants to leave. When the check passes, the change status is set by comparing
    // with BetrAlt, without regard to case.
    s->bValid = [d, s](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->ended || SetAppFocus() == d->BtnCancel) return;
        if (Betreff(s, d, xb::Value(d->BZ_), xb::Value(d->UD_), xb::Value(true), xb::Value(d->lPrjErfErl)))
            AeStatus(d, xb::upper(xb::alltrim(s->editBuffer())) != d->BetrAlt, d->geaendert, {});
    };

    // The flag points into the dialog, lVonReOK or lBisReOK; TBU1GSAVE hands both to the refusal
    // check.
    auto dateLink = [d](DTpSLE* f, bool* flag) {
        f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(f); };
        f->bValid = [d, flag](xb::Date day, bool, bool) {
            if (d->ended) return true;
            *flag = app::BuDtErl(day, xb::Value(d->closing), xb::Value(true), xb::Value(AktPeri));
            return *flag;  // a refusal shows the field's notice; the entry stays and the save refuses it
        };
    };
    dateLink(d->vonDt, &d->lVonReOK);
    dateLink(d->bisDt, &d->lBisReOK);
    d->editControls = {d->Betreff, d->vonDt, d->bisDt};

    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) STA(d, int(mp1.num()));
    };
    // Has to run before TBU1GENDE, which sets the ended flag and destroys the window whose
    // position is read.
    auto remember = [d] {
        if (d->pos && !d->ended) *d->pos = d->currentPos();
    };
    d->close = [d, remember](const xb::Value&, const xb::Value&, XbpWindow*) {
        remember();
        TBU1GENDE(d, d->oFocAlt);
    };
    // Posts a close event instead of ending the dialog here, so Cancel and the window's own close
    // take the same path and both remember the position.
    d->BtnCancel->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, d);
    };
    d->BtnOK->activate = [d, remember](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->ended) return;
        d->dVon = dateOf(d->vonDt);
        d->dBis = dateOf(d->bisDt);
        remember();
        dbe::DBSELECTAREA(d->SE_);
        // The number comes from the record on which the subject table stands at this moment, as
        // does the BEZ text handed to the save. Without a record it is 0.
        const double nNr = [&] {
            dbe::WorkArea* bz = dbe::workspace().findArea(d->BZ_);
            return bz && !bz->eof() ? bz->get("NR").num() : 0.0;
        }();
        if (TBU1GSAVE(d, d->oBrowse, d->lNeu, d->UsrKz_, d->dVon, d->dVonA, d->dBis, d->dBisA,
                      fieldText(d->BZ_, "BEZ"), d->BetrAlt, nNr))
            TBU1GENDE(d, d->oFocAlt);
        else if (!d->ended)
            dbe::DBSELECTAREA(d->SE_);
    };

    d->create(nullptr, nullptr, *TBu1gPos_);
    d->setModalState(XBP_DISP_APPMODAL);
    // The size is known only after creation; the same minimum and maximum keep the user from
    // resizing the dialog.
    const Size fixed = d->currentSize();
    d->setMinSize(fixed);
    d->setMaxSize(fixed);
    for (DTpSLE* f : {d->vonDt, d->bisDt})
        if (f->Button && f->Button->widget()) f->Button->setCaption(xb::Value(74));

    d->vonDt->setData(xb::Value(xb::dtoc(dVon)));
    d->bisDt->setData(xb::Value(xb::dtoc(dBis)));
    dbe::DBSELECTAREA(SE_);
    // Eof() tests the selected area, hence the selection of SE_ just before. Without an
    // appointment record there the subject field starts empty.
    s->setData(xb::Value(dbe::Eof() ? std::string() : xb::rtrim(fieldText(BZ_, "BEZ"))));
    if (!lNeu_) {
        d->layout::TermB1g::BetrInfo1->setCaption(xb::alltrim(fieldText(BZ_, "INFO1")));
        d->layout::TermB1g::BetrInfo2->setCaption(xb::alltrim(fieldText(BZ_, "INFO2")));
        dbe::DBSELECTAREA(SE_);
        // Locked while the dialog is open, to keep other stations from changing the record
        // meanwhile. When the lock fails the dialog opens all the same, and TBU1GSAVE tries again.
        if (!dbe::Eof() && REC_LOCK(0.5)) d->lockedRec = dbe::RECNO();
    }
    app::setHelpTopic(d, "terminbuch.htm");
    // When the start date may no longer be booked, the start and the subject are fixed and only
    // the end date can be edited, so the focus goes there. An empty start date leaves all the
    // fields open.
    if (!dVon.empty() && !app::BuDtErl(dVon, xb::Value(dZKtoPer_), xb::Value(false), xb::Value(AktPeri))) {
        d->vonDt->disable();
        s->disable();
        SetAppFocus(d->bisDt);
    } else {
        SetAppFocus(s);
    }
    dbe::DBSELECTAREA(SE_);
}

}  // namespace pyx
