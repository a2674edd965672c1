// The options dialog's OK: entries taken over, checked and saved so that
// every store either holds the whole change or none of it.
#include "admin/optionsave.h"

#include <algorithm>

#include "admin/options.h"
#include "admin/statuslist.h"
#include "admin/sysparamsave.h"
#include "app/mainvars.h"
#include "common/sections.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/listbox.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/win/registry.h"
#include "platform/xbase/rtl.h"
#include "print/filestore.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "system/localsecrets.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/store.h"

namespace pyx::admin {

namespace {

// Names changedOptionFields may report when the user has the administrative pages. Both sides are
// compared in upper case, so the spelling here need not match. That function never reports a field
// missing from both lists.
const char* const kAdminFields[] = {"AlleUZR", "BTypVg",  "AllePZR", "PrjBVS",  "Wf2An",   "WfAnIDs", "WfInf2An",
                                    "Wf2Vg",   "WfInf2Vg", "WfRe2Vg", "WfRe2Be", "WfReIDs", "WfSvTge"};
const char* const kTechFields[] = {"IDvg", "AutoInst", "lwci", "SMnuWVg", "DisTime", "PWGKi",
                                   "PWD",  "PWm",      "BEndZVT", "TimeServ", "DtFormat"};

// Values of different types are unequal, without conversion. A type that is none of those tested,
// an array for example, equals nothing, not even itself, and so counts as changed.
bool sameValue(const xb::Value& a, const xb::Value& b) {
    if (a.type() != b.type()) return false;
    if (a.isText()) return a.str() == b.str();
    if (a.isNum()) return a.num() == b.num();
    if (a.isLogical()) return a.logical() == b.logical();
    if (a.isDate()) return a.date() == b.date();
    return a.isNil();
}

// Finds the name whatever its case; nullptr means the snapshot has no such variable. The pointer
// leads into snap and is valid only while snap lives unchanged.
const xb::Value* snapshotValue(const xb::NamedValues& snap, const std::string& name) {
    const std::string u = xb::upper(name);
    for (const auto& [n, v] : snap)
        if (xb::upper(n) == u) return &v;
    return nullptr;
}

// Closes through the table's own open function, called with false. The number is set to 0 through
// the reference, so its owner sees the table as closed and a second call does nothing.
void closeArea(int (*use)(bool, const OpenArgs&), int& area) {
    if (area <= 0) return;
    OpenArgs c;
    c.nArea = area;
    use(false, c);
    area = 0;
}

void unlockArea(int area) {
    if (area <= 0) return;
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(area);
    dbe::DBUNLOCK();
    dbe::DBSELECTAREA(prev);
}

// The record of the locked area back to the values it had, written through.
bool putRecordBack(int area, const std::vector<xb::Value>& before) {
    if (area <= 0 || before.empty()) return false;
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(area);
    dbe::WorkArea& w = dbe::workspace().area(area);
    const bool ok = xb::guarded(
        [&] {
            // Fields count from 1 and the vector from 0, so before[0] goes into field 1. The
            // values land in the record the area stands on, so nothing may move it after the lock.
            for (size_t i = 0; i < before.size(); ++i) w.put(int(i) + 1, before[i]);
            dbe::DBCOMMIT();
            return true;
        },
        [](const xb::XbError&) { return false; });
    dbe::DBSELECTAREA(prev);
    return ok;
}

// Each refusal in the box it has always had; a wrong night window puts the
// focus on its start.
void showRefusal(Optionen* d, const OptionRefusal& r) {
    switch (r.check) {
    case OptionCheck::nightWindow:
        Fehler(d, llr("OPZEITFAL_I"), llr(r.key));
        gui::SetAppFocus(d->vonZeit);
        break;
    case OptionCheck::dateFormat: Fehler(d, d->getTitle(), llr(r.key) + " dd.mm.yy, mm-dd-yy, yy/mm/dd ..."); break;
    }
}

// Position counted from 1, or 0 when the text is not in the list; of equal texts the first counts.
// In "offen", "fertig" the text "fertig" gives 2.
int positionIn(const std::vector<std::string>& items, const std::string& text) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return int(i) + 1;
    return 0;
}

}  // namespace

xb::NamedValues optionSnapshot() {
    xb::NamedValues all = xb::publicsMatching("x*");
    // The mail account's settings stay out: a snapshot never holds the password.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const auto& e) { return xb::nameMatches(e.first, "xEm*"); }),
              all.end());
    return all;
}

void wiederherst(const xb::NamedValues& snapshot) { xb::restorePublics(snapshot, "x*"); }

// Goes through the pairs of record field and option variable, drops those the two rights do not
// cover and compares the rest with the snapshot. With neither right the result is empty.
std::set<std::string> changedOptionFields(const xb::NamedValues& snapshot, int prjBvsBefore, bool admin, bool tech) {
    std::set<std::string> allowed;
    if (admin)
        for (const char* f : kAdminFields) allowed.insert(xb::upper(f));
    if (tech)
        for (const char* f : kTechFields) allowed.insert(xb::upper(f));
    std::set<std::string> out;
    for (const auto& [field, var] : xvarSaveVariables()) {
        if (var.empty() || !allowed.count(xb::upper(field))) continue;
        // The name begins with n, so the x* snapshot does not hold this variable; its earlier
        // value comes as a parameter.
        if (xb::upper(var) == "NPRJBVS") {
            if (nPrjBVS != prjBvsBefore) out.insert(field);
            continue;
        }
        xb::Value now;
        const xb::Value* then = snapshotValue(snapshot, var);
        // A variable that cannot be read, or that the snapshot lacks, counts as changed, so the
        // field is written rather than passed over.
        if (!xb::getPublic(var, now) || !then || !sameValue(now, *then)) out.insert(field);
    }
    return out;
}

std::string statusSectionText(const std::string& ini, const std::vector<std::string>& texts) {
    xb::Array entries;
    for (const std::string& t : texts) entries.push_back(xb::Value(t));
    return SECTSAVE(ini, "[BETREFFSTATUS]", entries, true);
}

// Each early return goes through fail, which releases what was taken. On every way out the work
// area selected at the start is selected again.
OptionSaveResult saveOptions(const OptionSave& s) {
    OptionSaveResult r;
    const int before = dbe::SELECT();
    int ownNv = 0;
    // Refers to the caller's area number when there is one, so an NV opened here shows in the
    // dialog's variable too; otherwise to a local number, closed before returning.
    int& nv = s.QVX ? *s.QVX : ownNv;
    int inArea = 0;
    std::string newIni;
    // Without nvFields the balance fields alone cause no write, since the set is dereferenced
    // below. archStatus alone causes none either, so DatPruef has to add PRJARS to the set.
    const bool nvNeeded = s.nvFields && (!s.nvFields->empty() || !s.editControls.empty());
    // A caller's NV area is unlocked but stays open, as the dialog does for another try; only an
    // area opened for this call is closed. The flags in r keep their state and tell what was
    // stored before the failure.
    auto fail = [&](const std::string& msg) {
        r.ok = false;
        r.message = msg;
        unlockArea(nv);
        closeArea(IN_USE, inArea);
        if (!s.QVX) closeArea(NV_USE, ownNv);
        dbe::DBSELECTAREA(before);
        return r;
    };

    // 1. Both stores opened and locked before anything is written.
    if (nvNeeded) {
        if (nv <= 0) {
            OpenArgs o;
            o.nArea = &nv;
            o.lExclusive = false;
            if (NV_USE(true, o) <= 0) {
                nv = 0;
                return fail(llr("OPNVFEHLT_I"));
            }
        }
        dbe::DBSELECTAREA(nv);
        if (dbe::Eof() || !(REC_LOCK(5) || LOCKED("R"))) return fail(llr("OPNVGESP_I"));
    }
    if (s.statusTexts) {
        OpenArgs o;
        o.nArea = &inArea;
        if (IN_USE(true, o) <= 0) {
            inArea = 0;
            return fail(llr("OPINFEHLT_I"));
        }
        std::string ini;
        if (IN_READ("PYX.INI", ini, inArea) == 1) {
            dbe::DBSELECTAREA(inArea);
            if (!(REC_LOCK(5) || LOCKED("R"))) return fail(llr("OPINIGESP_I"));
        }
        std::string why;
        // Built before the first write, so a text that cannot be built leaves both stores as they
        // were.
        const bool built = xb::guarded(
            [&] {
                newIni = statusSectionText(ini, *s.statusTexts);
                return true;
            },
            [&](const xb::XbError& e) {
                why = e.description;
                return false;
            });
        if (!built) return fail(llr("OPINIFALSCH_I") + " " + why);
    }

    // 2. The record, then the settings text. The record stays locked until
    // the text is stored: when that fails, the record is put back as the
    // lock found it, so its status positions never refer to a list that
    // PYX.INI does not hold.
    std::vector<xb::Value> nvBefore;
    if (nvNeeded) {
        // Copied under the lock, so no other station can change the record between this copy and
        // the write.
        nvBefore = dbe::workspace().area(nv).record();
        XVarSaveArgs a;
        a.nArchStatus = s.archStatus;
        a.QVX = &nv;
        a.editControls = s.editControls;
        a.fields = *s.nvFields;
        a.keepOpen = true;
        std::string err;
        a.error = &err;
        if (!XVARSAVE(a)) return fail(llr("OPNVNICHT_I") + (err.empty() ? std::string() : " (" + err + ")"));
        r.nvWritten = true;
    } else if (s.QVX && *s.QVX > 0 && !s.statusTexts && !s.mailPassword) {
        // With nothing to write the caller's area is closed at once. While texts or a password can
        // still fail, it stays open.
        closeArea(NV_USE, *s.QVX);
    }
    if (s.statusTexts) {
        std::string why;
        const bool stored = xb::guarded([&] { return IN_SAVE("PYX.INI", newIni, {}, {}, inArea); },
                                        [&](const xb::XbError& e) {
                                            why = e.description;
                                            return false;
                                        });
        if (!stored) {
            std::string msg = llr("OPININICHT_I") + (why.empty() ? std::string() : " (" + why + ")");
            if (r.nvWritten) {
                // Once the old values are back nvWritten is cleared, so DatPruef keeps its old
                // snapshot. If putting back fails too, it stays true and the message starts by
                // saying that the record was saved.
                if (putRecordBack(nv, nvBefore)) {
                    r.nvWritten = false;
                    msg += "\r\n" + llr("OPNVZURUECK_I");
                } else {
                    msg = llr("OPNVGESPEI_I") + "\r\n" + msg;
                }
            }
            return fail(msg);
        }
        r.iniWritten = true;
        closeArea(IN_USE, inArea);
    }

    // 3. The mail account's password, into the local machine's secrets only.
    if (s.mailPassword) {
        // A failure here takes nothing back: NV and PYX.INI keep what was written, and the message
        // says so first.
        std::string where;
        const long rc = win::regSetValue(win::HKEY_LOCAL_MACHINE, system::kMailKey, system::kMailPasswordName,
                                         *s.mailPassword, true, &where);
        if (rc != win::ERROR_SUCCESS) {
            if (where.empty()) where = win::registryDir(win::HKEY_LOCAL_MACHINE);
            std::string msg = llr("OPMAILPWF_I") + " " + where;
            if (r.nvWritten || r.iniWritten) msg = llr("OPNVGESPEI_I") + "\r\n" + msg;
            return fail(msg);
        }
        r.passwordWritten = true;
    }
    if (s.QVX && *s.QVX > 0) closeArea(NV_USE, *s.QVX);
    if (!s.QVX) closeArea(NV_USE, ownNv);
    dbe::DBSELECTAREA(before);
    return r;
}

// The times 21:00 and 07:00 are filled in on each ticking while the stored xz_BEndZVT is blank,
// replacing whatever the fields held. Unticking disables the fields and leaves their text.
void NachtArbAbfrag(Optionen* d) {
    if (d->NachtArbChB->isChecked()) {
        d->vonZeit->enable();
        d->bisZeit->enable();
        if (xb::alltrim(xz_BEndZVT).empty()) {
            d->vonZeit->setData(xb::Value("21:00"));
            d->bisZeit->setData(xb::Value("07:00"));
        }
        gui::SetAppFocus(d->vonZeit);
    } else {
        d->vonZeit->disable();
        d->bisZeit->disable();
    }
}

// Entries go into the option variables before they are checked, so a refusal returns with
// variables already changed; the snapshot still holds the old values for Cancel. After the save
// the dialog's own marks follow what was really stored, judged by the flags in the result and not
// by ok alone.
bool DatPruef(Optionen* d) {
    const int before = dbe::SELECT();
    // Entries into their variables, only of the pages the user sees.
    d->WFlPruefMinSLE->getData();
    if (d->adminShown) {
        const std::vector<std::string> types = [] {
            std::vector<std::string> v;
            if (z_BTypTxt.isArray())
                for (const xb::Value& e : *z_BTypTxt.arr()) v.push_back(e.isText() ? e.str() : std::string());
            return v;
        }();
        // A text that is no subject type keeps the previous type.
        const int pos = positionIn(types, xb::alltrim(d->BetrTypCB->editBuffer()));
        // positionIn counts from 1, this variable from 0: the third type gives 3 and is stored as
        // 2.
        if (pos > 0) xz_BTypVg = pos - 1;
        for (gui::XbpSLE* f : {d->AnDefIDs, d->AntwDefIDs, d->LoeTgeSLE}) f->getData();
    }
    if (d->techShown) {
        for (gui::XbpSLE* f : {d->DauSek, d->Gilt, d->MindLang, d->TimeServer, d->Dtformat}) f->getData();
        const bool ticked = d->NachtArbChB->isChecked();
        const std::string von = d->vonZeit->editBuffer(), bis = d->bisZeit->editBuffer();
        if (const auto r = nightWindowRefusal(ticked, von, bis)) {
            showRefusal(d, *r);
            return false;
        }
        // Dereferenced without a test, so nightWindowValue must yield a value for whatever
        // nightWindowRefusal lets through.
        xz_BEndZVT = *nightWindowValue(ticked, von, bis);
        if (const auto r = dateFormatRefusal(xDtFormat)) {
            showRefusal(d, *r);
            return false;
        }
    }

    OptionSave s;
    s.QVX = &d->QVX;
    // nPrjBVS changes before the save; this value is put back when the save fails and the record
    // was not written.
    const int bvsBefore = nPrjBVS;
    std::optional<std::vector<std::string>> stati;
    if (d->adminShown) {
        const std::vector<std::string> items = LBoxInh(d->StatusLB);
        if (d->statusListChanged) stati = items;
        const int ban = positionIn(comboItems(d->BuVerbotStatLB), d->BuVerbotStatLB->editBuffer());
        const int arch = positionIn(comboItems(d->ArchStatCB), d->ArchStatCB->editBuffer());
        // After a change to the list the position is taken even if the number is the same, since
        // it may now mean another status. If the first of three is removed, the one at 3 moves to
        // 2.
        if (ban != d->shownBanStatus || d->statusListChanged) nPrjBVS = ban;
        if (arch != d->shownArchStatus || d->statusListChanged) s.archStatus = xb::Value(double(arch));
        for (gui::XbpSLE* f : {d->Sld1titl, d->Sld1lal, d->Sld2titl, d->Sld2lal, d->Sld3titl, d->Sld3lal,
                               d->Sld4titl, d->Sld4lal})
            if (f->changed) s.editControls.push_back(f);
    }
    s.statusTexts = stati;
    if (d->adminShown || d->techShown) {
        std::set<std::string> fields = changedOptionFields(d->snapshot, d->prjBvsBefore, d->adminShown, d->techShown);
        // kAdminFields does not contain PRJARS, so changedOptionFields cannot report it and it is
        // added here.
        if (s.archStatus.isNum()) fields.insert("PRJARS");
        // A changed list renumbers the statuses: both positions go with it.
        if (stati) fields.insert("PrjBVS");
        s.nvFields = fields;
    }
    // An empty entry means no change, so the dialog cannot clear a stored password this way.
    if (d->techShown && !d->MailPwSLE->editBuffer().empty()) s.mailPassword = d->MailPwSLE->editBuffer();

    const OptionSaveResult r = saveOptions(s);
    // This can be true although a later store failed; the snapshot must then follow the record all
    // the same, or Cancel would bring back values the record no longer holds.
    if (r.nvWritten) {
        // What the record now holds is what a later Cancel keeps.
        d->snapshot = optionSnapshot();
        d->prjBvsBefore = nPrjBVS;
        d->shownBanStatus = positionIn(comboItems(d->BuVerbotStatLB), d->BuVerbotStatLB->editBuffer());
        d->shownArchStatus = positionIn(comboItems(d->ArchStatCB), d->ArchStatCB->editBuffer());
        for (gui::XbpWindow* c : s.editControls)
            if (auto* f = dynamic_cast<gui::XbpSLE*>(c)) f->changed = false;
    } else if (!r.ok) {
        nPrjBVS = bvsBefore;
    }
    if (r.iniWritten && stati) {
        xb::Array a;
        for (const std::string& t : *stati) a.push_back(xb::Value(t));
        z_BStaTxt = xb::Value::array(std::move(a));
        d->statusListChanged = false;
    }
    // Emptied so that the next OK does not store the password again.
    if (r.passwordWritten) d->MailPwSLE->setData(xb::Value(std::string()));
    dbe::DBSELECTAREA(before);
    if (!r.ok) {
        Fehler(d, llr("IC_ERROR"), llr("IC_NISPEICHERN") + "\r\n" + r.message);
        return false;
    }
    return true;
}

}  // namespace pyx::admin
