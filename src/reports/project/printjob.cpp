/*
 * Feeds a list report row by row from the UG work area, or opens its project in the designer. Data
 * travels through named xBase variables: PBEFLDSTR fills them from the current UG, BZ and UD
 * records, PBEVARSTR lists the run-wide ones, and declare hands names and types to the report
 * generator. Both entry points fetch the project file before the generator uses it. AktBetreff
 * carries the last subject from one PBEFLDSTR call to the next, so the print loop has to start
 * with it empty.
 */
#include "reports/project/printjob.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/copies.h"
#include "print/definedata.h"
#include "print/genericprint.h"
#include "print/reportjob.h"
#include "system/winsvc.h"
#include "tables/dirs.h"

namespace pyx::reports::project {

namespace {

using xb::Value;

void declare(bool fields, const DataDef& d) { DEFINEDATA(fields, namesOf(d), typesOf(d), int(d.size())); }

// Updates the variable already visible under this name, such as one from declareRunValues, and
// declares a private one only when that fails.
void setVar(const char* name, const Value& v) {
    if (!xb::setVariable(name, v)) xb::declarePrivate(name, v);
}

std::string textVar(const char* name) {
    Value v;
    return xb::getVariable(name, v) && v.isText() ? v.str() : std::string();
}

// Ranks count from 1, the array from 0: rank 2 reads element 1. Rank 0 is raised to 1 and gives
// the first status; a rank past the end, a non-text entry or a missing table gives the IC_ERROR
// text.
std::string statusText(double rank) {
    const int n = std::max(1, int(rank));
    if (!z_BStaTxt.isArray() || size_t(n) > z_BStaTxt.arr()->size()) return llr("IC_ERROR");
    const Value& v = (*z_BStaTxt.arr())[size_t(n) - 1];
    return v.isText() ? v.str() : llr("IC_ERROR");
}

}  // namespace

std::string projectFileOf(int nKind) {
    if (nKind < 1 || nKind > 3) nKind = 1;
    return "PBE" + std::to_string(nKind) + ".LST";
}

DataDef PBEVARSTR() {
    DataDef d;
    for (const char* n :
         {"Projektselektion", "BerichtTitel1", "BerichtTitel2", "BerichtFussZeile", "ProjektInfo", "SpTitBetreff",
          "SpTitKennung", "SpTitMitarbeiter", "SpTitDauer", "SpTitDezimal", "SpTitWert", "SpTitBetrag", "SpTitAnteil",
          "ZeTitSollZe", "ZeTitIstKostSum", "ZeTitIstWertSum", "ZeTitRestWert", "ZeTitSollErl", "ZeTitIstErl",
          "GesTitSollWert", "GesTitIstWert", "GesTitRestZeit", "GesTitRestWert", "GesTitIstKostSum", "GesTitSollErl",
          "GesTitIstErl", "PlanSollD", "PlanSollDDez", "PlanSollWert", "AppLanguage"}) {
        const std::string name(n);
        d.emplace_back(name, name == "PlanSollDDez" || name == "PlanSollWert" ? "N" : "C");
    }
    return d;
}

// Reads the records on which UG, BZ and UD stand and moves none of them. Each call also stores the
// subject in AktBetreff, so a second call on the same row sets Satztyp 2.
DataDef PBEFLDSTR(ProjectReportState& s, bool lDefinitions) {
    dbe::Workspace& ws = dbe::workspace();
    dbe::WorkArea& ug = ws.area(s.UG);
    dbe::WorkArea& bz = ws.area(s.BZ);
    dbe::WorkArea& ud = ws.area(s.UD);
    const bool r51 = app::zErlaubt(51, 3, Value(false)), r52 = app::zErlaubt(52, 3, Value(false));
    // Money the dialog hides from the user is an empty text on paper, for
    // the shipped projects and for any project the user designs.
    auto numOr0 = [](bool right, const Value& v) {
        return right ? Value(v.isNum() ? v.num() : 0.0) : Value(std::string());
    };
    auto trimmed = [](dbe::WorkArea& a, const char* f) { return xb::alltrim(a.get(f).str()); };

    // With BZ at its end there is no record to name the subject, so the UG row's own BEZ is used.
    const std::string betreff = bz.eof() ? xb::alltrim(ug.get("BEZ").str()) : trimmed(bz, "BEZ");
    setVar("Betreff", Value(betreff));
    // Satztyp 1 marks a change of subject, 2 a row with the same subject as the one before: A, A,
    // B gives 1, 2, 1. Rows of one subject must therefore arrive together.
    const bool same = textVar("AktBetreff") == betreff;
    setVar("Satztyp", Value(same ? 2.0 : 1.0));
    if (!same) setVar("AktBetreff", Value(betreff));
    const std::string dauer = xb::alltrim(ug.get("DAUER").str());
    setVar("Kennung", Value(xb::alltrim(ug.get("ID").str())));
    setVar("Zeitdauer", Value(dauer));
    setVar("DauerDezimal", Value(ZEITnDEZ(dauer)));
    setVar("Status", Value(statusText(ug.get("REIHUNG").num())));
    setVar("AnzBuchungen", ug.get("AnzBu"));
    setVar("Lohnkosten", numOr0(r51, ug.get("Kosten")));
    setVar("Mitarbeitername", Value(trimmed(ud, "NAME") + " " + trimmed(ud, "VORNAME")));
    setVar("KostSatz1", numOr0(r51, ud.get("MK1")));
    setVar("KostSatz2", numOr0(r51, ud.get("MK2")));
    setVar("KostSatz3", numOr0(r51, ud.get("MK3")));
    setVar("Abteilung", Value(trimmed(ud, "ABTEILUNG")));
    setVar("Kostenstelle", bz.get("KST"));
    setVar("Info1", Value(trimmed(bz, "INFO1")));
    setVar("Info2", Value(trimmed(bz, "INFO2")));
    setVar("StdSatz1", numOr0(r52, bz.get("PW1")));
    setVar("StdSatz2", numOr0(r52, bz.get("PW2")));
    setVar("StdSatz3", numOr0(r52, bz.get("PW3")));
    setVar("StartDatum", Value(xb::dtoc(bz.get("PSTART").date())));
    const std::string zs = xb::alltrim(bz.get("ZS").str()), zi = xb::alltrim(bz.get("ZI").str());
    setVar("Solldauer", Value(zs));
    setVar("SolldauerDez", Value(ZEITnDEZ(zs)));
    setVar("Istdauer", Value(zi));
    setVar("IstdauerDez", Value(ZEITnDEZ(zi)));
    setVar("IstPerDatum", Value(xb::dtoc(bz.get("ZID").date())));
    setVar("Rohertrag", numOr0(r52, bz.get("ROHERTRAG")));
    setVar("Kostentraeger", bz.get("UGNR"));
    setVar("Maschine", Value(trimmed(bz, "MASCHINE")));
    setVar("Produktiv", Value(bz.get("WERT").logical()));
    setVar("Sonderlohnart", bz.get("LASB"));
    setVar("Zulagenlohnart", bz.get("ZULA"));
    if (!lDefinitions) return {};
    DataDef d = {{"Satztyp", "N"},       {"Betreff", "C"},      {"Kennung", "C"},         {"Zeitdauer", "C"},
            {"DauerDezimal", "N"},  {"Status", "C"},       {"AnzBuchungen", "N"},    {"Lohnkosten", "N"},
            {"Mitarbeitername", "C"}, {"KostSatz1", "N"},  {"KostSatz2", "N"},       {"KostSatz3", "N"},
            {"Abteilung", "C"},     {"Kostenstelle", "N"}, {"Info1", "C"},           {"Info2", "C"},
            {"StdSatz1", "N"},      {"StdSatz2", "N"},     {"StdSatz3", "N"},        {"StartDatum", "C"},
            {"Solldauer", "C"},     {"SolldauerDez", "N"}, {"Istdauer", "C"},        {"IstdauerDez", "N"},
            {"IstPerDatum", "C"},   {"Rohertrag", "N"},    {"Kostentraeger", "N"},   {"Kostenstelle", "N"},
            {"Maschine", "C"},      {"Produktiv", "L"},    {"Sonderlohnart", "N"},   {"Zulagenlohnart", "N"}};
    // Hidden amounts were set to empty text above, so their declared type must turn from N to C as
    // well. With right 52 but not 51, KostSatz1 becomes C and StdSatz1 stays N.
    for (auto& [name, type] : d) {
        const bool cost = name == "Lohnkosten" || name.rfind("KostSatz", 0) == 0;
        const bool value = name.rfind("StdSatz", 0) == 0 || name == "Rohertrag";
        if ((cost && !r51) || (value && !r52)) type = "C";
    }
    return d;
}

// Without an open UG area the designer gets only the report variables. With one, the record where
// UG stands supplies the sample values for the fields.
void PBeGestalten(ProjectReportState& s, int nKind) {
    gui::FocusKeeper focus;
    const std::string file = projectFileOf(nKind);
    const std::string path = c_UsrP + file;
    const std::string version = fetchProject(file);
    ReportJob job(true);
    declare(false, PBEVARSTR());
    if (s.UG > 0) {
        dbe::DBSELECTAREA(s.UG);
        declare(true, PBEFLDSTR(s, true));
    }
    ll::LLSETPRINTERDEFAULTSDIR(job.handle, TMPPFAD());
    designProject(job.handle, ll::LL_PROJECT_LIST, file, version);
}

// Returns early when NOSTDDPRINTER answers true, UG is not open or the file choice is aborted.
// From the print start on, ret carries the state: an error skips the remaining steps down to
// finish, which is still called.
void PBeDrucken(ProjectReportState& s, bool lPreview, bool lChooseDestination, bool lSelectProject, int nKind) {
    gui::FocusKeeper focus;
    std::string file = projectFileOf(nKind);
    std::string select = padded(c_UsrP + "PBE*.LST");
    const std::string path = padded(c_UsrP + file);
    xb::PrivateScope scope;
    Value& nRet = scope.declare("nRet", Value(-1.0));
    if (NOSTDDPRINTER(Value(llr("A00TD0")), Value(llr("A00TD1")))) return;
    if (s.UG <= 0) return;

    const DataDef vars = PBEVARSTR();
    dbe::DBSELECTAREA(s.UG);
    dbe::WorkArea& ug = dbe::workspace().area(s.UG);
    ug.ordSetFocus(2);
    ug.goTop();
    const double total = std::max<double>(1, double(ug.lastRec()));
    const DataDef fields = PBEFLDSTR(s, true);

    ReportJob job(true);
    const int h = job.handle;
    int ret = -1;
    if (lSelectProject) {
        ret = ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(llr("IC_LISTDEF")), ll::LL_PROJECT_LIST, select, kPathBuffer);
        if (ret == ll::LL_ERR_USER_ABORTED) return;
        // select keeps the full chosen path for the print start, while file is cut to the
        // upper-case name for fetchProject: a path ending in \pbe2.lst gives PBE2.LST.
        std::string chosen = xb::alltrim(unpadded(select));
        const size_t slash = chosen.find_last_of("/\\");
        file = xb::upper(xb::alltrim(slash == std::string::npos ? chosen : chosen.substr(slash + 1)));
    } else {
        select = path;
    }
    fetchProject(file);
    declare(false, vars);
    dbe::DBSELECTAREA(s.UG);
    ug.goTop();
    // The first row is declared before the print starts because the generator checks the project's
    // expressions against the names and types it knows by then.
    PBEFLDSTR(s, false);
    declare(true, fields);
    ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
    const int dest = lChooseDestination ? ll::LL_PRINT_USERSELECT : lPreview ? ll::LL_PRINT_PREVIEW : ll::LL_PRINT_NORMAL;
    ret = ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LIST, select, dest, ll::LL_BOXTYPE_CANCEL, 0,
                                  to1252(llr(lPreview ? "IC_VORSCHAU" : "IC_DRUCK")));
    if (lPreview) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
    if (ret == ll::LL_OK && lChooseDestination) {
        // Asked for a preview, the choice proposes it.
        if (lPreview) ll::LLPRINTSETOPTION(h, ll::LL_PRNOPT_PRINTDLG_DEST, ll::LL_DESTINATION_PRV);
        ret = ll::LLPRINTOPTIONSDIALOG(h, 0, "");
    }
    if (ret == ll::LL_OK) ret = ll::LLPRINT(h);

    // The calls above left the first row's subject in AktBetreff. Without this reset the first
    // printed row would get Satztyp 2 instead of 1.
    setVar("AktBetreff", Value(std::string()));
    const std::string progressText = to1252(llr("IC_FORTSCH"));
    double counted = 0;
    dbe::DBSELECTAREA(s.UG);
    ug.goTop();
    while (ret == ll::LL_OK && !ug.eof()) {
        while (ret == ll::LL_OK && !ug.eof()) {
            dbe::DBSELECTAREA(s.UG);
            PBEFLDSTR(s, false);
            declare(true, fields);
            ret = ll::LLPRINTFIELDS(h);
            ++counted;
            // Three of eight rows show as 37 percent. A nonzero answer means the user cancelled;
            // ret = -1 then ends both loops and bypasses the repeat step.
            if (ll::LLPRINTSETBOXTEXT(h, progressText, std::min(100, int(100 * counted / total))) != 0) {
                OK(llr("IC_ABBRUCH"), llr("IC_DRUCKABBR"));
                ret = -1;
                break;
            }
            // This skip also runs when LLPRINTFIELDS has just reported a full page. The row is not
            // lost: the repeat loop prints from the values still declared, not from the record,
            // which also covers the last row at the end of the table.
            ug.skip(1);
        }
        // A full page: the values declared last once more on the next page.
        while (ret == ll::LL_WRN_REPEAT_DATA) {
            ll::LLPRINT(h);
            ret = ll::LLPRINTFIELDS(h);
        }
    }
    nRet = Value(double(job.finish(ret, {.project = select, .preview = lPreview})));
}

}  // namespace pyx::reports::project
