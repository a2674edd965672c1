// The rights tab's rules on the level buttons and the form's controls.
#include "users/rightstab.h"

#include "app/otherdata.h"
#include "app/permissions.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/xbase/rtl.h"
#include "users/rightscat.h"
#include "users/rightscopy.h"
#include "users/userform.h"
#include "users/usertree.h"
#include "users/workplaces.h"

namespace pyx::users {

namespace {

using xb::Value;

bool supervisor() { return app::variableFlag("Supervisor"); }
bool granted(int right, int level) { return app::zErlaubt(right, level, Value(false)); }

// Elements count from 1, as in the kZr constants. A row that is too short or an element that is no
// text gives "".
std::string elementText(const Value& row, int element) {
    if (!row.isArray() || row.arr()->size() < size_t(element)) return {};
    const Value& v = (*row.arr())[size_t(element) - 1];
    return v.isText() ? v.str() : std::string();
}
// A missing level counts as '0', the lowest.
char levelChar(const Value& row, int element) {
    const std::string s = elementText(row, element);
    return s.empty() ? '0' : s[0];
}

// Trimmed and in upper case, the form in which ids are compared throughout these rules.
std::string shownId(int nArea) { return xb::upper(xb::alltrim(dbe::workspace().area(nArea).get("ID").str())); }
bool isSelf(int nArea) { return shownId(nArea) == xb::upper(xb::alltrim(app::variableText("c_UsrID"))); }

void show(gui::XbpWindow* w, bool on) {
    if (!w) return;
    on ? w->show() : w->hide();
}
void able(gui::XbpWindow* w, bool on) {
    if (!w) return;
    on ? w->enable() : w->disable();
}

// The row the browse stands on, and its place in the rows.
Value* currentRow(gui::XbpBrowse* b) {
    // The cargo holds the current row number, counted from 1, and the rows. The result points into
    // those rows, so a change through it alters the list itself; it must not be kept once the rows
    // are replaced.
    if (!b || !b->cargo.isArray() || b->cargo.arr()->size() < 2) return nullptr;
    xb::Array& cargo = *b->cargo.arr();
    if (!cargo[1].isArray()) return nullptr;
    const int64_t n = cargo[0].isNum() ? int64_t(cargo[0].num()) : 0;
    xb::Array& rows = *cargo[1].arr();
    // Row number 0 or one past the end gives null, which callers take as no current right.
    return n >= 1 && size_t(n) <= rows.size() ? &rows[size_t(n) - 1] : nullptr;
}

}  // namespace

// The user's own record is not covered here; callers test it separately with isSelf.
bool rightsNeedSupervisor(int nArea) {
    const std::string id = shownId(nArea);
    return id == "SUPV" || id == "////" || app::istSupAeq({}, nArea);
}

std::array<bool, 4> zrLevelButtons(const Value& row) {
    std::array<bool, 4> on{};
    const char own = levelChar(row, kZrOwn), shown = levelChar(row, kZrShown);
    // Somebody with a lower level than the shown user may not even reduce it. Own 2 and shown 1
    // enable levels 0 to 2; own 1 and shown 2 enable none.
    const bool mayChange = own >= shown;
    // Levels are compared as characters, which works because the digits '0' to '3' follow one
    // another.
    for (int n = 0; n < 4; ++n) on[size_t(n)] = supervisor() || (mayChange && own >= char('0' + n));
    return on;
}

bool zrLevelAllowed(const Value& row, int nLevel, int nArea) {
    if (nLevel < 0 || nLevel > 3) return false;
    // Comes before the tests on the record, so a Supervisor may change protected users and
    // himself.
    if (supervisor()) return true;
    if (rightsNeedSupervisor(nArea) || isSelf(nArea)) return false;
    // The same pair of rights decides in USRDLGZR and USRZRAKT whether the level buttons are
    // visible; the three places have to agree.
    if (!(granted(41, 2) && granted(51, 2))) return false;
    return zrLevelButtons(row)[size_t(nLevel)];
}

// Works as the last step of the browse's skip block, which is why the number of rows moved is
// handed through unchanged, even without a current row.
int64_t ZRBrPosNeu(const RightsTabControls& c, int64_t nMoved, gui::XbpBrowse* oBrowse) {
    const Value* row = currentRow(oBrowse);
    if (!row) return nMoved;
    if (c.AktRecht) c.AktRecht->setCaption(" " + xb::ltrim(elementText(*row, kZrCaption)));
    if (c.Re0) c.Re0->setCaption(elementText(*row, kZrLevel0));
    // Level texts above the logged-in user's own level are blanked: with own level 1 the texts of
    // levels 2 and 3 stay empty. The text of level 0 is shown regardless.
    const char own = levelChar(*row, kZrOwn);
    for (int n = 1; n <= 3; ++n)
        if (gui::XbpMLE* m = c.ReMle[size_t(n) - 1])
            m->setData(Value(own >= char('0' + n) ? elementText(*row, kZrLevel0 + n) : std::string()));
    const std::array<bool, 4> on = zrLevelButtons(*row);
    for (int n = 0; n < 4; ++n) able(c.BtnRe[size_t(n)], on[size_t(n)]);
    return nMoved;
}

// Changes only the row in memory; ZRAUSARR later builds the string to store from the rows. Without
// a current row or permission nothing happens and the result is false.
bool ZRAend(gui::XbpBrowse* oBrowse, int nLevel, int nUD) {
    Value* row = currentRow(oBrowse);
    if (!row || !zrLevelAllowed(*row, nLevel, nUD)) return false;
    (*row->arr())[kZrShown - 1] = Value(xb::str(double(nLevel), 1, 0));
    oBrowse->refreshCurrent();
    const Value& pos = (*row->arr())[kZrPos - 1];
    // Opened after the new level has been set and drawn. Other levels on position 100 do not open
    // it.
    if (pos.isNum() && int(pos.num()) == 100 && nLevel == 1) APRAend(PARENTDLG(oBrowse), nUD);
    return true;
}

// Only hides and locks, and brings nothing back. What depends on the user shown is therefore
// decided again in USRZRAKT.
void USRDLGZR(const RightsTabControls& c, int nUD) {
    const bool editMaster = granted(51, 2);
    const bool editRights = granted(41, 2) && granted(51, 2);
    const bool fullRights = granted(41, 3) && granted(51, 3);
    // Depends on the login id itself, so the Supervisor flag alone is not enough to keep this
    // control usable.
    if (xb::upper(xb::alltrim(app::variableText("c_UsrID"))) != "SUPV") able(c.SupAequi, false);
    if (!supervisor() && (isSelf(nUD) || rightsNeedSupervisor(nUD) || !editRights))
        for (auto* b : c.BtnRe) show(b, false);
    if (!editRights) show(c.BtnRechtEd, false);
    if (!supervisor() && !fullRights) able(c.G, false);
    if (!editMaster)
        for (auto* w : {c.F, c.Anwe, c.ComboVorges, c.ComboDg, c.ComboAbt, c.Ete, c.Atd}) able(w, false);
    // Right 43 at level 1 is also what UsrGrpKopie asks for before it copies.
    if (!granted(43, 1))
        for (auto* w : {c.BtnGrpKopie, c.KGrpMitgl, c.LBxKGrpMgl, c.BtnKMgl, c.BtnMitgl}) show(w, false);
}

void USRZRAKT(const RightsTabControls& c, int nUD) {
    const std::string id = shownId(nUD);
    // Set in both directions, since the previous user may have been protected and the next one
    // not.
    const bool buttons =
        supervisor() || (!isSelf(nUD) && !rightsNeedSupervisor(nUD) && granted(41, 2) && granted(51, 2));
    for (auto* b : c.BtnRe) show(b, buttons);
    // For "SUPV" and "////" this stays locked whoever is logged in.
    able(c.E, id != "SUPV" && id != "////" && granted(41, 3) && granted(51, 3));
    // The focus moves to TabPgRech after the other three pages are locked, as one of them may have
    // been in front.
    if (id == "////") {
        show(c.KaertchencodeFn, false);
        show(c.G, false);
        for (auto* t : {c.TabPgStam, c.TabPgLohn, c.TabPgGrup}) able(t, false);
        // A disabled TabPgStam is the sign that "////" was shown before. Code that disables this
        // page for another reason would set off the restoring below.
        if (c.TabPgRech) gui::SetAppFocus(c.TabPgRech);
    } else if (c.TabPgStam && !c.TabPgStam->isEnabled()) {
        show(c.KaertchencodeFn, true);
        // Makes G visible again without enabling it, so a lock set by USRDLGZR remains.
        show(c.G, true);
        able(c.TabPgStam, true);
        able(c.TabPgGrup, true);
        // TabPgLohn comes back only with right 51 at level 3; without it the page stays locked
        // after "////" was shown.
        if (granted(51, 3)) able(c.TabPgLohn, true);
    }
}

// Copies the pointers as they are at the time of the call. Callers fetch them anew instead of
// keeping a set, and null members stay null.
RightsTabControls rightsTabControls(SDUserForm* d) {
    RightsTabControls c;
    c.AktRecht = d->AktRecht;
    c.Re0 = d->Re0;
    c.ReMle = {d->Re1Mle, d->Re2Mle, d->Re3Mle};
    c.BtnRe = {d->BtnRe0, d->BtnRe1, d->BtnRe2, d->BtnRe3};
    c.SupAequi = d->SupAequi;
    c.BtnRechtEd = d->BtnRechtEd;
    c.KaertchencodeFn = d->KaertchencodeFn;
    c.G = d->G;
    c.E = d->E;
    c.F = d->F;
    c.Anwe = d->Anwe;
    c.ComboVorges = d->ComboVorges;
    c.ComboDg = d->ComboDg;
    c.ComboAbt = d->ComboAbt;
    c.Ete = d->Ete;
    c.Atd = d->Atd;
    c.BtnGrpKopie = d->BtnGrpKopie;
    c.KGrpMitgl = d->KGrpMitgl;
    c.LBxKGrpMgl = d->LBxKGrpMgl;
    c.BtnMitgl = d->BtnMitgl;
    c.BtnKMgl = d->BtnKMgl;
    c.TabPgStam = d->TabPgStam;
    c.TabPgLohn = d->TabPgLohn;
    c.TabPgGrup = d->TabPgGrup;
    c.TabPgRech = d->TabPgRech;
    return c;
}

namespace {

// Adapts a function without arguments to the callback type and drops the three event arguments.
gui::Callback act(std::function<void()> f) {
    return [f = std::move(f)](const Value&, const Value&, gui::XbpWindow*) { f(); };
}

// Built at each press, so the area is the form's current one. The two functions keep the bare form
// pointer and must not outlive the form.
UserCopyForm copyForm(SDUserForm* d) {
    UserCopyForm f;
    f.owner = d;
    f.area = d->QVC;
    f.check = [d] { return UsrPruefen(d, false); };
    f.search = [d](const std::string& title) { return UsrSdSuche(d, title); };
    return f;
}

}  // namespace

void installRightsTab(SDUserForm* d) {
    if (gui::XbpBrowse* b = d->rightsBrowse)
        b->skipBlock = [d](int64_t n, gui::XbpBrowse* self) {
            // ArSkipper is an argument and so runs first; ZRBrPosNeu then reads the current row
            // from the cargo and shows its texts.
            return ZRBrPosNeu(rightsTabControls(d), ArSkipper(n, self), self);
        };
    gui::XbpPushButton* buttons[4] = {d->BtnRe0, d->BtnRe1, d->BtnRe2, d->BtnRe3};
    for (int n = 0; n < 4; ++n)
        if (buttons[n])
            buttons[n]->activate = act([d, n] {
                dbe::DBSELECTAREA(d->QVC);
                // The result of ZRAend goes to the form, so a refused level is not reported as a
                // change.
                d->AendChk(ZRAend(d->rightsBrowse, n, d->QVC));
            });
    if (d->BtnRechtEd)
        d->BtnRechtEd->activate = act([d] {
            UserCopyForm f = copyForm(d);
            UsrZrKopie(f);
        });
    if (d->BtnGrpKopie)
        d->BtnGrpKopie->activate = act([d] {
            UserCopyForm f = copyForm(d);
            UsrGrpKopie(f);
        });
}

void rightsTabFirstUser(SDUserForm* d) { USRDLGZR(rightsTabControls(d), d->QVC); }

// Visibility is settled per user first, then the buttons are enabled for the current row. The call
// with 0 rows moved just refreshes the texts, because the same row may hold other levels for the
// new user.
void rightsTabUserShown(SDUserForm* d) {
    const RightsTabControls c = rightsTabControls(d);
    USRZRAKT(c, d->QVC);
    if (d->rightsBrowse) ZRBrPosNeu(c, 0, d->rightsBrowse);
}

}  // namespace pyx::users
