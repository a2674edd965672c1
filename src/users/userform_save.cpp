// Showing the user, moving between users, a new user, the check before
// leaving a record and the save.
#include <bitset>
#include <chrono>
#include <thread>

#include "app/mainvars.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "dialogs/listbox.h"
#include "dialogs/messages.h"
#include "dialogs/txtimport.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/rtl.h"
#include "records/counters.h"
#include "tables/access.h"
#include "tables/groups.h"
#include "ui/dbcombobox.h"
#include "users/groups.h"
#include "users/lookups.h"
#include "users/rightscat.h"
#include "users/rightstab.h"
#include "users/userform.h"
#include "users/userrules.h"
#include "users/usertable.h"

namespace pyx::users {

using namespace pyx::gui;

namespace {

std::string textOf(const xb::Value& v) { return v.isText() ? v.str() : std::string(); }

dbe::WorkArea& ud(SDUserForm* d) { return dbe::workspace().area(d->QVC); }

// The visibility test of the moves.
bool visible(SDUserForm* d) { return app::uErlaubt(Supervisor, d->QVC, false); }

void heading(SDUserForm* d) {
    dbe::WorkArea& a = ud(d);
    d->Mitarbeitername->setFontCompoundName("14.Arial CE");
    d->Mitarbeitername->setCaption(" " + xb::alltrim(textOf(a.get("ANREDE"))) + " " + UsrName(d->QVC, 0, true) + " ");
    d->Mitarbeitername->setColorFG(a.get("E").logical() ? XBPSYSCLR_ACTIVETITLETEXT : 3);
}

// The group names as the lists show them: without the blanks that pad them.
std::vector<std::string> plainNames(const std::vector<std::string>& names) {
    std::vector<std::string> r;
    for (const std::string& n : names) r.push_back(xb::rtrim(n));
    return r;
}

void fillGroupLists(SDUserForm* d, const std::string& bits) {
    const app::GroupNameLists g = app::groupNameLists(bits, GrupMaxAnz);
    LBOXFILL(plainNames(g.chosen), d->LBxGrpMitgl);
    LBOXFILL(plainNames(g.others), d->LBxKGrpMgl);
}

void scatter(SDUserForm* d) {
    for (XbpWindow* c : d->editControls) {
        if (auto* db = dynamic_cast<DbComboBox*>(c)) db->setData();
        else if (auto* cb = dynamic_cast<XbpCombobox*>(c)) cb->setData();
        else refreshFromDataLink(c);
    }
}

// Every editable bound control writes its field; the read-only ones (the
// last clock date) keep what others wrote meanwhile.
void gather(SDUserForm* d) {
    for (XbpWindow* c : d->editControls) {
        if (auto* s = dynamic_cast<XbpSLE*>(c)) {
            if (s->editable) s->getData();
        } else if (auto* db = dynamic_cast<DbComboBox*>(c)) {
            db->getData();
        } else if (auto* cb = dynamic_cast<XbpCombobox*>(c)) {
            cb->getData();
        } else if (auto* b = dynamic_cast<XbpCheckbox*>(c)) {
            b->getData();
        }
    }
}

void nothingThere(SDUserForm* d, int64_t back) {
    dbe::DBGOTO(back);
    OK(llr("IC_ACHTUNG"), llr("USSDKEIDAT"), xb::Value(1), d);
}

// Drops the new record and goes back to the user shown before it.
void dropNew(SDUserForm* d) {
    dbe::DBSELECTAREA(d->QVC);
    dbe::DBDELETE();
    DBCU();
    dbe::DBGOTO(d->nAktUsrDS);
}

// Locks record rec of the area beside the locks it holds, trying for about
// nWait seconds.
bool lockAlso(dbe::WorkArea& a, int64_t rec, double nWait) {
    for (int i = 0; i <= int(nWait * 10); ++i) {
        if (a.rlock(rec)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace

std::string groupSetText(int nArea) {
    dbe::WorkArea& a = dbe::workspace().area(nArea);
    std::string r;
    for (const char* f : {"A", "UDH", "UDI", "UDJ"})
        r += std::bitset<32>(uint32_t(a.get(f).num())).to_string();
    return r;
}

void putGroupSetText(int nArea, const std::string& bits) {
    dbe::WorkArea& a = dbe::workspace().area(nArea);
    const char* fields[] = {"A", "UDH", "UDI", "UDJ"};
    for (size_t i = 0; i < 4; ++i) {
        std::string part = bits.size() > i * 32 ? bits.substr(i * 32, 32) : std::string();
        part.resize(32, '0');
        a.put(fields[i], xb::Value(double(std::bitset<32>(part).to_ulong())));
    }
}

std::optional<std::string> rightsToStore(SDUserForm* d, const std::string& cID) {
    // Only one who may change the shown user's rights (the level buttons are
    // shown then) writes them: nobody else rolls back a change made elsewhere.
    if (!d->BtnRe0 || !d->BtnRe0->isVisible() || !d->rightsBrowse || !d->rightsBrowse->cargo.isArray())
        return std::nullopt;
    const xb::Value rows = (*d->rightsBrowse->cargo.arr())[1];
    const bool sup = d->SupAequi && d->SupAequi->getData();
    return app::CODUSRZR(ZRAUSARR(cID, rows, sup), cID);
}

// ---- Showing and moving ------------------------------------------------------------------

void UsrZeigen(SDUserForm* d) {
    dbe::DBSELECTAREA(d->QVC);
    dbe::WorkArea& a = ud(d);
    UserDialog* st = d->dialog;
    std::string rightsText;
    bool sup = false;
    const xb::Value rows = rightsRows(d->QVC, rightsText, sup);
    const std::string bits = groupSetText(d->QVC);
    heading(d);
    // The default subject by its number; empty when this year has none.
    POSDS(xb::Value(d->nBZ), xb::Value(1), a.get("NR"));
    dbe::WorkArea& bz = dbe::workspace().area(d->nBZ);
    d->cAktBetreff = bz.eof() ? std::string() : xb::upper(xb::alltrim(textOf(bz.get("BEZ"))));
    d->ComboVorgab->cargo = a.get("NR");
    d->ZeitmodellCB->cargo = a.get("MNR");
    d->UrlAnspArtCB->cargo = a.get("UAANR");
    scatter(d);
    if (d->rightsBrowse && d->rightsBrowse->cargo.isArray()) {
        (*d->rightsBrowse->cargo.arr())[1] = rows;
        d->rightsBrowse->lastPosBlock = std::max<double>(1, rows.isArray() ? double(rows.arr()->size()) : 1);
        if (d->rightsBrowse->status() == XBP_STAT_CREATE) d->rightsBrowse->refreshAll();
    }
    if (st) {
        st->rightsText = rightsText;
        st->lZRSupAe = sup;
    }
    fillGroupLists(d, bits);
    rightsTabUserShown(d);
}

void UsrWSkip(SDUserForm* d, int n) {
    dbe::DBSELECTAREA(d->QVC);
    const int64_t back = dbe::RECNO();
    for (;;) {
        dbe::DBSKIP(n);
        if (dbe::Bof() || dbe::Eof()) return nothingThere(d, back);
        if (visible(d)) break;
    }
    UsrZeigen(d);
}

void UsrGoTop(SDUserForm* d) {
    dbe::DBSELECTAREA(d->QVC);
    const int64_t back = dbe::RECNO();
    dbe::DBGOTOP();
    while (!dbe::Eof() && !visible(d)) dbe::DBSKIP(1);
    if (dbe::Eof()) return nothingThere(d, back);
    UsrZeigen(d);
}

void UsrGoBottom(SDUserForm* d) {
    dbe::DBSELECTAREA(d->QVC);
    const int64_t back = dbe::RECNO();
    dbe::DBGOBOTTOM();
    while (!dbe::Bof() && !dbe::Eof() && !visible(d)) dbe::DBSKIP(-1);
    if (dbe::Bof() || dbe::Eof() || !visible(d)) return nothingThere(d, back);
    UsrZeigen(d);
}

// ---- New, check, save ----------------------------------------------------------------------

bool UsrNeu(SDUserForm* d) {
    dbe::DBSELECTAREA(d->QVC);
    const app::GroupNameLists g = app::groupNameLists("1" + std::string(127, '0'), GrupMaxAnz);
    d->neu = ADD_REC(10);
    if (!d->neu) return false;
    UsrZeigen(d);
    d->SLEStdpw->setData(xb::Value(std::string("38:30")));
    d->E->setData(true);
    d->ID->enable();
    LBOXFILL(plainNames(g.chosen), d->LBxGrpMitgl);
    LBOXFILL(plainNames(g.others), d->LBxKGrpMgl);
    SetAppFocus(d->Anrede);
    return true;
}

void beginNewUser(SDUserForm* d) {
    // A new record on display is dropped by the check: the way back stays
    // the user shown before it.
    dbe::DBSELECTAREA(d->QVC);
    if (!d->neu) d->nAktUsrDS = dbe::RECNO();
    if (UsrPruefen(d, false)) UsrNeu(d);
}

bool UsrPruefen(SDUserForm* d, bool lSpeichern) {
    dbe::DBSELECTAREA(d->QVC);
    bool r = false;
    if (d->geaendert) {
        if (lSpeichern) {
            r = USRSPEICHERN(d);
        } else {
            const xb::Value answer =
                SICHER({}, {}, xb::Value(llr("IC_DATENGEAEND")), xb::Value(llr("IC_DATSPEICH")), xb::Value(1), {},
                       xb::Value::array({xb::Value(llr("IC_JA")), xb::Value(llr("IC_NEIN"))}), xb::Value(8), d);
            if (answer.isNum() && int(answer.num()) == 1) {
                r = USRSPEICHERN(d);
            } else {
                if (d->neu) dropNew(d);
                d->AendReset();
                r = true;
            }
        }
    } else {
        if (d->neu) {
            dropNew(d);
            d->neu = false;
            d->AendReset();
        }
        r = true;
    }
    if (r) d->ID->disable();
    return r;
}

namespace {

// Each refusal of the save in the box it has always had; only a new id that
// breaks the rule takes the focus into the id field.
void showRefusal(SDUserForm* d, const UserRefusal& r) {
    switch (r.check) {
    case UserCheck::idIncomplete:
        OK(llr("IC_ACHTUNG"), llr(r.key), xb::Value(1), d);
        SetAppFocus(d->ID);
        break;
    case UserCheck::idTaken: OK(llr("IC_ERROR"), llr(r.key), xb::Value(1), d); break;
    case UserCheck::noNumber: Fehler(d, llr("UDSDERRSPEI"), llr(r.key) + " NR"); break;
    case UserCheck::newNotLocked: Fehler(d, llr("UDSDERRSPEI"), llr(r.key) + " LOCK"); break;
    case UserCheck::recordBusy: OK(llr("UDSDSPEMISS"), llr(r.key), xb::Value(1), d); break;
    }
}

// The checks and locks before the save writes: a refusal, or nothing with
// the record (and for a new user the system record) locked.
std::optional<UserRefusal> takeForSave(SDUserForm* d, dbe::WorkArea& a, const std::string& cID) {
    if (!d->neu) return userLockRefusal(REC_LOCK(5));
    if (auto r = userIdRefusal(cID)) return r;
    if (auto r = userIdTakenRefusal(d->QVC, cID)) return r;
    if (xb::alltrim(textOf(a.get("ID"))).empty()) {
        const double n = holeNVar(xb::Value("USERNR"), {}, xb::Value(d->QVC), xb::Value(d->nBZ)).num();
        dbe::DBSELECTAREA(d->QVC);
        const bool locked = n > 0 && REC_LOCK(5);
        if (auto r = userNumberRefusal(n, locked)) return r;
        a.put("B", xb::Value(n));
    } else if (auto r = userLockRefusal(REC_LOCK(5))) {
        return r;
    }
    // The id test again, now under the lock of the system record, which
    // every save of a new user takes: two saves cannot both pass it.
    const int64_t rec = dbe::RECNO();
    const int order = dbe::ordSetFocus(1);
    int64_t sysRec = 0;
    if (dbe::DBSEEK(xb::Value(std::string("////")))) sysRec = dbe::RECNO();
    dbe::ordSetFocus(order);
    dbe::DBGOTO(rec);
    if (sysRec > 0) {
        if (auto r = userLockRefusal(lockAlso(a, sysRec, 5))) return r;
    }
    if (auto r = userIdTakenRefusal(d->QVC, cID)) {
        if (sysRec > 0) a.unlock(sysRec);
        return r;
    }
    return std::nullopt;
}

}  // namespace

bool USRSPEICHERN(SDUserForm* d) {
    const std::string cID = d->ID->editBuffer();
    dbe::DBSELECTAREA(d->QVC);
    dbe::WorkArea& a = ud(d);
    if (const auto r = takeForSave(d, a, cID)) {
        showRefusal(d, *r);
        return false;
    }

    d->ID->disable();
    gather(d);
    const std::string storedId = textOf(a.get("ID"));
    if (xb::rtrim(storedId) != "////")
        a.put("NR", xb::Value(xb::alltrim(d->ComboVorgab->editBuffer()).empty() ? 0.0 : d->ComboVorgab->cargo.num()));
    a.put("MNR", xb::Value(xb::alltrim(d->ZeitmodellCB->editBuffer()).empty()
                               ? std::string()
                               : (d->ZeitmodellCB->cargo.isText() ? d->ZeitmodellCB->cargo.str() : std::string())));
    a.put("UAANR",
          xb::Value(xb::alltrim(d->UrlAnspArtCB->editBuffer()).empty() ? 0.0 : d->UrlAnspArtCB->cargo.num()));
    if (std::optional<std::string> coded = rightsToStore(d, cID)) a.put("D", xb::Value(*coded));
    // The groups: the names by number as the lists were filled with them
    // (with no group table yet that is the one name of group 1).
    const std::vector<std::string> all = app::groupNamesByNumber(GrupMaxAnz);
    dbe::DBSELECTAREA(d->QVC);
    putGroupSetText(d->QVC, app::BBNEU(LBoxInh(d->LBxGrpMitgl), all, GrupMaxAnz));
    a.commit();
    a.unlock();
    if (d->neu) heading(d);
    d->AendReset();
    return true;
}

void DgSich(int nArea, const std::string& cName) {
    dbe::WorkArea& a = dbe::workspace().area(nArea);
    a.put("DG", xb::Value(cName));
    a.put("DGNR", xb::Value(DgNr(cName, z_Dg)));
}

}  // namespace pyx::users
