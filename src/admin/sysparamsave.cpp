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

struct Field {
    const char* name;
    std::function<xb::Value()> value;
};

xb::Value txt(const std::string& s) { return xb::Value(s); }
xb::Value num(int n) { return xb::Value(double(n)); }
xb::Value lg(bool b) { return xb::Value(b); }

// In the order they are written; PRJARS comes from the caller.
const std::vector<Field>& fieldsInOrder() {
    static const std::vector<Field> f = {
        {"Lng", [] { return txt(xLng); }},
        {"Epoche", [] { return num(xEpoche); }},
        {"BzSynChk", [] { return lg(xz_BzSynChk); }},
        {"BzSyntax", [] { return txt(xz_BzSyntax); }},
        {"PWUEE", [] { return lg(xPWUee); }},
        {"DtFormat", [] { return txt(xDtFormat); }},
        {"AutoInst", [] { return lg(xAutoInst); }},
        {"DisTime", [] { return num(xz_DisTime); }},
        {"IDvg", [] { return lg(xIDvg); }},
        {"lwci", [] { return lg(xz_lwci); }},
        {"PWGKi", [] { return lg(xPWGKi); }},
        {"PWD", [] { return num(xPWD); }},
        {"PWm", [] { return num(xPWm); }},
        {"AlleUZR", [] { return lg(xAlleUZR); }},
        {"AllePZR", [] { return lg(xz_AllePZR); }},
        {"SMnuWVg", [] { return lg(xz_SMnuWVg); }},
        {"PrjBVS", [] { return num(nPrjBVS); }},
        {"PRJARS", nullptr},
        {"BTypVg", [] { return num(xz_BTypVg); }},
        {"EbTm", [] { return lg(xz_EbTm); }},
        {"BEndZVT", [] { return txt(xz_BEndZVT); }},
        {"TimeServ", [] { return txt(xz_TimeServ); }},
        {"Wf2An", [] { return lg(xz_Wf2An); }},
        {"WfAnIDs", [] { return txt(DSFS(xz_WfAnIDs)); }},
        {"WfInf2An", [] { return lg(xz_WfInf2An); }},
        {"Wf2Vg", [] { return lg(xz_Wf2Vg); }},
        {"WfInf2Vg", [] { return lg(xz_WfInf2Vg); }},
        {"WfRe2Vg", [] { return lg(xz_WfRe2Vg); }},
        {"WfRe2Be", [] { return lg(xz_WfRe2Be); }},
        {"WfReIDs", [] { return txt(DSFS(xz_WfReIDs)); }},
        {"WfSvTge", [] { return num(xz_WfSvTge); }},
    };
    return f;
}

bool wanted(const XVarSaveArgs& a, const char* name) {
    if (!a.fields) return true;
    const std::string n = xb::upper(name);
    for (const std::string& f : *a.fields)
        if (xb::upper(xb::alltrim(f)) == n) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& xvarSaveFields() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Field& f : fieldsInOrder()) v.emplace_back(f.name);
        return v;
    }();
    return names;
}

bool XVARSAVE(const XVarSaveArgs& a) {
    const int previous = dbe::SELECT();
    int area = a.QVX ? *a.QVX : 0;
    bool result = true;
    if (area <= 0) {
        area = 0;
        OpenArgs o;
        o.nArea = &area;
        o.lExclusive = false;
        result = NV_USE(true, o) > 0;
    }
    if (result) {
        dbe::DBSELECTAREA(area);
        // A refused lock is no success: the caller keeps its dialog open.
        bool locked = !dbe::Eof() && (REC_LOCK(5) || LOCKED("R"));
        if (!locked) {
            result = false;
        } else {
            result = xb::guarded(
                [&] {
                    for (const Field& f : fieldsInOrder()) {
                        if (!wanted(a, f.name) || dbe::FIELDPOS(f.name) == 0) continue;
                        if (!f.value) {
                            if (a.nArchStatus.isNum()) dbe::fieldPut(f.name, a.nArchStatus);
                            continue;
                        }
                        dbe::fieldPut(f.name, f.value());
                    }
                    for (gui::XbpWindow* c : a.editControls) writeBackDataLink(c);
                    dbe::DBCOMMIT();
                    return true;
                },
                [](const xb::XbError&) { return false; });
        }
        OpenArgs c;
        c.nArea = area;
        NV_USE(false, c);
        if (a.QVX) *a.QVX = 0;
    }
    dbe::DBSELECTAREA(previous);
    return result;
}

}  // namespace pyx::admin
