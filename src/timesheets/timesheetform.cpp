// The timesheet entry dialog (StdZett1g): opening on the window's current line, the
// field checks, the keys, the employee choice, OK and the end.
#include "timesheets/timesheetform.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/appsys.h"
#include "app/bookingdates.h"
#include "app/helpcalls.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "bookings/subjectcheck.h"
#include "common/calendar.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/sysparam.h"
#include "tables/globals.h"
#include "timesheets/timesheetwin.h"
#include "ui/datesle.h"
#include "ui/dbcombobox.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/validators.h"
#include "users/lookups.h"
#include "users/selection.h"
#include "users/subjectsel.h"
#include "users/usersearch.h"

namespace pyx {

using namespace gui;

namespace {

// The dialog object stays here after it has ended, and the next opening deletes it. Code that
// wants the open dialog must therefore look at its ended flag too.
OwnedShown<StdZettBe> gShown;

// A variable that is missing or not logical counts as false.
bool publicTrue(const char* name) {
    xb::Value v;
    return xb::getPublic(name, v) && v.isLogical() && v.logical();
}
std::string text(XbpSLE* f) { return xb::alltrim(f->editBuffer()); }
void put(XbpSLE* f, const std::string& t) { f->setData(xb::Value(t)); }
// Positions count from 1 and the end lies one past the last character: three characters are marked
// from 1 to 4.
void markAll(XbpSLE* f) { f->setMarked(1, int(f->editBuffer().size()) + 1); }
std::string plus(const std::string& a, const std::string& b) { return ZFK(ZEITas(a, "+", b)); }
std::string minusTime(const std::string& a, const std::string& b) { return ZFK(ZEITas(a, "-", b)); }
// A duration is filled with blanks on the left to five places, so "1:30" becomes " 1:30"; clock
// times go through ZFK instead.
std::string minusDuration(const std::string& a, const std::string& b) { return xb::padl(ZEITas(a, "-", b), 5); }
bool durationOk(XbpSLE* f) { return pyx::Dauer(f, xb::Value(true), xb::Value(true), xb::Value("0:01")); }

// An empty field gives an empty date; without the converter c_oDt the text is read by ctod.
xb::Date dateOfField(DTpSLE* f) {
    const std::string t = f->editBuffer();
    if (xb::alltrim(t).empty()) return {};
    return c_oDt ? c_oDt->c2d(t) : xb::ctod(t);
}

// Keys: Alt+M, D, I, O, F, A, S press the weekday buttons.
constexpr int kAltDays[] = {327757, 327748, 327753, 327759, 327750, 327745, 327763};

// The date is written only when BuDtErl accepts it; otherwise field and focus stay as they were.
// Day 0 is Monday, in the order of the buttons and of kAltDays.
void weekdayPressed(StdZettBe* d, int i) {
    const xb::Date day = stzWeekdayDate(i, xb::clock().today());
    if (!app::BuDtErl(day, xb::Value(d->UD_), xb::Value(true), xb::Value(false))) return;
    d->Dt->setData(xb::Value(xb::dtoc(day)));
    SetAppFocus(d->vonZ);
}

}  // namespace

StdZettBe& StdZettBe::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::StdZettBe::create(parent, owner, pos, size, pp, visible);
    // Smallest and largest size are both set to the corrected size, so the dialog cannot be
    // resized.
    const Size s = WINSIZEKORR(this);
    setSize(s);
    setMinSize(s);
    setMaxSize(s);
    return *this;
}

std::string StdZettBe::subjectText() const { return Betreff ? Betreff->editBuffer() : std::string(); }

StdZettBe* shownTimesheetEntry() { return gShown && !gShown->ended ? gShown.get() : nullptr; }

// Gives the latest such weekday that is not after today. On a Wednesday, 0 gives the Monday two
// days before; 4 would be the Friday two days ahead, so 7 days are taken off and it is last
// week's.
xb::Date stzWeekdayDate(int weekday, xb::Date today) {
    xb::Date d = xb::addDays(montag(today), weekday);
    if (d > today) d = xb::addDays(d, -7);
    return d;
}

// ---- Field checks -----------------------------------------------------------------------

void STZCHKU(StdZettBe* d, int UD_, int& nUsrMng, std::string& cUsrK, double& UNr, XbpWindow* target) {
    // Settles who the entry is for. nUsrMng becomes 1 for a single employee and 2 for the ID that
    // stands for all. If the ID is not found, the selection list decides. Leaving towards Cancel
    // must change nothing.
    if (target == d->BtnCancel) return;
    const std::string typed = xb::upper(text(d->ID));
    std::string desc;
    bool found = false;
    if (!typed.empty()) {
        const int prev = dbe::SELECT();
        // The search runs in the employee area and moves its record; the former area is selected
        // again straight after it.
        dbe::DBSELECTAREA(UD_);
        found = users::UsrSuchM(users::US_ID, xb::Value(typed), true, &cUsrK, &desc);
        dbe::DBSELECTAREA(prev);
        if (found) nUsrMng = typed == xb::upper(xb::alltrim(llr("IC_ALLEUSERID"))) ? 2 : 1;
    }
    if (!found) {
        // The ID was not found, but cUsrK still holds a criterion other than .F.: the earlier
        // choice stands and no list opens.
        const std::string crit = xb::lower(xb::alltrim(cUsrK));
        if (!crit.empty() && crit != ".f.") return;
        nUsrMng = users::MitarbSuchen(d, xb::Value(llr("IC_MAAUSWAHL")), cUsrK, desc, UD_);
        found = nUsrMng > 0;
    }
    if (found && app::uErlaubt(false, UD_, false)) {
        dbe::WorkArea& ud = dbe::workspace().area(UD_);
        // Only a single employee has a number and an ID to show. For a group UNr is 0 and the
        // field is emptied, and the caption says who is meant.
        UNr = nUsrMng == 1 ? ud.get("B").num() : 0;
        put(d->ID, nUsrMng == 1 ? xb::alltrim(ud.get("ID").str()) : std::string());
        d->Titel->setCaption(desc);
        d->SubTitel->setCaption(llr("STZEINGEBEN"));
        return;
    }
    // Nobody was chosen, or uErlaubt refused: the number is cleared and the focus returns to the
    // field.
    UNr = 0;
    SetAppFocus(d->ID);
}

// A new start keeps the duration and moves the end: 08:00 with 1:30 gives 09:30.
void STZCHKV(StdZettBe* d, XbpSLE* f, XbpWindow* target) {
    if (!Zeit(f, xb::Value(false), xb::Value(true))) return;
    const std::string start = text(f), dur = text(d->Dauer), end = text(d->bisZ);
    if (!dur.empty()) put(d->bisZ, plus(start, dur));
    // u_ST1_uD makes the focus pass over an empty duration field. It goes to the end, or, if that
    // is filled, on to the subject or the break as u_ST1_uP says. A move to any other field is
    // left alone.
    const bool skip = dur.empty() && target == d->Dauer && publicTrue("u_ST1_uD");
    if (skip && target != d->BtnOK) {
        if (end.empty())
            SetAppFocus(d->bisZ);
        else
            SetAppFocus(publicTrue("u_ST1_uP") ? static_cast<XbpWindow*>(d->Betreff) : d->PvonZ);
    }
}

// The end follows from start and duration, so with no start nothing is computed and the focus
// stays where the user put it. The result is true on every path.
bool STZCHKD(StdZettBe* d, XbpSLE* f, XbpWindow* target) {
    if (!durationOk(f) || text(f).empty()) return true;
    const std::string start = text(d->vonZ);
    if (!start.empty()) put(d->bisZ, plus(start, text(f)));
    if (target != d->BtnOK && !start.empty()) {
        // With the end now filled, the focus passes over it. It goes to the break when u_ST1_uP is
        // off or the user was heading there, otherwise to the subject.
        if (!publicTrue("u_ST1_uP") || target == d->PvonZ)
            SetAppFocus(d->PvonZ);
        else
            SetAppFocus(d->Betreff);
    }
    return true;
}

void STZCHKB(StdZettBe* d, XbpSLE* f, XbpWindow* target) {
    if (!Zeit(f, xb::Value(false), xb::Value(true))) return;
    const std::string start = text(d->vonZ), dur = text(d->Dauer), end = text(f);
    // The start wins over the duration: 08:00 to 09:30 sets the duration to 1:30, replacing what
    // stood there. Only without a start is it computed backwards, so 09:30 less 1:30 gives 08:00.
    if (!start.empty())
        put(d->Dauer, minusDuration(end, start));
    else if (!dur.empty())
        put(d->vonZ, minusTime(end, dur));
    if (target != d->BtnOK && publicTrue("u_ST1_uP") && target == d->PvonZ) SetAppFocus(d->Betreff);
}

void STZCHKPV(StdZettBe* d, XbpSLE* f, XbpWindow* target) {
    if (!Zeit(f, xb::Value(true), xb::Value(true))) return;
    const std::string start = text(f), dur = text(d->PDauer), end = text(d->PbisZ);
    // An empty start is accepted here, since a break is optional. If the other two break fields
    // are empty as well, the focus moves on to the subject.
    if (start.empty()) {
        if (dur.empty() && end.empty()) SetAppFocus(d->Betreff);
        return;
    }
    if (!dur.empty()) put(d->PbisZ, plus(start, dur));
    // u_ST1_uD passes over the break's duration as it does for the working time: to the break's
    // end if that is empty, otherwise to the subject.
    if (dur.empty() && target == d->PDauer && publicTrue("u_ST1_uD") && target != d->BtnOK)
        SetAppFocus(end.empty() ? static_cast<XbpWindow*>(d->PbisZ) : d->Betreff);
}

bool STZCHKPD(StdZettBe* d, XbpSLE* f, XbpWindow* target) {
    if (!durationOk(f) || text(f).empty()) return true;
    const std::string start = text(d->PvonZ);
    if (!start.empty()) put(d->PbisZ, plus(start, text(f)));
    // The end has just been computed, so a user heading for it is sent on to the subject; any
    // other target is respected.
    if (target != d->BtnOK && !start.empty() && target == d->PbisZ) SetAppFocus(d->Betreff);
    return true;
}

// Runs each time the field is left, even unchanged, unless Cancel is the target. An empty end
// leaves the other break fields alone; otherwise a known start sets the duration, and only without
// one does the duration set the start.
void STZCHKPB(StdZettBe* d, XbpSLE* f, XbpWindow* target) {
    (void)target;
    if (!Zeit(f, xb::Value(true), xb::Value(true))) return;
    const std::string start = text(d->PvonZ), dur = text(d->PDauer), end = text(f);
    if (end.empty()) return;
    if (!start.empty())
        put(d->PDauer, minusDuration(end, start));
    else if (!dur.empty())
        put(d->PvonZ, minusTime(end, dur));
}

// ---- Keys, employee choice, end, OK --------------------------------------------------------

void ST1_TA(StdZettBe* d, int nKey) {
    if (!d || d->ended) return;
    switch (nKey) {
    case xbeK_ENTER:
    case xbeK_CTRL_S:
        // Moving the focus first lets the check of the field being left run. That check may send
        // the focus elsewhere, so the button is pressed only if the focus is really on it.
        SetAppFocus(d->BtnOK);
        if (SetAppFocus() == d->BtnOK) PostAppEvent(xbeP_Activate, {}, {}, d->BtnOK);
        return;
    case xbeK_CTRL_F: {
        XbpWindow* f = SetAppFocus();
        if (f == d->ID)
            PostAppEvent(xbeP_Activate, {}, {}, d->BtnUsrWahl);
        else if (f == d->Dt && d->Dt->Button)
            PostAppEvent(xbeP_Activate, {}, {}, d->Dt->Button);
        else if (f == d->Betreff || (f && f->parent() == d->Betreff))
            INFO(d, d->getTitle() + " - " + llr("STZPROJ_FT"), llr("STZINARBEIT"));
        return;
    }
    case xbeK_ESC: PostAppEvent(xbeP_Close, {}, {}, d); return;
    default: break;
    }
    const auto buttons = d->weekdayButtons();
    for (int i = 0; i < 7; ++i)
        if (nKey == kAltDays[i]) PostAppEvent(xbeP_Activate, {}, {}, buttons[size_t(i)]);
}

// The references are the dialog's own fields. A cancelled choice returns before any of them is set
// here; a choice of several employees gets number 0 and an empty ID field, as in STZCHKU.
bool StzUsrW(StdZettBe* d, int UD_, int& nUsrMng, std::string& cUsrK, double& UNr) {
    std::string desc;
    const int n = users::MitarbSuchen(d, xb::Value(llr("IC_MAAUSWAHL")), cUsrK, desc, UD_);
    if (n <= 0) return false;
    nUsrMng = n;
    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    UNr = n == 1 ? ud.get("B").num() : 0;
    put(d->ID, n == 1 ? xb::alltrim(ud.get("ID").str()) : std::string());
    d->Titel->setCaption(desc);
    SetAppFocus(d->Dt);
    return true;
}

void STZ1gEnde(StdZettBe* d, XbpWindow* oFocAlt) {
    if (!d || d->ended) return;
    // Set before anything else, because destroying the window can make fields lose the focus, and
    // their handlers do nothing once this flag is set. It also makes a second call harmless.
    d->ended = true;
    const Point p = d->currentPos();
    xb::setPublic("u_ST1_Pos", xb::Value::array({xb::Value(double(p.x)), xb::Value(double(p.y))}));
    // The modal state ends before the window is destroyed and the focus goes back. The position
    // was read earlier, while the window still existed, and serves the next opening.
    if (d->getModalState() == XBP_DISP_APPMODAL) d->setModalState(XBP_DISP_MODELESS);
    d->destroy();
    if (oFocAlt && isLive(oFocAlt)) SetAppFocus(oFocAlt);
}

// Returns true only when the entry was taken into the list; the caller ends the dialog on that
// alone. After a refusal the dialog stays open with the focus on a field for the known cases.
bool Stz1gSave(StdZettBe* d) {
    if (!d || d->ended || !d->oWin) return false;
    if (d->nUsrMng < 1) {
        // No employee accepted yet: the employee field decides first.
        Fehler(d, d->getTitle(), llr("STZMAFEHL"));
        SetAppFocus(d->ID);
        return false;
    }
    // The fields are copied into the dialog's own entry before the checks, so a refused attempt
    // leaves the typed values there too.
    TimesheetEntry& e = d->aInh;
    e.date = dateOfField(d->Dt);
    e.from = text(d->vonZ);
    e.duration = text(d->Dauer);
    e.to = text(d->bisZ);
    e.pFrom = text(d->PvonZ);
    e.pDuration = text(d->PDauer);
    e.pTo = text(d->PbisZ);
    e.subjectText = d->subjectText();
    const int UD_ = d->UD_;
    const bool right = d->dateRight;
    std::string skipped;
    // The rules are applied by stzTakeEntry. The date check is passed in as a function, so that it
    // can be asked for any day the entry touches, and skipped comes back with the employees left
    // out.
    const int code = stzTakeEntry(
        d->oWin->liste, d->lNeu, d->nArZe, e, d->UNr, d->nUsrMng, d->cUsrK, UD_, d->BZ_,
        [UD_, right](xb::Date day) { return app::BuDtErl(day, xb::Value(UD_), xb::Value(true), xb::Value(right)); },
        &skipped, right);
    if (code == STZ_RECHT) {
        // The employee field left on someone the user may not handle.
        INFO(d, llr("ZUGRVERW_I"), llr("ZUGRIFF_I") + llr("NIERLAUB_I"));
        d->UNr = 0;
        SetAppFocus(d->ID);
        return false;
    }
    if (code != STZ_OK) {
        // A refused date gets no message here, only the focus back on its field.
        if (code != STZ_DATUM) Fehler(d, d->getTitle(), llr(stzErrorKey(code)));
        if (code == STZ_BETREFF) SetAppFocus(d->Betreff);
        if (code == STZ_DATUM) SetAppFocus(d->Dt);
        return false;
    }
    stzRefresh(d->oWin);
    // Employees left out do not make the save fail: the list is refreshed, they are named to the
    // user, and the dialog may close.
    if (!skipped.empty()) INFO(d, llr("STZABW_I"), llr("STZUSRSKIP_I") + c_CRLF + c_CRLF + skipped);
    return true;
}

// ---- Opening ----------------------------------------------------------------------------------

void StdZett1g(StundenZettel* w, XbpBrowse* oBrowse, int BZ_, int UD_, int nMode) {
    // Opens the dialog on the current line, one at a time. Mode 0 takes the line as it is; mode 1
    // proposes the next day with the same start; modes 2 and 3 go on at the line's end time and
    // differ in where the focus starts.
    if (!w || w->closed || shownTimesheetEntry()) return;
    const bool ErfErl = app::zErlaubt(42, 2, xb::Value(false));
    const bool dateRight = app::zErlaubt(8, 2, xb::Value(false));

    // The row counts from 1 and the vector from 0. The line is copied, so later changes to the
    // list do not reach it.
    const int nArZe = std::clamp(w->liste.row, 1, w->liste.count());
    const TimesheetLine line = w->liste.lines[size_t(nArZe) - 1];
    TimesheetEntry a;
    a.employee = line.isLine() ? line.name : std::string();
    a.date = line.isLine() ? line.date() : xb::Date{};
    a.from = line.from;
    a.duration = xb::alltrim(line.duration);
    a.to = line.to;
    double UNr = line.isLine() ? line.userNr : 0;
    const double subjectNr = line.isLine() ? line.subjectNr : 0;
    const xb::Date today = xb::clock().today();
    bool lNeu = true;
    if (nMode == 0) {
        lNeu = false;
        if (a.date.empty()) a.date = today;
    } else {
        // A line without a date has nothing to follow on from: the entry starts today and is not
        // treated as new.
        if (a.date.empty()) {
            a.date = today;
            lNeu = false;
        } else if (nMode == 1) {
            a.date = xb::addDays(a.date, 1);
        }
        // After a line from 08:00 to 12:00 the new entry starts at 12:00 on the same day. Duration
        // and end are cleared in every mode but 0.
        if (nMode >= 2) a.from = a.to;
        a.duration.clear();
        a.to.clear();
    }

    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(UD_);
    // Puts the employee area on the line's employee, or on the one with vUserID when the line
    // names none. The ID field and the title are filled from this record further down, so the
    // position must last until then.
    if (UNr == 0) {
        users::UsrSuchM(users::US_ID, xb::Value(vUserID), true);
        UNr = dbe::workspace().area(UD_).get("B").num();
    } else {
        users::UsrSuchM(users::US_USERNR, xb::Value(UNr), true);
    }
    dbe::DBSELECTAREA(BZ_);
    // The subject area is positioned in the same way, with the default subject standing in for
    // number 0; the combo box reads its first text from that record.
    if (subjectNr == 0)
        users::PrjSuchM(users::PS_NAME, xb::Value(llr("STDDBETRFI_I")), true);
    else
        users::PrjSuchM(users::PS_NR, xb::Value(subjectNr), true);
    dbe::DBSELECTAREA(prev);

    gShown.deleteLast();
    StdZettBe* d = gShown.set(
        new StdZettBe(AppDesktop(), w, std::nullopt, std::nullopt, {{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}}));
    d->aInh = a;
    d->UNr = UNr;
    d->lNeu = lNeu;
    d->nArZe = nArZe;
    d->nMode = nMode;
    d->ErfErl = ErfErl;
    d->dateRight = dateRight;
    d->UD_ = UD_;
    d->BZ_ = BZ_;
    d->oWin = w;
    d->oFocAlt = oBrowse;
    d->setTitle(llr("STZBEARB_FT"));
    d->icon = w->icon;
    d->minButton = false;
    d->maxButton = false;
    d->Titel->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("16.Arial CE")}, {XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    d->Bild->caption = xb::Value(122);
    d->BtnUsrWahl->caption = xb::Value(22);

    xb::Value posV;
    xb::getPublic("u_ST1_Pos", posV);
    Point at;
    // A stored position is used only if it is an array of at least two values that begins with a
    // number. Otherwise the dialog is centred on the window and that place is stored.
    if (posV.isArray() && posV.arr()->size() >= 2 && (*posV.arr())[0].isNum()) {
        at = {int((*posV.arr())[0].num()), int((*posV.arr())[1].num())};
    } else {
        at = ZENTRPOS(d, w);
        xb::setPublic("u_ST1_Pos", xb::Value::array({xb::Value(double(at.x)), xb::Value(double(at.y))}));
    }

    auto cap = [](auto* c, const std::string& t) { c->caption = xb::Value(t); };
    cap(d->SubTitel, llr("STZINHMLE"));
    cap(d->IdBez, llr("STZMITARB_I") + ":");
    cap(d->DtBez, llr("IC_DATUM") + ":");
    const char* dayKeys[] = {"STZMO", "STZDI", "STZMI", "STZDO", "STZFR", "STZSA", "STZSO"};
    const auto buttons = d->weekdayButtons();
    for (int i = 0; i < 7; ++i) cap(buttons[size_t(i)], llr(dayKeys[i]));
    cap(d->SpUebAZ, llr("UDSDARBERT_I") + " ");
    cap(d->SpUebPa, llr("WOBEPAUSFN_I"));
    cap(d->vonZBez, llr("BUSTART") + ":");
    cap(d->DauerBez, llr("BZDAUER") + ":");
    cap(d->bisZBez, llr("BUENDZ") + ":");
    cap(d->kPause1g, llr("STZKPAUSE"));
    cap(d->kDauer1g, llr("STZKDAUER"));
    cap(d->BetreffBez, llr("BZBETR_RT") + ":");
    cap(d->BtnOK, llr("IC_OK_TN"));
    cap(d->BtnCancel, llr("IC_ABBRUCH_TN"));

    // The subject: a table combo box over the subjects in the layout's place.
    {
        XbpCombobox* old = d->Betreff;
        // The replacement takes over parent, owner, place and looks of the layout's box and must
        // be made before the dialog is created. d->Betreff is pointed at it before the old box is
        // deleted, and the handlers set later belong to the new one.
        auto* cb = new DbComboBox(old->parent(), old->owner(), old->currentPos(), old->currentSize(),
                                  old->presParams());
        cb->alias = dbe::ALIAS(BZ_);
        cb->GleicheVorhanden = false;
        cb->tabStop = true;
        // Called with a value it hands that value back; called without one it reads the subject's
        // name from the current record, or gives an empty text when there is none.
        cb->dataLink = [BZ_](std::vector<xb::Value>& args) -> xb::Value {
            if (!args.empty()) return args[0];
            dbe::WorkArea* bz = dbe::workspace().findArea(BZ_);
            if (!bz || !bz->used() || bz->eof()) return xb::Value(std::string());
            return xb::Value(xb::alltrim(bz->get("BEZ").str()));
        };
        d->Betreff = cb;
        delete old;
    }

    // Entry fields select their text on entering; the checks run on leaving
    // towards anything but Cancel.
    for (XbpSLE* f : {d->ID, d->vonZ, d->Dauer, d->bisZ, d->PvonZ, d->PDauer, d->PbisZ})
        f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(f); };
    // With always off, a check runs only for a field that was changed. The employee field and the
    // break's end pass true: the first must ask even if untouched while nobody has been accepted.
    // The target is the window that has the focus by then.
    auto onLeave = [d](XbpSLE* f, bool always, std::function<void(XbpWindow*)> check) {
        f->killInputFocus = [d, f, always, check](const xb::Value&, const xb::Value&, XbpWindow*) {
            if (d->ended) return;
            XbpWindow* target = SetAppFocus();
            if (target == d->BtnCancel) return;
            if (!always && !f->changed) return;
            check(target);
        };
    };
    // An employee accepted already is asked again only when the field was edited.
    onLeave(d->ID, true, [d](XbpWindow* t) {
        if (d->nUsrMng >= 1 && !d->ID->changed) return;
        STZCHKU(d, d->UD_, d->nUsrMng, d->cUsrK, d->UNr, t);
    });
    onLeave(d->vonZ, false, [d](XbpWindow* t) { STZCHKV(d, d->vonZ, t); });
    onLeave(d->Dauer, false, [d](XbpWindow* t) { STZCHKD(d, d->Dauer, t); });
    onLeave(d->bisZ, false, [d](XbpWindow* t) { STZCHKB(d, d->bisZ, t); });
    onLeave(d->PvonZ, false, [d](XbpWindow* t) { STZCHKPV(d, d->PvonZ, t); });
    onLeave(d->PDauer, false, [d](XbpWindow* t) { STZCHKPD(d, d->PDauer, t); });
    onLeave(d->PbisZ, true, [d](XbpWindow* t) { STZCHKPB(d, d->PbisZ, t); });

    d->Dt->lNoInvalidMsg = true;
    d->Dt->oCancel = d->BtnCancel;
    d->Dt->setInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(d->Dt); };
    // The date field applies the same permission check as saving does, with the right read once at
    // opening.
    d->Dt->bValid = [UD_, dateRight](xb::Date day, bool, bool) {
        return app::BuDtErl(day, xb::Value(UD_), xb::Value(true), xb::Value(dateRight));
    };
    d->Betreff->killInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->ended || SetAppFocus() == d->BtnCancel) return;
        Betreff(d->Betreff, d, xb::Value(d->BZ_), xb::Value(d->UD_), xb::Value(false), xb::Value(d->ErfErl));
    };

    // The two boxes show public variables and write each click straight back. The field checks
    // read those variables at once, and the choice is still there at the next opening.
    d->kDauer1g->selection = publicTrue("u_ST1_uD");
    d->kPause1g->selection = publicTrue("u_ST1_uP");
    d->kDauer1g->selected = [](const xb::Value& on, const xb::Value&, XbpWindow*) {
        xb::setPublic("u_ST1_uD", xb::Value(on.isLogical() && on.logical()));
    };
    d->kPause1g->selected = [](const xb::Value& on, const xb::Value&, XbpWindow*) {
        xb::setPublic("u_ST1_uP", xb::Value(on.isLogical() && on.logical()));
    };

    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) ST1_TA(d, int(mp1.num()));
    };
    d->close = [d](const xb::Value&, const xb::Value&, XbpWindow*) { STZ1gEnde(d, d->oFocAlt); };
    d->BtnUsrWahl->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        StzUsrW(d, d->UD_, d->nUsrMng, d->cUsrK, d->UNr);
    };
    for (int i = 0; i < 7; ++i)
        buttons[size_t(i)]->activate = [d, i](const xb::Value&, const xb::Value&, XbpWindow*) { weekdayPressed(d, i); };
    d->BtnCancel->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) { STZ1gEnde(d, d->oFocAlt); };
    d->BtnOK->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        // A refused save keeps the dialog open with what was typed.
        if (Stz1gSave(d)) STZ1gEnde(d, d->oFocAlt);
    };
    d->editControls = {d->Dt, d->vonZ, d->Dauer, d->bisZ, d->Betreff, d->PvonZ, d->PDauer, d->PbisZ};

    // Captions, handlers and the new combo box are in place by now; what needs a real widget
    // follows after this call.
    d->create(nullptr, nullptr, at);
    // A saved place may lie on a monitor now gone, a centred one above the
    // screen's top edge: the dialog is kept whole on the screen.
    at = d->currentPos();
    if (WINPOSKORR(at, d->currentSize()) != d->currentPos()) d->setPos(at);
    if (d->Dt->Button && d->Dt->Button->widget()) d->Dt->Button->setCaption(xb::Value(74));
    // A subject name has at most 48 characters; the box takes no more.
    if (auto* cb = qobject_cast<QComboBox*>(d->Betreff->widget()); cb && cb->lineEdit())
        cb->lineEdit()->setMaxLength(48);
    d->show();
    // The values go in only after the window exists. The duration is padded to five places, the
    // form the field checks also write.
    d->Dt->setData(xb::Value(xb::dtoc(a.date)));
    put(d->vonZ, a.from);
    put(d->Dauer, a.duration.empty() ? std::string() : xb::padl(a.duration, 5));
    put(d->bisZ, a.to);
    put(d->PvonZ, "");
    put(d->PDauer, "");
    put(d->PbisZ, "");
    // Without an argument the box fetches its text through dataLink, from the subject record found
    // above.
    d->Betreff->setData();
    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    put(d->ID, ud.eof() ? std::string() : xb::alltrim(ud.get("ID").str()));
    d->Titel->setCaption(users::UsrName(UD_, 1));
    d->setModalState(XBP_DISP_APPMODAL);
    // When going on from a line the employee is already known. nUsrMng is set to 1 so that leaving
    // the field does not ask again and saving is allowed. Mode 2 has its start time and begins at
    // the duration, or at the end when u_ST1_uD is on; mode 3 begins at the start time.
    if ((nMode == 2 || nMode == 3) && !xb::alltrim(a.employee).empty()) {
        d->nUsrMng = 1;
        d->Titel->setCaption(xb::alltrim(a.employee));
        d->SubTitel->setCaption(llr("STZDATERGAE"));
        if (nMode == 2)
            SetAppFocus(publicTrue("u_ST1_uD") ? d->bisZ : d->Dauer);
        else
            SetAppFocus(d->vonZ);
    } else {
        // In the other cases the employee field comes first, and leaving it runs STZCHKU, which
        // confirms the ID shown.
        SetAppFocus(d->ID);
    }
    app::setHelpTopic(d, "buchennachtraegl.htm#stundenzettel");
}

}  // namespace pyx
