// The system options written back into the system-parameter record.
#include "admin/sysparamsave.h"

#include <functional>

#include "common/texthelp.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/workstation.h"
#include "ui/wizard.h"

namespace pyx::admin {

namespace {

// One option: name is the field in the NV record, var the variable name that xvarSaveVariables
// reports, and value reads that variable when called, so the table, built once, still yields the
// values current at each save. An empty value marks a field the caller supplies.
struct Field {
    const char* name;
    const char* var;
    std::function<xb::Value()> value;
};

xb::Value txt(const std::string& s) { return xb::Value(s); }
xb::Value num(int n) { return xb::Value(double(n)); }
xb::Value lg(bool b) { return xb::Value(b); }

// In the order they are written; PRJARS comes from the caller.
const std::vector<Field>& fieldsInOrder() {
    static const std::vector<Field> f = {
        {"Lng", "xLng", [] { return txt(xLng); }},
        {"Epoche", "xEpoche", [] { return num(xEpoche); }},
        {"BzSynChk", "xz_BzSynChk", [] { return lg(xz_BzSynChk); }},
        {"BzSyntax", "xz_BzSyntax", [] { return txt(xz_BzSyntax); }},
        {"PWUEE", "xPWUee", [] { return lg(xPWUee); }},
        {"DtFormat", "xDtFormat", [] { return txt(xDtFormat); }},
        {"AutoInst", "xAutoInst", [] { return lg(xAutoInst); }},
        {"DisTime", "xz_DisTime", [] { return num(xz_DisTime); }},
        {"IDvg", "xIDvg", [] { return lg(xIDvg); }},
        {"lwci", "xz_lwci", [] { return lg(xz_lwci); }},
        {"PWGKi", "xPWGKi", [] { return lg(xPWGKi); }},
        {"PWD", "xPWD", [] { return num(xPWD); }},
        {"PWm", "xPWm", [] { return num(xPWm); }},
        {"AlleUZR", "xAlleUZR", [] { return lg(xAlleUZR); }},
        {"AllePZR", "xz_AllePZR", [] { return lg(xz_AllePZR); }},
        {"SMnuWVg", "xz_SMnuWVg", [] { return lg(xz_SMnuWVg); }},
        {"PrjBVS", "nPrjBVS", [] { return num(nPrjBVS); }},
        {"PRJARS", "", nullptr},
        {"BTypVg", "xz_BTypVg", [] { return num(xz_BTypVg); }},
        {"EbTm", "xz_EbTm", [] { return lg(xz_EbTm); }},
        {"BEndZVT", "xz_BEndZVT", [] { return txt(xz_BEndZVT); }},
        {"TimeServ", "xz_TimeServ", [] { return txt(xz_TimeServ); }},
        {"Wf2An", "xz_Wf2An", [] { return lg(xz_Wf2An); }},
        {"WfAnIDs", "xz_WfAnIDs", [] { return txt(DSFS(xz_WfAnIDs)); }},
        {"WfInf2An", "xz_WfInf2An", [] { return lg(xz_WfInf2An); }},
        {"Wf2Vg", "xz_Wf2Vg", [] { return lg(xz_Wf2Vg); }},
        {"WfInf2Vg", "xz_WfInf2Vg", [] { return lg(xz_WfInf2Vg); }},
        {"WfRe2Vg", "xz_WfRe2Vg", [] { return lg(xz_WfRe2Vg); }},
        {"WfRe2Be", "xz_WfRe2Be", [] { return lg(xz_WfRe2Be); }},
        {"WfReIDs", "xz_WfReIDs", [] { return txt(DSFS(xz_WfReIDs)); }},
        {"WfSvTge", "xz_WfSvTge", [] { return num(xz_WfSvTge); }},
    };
    return f;
}

// Without a field set everything is wanted, while an empty set wants nothing. The set is walked
// rather than searched, because its entries are compared trimmed and in upper case: " lng "
// selects Lng.
bool wanted(const XVarSaveArgs& a, const char* name) {
    if (!a.fields) return true;
    const std::string n = xb::upper(name);
    for (const std::string& f : *a.fields)
        if (xb::upper(xb::alltrim(f)) == n) return true;
    return false;
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::string>& xvarSaveFields() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Field& f : fieldsInOrder()) v.emplace_back(f.name);
        return v;
    }();
    return names;
}

const std::vector<std::pair<std::string, std::string>>& xvarSaveVariables() {
    static const std::vector<std::pair<std::string, std::string>> vars = [] {
        std::vector<std::pair<std::string, std::string>> v;
        for (const Field& f : fieldsInOrder()) v.emplace_back(f.name, f.var);
        return v;
    }();
    return vars;
}

// Opens NV if the caller has not, locks its record, writes the wanted options and then the
// data-linked controls, commits, and closes NV or hands the open area back. The work area selected
// on entry is selected again before it returns, after success and failure alike.
bool XVARSAVE(const XVarSaveArgs& a) {
    const int previous = dbe::SELECT();
    int area = a.QVX ? *a.QVX : 0;
    bool result = true;
    if (a.error) a.error->clear();
    if (area <= 0) {
        area = 0;
        OpenArgs o;
        o.nArea = &area;
        o.lExclusive = false;
        result = NV_USE(true, o) > 0;
        // The data links of the caller's controls look the area up there.
        if (result && a.QVX) *a.QVX = area;
    }
    if (result) {
        // The Eof test, the lock, FIELDPOS and fieldPut below name no area; they work on the
        // selected one.
        dbe::DBSELECTAREA(area);
        // A refused lock is no success: the caller keeps its dialog open.
        bool locked = !dbe::Eof() && (REC_LOCK(5) || LOCKED("R"));
        if (!locked) {
            result = false;
            // Eof is tested before a lock is tried, so here it tells a missing record from a
            // refused lock.
            if (a.error) *a.error = dbe::Eof() ? "NV: no record" : "NV: record locked";
        } else {
            // The record as the lock found it: put back when a field fails,
            // so a failed save leaves no field written.
            dbe::WorkArea& w = dbe::workspace().area(area);
            const std::vector<xb::Value> before = w.record();
            std::string current;
            result = xb::guarded(
                [&] {
                    for (const Field& f : fieldsInOrder()) {
                        // A field the table does not have is passed over and does not fail the
                        // save.
                        if (!wanted(a, f.name) || dbe::FIELDPOS(f.name) == 0) continue;
                        current = f.name;
                        if (!f.value) {
                            // Without a number from the caller the stored PRJARS stays as it is,
                            // and the save goes on.
                            if (a.nArchStatus.isNum()) dbe::fieldPut(f.name, a.nArchStatus);
                            continue;
                        }
                        dbe::fieldPut(f.name, f.value());
                    }
                    current = "SLD*";
                    // The controls write whatever a.fields holds; a caller that wants only certain
                    // fields written passes no controls. An error raised here also takes back the
                    // options written above.
                    for (gui::XbpWindow* c : a.editControls) writeBackDataLink(c);
                    current.clear();
                    // Inside the guard, so that an error in the commit also brings the old values
                    // back.
                    dbe::DBCOMMIT();
                    return true;
                },
                [&](const xb::XbError& e) {
                    // put counts fields from 1 and before from 0, hence i + 1. Each field has its
                    // own guard, so one that cannot be put back does not stop the later ones.
                    for (size_t i = 0; i < before.size(); ++i)
                        xb::guarded([&] { w.put(int(i) + 1, before[i]); return true; },
                                    [](const xb::XbError&) { return false; });
                    // The text begins "NV Lng: " when the field Lng failed, "NV SLD*: " for a
                    // control and "NV: " for the commit, where current is empty again.
                    if (a.error)
                        *a.error = "NV" + (current.empty() ? std::string() : " " + current) + ": " + e.description;
                    return false;
                });
        }
        // This holds after a failed write or lock too: with keepOpen the area stays open even when
        // the result is false. keepOpen without QVX has no effect, since the caller could not
        // learn which area to close.
        if (a.keepOpen && a.QVX) {
            *a.QVX = area;
        } else {
            OpenArgs c;
            c.nArea = area;
            NV_USE(false, c);
            // The 0 makes a later call with the same QVX open NV anew instead of selecting a
            // closed area.
            if (a.QVX) *a.QVX = 0;
        }
    }
    dbe::DBSELECTAREA(previous);
    return result;
}

}  // namespace pyx::admin
