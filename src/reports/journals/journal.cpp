/*
 * Prints and designs the booking journal from the open employee, booking and subject areas.
 * BuPDrucken walks the employees, opens the report job at the first one that qualifies, and sends
 * one set of variables per employee and one set of row fields per booking. Values reach the
 * generator by name: BUPVARSTR and BUPFLDSTR set them and can return the names with type letters,
 * from which they are declared. BUPFLDSTR also keeps running values under such names (current
 * employee, total, last day, last end), so the order of its calls decides what a line shows, and
 * its callers reset them between uses.
 */
#include "reports/journals/journal.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "app/appsys.h"
#include "app/mainvars.h"
#include "app/otherdata.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/definedata.h"
#include "print/genericprint.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/zebook.h"
#include "reports/journals/jobhelp.h"
#include "system/winsvc.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"

namespace pyx::reports {

namespace {

using xb::Value;

void set(const char* name, Value v) { setReportValue(name, std::move(v)); }
Value var(const char* name) { return reportValue(name); }

// Field positions of the areas a print run reads, looked up once per run;
// outside a run every read goes by name.
struct RunFields {
    FieldPositions pos;
    // The clock as the run started: open bookings of today end there.
    bool timed = false;
    // Both are filled by the first BUPFLDSTR call of the run, while timed is still false, and then
    // reused. An open booking therefore gets the same end on each line, however long the run
    // takes.
    xb::Date today;
    std::string nowHHMM;
};
// Null outside a run. Being thread_local, it gives a run on another thread its own positions and
// clock.
thread_local RunFields* tRunFields = nullptr;

// Puts a fresh RunFields in force for its lifetime and restores the previous one afterwards, so a
// run started inside another does not disturb it. Copying is ruled out because tRunFields points
// into the object itself.
class RunFieldsScope {
public:
    RunFieldsScope() : outer_(tRunFields) { tRunFields = &own_; }
    ~RunFieldsScope() { tRunFields = outer_; }
    RunFieldsScope(const RunFieldsScope&) = delete;
    RunFieldsScope& operator=(const RunFieldsScope&) = delete;

private:
    RunFields own_;
    RunFields* outer_;
};

Value field(dbe::WorkArea& a, const char* name) {
    return tRunFields ? tRunFields->pos.get(a, name) : a.get(name);
}
// A value that is not text reads as empty. That covers cLGeht, which is declared without a value
// and has no text until the first line is set.
std::string text(const char* name) {
    const Value v = var(name);
    return v.isText() ? v.str() : std::string();
}

// The order of the rows in the field definition. Kostenstelle stands in it twice, so the
// definition has 37 rows for 36 names. A name added here also needs a set in BUPFLDSTR and, unless
// it is text, an entry in typeOf.
const char* const kFieldOrder[] = {
    "Satztyp",     "BuDatum",     "BuStart",       "BuEnde",         "BuDauer",      "DauerDezimal", "BuInfo",
    "Kennung",     "Mitarbeitername", "KostSatz1", "KostSatz2",      "KostSatz3",    "Abteilung",    "Kostenstelle",
    "Betreff",     "Status",      "BetreffInfo",   "Info1",          "Info2",        "StdSatz1",     "StdSatz2",
    "StdSatz3",    "StartDatum",  "Solldauer",     "SolldauerDez",   "Istdauer",     "IstdauerDez",  "IstPerDatum",
    "Rohertrag",   "Kostentraeger", "Kostenstelle", "Maschine",      "Produktiv",    "Sonderlohnart",
    "Zulagenlohnart", "PausenDauer", "TagDauer"};

// Type letter of a row field: L for Produktiv, N for the listed numbers and C for the rest. Dates
// and durations count as C because BUPFLDSTR writes them as text.
std::string typeOf(const std::string& n) {
    static const char* const numbers[] = {"Satztyp",   "DauerDezimal", "KostSatz1",    "KostSatz2",     "KostSatz3",
                                          "Kostenstelle", "StdSatz1",  "StdSatz2",     "StdSatz3",      "SolldauerDez",
                                          "IstdauerDez", "Rohertrag",  "Kostentraeger", "Sonderlohnart", "Zulagenlohnart"};
    if (n == "Produktiv") return "L";
    for (const char* x : numbers)
        if (n == x) return "N";
    return "C";
}

// The rank counts from 1 and anything lower takes the first text: rank 0 becomes 1 and reads
// element 0. A rank above the count gives the error text, and so does every rank when z_BStaTxt is
// no array.
std::string statusText(double rank) {
    const xb::Value& all = z_BStaTxt;
    const size_t count = all.isArray() ? all.arr()->size() : 0;
    const size_t i = size_t(std::max(1.0, rank));
    if (i > count) return llr("IC_ERROR");
    const Value& v = (*all.arr())[i - 1];
    return v.isText() ? v.str() : std::string();
}

}  // namespace

// Any page but 2 falls back to the first project, so page 0 also gives "BUP1.LST".
std::string journalProject(int nPage) { return "BUP" + std::to_string(nPage == 2 ? 2 : 1) + ".LST"; }

void declareJournalValues() {
    for (const char* n : {"BerichtName", "BerichtTitel1", "BerichtTitel2", "SpTitDatum", "SpTitStart", "SpTitEnde",
                          "SpTitDauer", "SpTitDezimal", "SpTitBetreff", "SpTitStdSatz", "SpTitStdKosten", "SpTitWert",
                          "SpTitKosten", "BerichtFussZeile", "AppLanguage"})
        xb::declarePrivate(n, Value("C"));
    xb::declarePrivate("AktKennung", Value(""));
    xb::declarePrivate("UsrGesDauer", Value("0:00"));
    // Without a value here, the isDate test in BUPFLDSTR fails and the first booking is not
    // measured against an earlier one.
    xb::declarePrivate("dLTag", Value());
    xb::declarePrivate("cLGeht", Value());
    // Until BUPFLDSTR sets real values, each row field holds its type letter as text, numbers and
    // logicals included.
    for (const char* n : kFieldOrder) {
        const std::string t = typeOf(n);
        xb::declarePrivate(n, t == "N" ? Value("N") : t == "L" ? Value("L") : Value("C"));
    }
}

// Reads name and birth date from the current record of nUD, so the caller positions that area
// first. All rows are text.
JournalDef BUPVARSTR(const JournalChoices& c, int nPage, int nUD, const std::string& cSubjText) {
    dbe::WorkArea& ud = dbe::workspace().area(nUD);
    std::string name = llr("BUPROTOKFT_I");
    if (nPage != 1) name += " (" + llr("BUPKOMMKL") + ")";
    const xb::Value born = ud.get("GEBOREN");
    JournalDef d;
    // Setting the value and adding the row in one step keeps the definition in line with what was
    // set.
    auto put = [&](const char* n, const std::string& v) {
        set(n, Value(v));
        d.push_back({n, "C"});
    };
    put("BerichtName", name);
    // No birth date, no blank date after the name.
    const bool hasBirth = born.isDate() && !born.date().empty();
    put("BerichtTitel1", xb::alltrim(ud.get("NAME").str()) + " " + xb::alltrim(ud.get("VORNAME").str()) +
                             (hasBirth ? ", " + xb::dtoc(born.date()) : std::string()));
    put("BerichtTitel2",
        xb::alltrim(cSubjText) + ", " + llr("TBUZEITR_RT") + ": " + c.from + " - " + c.to);
    put("SpTitDatum", llr("IC_DATUM"));
    put("SpTitStart", llr("BZSDSTAKFN_I"));
    put("SpTitEnde", llr("WOBEENDEVN_I"));
    put("SpTitDauer", llr("BU3FN_I"));
    put("SpTitDezimal", llr("BUPRDEZKL"));
    put("SpTitBetreff", llr("BZBETREFFN_I"));
    put("SpTitStdSatz", llr("BUPSTDSATZ_I"));
    put("SpTitStdKosten", llr("BUPRKOSTKL"));
    put("SpTitWert", llr("BUPRGESKL"));
    put("SpTitKosten", llr("BUPRKOSTKL"));
    put("BerichtFussZeile", llr("IC_DRUCKUSER") + " " + vUserID + ". ");
    put("AppLanguage", xLng);
    return d;
}

// Not repeatable without a reset: each call for a booking adds its duration to UsrGesDauer and
// moves AktKennung, dLTag and cLGeht on. A second call for the same booking would count it twice,
// so callers clear AktKennung after a call made just for the definition.
JournalDef BUPFLDSTR(const JournalChoices& c, bool lDefinitions, int nPage, int nUD, int nZE, int nBZ, int nBI,
                     bool lSum) {
    dbe::Workspace& ws = dbe::workspace();
    dbe::WorkArea& ud = ws.area(nUD);
    dbe::WorkArea& bz = ws.area(nBZ);
    const std::string id = field(ud, "ID").str();
    set("Kennung", Value(id));
    // Line types: 1 is the first line of an employee and restarts the total, 2 a further line, 3
    // the sum. The test compares the id with the one the previous call left in AktKennung.
    int type = text("AktKennung") == id ? 2 : 1;
    if (type == 1) {
        set("AktKennung", Value(id));
        set("UsrGesDauer", Value("0:00"));
    }
    if (lSum) type = 3;
    set("Satztyp", Value(double(type)));

    // The ZBu functions below take no area number, so the booking area has to be selected before
    // they are called.
    dbe::DBSELECTAREA(nZE);
    const bool onBooking = !dbe::Eof();
    const xb::Date day = onBooking ? ZBuDatumAn() : xb::Date{};
    std::string start, end;
    // The sum line has no start or end of its own and stays blank there.
    if (type < 3 && onBooking) {
        start = ZBuAnfZAn();
        end = ZBuEndZAn();
    }
    xb::Date today;
    std::string nowHHMM;
    // Outside a run, as in the designer, the clock is read on each call.
    if (!tRunFields) {
        app::clockNow(today, nowHHMM);
    } else {
        if (!tRunFields->timed) app::clockNow(tRunFields->today, tRunFields->nowHHMM);
        tRunFields->timed = true;
        today = tRunFields->today;
        nowHHMM = tRunFields->nowHHMM;
    }
    // Example: start 08:00, no end, now 10:30 and the booking is of today, so it ends at 10:30 and
    // counts 2:30. An open booking of an earlier day keeps its missing end and counts 0:00.
    if (!GTZEIT(end) && GTZEIT(start) && day == today) end = nowHHMM;
    std::string duration;
    if (type < 3) {
        duration = GTZEIT(end) && GTZEIT(start) ? ZEITas(end, "-", start) : " 0:00";
        set("UsrGesDauer", Value(ZEITas(text("UsrGesDauer"), "+", duration)));
    } else {
        // The sum line shows what the booking lines before it added up, so it has to follow them
        // before AktKennung changes.
        duration = text("UsrGesDauer");
    }
    std::string pause;
    if (type == 1) {
        set("TagDauer", Value(duration));
    } else if (type == 2) {
        // On the same day the gap since the last end becomes the pause and the day total grows:
        // last end 12:00 and start 12:45 give 0:45. On another day the day total starts again with
        // this booking and the pause stays blank.
        const Value last = var("dLTag");
        if (last.isDate() && last.date() == day) {
            const std::string lastEnd = text("cLGeht");
            // After a booking left open there is no gap to measure.
            if (start != lastEnd && GTZEIT(lastEnd) && GTZEIT(start)) pause = ZEITas(start, "-", lastEnd);
            set("TagDauer", Value(ZEITas(text("TagDauer"), "+", duration)));
        } else {
            set("TagDauer", Value(duration));
        }
    }
    set("BuStart", Value(start));
    set("BuEnde", Value(end));
    set("BuDauer", Value(duration));
    set("PausenDauer", Value(pause));
    set("dLTag", Value(day));
    set("cLGeht", Value(end));
    set("DauerDezimal", Value(ZEITnDEZ(duration)));
    set("BuDatum", Value(day.empty() ? std::string() : xb::dtoc(day)));

    const bool commercial = nPage == 2;
    // Amounts and the other guarded numbers print as 0 on the factual page and when their box is
    // not ticked. The field stays declared either way, so the project finds the same names.
    auto money = [&](bool box, double v) { return Value(commercial && box ? v : 0.0); };
    auto num = [&](dbe::WorkArea& a, const char* f) { return field(a, f).num(); };
    auto str = [&](dbe::WorkArea& a, const char* f) { return field(a, f).str(); };
    auto dateText = [&](dbe::WorkArea& a, const char* f) {
        const Value v = field(a, f);
        return Value(v.isDate() && !v.date().empty() ? xb::dtoc(v.date()) : std::string());
    };
    std::string info;
    if (c.mitBuInfo && nBI > 0 && type < 3) {
        // The info area is optional: if it is not found, not in use or at its end, the text stays
        // blank.
        dbe::WorkArea* bi = ws.findArea(nBI);
        if (bi && bi->used() && !bi->eof()) info = xb::rtrim(bi->get("INFO").str());
    }
    set("BuInfo", Value(info));
    set("Mitarbeitername", Value(xb::alltrim(str(ud, "NAME")) + " " + xb::alltrim(str(ud, "VORNAME"))));
    set("KostSatz1", money(c.mitKosten, onBooking && type < 3 ? ZBuSSatz() : 0.0));
    set("KostSatz2", money(c.mitKosten, num(ud, "MK2")));
    set("KostSatz3", money(c.mitKosten, num(ud, "MK3")));
    set("Abteilung", Value(str(ud, "ABTEILUNG")));
    set("Kostenstelle", money(c.mitKST, num(bz, "KST")));
    set("Betreff", Value(str(bz, "BEZ")));
    set("Status", Value(statusText(num(bz, "REIHUNG"))));
    set("BetreffInfo", Value(c.mitBetrInfo ? INFOSTR(str(bz, "INFO1"), str(bz, "INFO2")) : std::string()));
    set("Info1", Value(c.mitBetrInfo ? str(bz, "INFO1") : std::string()));
    set("Info2", Value(c.mitBetrInfo ? str(bz, "INFO2") : std::string()));
    set("StdSatz1", money(c.mitWert, num(bz, "PW1")));
    set("StdSatz2", money(c.mitWert, num(bz, "PW2")));
    set("StdSatz3", money(c.mitWert, num(bz, "PW3")));
    set("StartDatum", dateText(bz, "PSTART"));
    set("Solldauer", Value(str(bz, "ZS")));
    set("SolldauerDez", Value(ZEITnDEZ(xb::alltrim(str(bz, "ZS")))));
    set("Istdauer", Value(str(bz, "ZI")));
    set("IstdauerDez", Value(ZEITnDEZ(xb::alltrim(str(bz, "ZI")))));
    set("IstPerDatum", dateText(bz, "ZID"));
    set("Rohertrag", money(c.mitWert, num(bz, "ROHERTRAG")));
    set("Kostentraeger", Value(num(bz, "UGNR")));
    set("Maschine", Value(str(bz, "MASCHINE")));
    set("Produktiv", Value(field(bz, "WERT").logical()));
    set("Sonderlohnart", money(c.mitLA, num(bz, "LASB")));
    set("Zulagenlohnart", money(c.mitLA, num(bz, "ZULA")));
    dbe::DBSELECTAREA(nZE);
    JournalDef d;
    if (lDefinitions)
        for (const char* n : kFieldOrder) d.push_back({n, typeOf(n)});
    return d;
}

// Opens the designer with real values of the current records as samples. The info area is passed
// as 0, so BuInfo is blank there. The selected area and the focus are put back afterwards.
void BuPGestalten(gui::XbpWindow* oDlg, const JournalChoices& c, int nPage, int nUD, int nZE, int nBZ) {
    (void)oDlg;
    gui::XbpWindow* focus = gui::SetAppFocus();
    const std::string file = journalProject(nPage);
    const std::string path = c_UsrP + file;
    // The project has to be in the user directory before the designer opens it. The version
    // returned here goes to storeIfDesigned with the file.
    const std::string version = fetchProject(file);
    const int before = dbe::SELECT();
    {
        ReportJob job(true, true);
        jobs::declare(false, BUPVARSTR(c, nPage, nUD, "PrjSel"));
        // BUPFLDSTR overwrites AktKennung with the sample employee, so the earlier value is kept
        // and put back.
        xb::Value kennung = var("AktKennung");
        jobs::declare(true, BUPFLDSTR(c, true, nPage, nUD, nZE, nBZ, 0, false));
        set("AktKennung", kennung);
        ll::LLSETPRINTERDEFAULTSDIR(job.handle, TMPPFAD());
        // Taken before the designer runs, since storeIfDesigned needs the earlier content to tell
        // whether the file changed.
        const auto was = fileContent(path);
        ll::LLDEFINELAYOUT(job.handle, 0, to1252(llr("IC_DESIGN")), ll::LL_PROJECT_LIST, padded(path));
        jobs::storeIfDesigned(file, version, path, was);
    }
    dbe::DBSELECTAREA(before);
    if (focus) gui::SetAppFocus(focus);
}

// The job is created at the first employee who passes the checks, so a run in which nobody passes
// opens no job and returns NoData. A cancelled print or project choice still returns Printed,
// because a job was opened.
JournalRun BuPDrucken(gui::XbpWindow* oDlg, const JournalChoices& c, int nPage, bool lPreview, bool lSelectProject,
                      int nUD, int nZE, int nBZ, const std::string& cUserCond, const std::string& cSubjCond,
                      const std::string& cSubjText, bool lOneEmployee) {
    gui::XbpWindow* focus = gui::SetAppFocus();
    // Holds field positions and clock for the whole run, on every way out of the function.
    RunFieldsScope runFields;
    std::string file = journalProject(nPage);
    std::string buffer = padded(c_UsrP + file);
    std::string selection = padded(c_UsrP + "*.LST");
    xb::PrivateScope scope;
    xb::declarePrivate("nRet", Value(-1.0));
    // No printer: its own message, and no second one from the dialog.
    if (NOSTDDPRINTER(Value(llr("A00TD0")), Value(llr("A00TD1")))) return JournalRun::NoPrinter;

    // The codes are compared as text. A period that ends before it starts shrinks to its first
    // day: from the 10th to the 1st covers just the 10th.
    std::string fromCode = DCOD(xb::ctod(c.from));
    std::string toCode = DCOD(xb::ctod(c.to));
    if (toCode < fromCode) toCode = fromCode;

    Condition userCond(cUserCond, oDlg);
    Condition subjCond(cSubjCond, oDlg);
    dbe::Workspace& ws = dbe::workspace();
    dbe::WorkArea& ud = ws.area(nUD);
    dbe::WorkArea& ze = ws.area(nZE);
    // Record and order are kept because the walk changes both and the dialog goes on using this
    // area.
    const int64_t udRec = ud.recNo();
    const int udOrder = ud.ordSetFocus(4);
    dbe::DBSELECTAREA(nUD);
    ud.goTop();
    // At least 1, so an empty table does not make the total zero. The counter rises for employees
    // and for printed lines while the total counts employee records, so it can pass the total;
    // jobs::percent caps the result at 100.
    const double total = std::max<double>(1, double(ud.lastRec()));
    double counter = 0;
    int nBI = 0;
    std::unique_ptr<ReportJob> job;
    int h = 0, nRet = -1;
    bool cancelled = false, chooserCancelled = false;
    const std::string progressText = to1252(llr("IC_FORTSCH"));
    // The box repaints and takes its cancel button on every call: it is
    // called when the percentage moves, and every few lines in between.
    int shownPercent = -1, sinceShown = 0;
    // Returns false once the user has cancelled. With an unchanged percentage, 499 calls pass
    // without touching the box and the 500th updates it.
    auto progress = [&] {
        if (!job) return true;
        const int pc = jobs::percent(counter, total);
        if (pc == shownPercent && ++sinceShown < 500) return true;
        shownPercent = pc;
        sinceShown = 0;
        if (ll::LLPRINTSETBOXTEXT(h, progressText, pc) == 0) return true;
        OK(llr("IC_ABBRUCH"), llr("IC_DRUCKABBR"));
        cancelled = true;
        return false;
    };
    PreparedData lineData;  // the line's fields, declared for every booking
    // LL_WRN_REPEAT_DATA means the line did not fit on the page. LLPRINT moves on to the next page
    // and the same fields are sent again until they fit.
    auto fieldsAgain = [&] {
        nRet = ll::LLPRINTFIELDS(h);
        while (nRet == ll::LL_WRN_REPEAT_DATA) {
            ll::LLPRINT(h);
            nRet = ll::LLPRINTFIELDS(h);
        }
    };

    while (!ud.eof() && !cancelled) {
        dbe::DBSELECTAREA(nUD);
        const std::string code = UCod(ud.get("B").num());
        // The tests run left to right and stop at the first failure, so bookings are searched just
        // for employees who pass the condition and the permission check. The E flag is not asked
        // for when a single employee was chosen.
        bool pass = userCond.holds(nUD) && app::uErlaubt(false, nUD, false) &&
                    ZBuGefu(nUD, nZE, nBZ, nBI, code, fromCode, toCode, subjCond) &&
                    (lOneEmployee || ud.get("E").logical());
        // Must come before the test of pass: a failed condition ends the run instead of counting
        // as an employee who does not qualify.
        if (userCond.failed() || subjCond.failed()) break;
        if (!pass) {
            ++counter;
            dbe::DBSELECTAREA(nUD);
            ud.skip(1);
            continue;
        }
        // This call is made for the names but also moves the running values. AktKennung is cleared
        // afterwards so that the first printed line is type 1 and restarts the total.
        const JournalDef fields = BUPFLDSTR(c, true, nPage, nUD, nZE, nBZ, nBI, false);
        if (lineData.empty()) lineData = PreparedData(fields);
        set("AktKennung", Value(""));
        if (!job) {
            job = std::make_unique<ReportJob>(true, true);
            h = job->handle;
            if (lSelectProject) {
                nRet = ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(llr("IC_LISTDEF")), ll::LL_PROJECT_LIST,
                                                  selection, kPathBuffer);
                if (nRet == ll::LL_ERR_USER_ABORTED) {
                    // Leaving here keeps the job open but not started, which is why finish is
                    // skipped below.
                    chooserCancelled = true;
                    break;
                }
                // Cuts the path after the last slash. Without a slash, find_last_of returns npos,
                // and adding 1 wraps to 0, so the whole text is taken.
                const std::string chosen = unpadded(selection);
                file = xb::upper(chosen.substr(chosen.find_last_of('/') + 1));
            } else {
                selection = buffer;
            }
            fetchProject(file);
            // Variables and fields have to be declared before the print starts, because the
            // generator checks the project against them.
            jobs::declare(false, BUPVARSTR(c, nPage, nUD, cSubjText));
            BUPFLDSTR(c, false, nPage, nUD, nZE, nBZ, nBI, false);
            set("AktKennung", Value(""));
            set("UsrGesDauer", Value("0:00"));
            jobs::declare(true, fields);
            ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
            nRet = ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LIST, selection,
                                           lPreview ? ll::LL_PRINT_PREVIEW : ll::LL_PRINT_NORMAL,
                                           ll::LL_BOXTYPE_CANCEL, 0,
                                           to1252(llr(lPreview ? "IC_VORSCHAU" : "IC_DRUCK")));
            if (lPreview) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
        } else {
            // From the second employee on, the variable buffer is emptied and filled again. The
            // fields stay declared and get new values line by line.
            const JournalDef vars = BUPVARSTR(c, nPage, nUD, cSubjText);
            ll::LLDEFINEVARIABLESTART(h);
            jobs::declare(false, vars);
        }
        nRet = ll::LLPRINT(h);
        set("AktKennung", Value(""));
        dbe::DBSELECTAREA(nZE);
        bool printedAny = false;
        while (nRet == ll::LL_OK && !ze.bof() && USRZBUIMZR(code, fromCode, toCode)) {
            while (nRet == ll::LL_OK && !ze.bof() && USRZBUIMZR(code, fromCode, toCode)) {
                // Bookings on subjects outside the condition are passed over before BUPFLDSTR, so
                // they do not enter the total either.
                if (!ZBUBETROK(nBZ, subjCond)) {
                    ze.skip(-1);
                    continue;
                }
                BUPFLDSTR(c, false, nPage, nUD, nZE, nBZ, nBI, false);
                lineData.define(true);
                nRet = ll::LLPRINTFIELDS(h);
                printedAny = true;
                ++counter;
                if (!progress()) {
                    // Ends both loops and reaches finish as the result of the run.
                    nRet = -1;
                    break;
                }
                dbe::DBSELECTAREA(nZE);
                ze.skip(-1);
                // The record has already moved on, but the generator still holds the fields of the
                // line that did not fit, so the repeat below prints the right booking.
                if (nRet == ll::LL_WRN_REPEAT_DATA) break;
            }
            if (cancelled) break;
            const bool last = nRet == ll::LL_OK || ze.bof() || !USRZBUIMZR(code, fromCode, toCode);
            // A full page: the booking declared last goes onto the next one.
            while (nRet == ll::LL_WRN_REPEAT_DATA) {
                ll::LLPRINT(h);
                nRet = ll::LLPRINTFIELDS(h);
            }
            // The sum line comes once, after the last booking is on paper, and not for an employee
            // without a printed line. It uses fieldsAgain because it can meet a full page too.
            if (last && printedAny && nRet == ll::LL_OK && (ze.bof() || !USRZBUIMZR(code, fromCode, toCode))) {
                BUPFLDSTR(c, false, nPage, nUD, nZE, nBZ, nBI, true);
                lineData.define(true);
                fieldsAgain();
                break;
            }
        }
        if (cancelled || userCond.failed() || subjCond.failed()) break;
        dbe::DBSELECTAREA(nUD);
        ++counter;
        ud.skip(1);
    }
    // Noted before the reset, since the job pointer is empty when the result is chosen.
    const bool opened = bool(job);
    if (job && !chooserCancelled)
        job->finish(nRet, {.project = selection, .preview = lPreview && !userCond.failed() && !subjCond.failed()});
    // The job is closed before the focus goes back and the info area is released.
    job.reset();
    if (focus) gui::SetAppFocus(focus);
    if (nBI > 0) BI_USE(false, {.nArea = nBI});
    // The order goes back before the record, so the area ends on the old record within its old
    // order.
    ud.ordSetFocus(udOrder);
    ud.goTo(udRec);
    if (userCond.failed() || subjCond.failed()) return JournalRun::Failed;
    return opened ? JournalRun::Printed : JournalRun::NoData;
}

}  // namespace pyx::reports
