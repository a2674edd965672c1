// The single time-booking dialog (ZeitBu1g): opening on the list's line,
// the subject field, the keys and the end (ZBu1gEnde).
#include "bookings/bookingform.h"

#include <memory>

#include "app/appsys.h"
#include "app/bookingdates.h"
#include "app/helpcalls.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "bookings/bookhelpers.h"
#include "bookings/subjectsle.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/sysparam.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "ui/datesle.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/validators.h"
#include "users/lookups.h"

namespace pyx {

using namespace gui;

namespace {

// The last dialog; freed when the next one opens (never at program exit,
// after the toolkit is gone).
OwnedShown<ZeitB1g> gShown;

bool blank(const std::string& s) { return xb::alltrim(s).empty() || xb::alltrim(s) == ":"; }

std::string fieldText(int area, const char* name) {
    dbe::WorkArea* a = area > 0 ? dbe::workspace().findArea(area) : nullptr;
    if (!a || !a->used() || a->eof()) return {};
    const xb::Value v = a->get(name);
    return v.isText() ? v.str() : std::string();
}

xb::Date dateOfField(DTpSLE* f) {
    const std::string t = f->editBuffer();
    if (xb::alltrim(t).empty()) return {};
    return c_oDt ? c_oDt->c2d(t) : xb::ctod(t);
}

// Marks the text of a field that got the focus. The handler runs from the
// queue: when a check has sent the focus back meanwhile (a completed subject
// waits in its field), the field stays unmarked, so it does not look active.
void markAll(XbpSLE* f) {
    if (f->hasInputFocus()) f->setMarked(1, int(f->editBuffer().size()) + 1);
}

// The first change enables OK (this dialog is no master-data dialog, so the
// button is enabled here rather than through the change-tracking mixin).
void changed(ZeitB1g* d) {
    const bool first = !d->geaendert;
    AeStatus(d, true, d->geaendert, {});
    if (first && d->BtnOK && isLive(d->BtnOK)) d->BtnOK->enable();
}

// The text ends with a line break after an empty line (or is one line
// break alone): the Enter just typed stood on an empty line.
bool endsWithEmptyLine(std::string t) {
    std::erase(t, '\r');
    return t == "\n" || (t.size() >= 2 && t.compare(t.size() - 2, 2, "\n\n") == 0);
}

// The duration line: the duration and both times, or nothing while the
// booking lacks a start or an end.
void showDuration(ZeitB1g* d) {
    const std::string von = d->vonZ->editBuffer(), bis = d->bisZ->editBuffer();
    if (blank(von) || blank(bis) || !GTZEIT(von) || !GTZEIT(bis)) {
        d->Status->setCaption(std::string());
        return;
    }
    d->Status->setCaption(llr("BZDAUER") + ": " + ZEITas(bis, "-", von) + "   (" + von + " - " + bis + ")");
}

}  // namespace

ZeitB1g::ZeitB1g(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                 PresParams pp, std::optional<bool> visible)
    : layout::ZeitB1g(parent, owner, pos, size, std::move(pp), visible) {
    SubjectInfoLines::BetrInfo1 = layout::ZeitB1g::BetrInfo1;
    SubjectInfoLines::BetrInfo2 = layout::ZeitB1g::BetrInfo2;
}

ZeitB1g& ZeitB1g::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::ZeitB1g::create(parent, owner, pos, size, pp, visible);
    show();
    return *this;
}

ZeitB1g* shownSingleBookingDialog() { return gShown && !gShown->ended ? gShown.get() : nullptr; }

void ZBu1gEnde(ZeitB1g* d, XbpWindow* oFocAlt) {
    if (!d || d->ended) return;
    d->ended = true;
    dbe::DBSELECTAREA(d->ZE_);
    dbe::DBUNLOCK();
    if (d->getModalState() == XBP_DISP_APPMODAL) d->setModalState(XBP_DISP_MODELESS);
    d->destroy();
    if (oFocAlt && isLive(oFocAlt)) SetAppFocus(oFocAlt);
    dbe::DBSELECTAREA(d->ZE_);
}

void ZeitBu1g(XbpWindow* oOwner, XbpBrowse* oBrowse, int nMode, const std::string& UsrKz_, int ZE_, int BZ_,
              int UD_, int& BI_, std::optional<Point>& ZBu1gPos) {
    const bool lPrjErfErl = app::zErlaubt(42, 2, xb::Value(false));
    const bool timesEditable = app::zErlaubt(6, 3, xb::Value(false));

    BookingWorkingRecord a;
    a.datum = xb::clock().today();
    a.betreff = llr("STDDBETRFI_I");
    const bool lNeu = nMode > 0;

    dbe::DBSELECTAREA(ZE_);
    // At the end of the table there is no record to hold.
    if (!dbe::Eof() && !REC_LOCK(5)) {
        OK(llr("BUDATGES_FT"), llr("BUNIBEARB"), {}, oOwner);
        return;
    }
    std::string BetrAlt;
    if (nMode == 0) {
        a.datum = ZBuDatumAn();
        a.betreff = fieldText(BZ_, "BEZ");
        BetrAlt = xb::upper(xb::alltrim(a.betreff));
        a.von = GTZEIT(ZBuAnfZAn()) ? ZBuAnfZAn() : std::string();
        a.bis = GTZEIT(ZBuEndZAn()) ? ZBuEndZAn() : std::string();
        a.info = BI_ > 0 ? xb::rtrim(fieldText(BI_, "INFO")) : std::string();
    } else if (nMode == 2) {
        a.datum = ZBuDatumAn();
        a.betreff = fieldText(BZ_, "BEZ");
        a.von = ZBuEndZAn();
        if (a.von == "24:00") {
            a.von = "00:00";
            a.datum = xb::addDays(a.datum, 1);
        }
    }

    // The previous dialog is freed only now: its handlers ran to their end.
    gShown.deleteLast();
    ZeitB1g* d = gShown.set(new ZeitB1g(AppDesktop(), oOwner, std::nullopt, std::nullopt,
                                        {{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}}, false));
    d->aDaten = a;
    d->lNeu = lNeu;
    d->nMode = nMode;
    d->BetrAlt = BetrAlt;
    d->lPrjErfErl = lPrjErfErl;
    d->timesEditable = timesEditable;
    d->oFocAlt = oBrowse;
    d->oBrowse = oBrowse;
    d->UsrKz_ = UsrKz_;
    d->ZE_ = ZE_;
    d->BZ_ = BZ_;
    d->UD_ = UD_;
    d->BI_ = &BI_;
    d->pos = &ZBu1gPos;
    if (auto* o = dynamic_cast<XbpDialog*>(oOwner)) d->icon = o->icon;
    d->setTitle(llr("BUEING_FT"));
    d->taskList = true;
    d->minButton = false;
    d->maxButton = false;
    if (!ZBu1gPos) ZBu1gPos = ZENTRPOS(d, oOwner ? oOwner : AppDesktop());
    d->setDisplayFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (!d->ended) dbe::DBSELECTAREA(d->ZE_);
    };

    // The employee strip and the captions.
    d->Mitarbeiter->caption = xb::Value(users::UsrName(UD_, 2, true) + "   ");
    d->Mitarbeiter->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    d->ZBu1gRt->caption = xb::Value(llr("BUEING_RT"));
    d->DtBez->caption = xb::Value(llr("IC_DATUM") + ":");
    d->BetreffBez->caption = xb::Value(llr("BZSDALLGRT_I") + ":");
    d->RaBetrInfo->caption = xb::Value(std::string());
    d->vonZBez->caption = xb::Value(llr("BUSTART") + ":");
    d->bisZBez->caption = xb::Value(llr("BUENDZ") + ":");
    d->BuInfoFn->caption = xb::Value(" " + llr("BUTEDET") + ":");
    d->BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    d->BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));

    // Date: a refused date keeps the focus with the date test's own message.
    d->Dt->lNoInvalidMsg = true;
    d->Dt->setInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(d->Dt); };
    d->Dt->bValid = [d](xb::Date day, bool, bool lChanged) {
        const bool ok = app::BuDtErl(day, xb::Value(d->UD_));
        if (ok && lChanged) changed(d);
        return ok;
    };

    // Subject: the list shows what the user may book, with the status limit
    // and the group masks of this moment.
    BetreffSLE* s = d->Betreff;
    linkSubjectTable(s, BZ_, nPrjBVS);
    s->nUD = UD_;
    s->nZE = ZE_;
    s->setInputFocus = [s](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(s); };
    s->bValid = [d, s](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->ended || SetAppFocus() == d->BtnCancel) return;
        // A correction that keeps the booking's subject is not checked: the
        // subject may have been closed since, or lie outside the editor's groups.
        if (!d->lNeu && xb::upper(xb::alltrim(s->editBuffer())) == d->BetrAlt) return;
        if (Betreff(s, d, xb::Value(d->BZ_), xb::Value(d->UD_), xb::Value(true), xb::Value(d->lPrjErfErl)) &&
            xb::upper(xb::alltrim(s->editBuffer())) != d->BetrAlt)
            changed(d);
    };

    // Times: a change marks the dialog, then the time is checked.
    auto timeField = [d](XbpSLE* f, bool emptyOk) {
        f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(f); };
        f->killInputFocus = [d, f, emptyOk](const xb::Value&, const xb::Value&, XbpWindow*) {
            if (d->ended) return;
            if (f->changed || f->editBuffer() != f->undoBuffer()) changed(d);
            // The duration line follows a time once it is taken, so that it
            // never shows the duration the booking had before.
            if (Zeit(f, xb::Value(emptyOk), xb::Value(true))) showDuration(d);
        };
        if (!d->timesEditable) {
            f->tabStop = false;
            f->editable = false;
        }
    };
    timeField(d->vonZ, false);
    timeField(d->bisZ, true);

    // What is typed into the info enables OK at once; Enter adds lines, and
    // an Enter on an empty last line ends the info and confirms as OK does.
    d->BuInfoTxt->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (d->ended) return;
        if (d->BuInfoTxt->changed && !d->BtnOK->isEnabled()) changed(d);
        if (!mp1.isNum() || int(mp1.num()) != xbeK_ENTER || !endsWithEmptyLine(d->BuInfoTxt->editBuffer())) return;
        SetAppFocus(d->BtnOK);
        if (SetAppFocus() == d->BtnOK) PostAppEvent(xbeP_Activate, {}, {}, d->BtnOK);
    };
    d->BuInfoTxt->killInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->ended) return;
        if (d->BuInfoTxt->changed) changed(d);
        if (d->geaendert && SetAppFocus() == d->BtnCancel) SetAppFocus(d->BtnOK);
    };

    d->editControls = {d->Dt, d->Betreff, d->vonZ, d->bisZ, d->BuInfoTxt};
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) STA(d, int(mp1.num()), true);
    };
    auto remember = [d] {
        if (d->pos && !d->ended) *d->pos = d->currentPos();
    };
    d->close = [d, remember](const xb::Value&, const xb::Value&, XbpWindow*) {
        remember();
        ZBu1gEnde(d, d->oFocAlt);
    };
    d->BtnCancel->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, d);
    };
    d->BtnOK->activate = [d, remember](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->ended) return;
        d->aDaten.datum = dateOfField(d->Dt);
        d->aDaten.betreff = d->Betreff->editBuffer();
        d->aDaten.von = d->vonZ->editBuffer();
        d->aDaten.bis = d->bisZ->editBuffer();
        // Enter in the info adds lines: the empty ones at its end are not kept.
        d->aDaten.info = REMENDCHR(d->BuInfoTxt->editBuffer(), "\r\n ");
        remember();
        dbe::DBSELECTAREA(d->ZE_);
        if (ZBu1gSave(d, d->oBrowse, d->lNeu, d->UsrKz_, d->aDaten, xb::Value(d->UD_), xb::Value(d->BZ_), *d->BI_))
            ZBu1gEnde(d, d->oFocAlt);
        else if (!d->ended)
            dbe::DBSELECTAREA(d->ZE_);
    };

    d->create(nullptr, nullptr, *ZBu1gPos);
    d->BtnOK->disable();
    if (d->Dt->Button && d->Dt->Button->widget()) d->Dt->Button->setCaption(xb::Value(74));
    if (nMode == 0 && !(blank(a.von) && blank(a.bis))) d->Dt->disable();
    d->setModalState(XBP_DISP_APPMODAL);
    const Size fixed = d->currentSize();
    d->setMinSize(fixed);
    d->setMaxSize(fixed);

    d->Dt->setData(xb::Value(xb::dtoc(a.datum)));
    s->setData(xb::Value(xb::rtrim(a.betreff)));
    if (nMode == 0) {
        d->layout::ZeitB1g::BetrInfo1->setCaption(xb::alltrim(fieldText(BZ_, "INFO1")));
        d->layout::ZeitB1g::BetrInfo2->setCaption(xb::alltrim(fieldText(BZ_, "INFO2")));
    }
    d->vonZ->setData(xb::Value(a.von));
    d->bisZ->setData(xb::Value(a.bis));
    d->BuInfoTxt->setData(xb::Value(a.info));
    // The cursor waits after the info the booking has: reached by Enter or
    // Tab, an Enter adds a line to it and the next one confirms, as after a
    // typed info (at its start they would push it down).
    const int infoEnd = int(d->BuInfoTxt->editBuffer().size()) + 1;
    d->BuInfoTxt->setMarked(infoEnd, infoEnd);
    if (!blank(a.von) && !blank(a.bis)) showDuration(d);
    app::setHelpTopic(d, "buchennachtraegl.htm#zeitbuchungen");
    const bool subjectFirst = nMode == 2 || !timesEditable || !d->Dt->isEnabled();
    SetAppFocus(subjectFirst ? static_cast<XbpWindow*>(s) : d->Dt);
}

}  // namespace pyx
