// The appointment overview of 500 employees over a whole year (one
// appointment Monday to Friday each week), printed into the preview from the
// report dialog as the menu entry opens it, with the user's rights and the
// year typed into its date fields; against the report layer printing the same
// rows with the same project, declared from an array made beforehand.
// Prints both times and their ratio; the goal is a ratio of at most 1.5.
// With PYX_BENCH_PDF set to a directory the previews are saved there as PDF
// (to compare what prints before and after a change; not for timing).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "app/mainvars.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "appointments/appointmentlist.h"
#include "appointments/appointmentreport.h"
#include "appointments/engine.h"
#include "appointments/register.h"
#include "benchdata.h"
#include "benchgui.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/report/ll.h"
#include "platform/win/heap.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "print/definedata.h"
#include "print/reportjob.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "summary.h"
#include "support/robot.h"
#include "system/winsvc.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/store.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "users/selection.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace ll = pyx::ll;
using xb::Value;

// Compares two ways of printing the same rows. BM_OverviewOfAYear opens the dialog through
// TermBuUe, and a modal hook does the measuring while the dialog stands open. Inside the hook
// declaredRows walks the tables once and keeps what is declared, then TBLDRUCKEN and
// printFromArray are timed in turn. setup has to run before this, since it fills the scratch
// tables and public variables that the walk and the dialog read. The figures leave the hook
// through a Result and are printed after the loop.
constexpr int kEmployees = 500;
// Lies above the employees' numbers 1 to 500, so the clerk's code is none of theirs; setup writes
// no appointments for it.
constexpr double kClerk = 900;  // the logged-in user's number
constexpr int kRounds = 3;
std::string gDir;                // the data directory, removed at the end

// Filled from inside the modal hook. If the hook gives up early, printed is still NoData and
// arraySeconds still 0, and the report at the end relies on both.
struct Result {
    double dialogSeconds = 0, arraySeconds = 0;
    int rows = 0, pagesDialog = 0;
    pyx::AppointmentPrintResult printed = pyx::AppointmentPrintResult::NoData;
};

// The result is 255 characters long whatever goes in: a path of 20 characters gets 235 NUL bytes
// behind it, a longer one than 255 is cut. Its size() therefore says nothing about the length of
// the path.
std::string padded(const std::string& path) {
    std::string s = path.substr(0, 255);
    s.resize(255, '\0');
    return s;
}

// A decoded rights string: the id, then every right at `rest` but the given ones.
std::string rights(const std::string& id, std::initializer_list<std::pair<int, char>> levels, char rest = '0') {
    // The id takes exactly 4 places, filled with blanks or cut, and 96 rights follow, 100
    // characters in all. The numbers in `levels` count from 1 over the whole string, id included,
    // so {7, '3'} sets s[6], the third right. They must lie within 5 to 100 to hit a right.
    std::string s = id;
    s.resize(4, ' ');
    s += std::string(96, rest);
    for (auto [n, c] : levels) s[size_t(n) - 1] = c;
    return s;
}

// Appends to whatever work area is selected, so UD must be the current one when this is called.
// The caller commits after the last user.
void addUser(const std::string& id, double nr, const std::string& first, const std::string& last) {
    dbe::DBAPPEND();
    dbe::fieldPut("ID", Value(id));
    dbe::fieldPut("B", Value(nr));
    dbe::fieldPut("VORNAME", Value(first));
    dbe::fieldPut("NAME", Value(last));
    dbe::fieldPut("E", Value(true));
}

void setup() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/pyxbenchoverview-XXXXXX";
    const std::string dir = std::string(mkdtemp(tmpl)) + "/";
    gDir = dir;
    // These paths end in a slash because file names are appended to them directly, as in c_UsrP +
    // "TBL2.LST".
    pyx::c_DatP = dir;
    pyx::c_UsrP = dir + "usr/";
    pyx::c_TmpP = dir + "tmp/";
    std::filesystem::create_directories(pyx::c_UsrP);
    std::filesystem::create_directories(pyx::c_TmpP);
    pyx::PeriName = "2024";
    pyx::PeriADat = xb::makeDate(2024, 1, 1);
    pyx::PeriEDat = xb::makeDate(2024, 12, 31);
    pyx::AktPeri = true;
    xb::compile("1");
    dbe::Workspace::defaults().deleted = true;
    dbe::SETDELETED(true);
    pyx::records::registerPackFunctions();
    pyx::records::registerBookingFunctions();
    pyx::app::registerRightsFunctions();
    pyx::tables::registerVariables();
    pyx::users::registerSelectionFunctions();
    pyx::appointments::registerFolder();
    pyx::lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    pyx::c_LangDll = "ZELng_DE.DLL";
    // The load comes after the directory and the file name are set, and before the llr calls below
    // that fetch texts.
    pyx::LangDllLoad();
    ll::llSetReportsDir(std::string(PYX_SOURCE_DIR) + "/resources/reports");

    // The clerk ANNA sees every employee of her employer.
    xb::declarePublic("Supervisor", Value(false));
    // Gives "ANNA" followed by 96 places, all '0' but for places 7 and 41 with '3' and place 11
    // with '2'.
    xb::declarePublic("vUserZR", Value(rights("ANNA", {{7, '3'}, {11, '2'}, {41, '3'}})));
    xb::declarePublic("vSysZR", Value(rights("////", {}, '3')));
    xb::declarePublic("c_UsrNr", Value(kClerk));
    xb::declarePublic("z_UsrDGNr", Value(0.0));
    for (const char* g : {"vUserGZ1", "vUserGZ2", "vUserGZ3", "vUserGZ4"}) xb::declarePublic(g, Value(0.0));
    pyx::vUserID = "ANNA";
    pyx::c_UsrID = "ANNA";
    pyx::userKZ = pyx::UCod(kClerk);
    xb::declarePublic("u_TBL_Pos", Value::array({Value(), Value()}));
    xb::declarePublic("u_vDt", Value(pyx::PeriADat));
    xb::declarePublic("u_bDt", Value(pyx::PeriADat));
    xb::declarePublic("u_USuTyp", Value(1.0));
    xb::declarePublic("u_USuInh", Value(std::string()));
    xb::declarePublic("u_PSuInh", Value(std::string()));
    xb::declarePublic("AppLanguage", Value(std::string("DE")));
    pyx::z_BStaTxt = Value::array({Value(pyx::llr("BSTA1FI_I")), Value(pyx::llr("BSTA2FI_I")),
                                   Value(pyx::llr("BSTA3FI_I"))});

    // Opened once with lCreate and closed again, so that the table exists when it is next opened.
    pyx::IN_USE(true, {.lCreate = true});
    pyx::IN_USE(false);
    pyx::VC_USE(true, {.lCreate = true});
    pyx::VC_USE(false);
    // Stays open and selected, because the addUser calls below append to the current area.
    pyx::UD_USE(true, {.lCreate = true});
    addUser("////", 0, "System", "Satz");
    addUser("ANNA", kClerk, "Anna", "Berg");
    // Three digits with leading zeros, E001 to E500, make the ids sort as text in the same order
    // as the numbers.
    for (int u = 1; u <= kEmployees; ++u) {
        char id[8];
        std::snprintf(id, sizeof id, "E%03d", u);
        addUser(id, u, "Vorname" + std::to_string(u), "Name" + std::string(id));
    }
    dbe::DBCOMMIT();
    pyx::BZ_USE(true, {.cBase = "2024", .lCreate = true});
    // Numbers 1 to 4 are the ones the appointments below refer to.
    for (int n = 1; n <= 4; ++n) {
        dbe::DBAPPEND();
        dbe::fieldPut("NR", Value(double(n)));
        dbe::fieldPut("BZI", Value(pyx::CODBEZNR(n)));
        dbe::fieldPut("BEZ", Value("Termin " + std::to_string(n)));
        dbe::fieldPut("REIHUNG", Value(1.0));
    }
    dbe::DBCOMMIT();
    pyx::SE_USE(true, {.cBase = "2024", .lCreate = true});
    // The first day of 2024 is a Monday, so every start of 7 * w days later is one too. The last,
    // w = 51, is 23 December and its Friday the 27th, so all 52 weeks stay inside the period.
    const xb::Date monday = xb::makeDate(2024, 1, 1);
    for (int u = 1; u <= kEmployees; ++u) {
        for (int w = 0; w < 52; ++w) {
            const xb::Date from{monday.jd + 7 * w};
            // The subject number goes round with the weeks: w = 0 to 3 gives 1 to 4, and w = 4
            // gives 1 again. With 500 employees this makes 26,000 appointments.
            pyx::SE_ADREC({Value(pyx::UCod(u)), Value(from), Value(xb::Date{from.jd + 4}), Value(double(1 + w % 4))});
        }
        // Unlocking after each employee keeps locks from piling up over all the appends.
        dbe::DBUNLOCK();
    }
    dbe::DBCOMMITALL();
    // Nothing may stay open here, as the dialog opens its tables itself.
    dbe::DBCLOSEALL();
    // Qt needs its application object before the first widget is made.
    pyx::gui::ensureApplication();
}

// One employee's share of the print: the variables, declared once, and one list of field
// declarations for each printed row.
struct Employee {
    std::vector<ll::Declaration> vars;
    std::vector<std::vector<ll::Declaration>> rows;
};

// What the dialog's print declares, employee by employee and row by row, as
// the layer received it: the same walk over the tables, declared into a job
// that prints nothing.
std::vector<Employee> declaredRows(pyx::Terminliste& d, const std::string& from, const std::string& to) {
    std::vector<Employee> out;
    pyx::ReportJob job(true);
    auto declare = [](bool fields, const pyx::AppointmentListDeclarations& rows) {
        std::vector<std::string> names, types;
        for (const auto& [n, t] : rows) {
            names.push_back(n);
            types.push_back(t);
        }
        pyx::DEFINEDATA(fields, names, types, int(rows.size()));
    };
    // The walk needs order 4; the order found here is put back at the end, so that the dialog's
    // own print meets the table as the dialog left it.
    dbe::WorkArea& ud = dbe::workspace().area(d.UD_);
    const int order = ud.ordSetFocus(4);
    for (ud.goTop(); !ud.eof(); ud.skip(1)) {
        dbe::DBSELECTAREA(d.UD_);
        // The calls below may move the record pointer of UD. Going back to this record before each
        // skip keeps the loop from losing its place or leaving out employees.
        const int64_t rec = ud.recNo();
        const std::string code = pyx::UCod(ud.get("B").num());
        // The row loop further down has no seek of its own: it begins at the record where TBUGEFU
        // leaves SE. The filter ".t." is the expression for true, so it excludes no appointment.
        if (!pyx::app::uErlaubt(false, d.UD_, false) || !pyx::TBUGEFU(d.SE_, d.BZ_, code, from, to, ".t.")) {
            ud.goTo(rec);
            continue;
        }
        ud.goTo(rec);
        Employee e;
        // Starting the list afresh keeps the copy taken below to this employee's variables alone;
        // the fields are handled the same way for each row.
        ll::LLDEFINEVARIABLESTART(job.handle);
        declare(false, pyx::TBLVARSTR(&d, d.UD_, d.MitarbAuswahl, d.ProjektAuswahl, d.nFrmTyp, d.nLstArt));
        e.vars = ll::llDeclarations(job.handle, false);
        dbe::DBSELECTAREA(d.SE_);
        // Ends at the first record with another code, which relies on an employee's appointments
        // lying next to each other in the current order. A record that TBUCHKUE turns down is
        // passed over without ending the walk.
        while (!dbe::Eof() && pyx::TBuUsrCod() == code) {
            if (pyx::TBUCHKUE(code, from, to) != pyx::TBU_NONE) {
                ll::LLDEFINEFIELDSTART(job.handle);
                declare(true, pyx::TBLFLDSTR(&d, true, d.UD_, d.SE_, d.BZ_));
                e.rows.push_back(ll::llDeclarations(job.handle, true));
            }
            // DBSKIP moves the selected area, and building the row may have selected another one.
            dbe::DBSELECTAREA(d.SE_);
            dbe::DBSKIP(1);
        }
        ud.goTo(rec);
        out.push_back(std::move(e));
    }
    ud.ordSetFocus(order);
    return out;
}

// The layer alone: the overview project printed into the preview from the array.
void printFromArray(const std::vector<Employee>& all) {
    // Needs at least one employee, and at least one row for the first; the hook checks this before
    // calling.
    pyx::ReportJob job(true);
    const int h = job.handle;
    auto define = [h](bool fields, const std::vector<ll::Declaration>& ds) {
        for (const ll::Declaration& x : ds)
            fields ? ll::LLDEFINEFIELDEXT(h, x.name, x.contents, x.type, 0)
                   : ll::LLDEFINEVARIABLEEXT(h, x.name, x.contents, x.type, 0);
    };
    // The layer must know the names and types of variables and fields before the print starts, so
    // the first employee and row are declared in advance. For this reason the loop below declares
    // variables only from the second employee on.
    define(false, all.front().vars);
    define(true, all.front().rows.front());
    ll::LLSETPRINTERDEFAULTSDIR(h, pyx::TMPPFAD());
    const std::string path = padded(pyx::c_UsrP + "TBL2.LST");
    if (ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LIST, path, ll::LL_PRINT_PREVIEW, ll::LL_BOXTYPE_CANCEL, 0,
                                "Vorschau") != ll::LL_OK)
        return;
    ll::LLPREVIEWSETTEMPPATH(h, pyx::TMPPFAD());
    // Opens the first page. Its result also feeds the loop condition, so a failure here prints no
    // rows.
    int nRet = ll::LLPRINT(h);
    for (size_t i = 0; i < all.size() && nRet == ll::LL_OK; ++i) {
        if (i > 0) {
            ll::LLDEFINEVARIABLESTART(h);
            define(false, all[i].vars);
        }
        for (const auto& row : all[i].rows) {
            define(true, row);
            nRet = ll::LLPRINTFIELDS(h);
            // This warning means that the row no longer fitted on the page. LLPRINT goes on to the
            // next page and the same row is sent again, its fields still being declared.
            while (nRet == ll::LL_WRN_REPEAT_DATA) {
                ll::LLPRINT(h);
                nRet = ll::LLPRINTFIELDS(h);
            }
        }
        // Share of employees done in whole percent: after the 250th of 500 this is 100 * 250 / 500
        // = 50.
        ll::LLPRINTSETBOXTEXT(h, "Fortschritt", int(100 * (i + 1) / all.size()));
    }
    // Closing the table can need a further page too, so it is repeated until the layer stops
    // asking.
    nRet = ll::LLPRINTFIELDSEND(h);
    while (nRet == ll::LL_WRN_REPEAT_DATA) nRet = ll::LLPRINTFIELDSEND(h);
    // The print has to be ended before its preview can be shown, and the preview files may go only
    // after the display.
    ll::LLPRINTEND(h, 0);
    ll::LLPREVIEWDISPLAY(h, path, pyx::TMPPFAD(), 0);
    ll::LLPREVIEWDELETEFILES(h, path, pyx::TMPPFAD());
}

void BM_OverviewOfAYear(benchmark::State& state) {
    // The static makes setup run once, however often the benchmark library calls this function.
    static const bool ready = (setup(), true);
    (void)ready;
    // Lives outside the loop because its list of saved files is read after the dialog has gone.
    // Without a PDF directory closePreviews deals with the previews instead.
    std::unique_ptr<pyx::test::Robot> robot;
    if (const char* pdf = std::getenv("PYX_BENCH_PDF"); pdf && *pdf)
        robot = std::make_unique<pyx::test::Robot>(std::string(pdf) + "/");
    else
        benchdata::closePreviews();
    Result res;
    for (auto _ : state) {
        // The hook is only stored here; it runs when TermBuUe below brings up the dialog. It holds
        // references to locals of this function, so it is taken out again after the dialog
        // returns.
        pyx::setModalHook<pyx::Terminliste>([&](pyx::Terminliste& d) {
            // Lets events already queued for the dialog run before its fields are set.
            QCoreApplication::processEvents();
            d.vonDt->setData(Value(xb::dtoc(pyx::PeriADat)));
            d.bisDt->setData(Value(xb::dtoc(pyx::PeriEDat)));
            std::vector<Employee> all;
            {
                // Private variables made during the walk end with this block, before the dialog's
                // own print starts; `all` is declared outside to outlive it.
                xb::PrivateScope scope;
                all = declaredRows(d, pyx::DCOD(pyx::PeriADat), pyx::DCOD(pyx::PeriEDat));
            }
            res.rows = 0;
            for (const Employee& e : all) res.rows += int(e.rows.size());
            // printFromArray would read a first row that does not exist. The dialog must still be
            // told to close, or TermBuUe would not return.
            if (all.empty() || all.front().rows.empty()) {
                pyx::gui::PostAppEvent(pyx::gui::xbeP_Close, {}, {}, &d);
                return;
            }
            // Once untimed, so that neither timed print pays for the memory
            // the pages first take; the project as the dialog's print fetches it.
            pyx::fetchProject(pyx::tblProjectFile(d.nFrmTyp, d.nLstArt));
            printFromArray(all);

            // Each print three times in turn, the best of each, in processor
            // time of the process: the machine is shared, and other work on
            // it should not decide.
            auto seconds = [](const auto& print) {
                const double t0 = benchdata::cpuSeconds();
                print();
                return benchdata::cpuSeconds() - t0;
            };
            // Higher than any real time, so the first round always replaces it. Taking turns
            // within a round lets a slow spell of the machine touch both prints alike.
            res.dialogSeconds = res.arraySeconds = 1e9;
            for (int round = 0; round < kRounds; ++round) {
                res.dialogSeconds = std::min(res.dialogSeconds, seconds([&] {
                    res.printed = pyx::TBLDRUCKEN(&d, d.nFrmTyp, d.nLstArt, true, false, d.UD_, d.SE_, d.BZ_,
                                                  d.cUsrSelKrit, d.MitarbAuswahl, d.cPrjSelKrit, d.ProjektAuswahl,
                                                  d.EinUsr);
                }));
                res.arraySeconds = std::min(res.arraySeconds, seconds([&] { printFromArray(all); }));
            }
            // The close is only posted; the dialog takes it up after the hook has returned.
            pyx::gui::PostAppEvent(pyx::gui::xbeP_Close, {}, {}, &d);
        });
        pyx::TermBuUe("");
        pyx::setModalHook<pyx::Terminliste>({});
    }
    state.counters["rows"] = res.rows;
    if (res.printed != pyx::AppointmentPrintResult::Printed)
        std::printf("the dialog printed nothing (%d)\n", int(res.printed));
    if (robot)
        for (const std::string& p : robot->pdfs) std::printf("preview saved as %s\n", p.c_str());
    // Zero means that the hook left before timing anything, and the division below would have no
    // meaning. Times of 3.0 s and 2.0 s give 1.50, which just meets the goal.
    if (res.arraySeconds > 0) {
        std::printf("overview %.2f s (%d rows), the layer from an array %.2f s (processor time), ratio %.2f "
                    "(goal: at most 1.5)\n",
                    res.dialogSeconds, res.rows, res.arraySeconds, res.dialogSeconds / res.arraySeconds);
        benchsummary::goal("appointment overview / the layer from an array", res.dialogSeconds / res.arraySeconds, "x", 1.5, true);
    }
}
// One iteration is enough because the hook repeats the prints itself. The library's own time
// covers the walk and all seven prints, so the printed ratio is the figure to read.
BENCHMARK(BM_OverviewOfAYear)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    pyx::win::keepFreedMemory();  // as the program does
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The tables are closed before their directory is deleted. gDir is empty when a filter kept
    // the benchmark from running, and the error code form of remove_all reports a failure without
    // throwing.
    dbe::DBCLOSEALL();
    if (!gDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(gDir, ec);
    }
    return 0;
}
