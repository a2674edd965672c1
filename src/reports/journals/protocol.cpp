/*
 * Prints, previews and designs the monthly time-account report, and runs the dialog that chooses
 * its period, employees, list kind and target. iWrtgPtk builds the dialog, whose choices live in
 * the public variables u_IWP_*, so they are there again at the next opening. OK turns the period
 * text into a month code and goes through IwpStart to IWPDRUCKEN, which walks UD and prints the
 * daily rows of the employees found in both evaluation tables. The design button goes to
 * IwpGestalten, which declares the same blocks so that a project finds the same names as in print.
 * Period texts and month codes are converted by JJMM2C and c2jjjjmm, which must stay inverse to
 * each other.
 */
#include "reports/journals/protocol.h"

#include <algorithm>

#include "app/appsys.h"
#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/calendar.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/report/ll.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/genericprint.h"
#include "records/names.h"
#include "records/sysparam.h"
#include "reports/journals/jobhelp.h"
#include "reports/journals/selection.h"
#include "system/dateinput.h"
#include "system/monthfiles.h"
#include "system/winsvc.h"
#include "tables/dirs.h"
#include "tables/evaluation.h"
#include "tables/globals.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "users/lookups.h"
#include "users/selection.h"
#include "users/usersearch.h"

namespace pyx::reports {

using namespace pyx::gui;
using xb::Value;

namespace {

// Set as the last step of iWrtgPtk and cleared in closeDialog.
Shown<IWP> gShown;

// A public that holds something other than text reads as empty, so callers need no type check.
std::string publicText(const char* name) {
    const Value v = xb::publicValue(name);
    return v.isText() ? v.str() : std::string();
}

// Entries that are not text become empty strings instead of being dropped, so that positions stay
// those of the source list.
std::vector<std::string> texts(const Value& list) {
    std::vector<std::string> out;
    if (list.isArray())
        for (const Value& v : *list.arr()) out.push_back(v.isText() ? v.str() : std::string());
    return out;
}

// Counts from 1, with 0 for not found, and ignores trailing blanks on both sides. In a list of
// "Preview" and "Printer", the text "Printer " gives 2. With duplicates the first one wins.
int positionIn(const Value& list, const std::string& text) {
    const auto all = texts(list);
    for (size_t i = 0; i < all.size(); ++i)
        if (xb::rtrim(all[i]) == xb::rtrim(text)) return int(i + 1);
    return 0;
}

void fill(XbpCombobox* c, const std::vector<std::string>& items) {
    c->clear();
    for (const auto& t : items) c->addItem(t);
}

using Def = std::vector<std::pair<std::string, std::string>>;

// Pairs of field name and one-letter field type, the form jobs::declare takes.
Def structureOf(int area) {
    Def d;
    for (const dbe::FieldSpec& f : dbe::workspace().area(area).structure()) d.push_back({f.name, std::string(1, f.type)});
    return d;
}

// AppLanguage comes first and is no field of UD: both jobs declare a private variable of that name
// beforehand. The types are looked up in UD's structure; a listed name that UD lacks stays in the
// block as type C, so the set of names is the same either way.
Def userBlock() {
    Def d = {{"AppLanguage", "C"}};
    const int ud = dbe::SELECT("UD");
    for (const std::string& n : protocolUserFields()) {
        std::string type = "C";
        if (ud > 0)
            for (const dbe::FieldSpec& f : dbe::workspace().area(ud).structure())
                if (xb::upper(f.name) == n) type = std::string(1, f.type);
        d.push_back({n, type});
    }
    return d;
}

// The protocol's two evaluation tables, opened without being created.
struct EvalTables {
    // The monthly table is kept per year and the daily one per month: period 202403 gives LM2024
    // and LD202403. So cPeri must be the long code. An area number above 0 marks a table as
    // opened, and the destructor closes just those, which also covers a return after LM opened and
    // LD did not.
    int lm = 0, ld = 0;
    std::string lmName, ldName;
    explicit EvalTables(const std::string& cPeri) : lmName("LM" + cPeri.substr(0, 4)), ldName("LD" + cPeri) {}
    bool openLM() { return LM_USE(true, {.cBase = lmName, .lCreate = false, .nArea = &lm, .cAlias = "IWPLM"}) > 0; }
    bool openLD() { return LD_USE(true, {.cBase = ldName, .lCreate = false, .nArea = &ld, .cAlias = "IWPLD"}) > 0; }
    ~EvalTables() {
        // The area is asked whether it is still in use, since the table may have been closed in
        // the meantime.
        if (lm > 0 && dbe::workspace().area(lm).used()) LM_USE(false, {.nArea = lm});
        if (ld > 0 && dbe::workspace().area(ld).used()) LD_USE(false, {.nArea = ld});
    }
};

}  // namespace

// The names are in upper case because userBlock compares them with upper-cased field names. The
// list decides which user data a report can see, so a field added to UD stays out until it is
// named here.
const std::vector<std::string>& protocolUserFields() {
    static const std::vector<std::string> f = {
        "ID",    "ANREDE",  "NAME",      "VORNAME",   "ADRESSE", "LKZ",   "PLZ",     "ORT",      "TEL",   "EMAIL",
        "GEBOREN", "RELIGION", "SVNR",   "DNNR",      "ETE",     "LTE",   "ABWINFO", "ABWIBIS",  "ATD",   "BEMERKUNG",
        "STDPWOCHE", "DG",   "DGNR",     "ABTEILUNG", "KST",     "NR",    "MK1",     "MK2",      "MK3",   "MK1ABD",
        "MNR",   "UAANR",   "UASTT",     "EUSTD",     "ZASTD",   "ZASTDSTT", "NSCHG", "UDK",     "BV",    "LPA"};
    return f;
}

// Builds the list from the LD file names, as one daily table stands for one evaluated month. The
// preset must equal a period text exactly as JJMM2C writes it; otherwise the first entry is shown.
// With no month the combo holds just the "no data" text and the result is 0, on which iWrtgPtk
// disables OK and design.
int IWP_Load(const std::string& preset, XbpCombobox* combo) {
    int count = 0;
    std::vector<std::string> names = csDirDtFiles("LD", 4, true, false, FolgeMo(xb::today()), count);
    // Only names whose date part is a month code.
    std::erase_if(names, [](const std::string& n) {
        // LD202403 passes because positions 2 to 7 are digits; a name shorter than eight
        // characters goes first, which keeps the range below within the string.
        if (n.size() < 8) return true;
        return !std::all_of(n.begin() + 2, n.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
    });
    // The count from csDirDtFiles still includes the names just removed, so it is taken again.
    count = int(names.size());
    std::vector<std::string> periods;
    if (count > 0) {
        // With equal prefixes, descending names mean descending months: LD202403 stands before
        // LD202312. For other values of c_DCType the order is left as csDirDtFiles delivered it.
        if (c_DCType < 2)
            std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                return xb::upper(a) > xb::upper(b);
            });
        for (const std::string& n : names) periods.push_back(JJMM2C(n.substr(2, 6)));
        fill(combo, periods);
        const auto it = std::find(periods.begin(), periods.end(), preset);
        combo->setData(Value(it != periods.end() ? *it : periods.front()));
    } else {
        fill(combo, {llr("IWPKEIDAT_I")});
        combo->setData(Value(llr("IWPKEIDAT_I")));
    }
    return count;
}

// Splits a period text at its first blank into month name and year: a text for March 2024 gives
// 202403, or 2403 in the short form. The stored code 202403 is returned as it is, or cut to 2403.
std::optional<std::string> c2jjjjmm(const std::string& cText, bool lLong) {
    const std::string t = xb::alltrim(cText);
    std::string code;
    if (t.size() == 6 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // A stored month code rather than a period text.
        code = lLong ? t : t.substr(2);
    } else {
        const size_t p = cText.find(' ');
        const size_t from = p == std::string::npos ? 0 : p + 1;
        // The start is capped at the text's length because substr throws when it begins beyond the
        // end. The short form skips the two century digits.
        code = lLong ? cText.substr(std::min(from, cText.size()), 4)
                     : cText.substr(std::min(from + 2, cText.size()), 2);
        // The month is forced into 1 to 12, so an unknown or absent month name still yields a
        // two-digit month. Whether the whole is a period is therefore decided by the year part in
        // the check at the end.
        const int month = std::clamp(c2Month(p == std::string::npos ? std::string() : cText.substr(0, p)), 1, 12);
        code += xb::padl(std::to_string(month), 2, '0');
    }
    // A text without a year, such as the "no data" entry of the combo, starts with letters here,
    // counts as 0 and gives no code.
    if (xb::val(code) > 0) return code;
    return std::nullopt;
}

// Takes the first day of the month as a date and writes month name, one blank and four-digit year,
// the form c2jjjjmm splits again. 202403 is read as 20240301; the short 2403 becomes day 01, month
// 03, year 24 in the program's date format, and ctod settles the century. A code that makes no
// date gives an empty text.
std::string JJMM2C(const std::string& cCode) {
    xb::Date d;
    if (cCode.size() == 6) {
        d = xb::stod(cCode + "01");
    } else {
        const std::string text =
            c_oDt ? c_oDt->mkStr("01", cCode.substr(2, 2), cCode.substr(0, 2)) : "01." + cCode.substr(2, 2) + "." + cCode.substr(0, 2);
        d = xb::ctod(text);
    }
    if (d.empty()) return {};
    return vykMonth(d) + " " + std::to_string(xb::civil(d).year);
}

// Kind 3 gives IWP3.LST, kind 12 gives IWP*.LST. The asterisk is the sign by which the print and
// design jobs let the user pick a file.
std::string protocolProject(int nListe) {
    const std::string n = nListe >= 0 && nListe <= 9 ? std::to_string(nListe) : "*";
    return "IWP" + n + ".LST";
}

void IwpStart(XbpWindow* oDlg, const std::string& cUsrSel, const std::optional<std::string>& cPeri, int nListe,
              int nZiel, double nUsrNr) {
    // At least one kind is assumed, so that kind 1 remains valid even when the list is empty or no
    // array.
    const int kinds = std::max<int>(1, int(l_IWPs.isArray() ? l_IWPs.arr()->size() : 0));
    if (nListe < 1 || nListe > kinds) nListe = 1;
    if (nZiel < 1) nZiel = 1;
    if (!cPeri) {
        Fehler(oDlg, HKEXT(llr("LW01MP11_I")), llr("IWPKEIDAT_I"));
        return;
    }
    const std::string project = protocolProject(nListe);
    // A mask names no single project, so there is nothing to fetch for it.
    if (project.find('*') == std::string::npos) fetchProject(project);
    // Target 1 previews and 2 prints; a higher target starts no print.
    if (nZiel < 3) IWPDRUCKEN(cUsrSel, nZiel == 1, *cPeri, c_UsrP + project, oDlg, nUsrNr);
}

// Walks UD and prints each selected, permitted employee who has data, all in one job. The job is
// opened at the first such employee, so a run without data shows neither file selection nor
// progress box. The early returns all lie before UD is moved; past that point the code must leave
// through the end of the function, where order and record are restored.
void IWPDRUCKEN(const std::string& cUsrSel, bool lPreview, const std::string& cPeri, const std::string& cFile,
                XbpWindow* oDlg, double nUsrNr) {
    std::string buffer(kPathBuffer, '\0');
    const bool mask = cFile.find('*') != std::string::npos;
    xb::PrivateScope scope;
    // An empty selection is put into the private as the condition that is always true, while
    // Condition further down gets the text unchanged.
    xb::declarePrivate("UsrSel", Value(cUsrSel.empty() ? std::string(".t.") : cUsrSel));
    xb::declarePrivate("nRet", Value(-1.0));
    // The report language of the job is the program's.
    xb::declarePrivate("AppLanguage", Value(xLng));
    if (NOSTDDPRINTER(Value(llr("A00TD0")), Value(llr("A00TD1")))) return;
    EvalTables t(cPeri);
    // A missing evaluation file is named, not created, and no job runs.
    if (!t.openLM()) {
        Fehler(oDlg, llr("IC_USEERROR"), t.lmName);
        return;
    }
    if (!t.openLD()) {
        Fehler(oDlg, llr("IC_USEERROR"), t.ldName);
        return;
    }
    // The three blocks hold names and types only, so they are built once and reused; the values
    // are declared anew for each employee.
    const Def users = userBlock();
    const Def monthly = structureOf(t.lm), daily = structureOf(t.ld);
    const int udA = dbe::SELECT("UD");
    dbe::Workspace& ws = dbe::workspace();
    dbe::WorkArea& ud = ws.area(udA);
    dbe::WorkArea& lm = ws.area(t.lm);
    dbe::WorkArea& ld = ws.area(t.ld);
    const int udOrder = ud.ordNumber();
    const int64_t udRec = ud.recNo();
    Condition selection(cUsrSel, oDlg);
    double total = 0, counter = 0;
    dbe::DBSELECTAREA(udA);
    // The seek only sets the starting record. The loop still runs on from there to the end of the
    // order, and the selection decides who is printed.
    if (nUsrNr > 0) {
        ud.ordSetFocus(2);
        ud.seek(Value(nUsrNr));
        total = 1;
    } else {
        ud.ordSetFocus(4);
        ud.goTop();
        total = double(ud.lastRec());
    }
    std::unique_ptr<ReportJob> job;
    int h = 0, nRet = -1;
    bool found = false;
    auto select = [](int a) { dbe::DBSELECTAREA(a); };
    while (!ud.eof()) {
        select(udA);
        bool printed = false;
        if (selection.holds(udA) && app::uErlaubt(false, udA, false)) {
            // The number is padded to four places, as the indexes hold it. For number 12 and
            // period 202403 the monthly row is sought as two blanks, 12 and 202403, the daily rows
            // by the first four characters alone, since their table covers one month. An employee
            // missing from either table is passed over silently.
            const std::string key = xb::str(ud.get("B").num(), 4);
            bool both = false;
            if (lm.seek(Value(key + cPeri), false)) both = ld.seek(Value(key), false);
            if (both) {
                found = true;
                if (!job) {
                    job = std::make_unique<ReportJob>(true, false);
                    h = job->handle;
                    if (mask) {
                        buffer = padded(cFile);
                        if (ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(llr("IC_LISTDEF")), ll::LL_PROJECT_LIST,
                                                       buffer, kPathBuffer) == ll::LL_ERR_USER_ABORTED) {
                            // On a cancelled file selection the job is gone but found is already
                            // true, so the end of the function neither finishes a job nor reports
                            // missing data.
                            job.reset();
                            break;
                        }
                    } else {
                        buffer = padded(cFile);
                    }
                    // The work area is selected before each declare, because the call is not told
                    // which table its names belong to. The pairs must stay together, and all three
                    // blocks must be declared before LLPRINT starts the page.
                    select(udA);
                    jobs::declare(false, users);
                    select(t.lm);
                    jobs::declare(false, monthly);
                    select(t.ld);
                    jobs::declare(true, daily);
                    ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
                    nRet = ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LIST, buffer,
                                                   lPreview ? ll::LL_PRINT_PREVIEW : ll::LL_PRINT_NORMAL,
                                                   ll::LL_BOXTYPE_CANCEL, 0,
                                                   to1252(llr(lPreview ? "IC_VORSCHAU" : "IC_DRUCK")));
                    if (lPreview) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
                    nRet = ll::LLPRINT(h);
                } else {
                    // The month's values before the page starts, so that
                    // its head shows this employee's account.
                    select(udA);
                    jobs::declare(false, users);
                    select(t.lm);
                    jobs::declare(false, monthly);
                    select(t.ld);
                    jobs::declare(true, daily);
                    nRet = ll::LLPRINT(h);
                }
                select(t.ld);
                // The daily rows of one employee lie together under the index, so the loop ends at
                // the first other number, at the table's end or at a failed print call.
                while (!ld.eof() && ld.get("B").str() == key && nRet == ll::LL_OK) {
                    // Declared again for every row, since List & Label prints the values handed
                    // over last.
                    jobs::declare(true, daily);
                    nRet = ll::LLPRINTFIELDS(h);
                    ld.skip(1);
                    // The row did not fit on the page: LLPRINT starts a new one and the row is
                    // printed again. The job still holds the declared values, so it does not
                    // matter that the table has already moved on.
                    while (nRet == ll::LL_WRN_REPEAT_DATA) {
                        ll::LLPRINT(h);
                        nRet = ll::LLPRINTFIELDS(h);
                    }
                }
                printed = true;
            }
        }
        if (selection.failed()) break;
        // The table's end and a fresh project state only after an employee
        // was printed, on the open job.
        if (printed && job) {
            // The end of the table may need another page as well, so the call is repeated until it
            // fits.
            nRet = ll::LLPRINTFIELDSEND(h);
            while (nRet == ll::LL_WRN_REPEAT_DATA) nRet = ll::LLPRINTFIELDSEND(h);
            nRet = ll::LlPrintResetProjectState(h);
        }
        select(udA);
        ud.skip(1);
        // Counts the records read, printed or not, to match the total taken from lastRec.
        ++counter;
        if (job) {
            // The box is updated for employees without data too, so a cancel is noticed while many
            // records are skipped. Its text names the next employee and no name after the last
            // one; an answer other than 0 ends the run.
            const std::string next = ud.eof() ? std::string()
                                              : xb::alltrim(ud.get("NAME").str()) + " " + xb::alltrim(ud.get("VORNAME").str());
            if (ll::LLPRINTSETBOXTEXT(h, to1252(llr("ANLIDRUCDT_I") + " " + next), jobs::percent(counter, total)) !=
                0) {
                OK(llr("IC_ABBRUCH"), llr("IC_DRUCKABBR"));
                break;
            }
        }
    }
    // A failed selection condition is not reported as missing data, and below it also suppresses
    // the preview.
    if (!found && !selection.failed()) INFO(oDlg, HKEXT(llr("LW01MP11_I")), llr("IC_KEINEDATEN"));
    if (job) {
        job->finish(nRet, {.project = buffer, .preview = lPreview && !selection.failed()});
        job.reset();
    }
    // The main window relies on UD standing where it stood.
    ud.ordSetFocus(udOrder);
    ud.goTo(udRec);
}

// Opens the project in the designer with real data behind it. Version and file content are taken
// before the designer runs, because storeIfDesigned needs the earlier state to compare with.
void IwpGestalten(const std::string& cPeri, const std::string& cProject) {
    const std::string path = c_UsrP + cProject;
    const bool mask = cProject.find('*') != std::string::npos;
    const std::string version = mask ? std::string() : fetchProject(cProject);
    std::string buffer = padded(mask ? cProject : path);
    const auto before = fileContent(path);
    bool designed = false;
    xb::PrivateScope scope;
    xb::declarePrivate("AppLanguage", Value(xLng));
    {
        // The job and the tables live in this block, so they are closed before the project file is
        // handed to storeIfDesigned.
        ReportJob job(true, false);
        const int h = job.handle;
        int r = 0;
        if (mask)
            r = ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(llr("IC_LISTDEF")), ll::LL_PROJECT_LIST, buffer, kPathBuffer);
        if (r != ll::LL_ERR_USER_ABORTED) {
            ll::LLDEFINEFIELDSTART(h);
            ll::LLDEFINEVARIABLESTART(h);
            const int udA = dbe::SELECT("UD");
            if (udA > 0) dbe::DBSELECTAREA(udA);
            jobs::declare(false, userBlock());
            EvalTables t(cPeri);
            if (!t.openLM()) {
                Fehler(nullptr, llr("IC_USEERROR"), t.lmName);
                Fehler(nullptr, llr("IC_USEERROR"), t.ldName);
            } else {
                dbe::DBSELECTAREA(t.lm);
                // The monthly block is declared while LM stands on its first record, as the
                // designer belongs to no particular employee.
                dbe::DBGOTOP();
                jobs::declare(false, structureOf(t.lm));
                if (!t.openLD()) {
                    Fehler(nullptr, llr("IC_USEERROR"), t.ldName);
                } else {
                    dbe::DBSELECTAREA(t.ld);
                    jobs::declare(true, structureOf(t.ld));
                    ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
                    ll::LLDEFINELAYOUT(h, 0, to1252(llr("IC_DESIGN")), ll::LL_PROJECT_LIST, buffer);
                    // Stays false when the file selection is cancelled or a table cannot be
                    // opened, and then nothing is stored.
                    designed = true;
                }
            }
            if (udA > 0) dbe::DBSELECTAREA(udA);
        }
    }
    // A file picked through the mask is not stored, because cProject does not name it.
    if (designed && !mask) jobs::storeIfDesigned(cProject, version, path, before);
}

// ---- The dialog ------------------------------------------------------------------

IWP::IWP(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size, PresParams pp,
         std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{594, 149}),
                size ? size : std::optional<Size>(Size{490, 364}),
                [&] {
                    pp.emplace_back(XBP_PP_COMPOUNDNAME, Value("8.Arial"));
                    return pp;
                }(),
                visible ? visible : std::optional<bool>(false)) {
    // The client size belongs to the default outer size and is not set when the caller gives his
    // own.
    if (!size) clientSize = Size{474, 325};
    taskList = true;
    setTitle("IWP");
    XbpWindow* da = drawingArea();
    auto group = [da](Point p, Size s, const std::string& c) {
        auto* g = new XbpStatic(da, nullptr, p, s);
        g->type = XBPSTATIC_TYPE_GROUPBOX;
        g->caption = Value(c);
        return g;
    };
    auto combo = [](XbpWindow* parent, Point p, int w) {
        auto* c = new XbpCombobox(parent, nullptr, p, Size{w, 22});
        c->editable = false;
        c->tabStop = true;
        return c;
    };
    auto button = [](XbpWindow* parent, Point p, Size s, const std::string& c) {
        auto* b = new XbpPushButton(parent, nullptr, p, s);
        b->caption = Value(c);
        b->tabStop = true;
        return b;
    };
    // Positions count from the bottom left: this strip starts at 41, just above the dividing line
    // and the buttons, and its 284 units reach the client height of 325. Controls inside a group
    // box are placed relative to that box.
    BildHg = new XbpStatic(da, nullptr, Point{0, 41}, Size{90, 284}, {{XBP_PP_BGCLR, Value(GRA_CLR_WHITE)}});
    Bild = new XbpStatic(da, nullptr, Point{5, 240}, Size{80, 80});
    Bild->type = XBPSTATIC_TYPE_BITMAP;
    Bild->caption = Value(63);
    ZeitraumRa = group({100, 255}, {364, 62}, "Abrechnungszeitraum");
    ZeitRaum = combo(ZeitraumRa, {20, 14}, 324);
    MitarbeiterRa = group({100, 180}, {364, 66}, "Mitarbeitergruppe");
    UsrGruppeRa = new XbpStatic(MitarbeiterRa, nullptr, Point{20, 14}, Size{296, 24},
                                {{XBP_PP_BGCLR, Value(GRA_CLR_PALEGRAY)}});
    UsrGruppeRa->type = XBPSTATIC_TYPE_FGNDRECT;
    UsrGruppe = new XbpStatic(MitarbeiterRa, nullptr, Point{21, 15}, Size{294, 22},
                              {{XBP_PP_FGCLR, Value(GRA_CLR_BLUE)}});
    // The German texts set here are defaults; iWrtgPtk replaces the visible captions with those of
    // the program's language.
    UsrGruppe->caption = Value(" Alle Mitarbeiter");
    UsrGruppe->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    BtnUsrWahl = button(MitarbeiterRa, {322, 15}, {22, 22}, "Uw");
    ListenartRa = group({100, 52}, {364, 118}, "Listenart und Ausgabeziel");
    Listenart = combo(ListenartRa, {20, 62}, 290);
    DesignBtn = button(ListenartRa, {320, 62}, {24, 24}, "Ds");
    Druckziel = combo(ListenartRa, {20, 22}, 290);
    BtnOK = button(da, {258, 8}, {100, 24}, "OK");
    BtnCancel = button(da, {366, 8}, {100, 24}, "Abbrechen");
    Static1 = new XbpStatic(da, nullptr, Point{0, 40}, Size{474, 1});
    Static1->type = XBPSTATIC_TYPE_FGNDRECT;
    Static1->caption = Value("Group");
    BtnCancel->activate = [this](const Value&, const Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, this); };
}

// Creates the window, then its controls, fixes size and position, and shows it last, so that it
// does not jump on the screen.
IWP& IWP::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                 std::optional<PresParams> pp, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // Each group box stands before the controls it contains, since a parent window must exist
    // before its children.
    for (XbpWindow* w : std::initializer_list<XbpWindow*>{BildHg, Bild, ZeitraumRa, ZeitRaum, MitarbeiterRa,
                                                           UsrGruppeRa, UsrGruppe, BtnUsrWahl, ListenartRa, Listenart,
                                                           DesignBtn, Druckziel, BtnOK, BtnCancel, Static1})
        w->create();
    const Size s = WINSIZEKORR(this);
    setSize(s);
    // Equal maximum and minimum size keep the user from resizing the fixed layout.
    setMaxSize(s);
    setMinSize(s);
    Value pos2 = xb::publicValue("u_IWP_Pos");
    // Without a usable stored pair the dialog is centred on its owner, or on the desktop if it has
    // none, and that place is stored as x and y.
    if (!pairGiven(pos2)) {
        const Point c = ZENTRPOS(this, owner ? owner : AppDesktop());
        pos2 = Value::array({Value(double(c.x)), Value(double(c.y))});
        xb::setPublic("u_IWP_Pos", pos2);
    }
    Point at{int((*pos2.arr())[0].num()), int((*pos2.arr())[1].num())};
    // A stored position may come from another screen layout, so it is corrected for the current
    // size before use.
    WINPOSKORR(at, currentSize());
    setPos(at);
    show();
    return *this;
}

IWP* shownProtocolDialog() { return gShown.get(); }

namespace {

// Writes the same pair of x and y that create reads.
void savePos(IWP* d) {
    const Point p = d->currentPos();
    xb::setPublic("u_IWP_Pos", Value::array({Value(double(p.x)), Value(double(p.y))}));
}

// The position is read while the window still exists, and gShown is released before DlgEnde ends
// the dialog and receives the window that had the focus earlier.
void closeDialog(IWP* d) {
    savePos(d);
    gShown.clearIf(d);
    DlgEnde(d, d->oFocAlt);
}

}  // namespace

IWP* iWrtgPtk() {
    XbpWindow* main = SetAppWindow();
    auto* d = new IWP(AppDesktop(), main);
    // Taken before the dialog exists, as closeDialog needs the window that was active until then.
    d->oFocAlt = SetAppFocus();
    d->UD_ = dbe::SELECT("UD");
    dbe::WorkArea* ud = d->UD_ > 0 ? &dbe::workspace().area(d->UD_) : nullptr;
    if (!app::zErlaubt(41, 1, Value(false))) {
        // Only his own protocol, whatever an earlier selection said; the id
        // is compared trimmed and goes in as a literal.
        d->nUsrMng = 1;
        d->nUsrNr = app::variableNumber("c_UsrNr");
        xb::setPublic("u_IWP_UsrSel", Value("alltrim(ID) == " + users::critLiteral(xb::alltrim(c_UsrID))));
        std::string text;
        if (ud && users::USELID(d->UD_, c_UsrID))
            text = users::UsrName(d->UD_, 2, false);
        xb::setPublic("u_IWP_UsrTxt", Value(text));
    }
    d->setFontCompoundName("8.Arial CE");
    if (auto* m = dynamic_cast<XbpDialog*>(main)) d->icon = m->icon;
    d->setTitle(HKEXT(llr("LW01MP11_I")));
    d->minButton = false;
    d->maxButton = false;
    d->ZeitraumRa->caption = Value(llr("IWPZEITRAU_I"));
    d->MitarbeiterRa->caption = Value(llr("MALMAGRUP_RT"));
    d->ListenartRa->caption = Value(llr("LDRULIART_I"));
    d->BtnOK->caption = Value(llr("IC_OK"));
    d->BtnCancel->caption = Value(llr("IC_ABBRUCH_TN"));
    d->UsrGruppe->caption = Value(" " + publicText("u_IWP_UsrTxt"));
    d->BtnUsrWahl->caption = Value(82);
    d->DesignBtn->caption = Value(14);
    // The keys post the same events as a click, so keyboard and mouse run through the same
    // handlers.
    d->keyboard = [d](const Value& mp1, const Value&, XbpWindow*) {
        if (!mp1.isNum()) return;
        const int k = int(mp1.num());
        // Without an evaluated month OK is disabled, and Enter with it.
        if (k == xbeK_ENTER && d->BtnOK->isEnabled()) PostAppEvent(xbeP_Activate, {}, {}, d->BtnOK);
        if (k == xbeK_ESC) PostAppEvent(xbeP_Activate, {}, {}, d->BtnCancel);
    };
    // Makes a combo's dataLink both setter and getter: with a text argument it stores the public
    // and runs the follow-up, and in either case it returns the public's value. The variable name
    // is kept as a bare pointer, so it must be a literal or otherwise outlive the dialog.
    auto link = [](XbpCombobox* c, const char* var, std::function<void(const std::string&)> after) {
        c->dataLink = [c, var, after](std::vector<Value>& args) {
            if (!args.empty() && args[0].isText()) {
                xb::setPublic(var, args[0]);
                if (after) after(args[0].str());
            }
            return xb::publicValue(var);
        };
        (void)c;
    };
    link(d->ZeitRaum, "u_IWP_Periode", {});
    link(d->Listenart, "u_IWP_LiArt", [d](const std::string& t) { d->nListe = positionIn(l_IWPs, t); });
    link(d->Druckziel, "u_IWP_Ziel", [d](const std::string& t) { d->nZiel = positionIn(z_IwpZiel, t); });
    d->editControls = {d->Listenart, d->ZeitRaum, d->Druckziel};
    // OK and design read the publics and not the combos, so the texts shown are written through
    // first; this also refreshes nListe and nZiel.
    auto writeAll = [d] {
        for (XbpWindow* w : d->editControls)
            if (auto* c = dynamic_cast<XbpCombobox*>(w)) {
                std::vector<Value> a{Value(c->editBuffer())};
                c->dataLink(a);
            }
    };
    d->close = [d](const Value&, const Value&, XbpWindow*) { closeDialog(d); };
    d->BtnCancel->activate = [d](const Value&, const Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, d); };
    d->BtnOK->activate = [d, writeAll](const Value&, const Value&, XbpWindow*) {
        savePos(d);
        writeAll();
        IwpStart(d, publicText("u_IWP_UsrSel"), c2jjjjmm(publicText("u_IWP_Periode"), true), d->nListe, d->nZiel,
                 d->nUsrNr);
        // The dialog stays open after a run, so focus and application-modal state are set again
        // for the next one.
        SetAppFocus(d->BtnCancel);
        d->setModalState(XBP_DISP_APPMODAL);
    };
    d->BtnUsrWahl->activate = [d](const Value&, const Value&, XbpWindow*) {
        std::string crit = publicText("u_IWP_UsrSel"), text = publicText("u_IWP_UsrTxt");
        // The old selection and its text go in and the new ones come back in the same variables,
        // which are then stored.
        d->nUsrMng = users::MitarbSuchen(d, Value(llr("IC_MAAUSWAHL")), crit, text, d->UD_);
        xb::setPublic("u_IWP_UsrSel", Value(crit));
        xb::setPublic("u_IWP_UsrTxt", Value(text));
        d->UsrGruppe->setCaption(" " + text);
        // With exactly one employee chosen, UD is taken to stand on his record. Otherwise 0 makes
        // the print walk the whole table.
        d->nUsrNr = d->nUsrMng == 1 ? dbe::workspace().area(d->UD_).get("B").num() : 0;
    };
    d->DesignBtn->activate = [d, writeAll](const Value&, const Value&, XbpWindow*) {
        writeAll();
        const auto peri = c2jjjjmm(publicText("u_IWP_Periode"), true);
        // A text that yields no month code opens no designer; a kind not found in the list,
        // position 0, is taken as 1.
        if (peri) IwpGestalten(*peri, protocolProject(d->nListe < 1 ? 1 : d->nListe));
        SetAppFocus(d);
        d->setModalState(XBP_DISP_APPMODAL);
    };
    // The controls exist from here on, so filling, hiding and disabling them has to follow.
    d->create(nullptr, main);
    if (d->nUsrMng <= 1) d->MitarbeiterRa->hide();
    xb::Value sup;
    if (!(xb::getVariable("Supervisor", sup) && sup.logical())) d->DesignBtn->hide();
    // The period field shows the period text of a stored month code too.
    std::string period = publicText("u_IWP_Periode");
    // A code such as 202403 has to become a period text, as the combo's entries are compared as
    // texts. Only a real six-digit code comes back unchanged from c2jjjjmm, which tells it from
    // another text of six characters.
    if (period.size() == 6 && c2jjjjmm(period, true) == period) period = JJMM2C(period);
    xb::setPublic("u_IWP_Periode", Value(period));
    if (IWP_Load(period, d->ZeitRaum) == 0) {
        d->DesignBtn->disable();
        d->BtnOK->disable();
        xb::setPublic("u_IWP_Periode", Value(d->ZeitRaum->editBuffer()));
    } else if (positionIn(Value::array([&] {
                   xb::Array a;
                   for (int i = 1; i <= d->ZeitRaum->numItems(); ++i) a.push_back(Value(d->ZeitRaum->getItem(i)));
                   return a;
               }()),
                          period) == 0) {
        xb::setPublic("u_IWP_Periode", Value(d->ZeitRaum->editBuffer()));
    }
    fill(d->Listenart, texts(l_IWPs));
    fill(d->Druckziel, texts(z_IwpZiel));
    d->ZeitRaum->setData(xb::publicValue("u_IWP_Periode"));
    d->Listenart->setData(xb::publicValue("u_IWP_LiArt"));
    d->Druckziel->setData(xb::publicValue("u_IWP_Ziel"));
    // Both positions are set directly from the publics, so they are right even if the user never
    // touches the combos. A stored text missing from its list gives 0, which IwpStart takes as 1.
    d->nListe = positionIn(l_IWPs, publicText("u_IWP_LiArt"));
    d->nZiel = positionIn(z_IwpZiel, publicText("u_IWP_Ziel"));
    d->setModalState(XBP_DISP_APPMODAL);
    // The dialog's own frame shows no focus: the period, its first control, takes it.
    SetAppFocus(d->ZeitRaum);
    app::setHelpTopic(d, "wertproto_indi.htm");
    gShown.set(d);
    return d;
}

}  // namespace pyx::reports
