/*
 * Lists the users the logged-in user may see and builds the form's trees from them. eachListed
 * filters the records for UsrLiA and UsrLiH; UsrTreeH hands the sorted result of UsrLiH to
 * buildHierarchy, which depends on that order. Choosing a tree item or searching moves the form's
 * user table, and the record noted beforehand is restored when no permitted user is found.
 */
#include "users/usertree.h"

#include <algorithm>
#include <set>

#include "app/appsys.h"
#include "app/mainvars.h"
#include "app/otherdata.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/controls.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "users/selection.h"
#include "users/userform.h"
#include "users/usersearch.h"
#include "users/usertable.h"

namespace pyx::users {

namespace {

std::string textOf(const xb::Value& v) { return v.isText() ? v.str() : std::string(); }

bool inactiveToo() {
    xb::Value v;
    xb::getPublic("uZ_USDiME", v);
    return v.logical();
}

// Visits the area's records in its current order; record and selected area
// are restored afterwards.
template <class Fn>
void eachListed(bool lSysRec, int nArea, bool lInactive, Fn fn) {
    const int before = dbe::SELECT();
    if (nArea <= 0) nArea = dbe::SELECT("UD");
    if (nArea <= 0) return;
    dbe::DBSELECTAREA(nArea);
    dbe::WorkArea& a = dbe::workspace().area(nArea);
    const int64_t rec = a.recNo();
    // The loop works through the reference a, so fn may select another area, but it must not move
    // this one's record: skip(1) goes on from there.
    for (a.goTop(); !a.eof(); a.skip(1)) {
        if (!lInactive && !a.get("E").logical()) continue;
        if (!app::uErlaubt(lSysRec, nArea, false)) continue;
        fn(a);
    }
    a.goTo(rec);
    dbe::DBSELECTAREA(before);
}

std::string displayOf(dbe::WorkArea& a) {
    return userDisplayText(textOf(a.get("NAME")), textOf(a.get("VORNAME")), textOf(a.get("ID")));
}

void setCount(gui::XbpTreeViewItem* top, size_t n) {
    top->setCaption(std::to_string(n) + " " + llr("UDSDMITARB"));
}

}  // namespace

std::vector<std::string> UsrLiA(bool lSysRec, int nArea, bool lInactive) {
    std::vector<std::pair<std::string, std::string>> keyed;
    eachListed(lSysRec, nArea, lInactive, [&](dbe::WorkArea& a) {
        std::string t = displayOf(a);
        keyed.emplace_back(xb::upper(t), std::move(t));
    });
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> r;
    r.reserve(keyed.size());
    for (auto& k : keyed) r.push_back(std::move(k.second));
    return r;
}

std::vector<UserHierarchyEntry> UsrLiH(int nArea, bool lInactive) {
    std::vector<std::pair<std::string, UserHierarchyEntry>> keyed;
    eachListed(false, nArea, lInactive, [&](dbe::WorkArea& a) {
        UserHierarchyEntry e{displayOf(a), a.get("B").num(), a.get("BV").num()};
        // The supervisor number is right-aligned to four places, so text order equals number
        // order: 7 gives "   7" and sorts before "  12". Boss 0 comes first and the entries of one
        // supervisor are adjacent; buildHierarchy needs both.
        keyed.emplace_back(xb::upper(xb::str(e.boss, 4, 0) + e.text), std::move(e));
    });
    std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<UserHierarchyEntry> r;
    r.reserve(keyed.size());
    for (auto& k : keyed) r.push_back(std::move(k.second));
    return r;
}

void UsrTreeA(gui::XbpTreeViewItem* oTop, int nArea) {
    const std::vector<std::string> list = UsrLiA(false, nArea, inactiveToo());
    for (const std::string& t : list) oTop->addItem(t);
    setCount(oTop, list.size());
}

void UsrTreeH(SDUserForm*, gui::XbpTreeViewItem* oTop, int nArea) {
    std::vector<UserHierarchyEntry> L = UsrLiH(nArea, inactiveToo());
    buildHierarchy(oTop, std::move(L), c_UsrNr);
}

// Climbs from s one supervisor at a time, looking each up in L. The walk ends at boss 0, at a
// number not in L or at one visited before. With 5 under 7 and 7 under 5, u = 7 and s = 5 finds 5,
// whose boss is 7, and returns false; lEnded is then left untouched.
bool UsrTreeHRC(const std::vector<UserHierarchyEntry>& L, double u, double s, bool* lEnded) {
    std::set<double> visited;
    double cur = s;
    for (;;) {
        auto it = std::find_if(L.begin(), L.end(), [cur](const UserHierarchyEntry& e) { return e.nr == cur; });
        if (it == L.end()) break;
        if (it->boss == u) return false;
        if (it->boss == 0) break;
        // A loop that does not pass through u: the walk ends.
        visited.insert(cur);
        if (visited.count(it->boss)) break;
        cur = it->boss;
    }
    if (lEnded) *lEnded = true;
    return true;
}

void buildHierarchy(gui::XbpTreeViewItem* oTop, std::vector<UserHierarchyEntry> L, double ownNr) {
    setCount(oTop, L.size());
    bool placedInPass = false;
    // Erasing brings the next entry to index p, so p stays as it is after a placing and advances
    // only past an entry left waiting.
    auto place = [&](size_t p, gui::XbpTreeViewItem* under, const std::string& marker) {
        under->addItem(marker + L[p].text, 0, 0, 0, xb::Value(L[p].nr));
        L.erase(L.begin() + long(p));
        placedInPass = true;
    };
    // Users without supervisor are the roots.
    bool roots = false;
    while (!L.empty() && L.front().boss == 0) {
        place(0, oTop, "");
        roots = true;
    }
    // With no root at all, the entry of ownNr goes to the top, so that its subordinates have an
    // item to hang under.
    if (!roots && !L.empty()) {
        auto it = std::find_if(L.begin(), L.end(), [ownNr](const UserHierarchyEntry& e) { return e.nr == ownNr; });
        if (it != L.end()) place(size_t(it - L.begin()), oTop, "");
    }
    if (L.empty()) return;
    size_t p = 0;
    double s = L[p].boss;
    placedInPass = false;
    // A pass ends where p starts again from the top; one that placed nobody
    // means the rest waits for supervisors that never come.
    auto wrap = [&]() -> bool {
        p = 0;
        if (!placedInPass) {
            while (!L.empty()) place(0, oTop, "< ? > ");
            return false;
        }
        placedInPass = false;
        return true;
    };
    // At the start of each turn s equals L[p].boss. That supervisor is in the tree already, still
    // waiting in L, or in neither, and the three branches follow these cases. A pass either places
    // someone or ends in wrap, which empties L, so the loop is bounded.
    while (!L.empty()) {
        gui::XbpTreeViewItem* P = SCANTREEVAL(oTop->getChildItems(), xb::Value(s));
        if (P) {
            while (p < L.size() && L[p].boss == s) place(p, P, "");
            if (L.empty()) break;
            if (p + 1 >= L.size() && !wrap()) break;
            if (p >= L.size()) p = 0;
            s = L[p].boss;
        } else if (std::any_of(L.begin(), L.end(), [s](const UserHierarchyEntry& e) { return e.nr == s; })) {
            bool go = true;
            while (go && p < L.size() && L[p].boss == s) {
                // A user who is his own supervisor goes to the top unmarked. One whose chain leads
                // back to himself goes there marked, which breaks the loop: with 7 under 5 and 5
                // under 7, 7 goes to the top and 5 is then placed under it. Others wait for a
                // later pass.
                if (L[p].nr == s)
                    place(p, oTop, "");
                else if (!UsrTreeHRC(L, L[p].nr, s))
                    place(p, oTop, "/ ! \\ ");
                else
                    ++p;
                if (p >= L.size()) {
                    if (!wrap()) go = false;
                    break;
                }
            }
            if (!go || L.empty()) break;
            s = L[p].boss;
        } else {
            while (p < L.size() && L[p].boss == s) place(p, oTop, "< ? > ");
            if (L.empty()) break;
            if (p >= L.size() && !wrap()) break;
            s = L[p].boss;
        }
    }
}

void UsrTreeWahl(SDUserForm* d, gui::XbpTreeViewItem* oItem) {
    const std::string& c = oItem->caption;
    const size_t p = c.find('(');
    // Takes the four characters after the first parenthesis: "X (0042)" gives "0042". Blanks are
    // kept for the search; only the test for emptiness trims them.
    const std::string id = p == std::string::npos ? std::string() : c.substr(p + 1, 4);
    dbe::DBSELECTAREA(d->QVC);
    const int64_t rec = dbe::RECNO();
    if (!UsrPruefen(d, false)) return;
    if (p == std::string::npos || xb::alltrim(id).empty()) return;
    dbe::DBSELECTAREA(d->QVC);
    if (!UsrSuchM(US_ID, xb::Value(id), true) || dbe::Eof()) {
        dbe::DBGOTO(rec);
        return;
    }
    if (app::uErlaubt(Supervisor, d->QVC, true))
        UsrZeigen(d);
    else
        dbe::DBGOTO(rec);
}

void UsrOrdnen(gui::XbpStatic* oStatus, int nOrder) {
    int o = dbe::ordSetFocus();
    if (nOrder > 0) {
        o = nOrder;
    } else {
        // 4 wraps to 1, and the step from 1 lands on 2, which becomes 3. An nOrder of 2 is set as
        // given, but the status line then keeps its text.
        o = o == 4 ? 1 : o + 1;
        if (o == 2) o = 3;
    }
    const std::string text = o == 1 ? llr("UDSDORDID") : o == 3 ? llr("UDSDORDKART") : o == 4 ? llr("UDSDMAALPH") : "";
    dbe::ordSetFocus(o);
    if (oStatus && o != 2) oStatus->setCaption(text);
}

bool UsrSdSuche(SDUserForm* d, const std::string& cTitle) {
    dbe::DBSELECTAREA(d->QVC);
    const int64_t rec = dbe::RECNO();
    std::string crit, text;
    // The rights are tested only after a hit, on the record the search left current.
    const bool found = MitarbSuchen(d, cTitle.empty() ? xb::Value() : xb::Value(cTitle), crit, text, d->QVC) > 0 &&
                       app::uErlaubt(Supervisor, d->QVC, true);
    dbe::DBSELECTAREA(d->QVC);
    if (!found) dbe::DBGOTO(rec);
    return found;
}

}  // namespace pyx::users
