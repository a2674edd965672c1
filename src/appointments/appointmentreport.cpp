// The appointment report's print job (TBLDRUCKEN): its rows, fields,
// variables and the design of its project.
#include "appointments/appointmentreport.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/appsys.h"
#include "app/mainvars.h"
#include "app/otherdata.h"
#include "appointments/appointmentlist.h"
#include "appointments/engine.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/copies.h"
#include "print/definedata.h"
#include "print/genericprint.h"
#include "print/reportjob.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "system/winsvc.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "ui/datesle.h"

namespace pyx {

namespace {

using xb::Value;

// Splits the name and type pairs into the two parallel lists that DEFINEDATA takes. With fields
// true they become table fields of the report, otherwise variables.
void declare(bool fields, const AppointmentListDeclarations& rows) {
    std::vector<std::string> names, types;
    for (const auto& [n, t] : rows) {
        names.push_back(n);
        types.push_back(t);
    }
    DEFINEDATA(fields, names, types, int(rows.size()));
}

// The report variables when no dialog declared them (a caller of its own).
void ensureVariables(std::optional<xb::PrivateScope>& own) {
    Value probe;
    // One name stands for the whole set, because the dialog declares all of them together.
    if (xb::getVariable("BuVonDatum", probe)) return;
    // The scope is built in the caller's optional, so the variables live until the caller returns
    // and not just until the end of this function.
    own.emplace();
    for (const char* n : {"BerichtName", "BerichtTitel1", "BerichtTitel2", "SpTitVonDatum", "SpTitBisDatum",
                          "SpTitDauer", "SpTitBetreff", "SpTitStatus", "BerichtFussZeile", "BuVonDatum",
                          "BuBisDatum", "BuStatus", "Kennung", "Mitarbeitername", "Abteilung", "Betreff", "Info1",
                          "Info2", "Status", "StartDatum", "Solldauer", "Istdauer", "IstPerDatum", "Maschine",
                          "BuDauer", "Mitarbeiternr", "KostSatz1", "KostSatz2", "KostSatz3", "MKostenstelle",
                          "StdSatz1", "StdSatz2", "StdSatz3", "SolldauerDez", "IstdauerDez", "Rohertrag",
                          "Kostentraeger", "Kostenstelle", "Sonderlohnart", "Zulagenlohnart", "Produktiv"})
        own->declare(n, Value());
}

void set(const char* name, Value v) { setReportValue(name, std::move(v)); }

// What a print run looks up once: the subject table's field positions and
// the ids of the appointments' writers. Outside a run every read goes to the
// tables.
struct RunCache {
    FieldPositions pos;
    std::map<double, std::string> writers;
    // The start value -1 matches neither a record number nor the 0 for no subject, so the first
    // row of a run always sets its values.
    int64_t subjectRec = -1;  // the subject record whose values are set; 0: none
    // What repeats over the rows: a date code's day and text, a writer stamp's
    // text, a subject record's values (in the order of kSubjectNames).
    std::unordered_map<std::string, std::pair<xb::Date, std::string>> dates;
    std::unordered_map<std::string, std::string> stamps;
    std::unordered_map<int64_t, std::vector<Value>> subjects;
};
// Points to the cache of the print run in progress on this thread and is null outside a run. The
// functions below test it to choose between cached and direct reads.
thread_local RunCache* tRun = nullptr;

// Puts a fresh cache in force for its own lifetime and then restores the one before, so a nested
// run neither uses nor loses the outer run's values. Copying is barred because tRun points into
// the object.
class RunCacheScope {
public:
    RunCacheScope() : outer_(tRun) { tRun = &own_; }
    ~RunCacheScope() { tRun = outer_; }
    RunCacheScope(const RunCacheScope&) = delete;
    RunCacheScope& operator=(const RunCacheScope&) = delete;

private:
    RunCache own_;
    RunCache* outer_;
};

Value field(dbe::WorkArea& a, const char* name) {
    return tRun ? tRun->pos.get(a, name) : a.get(name);
}

// With a dialog, the text as it stands in the field counts; without one, the period last stored in
// the public variable. toText works the same way for the end.
std::string fromText(Terminliste* d) {
    if (d && d->vonDt) return d->vonDt->editBuffer();
    Value v;
    xb::getPublic("u_vDt", v);
    return xb::dtoc(v.date());
}
std::string toText(Terminliste* d) {
    if (d && d->bisDt) return d->bisDt->editBuffer();
    Value v;
    xb::getPublic("u_bDt", v);
    return xb::dtoc(v.date());
}
// Blank text gives an empty date. The date object does the conversion where there is one,
// otherwise the plain ctod.
xb::Date readDate(const std::string& t) {
    if (xb::alltrim(t).empty()) return {};
    return c_oDt ? c_oDt->c2d(t) : xb::ctod(t);
}

// Looks up a status text by its one-based number: 3 reads element 2, and 0 or a negative number is
// treated as 1. A number beyond the array, or an element that is not text, gives an empty string.
std::string statusText(double reihung) {
    const int i = std::max(1, int(reihung));
    if (z_BStaTxt.isArray() && i <= int(z_BStaTxt.arr()->size())) {
        const Value& v = (*z_BStaTxt.arr())[size_t(i - 1)];
        if (v.isText()) return v.str();
    }
    return {};
}

}  // namespace

// The number is held to one digit: type 2 with list 12 gives TBL9.LBL, any type other than 2 gets
// the ending .LST.
std::string tblProjectFile(int nFrmTyp, int nLstArt) {
    return "TBL" + std::to_string(std::clamp(nLstArt, 0, 9)) + (nFrmTyp == 2 ? ".LBL" : ".LST");
}

// Fills the report's titles, column headings and employee values from the record on which UD_
// stands, and returns the ten names to be declared as variables. The employee values are missing
// from that list because TBLFLDSTR declares them with the row. The print job calls this again for
// every further employee, since the title can contain the name.
AppointmentListDeclarations TBLVARSTR(Terminliste* oDlg, int UD_, const std::string& userText,
                                      const std::string& subjectText, int nFrmTyp, int nLstArt) {
    const std::string von = fromText(oDlg), bis = toText(oDlg);
    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    std::string name;
    if (nFrmTyp == 1) name = llr(nLstArt == 1 ? "TBUTERMLI" : "TERMUEBE_FT");
    else name = nLstArt == 1 ? llr("TBUTERMFORM") : std::string("*2*");
    set("BerichtName", Value(name));
    // This list names the chosen selection in its title. The other forms name the current
    // employee, with the date of birth only where one is entered.
    if (nFrmTyp == 1 && nLstArt == 2)
        set("BerichtTitel1", Value(userText));
    else
        set("BerichtTitel1", Value(xb::alltrim(ud.get("NAME").str()) + " " + xb::alltrim(ud.get("VORNAME").str()) +
                                   (ud.get("GEBOREN").date().empty() ? std::string()
                                                                     : ", " + xb::dtoc(ud.get("GEBOREN").date()))));
    set("BerichtTitel2", Value(xb::rtrim(subjectText) + ", " + llr("TBUZEITR") + ": " + von + " - " + bis));
    set("SpTitVonDatum", Value(llr("BZSDSTAKFN_I")));
    set("SpTitBisDatum", Value(llr("WOBEENDEVN_I")));
    set("SpTitDauer", Value(llr("BZDAUER")));
    set("SpTitBetreff", Value(llr("BZBETREFFN_I")));
    set("SpTitStatus", Value(llr("TBUZULEGEA")));
    set("BerichtFussZeile", Value(llr("IC_DRUCKUSER") + " " + vUserID + ". "));
    // Set as a public variable because it is not among the report variables that the dialog or
    // ensureVariables declares.
    xb::setPublic("AppLanguage", Value(xLng));
    set("Mitarbeitername", Value(xb::alltrim(ud.get("NAME").str()) + " " + xb::alltrim(ud.get("VORNAME").str())));
    set("Mitarbeiternr", ud.get("DNNR"));
    set("Kennung", ud.get("ID"));
    set("KostSatz1", ud.get("MK1"));
    set("KostSatz2", ud.get("MK2"));
    set("KostSatz3", ud.get("MK3"));
    set("Abteilung", ud.get("ABTEILUNG"));
    set("MKostenstelle", ud.get("KST"));
    AppointmentListDeclarations rows;
    for (const char* n : {"BerichtName", "BerichtTitel1", "BerichtTitel2", "SpTitVonDatum", "SpTitBisDatum",
                          "SpTitDauer", "SpTitBetreff", "SpTitStatus", "BerichtFussZeile", "AppLanguage"})
        rows.emplace_back(n, "C");
    return rows;
}

namespace {

// The report values of a subject, in the order its values are made below.
constexpr const char* kSubjectNames[] = {
    "Betreff",    "Info1",    "Info2",       "StdSatz1",     "StdSatz2",      "StdSatz3",      "Status",
    "StartDatum", "Solldauer", "SolldauerDez", "Istdauer",    "IstdauerDez",   "IstPerDatum",   "Rohertrag",
    "Kostentraeger", "Kostenstelle", "Maschine", "Produktiv", "Sonderlohnart", "Zulagenlohnart"};

// The subject's values from the positioned record of BZ (none: blank ones).
std::vector<Value> subjectValues(dbe::WorkArea& bz, bool none) {
    // At the end of the table no field is read. Each helper then gives a blank value of the same
    // type, text or 0, so the declared field types still fit.
    auto text = [&](const char* f) { return none ? Value(std::string()) : Value(xb::rtrim(field(bz, f).str())); };
    auto num = [&](const char* f) { return none ? Value(0.0) : Value(field(bz, f).num()); };
    auto date = [&](const char* f) { return Value(none ? std::string() : xb::dtoc(field(bz, f).date())); };
    // The order must match kSubjectNames entry by entry, because TBLFLDSTR pairs names and values
    // by index alone. An insertion in one list needs the same insertion in the other. The two
    // times appear twice, once as text and once as a decimal number.
    return {text("BEZ"),
            text("INFO1"),
            text("INFO2"),
            num("PW1"),
            num("PW2"),
            num("PW3"),
            Value(statusText(none ? 1 : field(bz, "REIHUNG").num())),
            date("PSTART"),
            text("ZS"),
            Value(none ? 0.0 : ZEITnDEZ(field(bz, "ZS").str())),
            text("ZI"),
            Value(none ? 0.0 : ZEITnDEZ(field(bz, "ZI").str())),
            date("ZID"),
            num("ROHERTRAG"),
            num("UGNR"),
            num("KST"),
            text("MASCHINE"),
            Value(!none && field(bz, "WERT").logical()),
            num("LASB"),
            num("ZULA")};
}

// A part of a packed field, blank-filled to its length.
std::string codePart(const std::string& s, size_t pos, size_t n) {
    // The test on pos is needed because substr throws when the start lies behind the end. "ABCDEF"
    // from 4 with length 4 gives "EF" and two blanks; a start behind the end gives blanks only.
    std::string out = pos < s.size() ? s.substr(pos, n) : std::string();
    out.resize(n, ' ');
    return out;
}

// A date code's day and its text, made once a run.
const std::pair<xb::Date, std::string>& runDate(RunCache& run, const std::string& code) {
    // The returned reference stays valid when later codes are added, since an unordered_map does
    // not move its elements on a rehash. The caller relies on this and holds two such references
    // at once.
    auto it = run.dates.find(code);
    if (it == run.dates.end()) {
        const xb::Date d = DDEC(code);
        it = run.dates.emplace(code, std::pair{d, xb::dtoc(d)}).first;
    }
    return it->second;
}

// The appointment's dates, length and last writer (the current area is SE).
void setAppointmentValues(int UD_, int SE_) {
    // Outside a run, or with SE_ at its end, the values come from the general appointment
    // functions; within a run they come from the caches. Both ways leave UD_ on its former record
    // and SE_ as the current area.
    dbe::WorkArea& se = dbe::workspace().area(SE_);
    if (!tRun || se.eof()) {
        dbe::WorkArea& ud = dbe::workspace().area(UD_);
        // The writer lookup receives UD_ as well, so the employee's record is remembered here and
        // restored afterwards; the print loop still needs it.
        const int64_t udRec = ud.recNo();
        set("BuVonDatum", Value(TBuADStr()));
        set("BuBisDatum", Value(TBuEDStr()));
        set("BuDauer", Value(double(1 + xb::dateDiff(TBuEndDt(), TBuAnfDt()))));
        set("BuStatus", Value(TBUAEUSR(UD_, SE_, tRun ? &tRun->writers : nullptr)));
        ud.goTo(udRec);
        dbe::DBSELECTAREA(SE_);
        return;
    }
    // Within a run the codes are decoded once: many rows share their days and writer stamp.
    const auto& [from, fromText] = runDate(*tRun, codePart(field(se, "B").str(), 4, 4));
    // The two days are cut out of packed fields: the start from offset 4 of B, the end from offset
    // 3 of A, four characters each. The length counts both days, so the 3rd to the 5th gives 3.
    const auto& [to, toText] = runDate(*tRun, codePart(field(se, "A").str(), 3, 4));
    set("BuVonDatum", Value(fromText));
    set("BuBisDatum", Value(toText));
    set("BuDauer", Value(double(1 + xb::dateDiff(to, from))));
    // The whole field is the key, so the lookup in the employee table runs only once for each
    // different stamp.
    const std::string stamp = field(se, "D").str();
    auto it = tRun->stamps.find(stamp);
    if (it == tRun->stamps.end()) {
        dbe::WorkArea& ud = dbe::workspace().area(UD_);
        const int64_t udRec = ud.recNo();
        it = tRun->stamps.emplace(stamp, TBUAEUSR(UD_, SE_, &tRun->writers)).first;
        ud.goTo(udRec);
        dbe::DBSELECTAREA(SE_);
    }
    set("BuStatus", Value(it->second));
}

}  // namespace

// Sets the report values of the current appointment and its subject. BZ_ must already stand on
// that subject. With lNamen the subject values are set in any case and the names and types for the
// declaration are returned; without it the result is empty.
AppointmentListDeclarations TBLFLDSTR(Terminliste* oDlg, bool lNamen, int UD_, int SE_, int BZ_) {
    (void)oDlg;
    dbe::DBSELECTAREA(SE_);
    setAppointmentValues(UD_, SE_);
    dbe::WorkArea& bz = dbe::workspace().area(BZ_);
    const bool none = bz.eof();
    // Many rows share a subject: its values stay set from the row before,
    // and within a run each subject's values are read once.
    const int64_t subjectRec = none ? 0 : bz.recNo();
    // For rows with the subjects 7, 7 and 9 the second row stops here and the third sets new
    // values. This holds only as long as nothing else overwrites the subject variables during a
    // run.
    if (tRun && !lNamen && tRun->subjectRec == subjectRec) return {};
    std::vector<Value> own;
    const std::vector<Value>* values = &own;
    if (tRun) {
        // Recorded before the values are set, so the next row can be compared with it.
        tRun->subjectRec = subjectRec;
        auto it = tRun->subjects.find(subjectRec);
        if (it == tRun->subjects.end()) it = tRun->subjects.emplace(subjectRec, subjectValues(bz, none)).first;
        // Points into the map, which outlives this call; own is used only outside a run.
        values = &it->second;
    } else {
        own = subjectValues(bz, none);
    }
    for (size_t i = 0; i < std::size(kSubjectNames); ++i) set(kSubjectNames[i], (*values)[i]);
    if (!lNamen) return {};
    // Twelve appointment and employee values followed by the twenty subject values. The letters
    // are C for text, N for number and L for logical, and must fit the values set above.
    return {{"BuVonDatum", "C"},  {"BuBisDatum", "C"},   {"BuDauer", "N"},       {"BuStatus", "C"},
            {"Kennung", "C"},     {"Mitarbeitername", "C"}, {"Mitarbeiternr", "N"}, {"KostSatz1", "N"},
            {"KostSatz2", "N"},   {"KostSatz3", "N"},    {"Abteilung", "C"},     {"MKostenstelle", "N"},
            {"Betreff", "C"},     {"Info1", "C"},        {"Info2", "C"},         {"StdSatz1", "N"},
            {"StdSatz2", "N"},    {"StdSatz3", "N"},     {"Status", "C"},        {"StartDatum", "C"},
            {"Solldauer", "C"},   {"SolldauerDez", "N"}, {"Istdauer", "C"},      {"IstdauerDez", "N"},
            {"IstPerDatum", "C"}, {"Rohertrag", "N"},    {"Kostentraeger", "N"}, {"Kostenstelle", "N"},
            {"Maschine", "C"},    {"Produktiv", "L"},    {"Sonderlohnart", "N"}, {"Zulagenlohnart", "N"}};
}

// Opens the designer on the project that TBLDRUCKEN would print, with the same variables and
// fields, so the names in a design are those a print supplies. The values shown come from the
// records on which the tables stand.
void TBLGESTALTEN(Terminliste* oDlg, int nFrmTyp, int nLstArt, int UD_, int SE_, int BZ_) {
    gui::FocusKeeper focus;
    std::optional<xb::PrivateScope> own;
    ensureVariables(own);
    const std::string file = tblProjectFile(nFrmTyp, nLstArt);
    const std::string path = c_UsrP + file;
    const int kind = nFrmTyp == 2 ? ll::LL_PROJECT_LABEL : ll::LL_PROJECT_LIST;
    ReportJob job(true);
    const std::string version = fetchProject(file);
    // Both buffers are emptied first, then variables and fields are declared. This must be
    // finished before the designer opens, as it offers only what is declared.
    ll::LLDEFINEVARIABLESTART(job.handle);
    ll::LLDEFINEFIELDSTART(job.handle);
    // The two literal texts merely fill the places of the selection texts, as no real selection is
    // passed in for a design.
    declare(false, TBLVARSTR(oDlg, UD_, "MitarbAuswahl", "PrjSel", nFrmTyp, nLstArt));
    // A label has no table, so its row values are declared as variables instead of fields.
    declare(nFrmTyp != 2, TBLFLDSTR(oDlg, true, UD_, SE_, BZ_));
    ll::LLSETPRINTERDEFAULTSDIR(job.handle, TMPPFAD());
    designProject(job.handle, kind, file, version);
}

// Walks through the employees, prints the matching appointments of each one and opens the print
// job only at the first employee who has any. NoPrinter and NoData tell the caller why nothing
// came out. Printed also covers a cancelled or failed start, so that no message about missing data
// follows.
AppointmentPrintResult TBLDRUCKEN(Terminliste* oDlg, int nFrmTyp, int nLstArt, bool lVorschau, bool lDateiWahl, int UD_,
                                  int SE_, int BZ_, const std::string& cUsrSelKrit, const std::string& MitarbAuswahl,
                                  const std::string& cPrjSelKrit, const std::string& ProjektAuswahl, bool EinUsr) {
    gui::FocusKeeper focus;
    // Must outlive the whole row loop, since tRun points to it; every way out of the function
    // clears it again.
    RunCacheScope runCache;
    std::optional<xb::PrivateScope> own;
    ensureVariables(own);
    const bool list = nFrmTyp != 2;
    const int kind = list ? ll::LL_PROJECT_LIST : ll::LL_PROJECT_LABEL;
    const std::string file = tblProjectFile(nFrmTyp, nLstArt);
    std::string path = c_UsrP + file;
    // Asked before any table is moved or any order changed, so this early return has nothing to
    // restore.
    if (NOSTDDPRINTER(Value(llr("A00TD0")), Value(llr("A00TD1")))) return AppointmentPrintResult::NoPrinter;

    const xb::Date vDt = readDate(fromText(oDlg)), bDt = readDate(toText(oDlg));
    // Remembers the period for the next start; TermBuUe offers it again.
    xb::setPublic("u_vDt", Value(vDt));
    xb::setPublic("u_bDt", Value(bDt));
    const std::string from = DCOD(vDt);
    std::string to = DCOD(bDt);
    // An end before the start shortens the period to the start day: from the 10th to the 5th
    // becomes the 10th alone. The comparison is made on the coded dates as text.
    if (to < from) to = from;

    const std::string userCrit = xb::alltrim(cUsrSelKrit).empty() ? std::string(".t.") : cUsrSelKrit;
    // A criterion that does not compile gives a null expression. No employee passes then, and the
    // result is NoData instead of an error.
    const xb::ExprPtr userTest =
        xb::guarded([&] { return xb::compile(userCrit); }, [](const xb::XbError&) { return xb::ExprPtr{}; });

    dbe::DBSELECTAREA(UD_);
    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    // At least 1, because the percentage divides by it and the table may be empty.
    const double total = std::max<double>(1, double(ud.lastRec()));
    // The call returns the order in force before, which is set again on the ways out below.
    const int order = ud.ordSetFocus(4);
    // For a single employee the run starts at the record on which UD_ already stands and ends
    // after it.
    if (!EinUsr) ud.goTop();

    // Stays null until an employee passes all tests. A run without hits therefore opens no
    // progress box, and the null pointer is the sign for NoData at the end.
    std::unique_ptr<ReportJob> job;
    int h = 0, nRet = -1;
    double counter = 0;
    bool cancelled = false, startFailed = false;
    const std::string progressText = to1252(llr("IC_FORTSCH"));
    // The counter takes in printed rows as well as employees and can pass the total. With 40
    // employees, 10 of them done and 45 rows printed, it would come to 137 percent, hence the
    // limit.
    auto percent = [&] { return std::clamp(int(100.0 * counter / total), 0, 100); };
    // Asked after every row, so a cancel stops the output at once; the box
    // repaints only when its percentage moves.
    auto progressCancelled = [&] { return ll::LLPRINTSETBOXTEXT(h, progressText, percent()) != 0; };
    PreparedData rowData;  // the row's fields, declared for every appointment

    // Creates the job, settles the project file and declares the variables. It returns false only
    // when the user leaves the file choice with cancel.
    auto startJob = [&]() -> bool {
        job = std::make_unique<ReportJob>(true);
        h = job->handle;
        if (lDateiWahl) {
            // The dialog writes the path into this buffer of fixed size, and unpadded then takes
            // off the unused rest.
            std::string buffer(kPathBuffer, '\0');
            if (ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(llr("IC_LISTDEF")), kind, buffer, kPathBuffer) ==
                ll::LL_ERR_USER_ABORTED)
                return false;
            path = unpadded(buffer);
        } else {
            // The store's project, or the shipped default where none is here.
            fetchProject(file);
        }
        declare(false, TBLVARSTR(oDlg, UD_, MitarbAuswahl, ProjektAuswahl, nFrmTyp, nLstArt));
        TBLFLDSTR(oDlg, false, UD_, SE_, BZ_);
        return true;
    };

    while (!ud.eof() && !cancelled) {
        dbe::DBSELECTAREA(UD_);
        const int64_t rec = ud.recNo();
        // This flag and the code below are read now because the following tests may move UD_ to
        // another record.
        const bool active = ud.get("E").logical();
        const std::string code = UCod(ud.get("B").num());
        // The criterion names fields such as ID without an area, so UD_ must be the current area
        // here. An error during evaluation counts as not passed.
        bool pass = userTest && xb::guarded([&] { return xb::eval(userTest).logical(); },
                                            [](const xb::XbError&) { return false; });
        pass = pass && app::uErlaubt(false, UD_, false);
        // This test also positions SE_: the row loop further down starts at the appointment where
        // it stopped. No step in between may move that table.
        pass = pass && TBUGEFU(SE_, BZ_, code, from, to, cPrjSelKrit);
        // An employee without the active flag is printed only when chosen as the single one.
        pass = pass && (EinUsr || active);
        dbe::DBSELECTAREA(UD_);
        ud.goTo(rec);
        if (!pass) {
            // Employees who are passed over count too, otherwise the progress would stand still
            // over long stretches without hits.
            ++counter;
            if (EinUsr) break;
            ud.skip(1);
            continue;
        }
        // Called with names for each employee, so all values are set afresh and the field list is
        // at hand for the declaration.
        const AppointmentListDeclarations fields = TBLFLDSTR(oDlg, true, UD_, SE_, BZ_);
        if (rowData.empty()) rowData = PreparedData(fields);
        // TBLVARSTR takes name and number from the current record, so UD_ must be back on this
        // employee before the variables are set.
        ud.goTo(rec);
        if (!job) {
            if (!startJob()) {
                // The file choice was cancelled: no output, no message.
                ud.ordSetFocus(order);
                return AppointmentPrintResult::Printed;
            }
            // Comes after the variables and before the print start, which needs the complete set
            // of names to load the project.
            declare(list, fields);
            ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
            nRet = ll::LLPRINTWITHBOXSTART(h, kind, padded(path), lVorschau ? ll::LL_PRINT_PREVIEW : ll::LL_PRINT_NORMAL,
                                           ll::LL_BOXTYPE_CANCEL, 0,
                                           to1252(llr(lVorschau ? "IC_VORSCHAU" : "IC_DRUCK")));
            if (nRet != ll::LL_OK) {
                // Keeps finish() from being called for a print that never began.
                startFailed = true;
                // A missing or unreadable project the layer has named in its own box.
                if (nRet != ll::LL_ERR_NO_PROJECT && nRet != ll::LL_ERR_BAD_PROJECT)
                    Fehler(oDlg, llr("IC_ERROR"), xb::utf8ToCp850(ll::llErrorText(nRet)) + " (" + file + ")");
                break;
            }
            if (lVorschau) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
            // For a list the first call opens the page and prints what lies outside the table; the
            // rows follow with LLPRINTFIELDS. For a label each row is a call of its own, so
            // nothing is printed yet.
            if (list) nRet = ll::LLPRINT(h);
        } else {
            // The job goes on with the next employee: only the variables are set anew, so that
            // name and title change without a second print start.
            ll::LLDEFINEVARIABLESTART(h);
            declare(false, TBLVARSTR(oDlg, UD_, MitarbAuswahl, ProjektAuswahl, nFrmTyp, nLstArt));
        }

        // The employee's appointments from where the filter stopped, every
        // one that overlaps the period and passes the subject criterion.
        dbe::DBSELECTAREA(SE_);
        // The loop ends at the first appointment with another employee code, so it relies on the
        // appointments of one employee standing together in the current order.
        while (nRet == ll::LL_OK && !dbe::Eof() && TBuUsrCod() == code) {
            if (TBUCHKUE(code, from, to) == TBU_NONE || !TBUBETROK(BZ_, cPrjSelKrit)) {
                dbe::DBSKIP(1);
                continue;
            }
            // Called without names, as only the values change from row to row; rowData hands them
            // to the print layer under the names declared before.
            TBLFLDSTR(oDlg, false, UD_, SE_, BZ_);
            rowData.define(list);
            // Makes SE_ the current area again, because Eof, TBuUsrCod and DBSKIP carry no area of
            // their own.
            dbe::DBSELECTAREA(SE_);
            nRet = list ? ll::LLPRINTFIELDS(h) : ll::LLPRINT(h);
            ++counter;
            if (progressCancelled()) {
                OK(llr("IC_ABBRUCH"), llr("IC_DRUCKABBR"));
                // The value ends the printing and goes to finish() as the result, while the flag
                // stops the loop over the employees.
                nRet = -1;
                cancelled = true;
                break;
            }
            // Moving on before the page change below does no harm: the row's values are already
            // with the print layer, and the repeat does not read the table.
            dbe::DBSKIP(1);
            // A full page: the same row again on the next one.
            if (list) {
                // The first call opens a new page, the second prints the pending row there. It is
                // repeated for as long as the row is reported as not placed.
                while (nRet == ll::LL_WRN_REPEAT_DATA) {
                    ll::LLPRINT(h);
                    nRet = ll::LLPRINTFIELDS(h);
                }
            } else if (nRet == ll::LL_WRN_REPEAT_DATA) {
                nRet = ll::LL_OK;  // the label went onto the new sheet
            }
        }
        dbe::DBSELECTAREA(UD_);
        ++counter;
        // Back to the employee of this pass, so that the skip leads to the next one in the order.
        ud.goTo(rec);
        if (EinUsr) break;
        ud.skip(1);
    }
    // Reached after a normal end, a cancel and a failed start alike, so the earlier order returns
    // in each case.
    ud.ordSetFocus(order);
    dbe::DBSELECTAREA(UD_);
    if (!job) return AppointmentPrintResult::NoData;
    // Passes on the last result, so that a cancelled or failed output is closed as such.
    if (!startFailed) job->finish(nRet, {.project = padded(path), .preview = lVorschau, .table = list});
    return AppointmentPrintResult::Printed;
}

}  // namespace pyx
