/*
 * Prepares the named variables that a project report run reads. declareRunValues puts them into
 * the caller's scope with initial values and finished column and total titles; composeReportTexts
 * later replaces the title, selection, footer and plan placeholders from the selection and totals
 * held in the same variables. The order matters: selection, period and totals must be in place
 * before the texts are composed.
 */
#include "reports/project/texts.h"

#include <string>

#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/globals.h"

namespace pyx::reports::project {

using xb::Value;

// Yields the earlier of the two dates: with a period ending on 31 May and today 12 May it is 12
// May, with a period ending on 30 April it is 30 April.
xb::Date defaultToDate() {
    const xb::Date today = xb::today();
    return PeriEDat > today ? today : PeriEDat;
}

// The variables belong to the scope passed in, so they last as long as the caller keeps it. Titles
// are joined from five shared words, which keeps the wording alike across lines; the row names
// must match those PBEFLDSTR sets.
void declareRunValues(xb::PrivateScope& s, xb::Date vDt, xb::Date bDt) {
    auto t = [](const char* key) { return llr(key); };
    const std::string soll = t("PRBESOLLRT_I"), ist = t("PRBEIST_RT_I"), aufw = xb::upper(t("AWPXAUFWRT_I")),
                      wert = xb::lower(t("BU5RT_I")), summ = t("WOBESUMMFN_I");
    s.declare("MitarbAuswahl", Value(t("IC_ALLEMA")));
    s.declare("ProjektAuswahl", Value(t("IC_ALLEPRO")));
    s.declare("AktBetreff", Value(std::string()));
    s.declare("vDt", Value(vDt));
    s.declare("bDt", Value(bDt));
    s.declare("PrIstZ", Value("0:00"));
    s.declare("PrSollZ", Value("0:00"));
    for (const char* n : {"PrIstGW", "PrSollSMW", "PrSollGW", "PrKosten"}) s.declare(n, Value(0.0));

    // These three hold a mere placeholder text until composeReportTexts writes the real one; the
    // footer likewise gains date and time there.
    s.declare("Projektselektion", Value("C"));
    s.declare("BerichtTitel1", Value("C"));
    s.declare("BerichtTitel2", Value("C"));
    s.declare("BerichtFussZeile", Value(t("IC_DRUCKUSER") + " " + xb::alltrim(c_UsrID)));
    s.declare("ProjektInfo", Value(std::string()));
    s.declare("SpTitBetreff", Value(t("BZBETREFFN_I")));
    s.declare("SpTitKennung", Value(t("ID_I")));
    s.declare("SpTitMitarbeiter", Value(t("STZMITARB_I")));
    s.declare("SpTitDauer", Value(t("BU3FN_I")));
    s.declare("SpTitDezimal", Value(t("AWPXDEZIRT_I")));
    s.declare("SpTitWert", Value(t("BZLIWERTFN_I")));
    s.declare("SpTitBetrag", Value(t("AWPXCASHRT_I")));
    s.declare("SpTitAnteil", Value(t("PRBERESTRT_I")));
    s.declare("ZeTitSollZe", Value(soll + " :"));
    s.declare("ZeTitIstKostSum", Value(aufw + " :"));
    s.declare("ZeTitIstWertSum", Value(ist + " :"));
    s.declare("ZeTitRestWert", Value(soll + " - " + ist + " :"));
    s.declare("ZeTitSollErl", Value(soll + " - " + aufw + " :"));
    s.declare("ZeTitIstErl", Value(ist + " - " + aufw + " :"));
    s.declare("GesTitSollWert", Value(soll + " " + wert + " :"));
    s.declare("GesTitIstWert", Value(ist + " " + wert + " :"));
    s.declare("GesTitRestZeit", Value(t("AWPXRESZRT_I") + "  " + soll + "-" + ist + " :"));
    s.declare("GesTitRestWert", Value(t("AWPXBUSBRT_I") + " :"));
    s.declare("GesTitIstKostSum", Value(summ + " " + aufw + " :"));
    s.declare("GesTitSollErl", Value(soll + " " + wert + " - " + summ + " " + aufw + " :"));
    s.declare("GesTitIstErl", Value(ist + " " + wert + " - " + summ + " " + aufw + " :"));
    s.declare("PlanSollD", Value("0:00"));
    s.declare("PlanSollDDez", Value(0.0));
    s.declare("PlanSollWert", Value(0.0));

    // Numeric row variables start at 0 and text ones at "C", so each name already exists with a
    // value of its usual type before a row has been read.
    for (const char* n : {"Satztyp", "DauerDezimal", "AnzBuchungen", "Lohnkosten", "KostSatz1", "KostSatz2",
                          "KostSatz3", "Kostenstelle", "StdSatz1", "StdSatz2", "StdSatz3", "SolldauerDez",
                          "IstdauerDez", "Rohertrag", "Kostentraeger", "Sonderlohnart", "Zulagenlohnart"})
        s.declare(n, Value(0.0));
    for (const char* n : {"Betreff", "Kennung", "Zeitdauer", "Status", "Mitarbeitername", "Abteilung", "Info1",
                          "Info2", "StartDatum", "Solldauer", "Istdauer", "IstPerDatum", "Maschine"})
        s.declare(n, Value("C"));
    s.declare("Produktiv", Value(false));
    // The report language is the program's; a run without the program's
    // variables (a tool, a test) hands the default.
    if (!xb::variableExists("AppLanguage")) s.declare("AppLanguage", Value("DE"));
}

namespace {
// Falls back to a public variable, unlike a private one, so that a value created here is still
// there after composeReportTexts returns.
void put(const char* name, const Value& v) {
    if (!xb::setVariable(name, v)) xb::declarePublic(name, v);
}
}  // namespace

void composeReportTexts(const std::string& kind, const std::string& subjectText, int nRecht) {
    const std::string lang = app::variableText("xLng");
    put("AppLanguage", Value(lang.empty() ? std::string("DE") : lang));
    put("Projektselektion", Value(subjectText));
    // Only the part before the first dash becomes the title, without trailing blanks: "Summary -
    // short" gives "Summary". A text without a dash is taken whole.
    const size_t dash = kind.find('-');
    put("BerichtTitel1", Value(xb::rtrim(dash == std::string::npos ? kind : kind.substr(0, dash))));
    std::string t2 = xb::variableValue("ProjektAuswahl").isText() ? xb::variableValue("ProjektAuswahl").str() : std::string();
    if (xb::variableValue("uZ_PBeMSt").logical() && z_BStaTxt.isArray() && !z_BStaTxt.arr()->empty()) {
        const xb::Array& st = *z_BStaTxt.arr();
        // Status numbers count from 1. One that is missing, not numeric or beyond the table falls
        // back to 1, so the index von - 1 or bis - 1 stays inside the array.
        auto index = [&](const char* n) {
            const Value v = xb::variableValue(n);
            return v.isNum() && v.num() >= 1 && v.num() <= double(st.size()) ? size_t(v.num()) : size_t(1);
        };
        const size_t von = index("uZ_PBeVSt"), bis = index("uZ_PBeBSt");
        t2 += ", Status: " + st[von - 1].str();
        // Equal limits print one status name; limits 2 and 4 print the second and the fourth
        // joined by a dash.
        if (von != bis) t2 += " - " + st[bis - 1].str();
    }
    const std::string who = xb::variableValue("MitarbAuswahl").isText() ? xb::variableValue("MitarbAuswahl").str() : std::string();
    // "Alle Mitarbeiter" reads "Alle mitarbeiter" in the line.
    const std::string lowered = who.empty() ? who : who.substr(0, 1) + xb::lower(who.substr(1));
    // Only the text for all employees is lowered; a chosen employee's name keeps its capitals.
    t2 += ", " + (who == llr("IC_ALLEMA") ? lowered : who);
    t2 += " " + llr("PRBZEITR") + " " + xb::dtoc(xb::variableValue("vDt").date()) + " " + llr("PRBBIS") + " " +
          xb::dtoc(xb::variableValue("bDt").date());
    put("BerichtTitel2", Value(t2));
    put("BerichtFussZeile", Value(xb::dtoc(xb::today()) + " " + xb::timeOfDay().substr(0, 8) + " " +
                                  llr("IC_DRUCKUSER") + " " + xb::alltrim(c_UsrID)));
    const std::string sollZ = xb::variableValue("PrSollZ").isText() ? xb::variableValue("PrSollZ").str() : std::string("0:00");
    put("PlanSollD", Value(sollZ));
    put("PlanSollDDez", Value(ZEITnDEZ(xb::alltrim(sollZ))));
    // With a rights value of 1 or less the variable is left untouched, so after declareRunValues
    // it still holds 0.
    if (nRecht > 1) put("PlanSollWert", xb::variableValue("PrSollGW"));
}

}  // namespace pyx::reports::project
