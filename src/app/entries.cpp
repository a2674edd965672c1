#include "app/entries.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "app/mainmenu.h"
#include "app/mainrefresh.h"
#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "system/errorlog.h"
#include "system/vykthread.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx::app {

namespace {

struct Entry {
    EntryFn fn;
    bool isDefault = false;
};

std::mutex gMu;
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> r;
    return r;
}

std::string key(std::string_view name) { return xb::upperName(name); }

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const std::string& argText(const EntryCall& c, size_t i) {
    static const std::string empty;
    return i < c.args.size() && c.args[i].isText() ? c.args[i].str() : empty;
}

// The parts of a booking a writer is given (nil: left as the record holds it).
TimeBookingParts parts(xb::Value user, xb::Value date, xb::Value start, xb::Value end, xb::Value subject = {},
                       xb::Value rate = {}) {
    TimeBookingParts p;
    p.user = std::move(user);
    p.date = std::move(date);
    p.start = std::move(start);
    p.end = std::move(end);
    p.subject = std::move(subject);
    p.rate = std::move(rate);
    return p;
}

TimeBookingParts endOnly(const std::string& end) {
    TimeBookingParts p;
    p.end = xb::Value(end);
    return p;
}

// "hh:mm" of the workstation's clock, the seconds cut (never rounded).
std::string nowHHMM() {
    const int secs = int(xb::clock().secondsSinceMidnight());
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", (secs / 3600) % 24, (secs / 60) % 60);
    return buf;
}

// The logged-in user's record in the user table (alias UD), found by id
// under order 1; the order is restored. False when the table is not open or
// holds no such user.
bool seekLoggedInUser() {
    if (dbe::SELECT("UD") == 0) return false;
    dbe::DBSELECTAREA("UD");
    const int order = dbe::ordSetFocus();
    dbe::ordSetFocus(1);
    std::string id = upper(trim(c_UsrID));
    id.resize(4, ' ');
    const bool found = dbe::DBSEEK(xb::Value(id)) && upper(trim(dbe::fieldGet("ID").str())) == trim(id);
    dbe::ordSetFocus(order);
    return found;
}

// The state of the logged-in user's bookings of today, the booking area
// (alias ZE) selected with order 1 and the record on the booking judged.
// Returns nullopt when the booking table is not open.
std::optional<int> bookingState() {
    if (dbe::SELECT("ZE") == 0) return std::nullopt;
    dbe::DBSELECTAREA("ZE");
    dbe::ordSetFocus(1);
    return SUOFFZE(userKZ, DCOD(xb::clock().today()));
}

// Closes the booking open since the night before at "24:00" and continues it
// from "00:00" today on the same subject with today's rate; the new booking
// is current afterwards. False when the continuation could not be written.
bool splitAtMidnight(int userArea, int zeArea) {
    const std::string subject = ZBUBEZCODAN();
    if (!ENDZSET("24:00")) OK(llr("IC_ERROR"), llr("STECHU1DT_I"), xb::Value(1));
    dbe::DBSELECTAREA(userArea);
    const double rate = STDSATZ(xb::Value(userArea), xb::clock().today());
    dbe::DBSELECTAREA(zeArea);
    if (!ERZEUGZE(rate)) return false;
    const bool ok = ZE_WRREC(true, parts(xb::Value(userKZ), xb::Value(xb::clock().today()), xb::Value("00:00"),
                                          xb::Value("  "), xb::Value(subject)));
    DBCU();
    return ok;
}

// Arrival without an open booking of today: a new open booking of the
// logged-in user from now on his default subject (field NR of his record).
// The subject choice of a change needs the arrival dialog.
bool clockIn(bool warnEarlierOpen) {
    dbe::KeepSelection guard;
    if (!seekLoggedInUser()) return false;
    const int userArea = dbe::SELECT("UD");
    const auto state = bookingState();
    if (!state) return false;
    const int zeArea = dbe::SELECT();
    if (*state == OZE_OPEN || *state == OZE_NIGHT) {
        notAvailableYet(llr("ZE01MP02_I").empty() ? std::string("StUhrKom") : HKEXT(llr("ZE01MP02_I")));
        return false;
    }
    if (*state == OZE_OTHER_OPEN && warnEarlierOpen) {
        const std::string text = llr("OFFBU_I") + " " + vykDOW(ZBuDatumAn()) + " " + ZBuDtStrAn() + ", " +
                                 ZBuAnfZAn() + " - ??:?? " + trim(EBEZ(ZBUBEZNR()));
        Fehler(gui::SetAppWindow(), llr("BUNIAB_I"), text);
    }
    dbe::DBSELECTAREA(userArea);
    const double subject = dbe::fieldGet("NR").num();
    if (subject <= 0) {
        // Without a default subject only the arrival dialog can ask for one.
        notAvailableYet(llr("ZE01MP01_I").empty() ? std::string("StUhrKom") : HKEXT(llr("ZE01MP01_I")));
        return false;
    }
    const xb::Date today = xb::clock().today();
    const double rate = STDSATZ(xb::Value(userArea), today);
    dbe::DBSELECTAREA(zeArea);
    if (!ERZEUGZE(rate)) return false;
    const bool ok = ZE_WRREC(true, parts(xb::Value(userKZ), xb::Value(today), xb::Value(nowHHMM()), xb::Value("  "),
                                          xb::Value(subject)));
    if (!ok) dbe::DBDELETE();  // a record the writer refused holds no booking
    DBCU();
    if (!ok) return false;
    dbe::DBSELECTAREA(userArea);
    if (REC_LOCK(5)) {
        dbe::fieldPut("LTE", xb::Value(today));
        DBCU();
    }
    return true;
}

// Leave: the open booking of today closed now (a night booking first split
// at midnight). Without one, the warning that names the clock-in entry.
bool clockOut() {
    dbe::KeepSelection guard;
    if (!seekLoggedInUser()) return false;
    const int userArea = dbe::SELECT("UD");
    auto state = bookingState();
    if (!state) return false;
    const int zeArea = dbe::SELECT();
    if (*state == OZE_NIGHT) state = splitAtMidnight(userArea, zeArea) ? OZE_OPEN : OZE_NONE;
    dbe::DBSELECTAREA(zeArea);
    if (*state != OZE_OPEN) {
        OK(llr("IC_ERROR"), llr("STECHU5DT_I") + HKEXT(llr("ZE01MP01_I")) + "'!", xb::Value(0),
           gui::SetAppWindow());
        return false;
    }
    return ENDZSET(nowHHMM());
}

void refreshMainWindow() {
    if (gui::SetAppWindow()) AktPyxDt();
}


// ---- Defaults that work on the tables ----------------------------------------------------

std::string EBEZ_default(double nr) {
    dbe::KeepSelection guard;
    bool opened = false;
    if (dbe::SELECT("BZ") == 0) {
        int area = 0;
        // Never created here: without the period's subject file there is no name.
        OpenArgs a;
        a.cSelect = "1";
        a.lCreate = false;
        a.nArea = &area;
        if (BZ_USE(true, a) <= 0) return std::string(48, ' ');
        opened = true;
    }
    dbe::DBSELECTAREA("BZ");
    const int order = dbe::ordSetFocus();
    const int64_t rec = dbe::RECNO();
    dbe::ordSetFocus(1);
    std::string name;
    if (dbe::DBSEEK(xb::Value(nr))) {
        name = dbe::fieldGet("BEZ").str();
    } else {
        const int pos = dbe::FIELDPOS("BEZ");
        name.assign(pos > 0 ? size_t(dbe::dbStruct()[size_t(pos - 1)].width) : 48, ' ');
    }
    if (opened) {
        dbe::DBCLOSEAREA();
    } else {
        dbe::ordSetFocus(order);
        dbe::DBGOTO(rec);
    }
    return name;
}

int IN_READ_default(const std::string& id, std::string& text, const xb::Value& area) {
    dbe::KeepSelection guard;
    const bool own = area.isNil() || (area.isNum() && area.num() == 0);
    if (own) {
        if (D_USE(c_DatP + "QVI" + c_ExtD, "", exclusiv, 5, true) != DUSE_OPEN) return -1;
    } else if (area.isNum()) {
        dbe::DBSELECTAREA(int(area.num()));
    } else {
        dbe::DBSELECTAREA(std::string_view(area.str()));
    }
    bool found = false;
    std::string content;
    if (dbe::FIELDPOS("IID") > 0 && dbe::FIELDPOS("IInhalt") > 0) {
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            if (trim(dbe::fieldGet("IID").str()) == id) {
                content = dbe::fieldGet("IInhalt").str();
                found = true;
                break;
            }
        }
    }
    if (own) dbe::DBCLOSEAREA();
    text = found ? content : std::string();
    return found ? 1 : 0;
}

void USRABMELDEN_default(int area, const std::string& user) {
    // A start with a user's id changes that user's bookings without a login:
    // only a terminal workstation (card reader, CardLog) may do it.
    if (!variableFlag("CardLog")) return;
    if (area <= 0 || dbe::ALIAS(area).empty()) return;
    dbe::KeepSelection guard;
    dbe::DBSELECTAREA(area);
    const bool isId = user.size() <= 4;
    const std::string want = upper(trim(user));
    const int order = dbe::ordSetFocus();
    bool found = false;
    if (isId) {
        std::string id = want;
        id.resize(4, ' ');
        dbe::ordSetFocus(1);
        found = dbe::DBSEEK(xb::Value(id)) && upper(trim(dbe::fieldGet("ID").str())) == want;
    } else if (!want.empty()) {
        // Card codes compare without regard to case, and exactly: a leading
        // part of a longer code is no match.
        dbe::ordSetFocus(3);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (upper(trim(dbe::fieldGet("G").str())) == want) {
                found = true;
                break;
            }
    }
    dbe::ordSetFocus(order);
    if (!found) return;
    const double userNr = dbe::fieldGet("B").num();
    const std::string id = trim(dbe::fieldGet("ID").str());
    if (userNr <= 0 || id == "////" || !dbe::fieldGet("E").logical()) return;

    bool ok = true;
    int zeArea = 0;
    // Every index: a night shift appends today's part, which the other
    // orders of a desktop that has the table open must show too.
    if (ZE_USE(true, {.nArea = &zeArea}) > 0) {
        const xb::Date today = xb::clock().today();
        const std::string userCode = UCod(userNr);
        dbe::ordSetFocus(1);
        const int state = SUOFFZE(userCode, DCOD(today));
        if (state == OZE_OPEN) {
            if (REC_LOCK(5)) {
                ZE_WRREC(true, endOnly(nowHHMM()));
                DBCU();
            }
        } else if (state == OZE_NIGHT) {
            const std::string subject = ZBUBEZCODAN();
            const std::string rate = ZBUSSCOD();
            if (REC_LOCK(5)) ZE_WRREC(true, endOnly("24:00"));
            if (ADD_REC(10)) {
                ZE_WRREC(true, parts(xb::Value(userNr), xb::Value(today), xb::Value("00:00"), xb::Value(nowHHMM()),
                                     xb::Value(subject), xb::Value(rate)));
            } else {
                ok = false;
            }
            DBCU();
        }
    }
    QVEnde(xb::Value(ok ? -6 : -7));
}

void NurBuchen_default(bool change) {
    dbe::KeepSelection guard;
    gui::XbpWindow* focus = gui::SetAppFocus();
    if (!AktPeri) {
        OK("", llr("MANBU_DT_I"), xb::Value(1), gui::SetAppWindow());
        return;
    }
    std::optional<int> state;
    {
        dbe::KeepSelection inner;
        state = bookingState();
    }
    if (!state) return;
    const bool in = *state <= 0 || change;
    const bool ok = in ? clockIn(false) : clockOut();
    if (ok) {
        gui::PostAppEvent(EVENT_CLOSE, {}, {}, gui::SetAppWindow());
    } else if (focus && gui::isLive(focus)) {
        gui::SetAppFocus(focus);
    }
}

void NURZBUIMPORT_default(const std::string& param) {
    if (upper(param).find("/IZ") == std::string::npos) return;
    // The terminal import is not part of this program yet: the start ends as
    // the import start does, but says in the log and the exit status that
    // nothing was imported.
    LOG2DBF(xb::Value("NURZBUIMPORT: " + llr("ENTRYNV_I")), xb::Value(1));
    records::setExitStatus(1);
    QVEnde(xb::Value(-6));
}

// ---- Defaults -----------------------------------------------------------------------

xb::Value notAvailable(const char* name, EntryCall& c) {
    notAvailableYet(name, c.owner);
    return {};
}

// An entry whose feature is not built yet: its box, and no data.
#define PYX_NOT_YET(name) {name, [](EntryCall& c) { return notAvailable(name, c); }}

const std::vector<std::pair<const char*, EntryFn>>& defaults() {
    static const std::vector<std::pair<const char*, EntryFn>> d = {
        {"USRABMELDEN",
         [](EntryCall& c) {
             USRABMELDEN_default(c.args.size() > 0 ? int(c.args[0].num()) : 2, argText(c, 1));
             return xb::Value();
         }},
        {"StUhrKom",
         [](EntryCall&) {
             const bool ok = clockIn(true);
             if (ok) refreshMainWindow();
             return xb::Value(ok);
         }},
        {"StUhrGeh",
         [](EntryCall&) {
             const bool ok = clockOut();
             if (ok) refreshMainWindow();
             return xb::Value(ok);
         }},
        {"NurBuchen",
         [](EntryCall& c) {
             NurBuchen_default(c.args.size() > 0 && c.args[0].logical());
             return xb::Value();
         }},
        PYX_NOT_YET("AktBI"),
        PYX_NOT_YET("AnAbInf"),
        PYX_NOT_YET("ZeitBu"),
        PYX_NOT_YET("ZE_Chk"),
        {"EBEZ", [](EntryCall& c) { return xb::Value(EBEZ_default(c.args.empty() ? 0 : c.args[0].num())); }},
        PYX_NOT_YET("ProjSDDlg"),
        // The subject search of the subject entry field: no subject chosen.
        {"ProjSuDlg",
         [](EntryCall& c) {
             notAvailableYet("ProjSuDlg", c.owner);
             return xb::Value(false);
         }},
        // The subject check of the parameter dialog: until its folder
        // registers it, the box, and the field stays as it is.
        PYX_NOT_YET("Betreff"),
        PYX_NOT_YET("UPDDlg"),
        PYX_NOT_YET("UserSDDlg"),
        PYX_NOT_YET("Gruppen"),
        PYX_NOT_YET("KwAendern"),
        PYX_NOT_YET("TerminBu"),
        PYX_NOT_YET("TBuVortragen"),
        PYX_NOT_YET("TermBuUe"),
        PYX_NOT_YET("StdZettel"),
        {"IN_READ",
         [](EntryCall& c) {
             c.args.resize(std::max<size_t>(c.args.size(), 2));
             std::string text = c.args[1].isText() ? c.args[1].str() : std::string();
             const int r = IN_READ_default(argText(c, 0), text, c.args.size() > 2 ? c.args[2] : xb::Value());
             if (r >= 0) c.args[1] = xb::Value(text);
             return xb::Value(r);
         }},
        PYX_NOT_YET("WochenBer"),
        PYX_NOT_YET("MonatsBer"),
        PYX_NOT_YET("PrjBerDlg"),
        PYX_NOT_YET("TagesBer"),
        PYX_NOT_YET("BuchgPtk"),
        PYX_NOT_YET("KstUmbLi"),
        PYX_NOT_YET("iWrtgPtk"),
        // No attendance rows until the attendance list is built.
        {"ErzAnwLi", [](EntryCall&) { return xb::Value::array(); }},
        PYX_NOT_YET("AnweLi"),
        PYX_NOT_YET("MoAnwLi"),
        // No message check without the mailbox: no thread is made.
        {"WFlStart", [](EntryCall&) { return xb::Value(); }},
        {"WFlStop",
         [](EntryCall& c) {
             if (c.thread && *c.thread) (*c.thread)->setInterval(0);
             return xb::Value();
         }},
        PYX_NOT_YET("WflSendUI"),
        PYX_NOT_YET("PostDlg"),
        {"NURZBUIMPORT",
         [](EntryCall& c) {
             NURZBUIMPORT_default(argText(c, 0));
             return xb::Value();
         }},
        PYX_NOT_YET("ZneuNtx"),
        PYX_NOT_YET("SysPar"),
        PYX_NOT_YET("ZBuExDlg"),
        PYX_NOT_YET("ZBuImport"),
        PYX_NOT_YET("TBuImport"),
    };
    return d;
}
#undef PYX_NOT_YET

}  // namespace

// ---- Registry -------------------------------------------------------------------------

void registerEntry(std::string_view name, EntryFn fn) {
    std::lock_guard lock(gMu);
    registry()[key(name)] = Entry{std::move(fn), false};
}

bool hasEntry(std::string_view name) {
    std::lock_guard lock(gMu);
    return registry().count(key(name)) > 0;
}

EntryFn entryOf(std::string_view name) {
    std::lock_guard lock(gMu);
    auto it = registry().find(key(name));
    return it == registry().end() ? EntryFn() : it->second.fn;
}

bool isDefaultEntry(std::string_view name) {
    std::lock_guard lock(gMu);
    auto it = registry().find(key(name));
    return it != registry().end() && it->second.isDefault;
}

xb::Value callEntry(std::string_view name, EntryCall& call) {
    EntryFn fn;
    {
        std::lock_guard lock(gMu);
        auto it = registry().find(key(name));
        if (it == registry().end()) return {};
        fn = it->second.fn;
    }
    return fn ? fn(call) : xb::Value();
}

xb::Value callEntry(std::string_view name, std::vector<xb::Value> args, gui::XbpWindow* owner) {
    EntryCall c{std::move(args), owner, nullptr};
    return callEntry(name, c);
}

void registerDefaultEntries() {
    static std::once_flag periodServices;
    std::call_once(periodServices, [] { installPeriodChangeServices(); });
    std::lock_guard lock(gMu);
    for (const auto& [name, fn] : defaults()) registry().try_emplace(key(name), Entry{fn, true});
}

void notAvailableYet(const std::string& feature, gui::XbpWindow* owner) {
    std::string text = llr("ENTRYNV_I");
    if (text.empty()) text = "Not available yet.";
    INFO(owner ? owner : gui::SetAppWindow(), feature, text);
}


// ---- The entries by their names -------------------------------------------------------------

namespace {
xb::Value run(const char* name, std::vector<xb::Value> args = {}, gui::XbpWindow* owner = nullptr) {
    registerDefaultEntries();
    return callEntry(name, std::move(args), owner);
}
}  // namespace

void USRABMELDEN(int area, const std::string& user) { run("USRABMELDEN", {xb::Value(area), xb::Value(user)}); }
bool StUhrKom() { return run("StUhrKom").logical(); }
bool StUhrGeh() { return run("StUhrGeh").logical(); }
void AktBI(gui::XbpWindow* owner) { run("AktBI", {}, owner); }
void NurBuchen(bool lClockInAgain) { run("NurBuchen", {xb::Value(lClockInAgain)}); }
void AnAbInf(gui::XbpWindow* owner) { run("AnAbInf", {}, owner); }
void ZeitBu(const std::string& userId) { run("ZeitBu", {xb::Value(userId)}); }
void ZE_Chk(gui::XbpWindow* owner) { run("ZE_Chk", {}, owner); }
std::string EBEZ(double subjectNr) {
    const xb::Value v = run("EBEZ", {xb::Value(subjectNr)});
    return v.isText() ? v.str() : std::string();
}
void ProjSDDlg() { run("ProjSDDlg"); }
void UserSDDlg(const std::string& userId) { run("UserSDDlg", {xb::Value(userId)}); }
void Gruppen() { run("Gruppen"); }
void KwAendern(gui::XbpWindow* owner) { run("KwAendern", {}, owner); }
void TerminBu(const std::string& userId) { run("TerminBu", {xb::Value(userId)}); }
void TBuVortragen(gui::XbpWindow* owner) { run("TBuVortragen", {}, owner); }
void TermBuUe(const std::string& userId) { run("TermBuUe", {xb::Value(userId)}); }
void StdZettel(gui::XbpWindow* owner) { run("StdZettel", {}, owner); }
int IN_READ(const std::string& fileId, std::string& text, const xb::Value& area) {
    registerDefaultEntries();
    EntryCall c{{xb::Value(fileId), xb::Value(text), area}, nullptr, nullptr};
    const xb::Value r = callEntry("IN_READ", c);
    if (!r.isNum()) return -1;
    if (r.num() >= 0 && c.args.size() > 1) text = c.args[1].isText() ? c.args[1].str() : std::string();
    return int(r.num());
}
void WochenBer(const std::string& userId) { run("WochenBer", {xb::Value(userId)}); }
void MonatsBer(const std::string& userId) { run("MonatsBer", {xb::Value(userId)}); }
void PrjBerDlg() { run("PrjBerDlg"); }
void TagesBer(const std::string& userId) { run("TagesBer", {xb::Value(userId)}); }
void BuchgPtk(const std::string& userId) { run("BuchgPtk", {xb::Value(userId)}); }
void KstUmbLi(const std::string& title) { run("KstUmbLi", {xb::Value(title)}); }
void iWrtgPtk() { run("iWrtgPtk"); }
xb::Value ErzAnwLi(xb::Date day) {
    xb::Value v = run("ErzAnwLi", {xb::Value(day)});
    return v.isArray() ? v : xb::Value::array();
}
void AnweLi(const xb::Value& rows, xb::Date day) { run("AnweLi", {rows, xb::Value(day)}); }
void MoAnwLi() { run("MoAnwLi"); }
void WFlStart(std::shared_ptr<VykThread>& th) {
    registerDefaultEntries();
    EntryCall c{{}, nullptr, &th};
    callEntry("WFlStart", c);
}
void WFlStop(std::shared_ptr<VykThread>& th) {
    registerDefaultEntries();
    EntryCall c{{}, nullptr, &th};
    callEntry("WFlStop", c);
}
void WflSendUI(bool lRequest) { run("WflSendUI", {xb::Value(lRequest)}); }
void PostDlg() { run("PostDlg"); }
void NURZBUIMPORT(const std::string& param) { run("NURZBUIMPORT", {xb::Value(param)}); }
void ZneuNtx() { run("ZneuNtx"); }
void SysPar() { run("SysPar"); }
void ZBuExDlg(gui::XbpWindow* owner) { run("ZBuExDlg", {}, owner); }
void ZBuImport(const std::string& definitionFile, gui::XbpWindow* owner) {
    run("ZBuImport", {xb::Value(definitionFile)}, owner);
}
void TBuImport(const std::string& definitionFile, gui::XbpWindow* owner) {
    run("TBuImport", {xb::Value(definitionFile)}, owner);
}

}  // namespace pyx::app
