/*
 * Fills the named private variables that the week and month report projects print from, and
 * returns the name and type rows describing them. The variables have to exist first, so
 * declarePrintValues comes before the other two calls; WMBVARSTR then sets the values of one
 * employee's report and WMBFLDSTR those of one printed line. State between lines is kept in the
 * variables themselves: AktKennung holds the employee of the line before, and UsrGesDauer,
 * UsrProdD and UsrUnprD add up times until a subtotal or another employee clears them. Employee
 * data is read from the current record of the area nUD, which must be positioned beforehand.
 */
#include "reports/printvars.h"

#include <cstdio>

#include "common/calendar.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "reports/balances.h"
#include "tables/globals.h"

namespace pyx::reports {
namespace {

using xb::Value;

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    // Blanks alone end here: substr with npos as its start would throw.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
std::string ltrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}
void set(const char* name, const Value& v) { xb::setVariable(name, v); }
// A variable holding anything but text reads as empty text.
std::string text(const char* name) {
    Value v;
    xb::getVariable(name, v);
    return v.isText() ? v.str() : std::string();
}
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// 23 names; with the 38 user fields they make the 61 rows WMBVARSTR returns. Apart from the report
// name, which keeps its declared value, WMBVARSTR assigns all of them.
const char* const kFixedVars[] = {"Berichtname",  "BerichtTitel1", "BerichtTitel2", "SpTitDatum",
                                  "SpTitProd",    "SpTitUnpr",     "SpTitDauer",    "SpTitDezimal",
                                  "SpTitBetreff", "SpTitStdSatz",  "SpTitPause",    "BerichtFussZeile",
                                  "ZKtoDatum",    "ZKto",          "SpTitSalden",   "Saldo1Tit",
                                  "Saldo1Wert",   "Saldo2Tit",     "Saldo2Wert",    "Saldo3Tit",
                                  "Saldo3Wert",   "Saldo4Tit",     "Saldo4Wert"};

// Times travel as text; TgDezimal carries the line's duration a second time, as a number.
const DataDef kFields = {{"Satztyp", "N"},     {"TgDatum", "C"},         {"TgName", "C"},    {"TgBetreff", "C"},
                         {"TgProduktiv", "C"}, {"TgUnprod", "C"},        {"TgDauer", "C"},   {"TgDezimal", "N"},
                         {"TgPause", "C"},     {"Kennung", "C"},         {"Mitarbeitername", "C"},
                         {"KostSatz1", "N"},   {"KostSatz2", "N"},       {"KostSatz3", "N"}, {"Abteilung", "C"},
                         {"Kostenstelle", "N"}};

// Memo fields are declared as character data, other type letters pass unchanged.
std::string typeLetter(char t) { return std::string(1, t == 'M' ? 'C' : t); }

}  // namespace

// Keeps the order of the rows, as typesOf does, so entry i of both lists belongs to the same
// variable.
std::vector<std::string> namesOf(const DataDef& d) {
    std::vector<std::string> out;
    for (const auto& r : d) out.push_back(r.first);
    return out;
}
std::vector<std::string> typesOf(const DataDef& d) {
    std::vector<std::string> out;
    for (const auto& r : d) out.push_back(r.second);
    return out;
}

// The one list behind both the declaration and the report variables: a name added here is declared
// by declarePrintValues and filled by WMBVARSTR. The static vector keeps the returned reference
// valid.
const std::vector<std::string>& reportUserFields() {
    static const std::vector<std::string> f = {
        "ID",      "ANREDE",   "NAME",    "VORNAME",   "ADRESSE", "LKZ",     "PLZ",       "ORT",
        "TEL",     "EMAIL",    "GEBOREN", "RELIGION",  "SVNR",    "DNNR",    "ETE",       "LTE",
        "ABWINFO", "ABWIBIS",  "ATD",     "BEMERKUNG", "STDPWOCHE", "DG",    "DGNR",      "ABTEILUNG",
        "KST",     "NR",       "MK1",     "MK2",       "MK3",     "MK1ABD",  "MNR",       "UAANR",
        "UASTT",   "EUSTD",    "ZASTD",   "ZASTDSTT",  "NSCHG",   "UDK"};
    return f;
}

// The defaults also give the variables their kind of value: text, number, or a time text such as
// 0:00 that ZEITas can add to.
void declarePrintValues(int kind, int nUD) {
    const std::string today = xb::dtoc(xb::today());
    xb::declarePrivate("BerichtName", Value(llr(isWeek(kind) ? "WOBERICHT_FT" : "MOBERICHT_FT")));
    for (const char* n : {"BerichtTitel1", "BerichtTitel2", "SpTitDatum", "SpTitBetreff", "SpTitProd", "SpTitUnpr",
                          "SpTitDauer", "SpTitDezimal", "SpTitStdSatz", "SpTitPause", "BerichtFussZeile"})
        xb::declarePrivate(n, Value("C"));
    xb::declarePrivate("ZKtoDatum", Value(today));
    for (const char* n : {"ZKto", "SpTitSalden", "Saldo1Tit", "Saldo1Wert", "Saldo2Tit", "Saldo2Wert", "Saldo3Tit",
                          "Saldo3Wert", "Saldo4Tit", "Saldo4Wert"})
        xb::declarePrivate(n, Value("C"));
    // Empty means no employee yet, so the first line WMBFLDSTR handles counts as an employee's
    // first.
    xb::declarePrivate("AktKennung", Value(""));
    for (const char* n : {"UsrGesDauer", "UsrUnprD", "UsrProdD"}) xb::declarePrivate(n, Value("0:00"));
    xb::declarePrivate("Satztyp", Value(1.0));
    xb::declarePrivate("TgDatum", Value(today));
    xb::declarePrivate("TgName", Value(vykDOW(xb::today())));
    xb::declarePrivate("TgBetreff", Value("C"));
    for (const char* n : {"TgProduktiv", "TgUnprod", "TgDauer"}) xb::declarePrivate(n, Value("00:00"));
    xb::declarePrivate("TgDezimal", Value(0.0));
    xb::declarePrivate("TgPause", Value("00:00"));
    xb::declarePrivate("Kennung", Value("UsID"));
    xb::declarePrivate("Mitarbeitername", Value("C"));
    for (const char* n : {"KostSatz1", "KostSatz2", "KostSatz3"}) xb::declarePrivate(n, Value(0.0));
    xb::declarePrivate("Abteilung", Value("C"));
    xb::declarePrivate("Kostenstelle", Value(0.0));
    const auto& fields = reportUserFields();
    xb::declarePrivate("nAnzFelderUD", Value(double(fields.size())));
    xb::declarePrivate("nAnzElUD", Value(double(fields.size())));
    (void)nUD;
    for (const std::string& f : fields) xb::declarePrivate("UD_" + f, Value(""));
    // One past the number of user fields: 39 for the present 38.
    xb::declarePrivate("nEl", Value(double(fields.size() + 1)));
}

DataDef WMBVARSTR(int kind, int nUD, xb::Date datum, Balances* aSalden) {
    dbe::WorkArea& ud = dbe::workspace().area(nUD);
    // A field the table lacks reads as empty text instead of being fetched by a name that does not
    // exist.
    auto field = [&](const char* n) { return ud.fieldPos(n) ? ud.get(n) : Value(""); };
    DataDef def;
    for (const char* n : kFixedVars) def.emplace_back(n, "C");

    // The parts the record has: no stray blank without a first name, and no
    // empty date "  .  ." without a birth date.
    std::string title = trimmed(field("NAME").str());
    const std::string first = trimmed(field("VORNAME").str());
    if (!first.empty()) title += (title.empty() ? "" : " ") + first;
    const xb::Value born = field("GEBOREN");
    // The comma appears only after a name: "Huber" without a first name gives "Huber, 01.02.1980",
    // and a record with a birth date alone gives just the date.
    if (born.isDate() && !born.date().empty()) title += (title.empty() ? "" : ", ") + xb::dtoc(born.date());
    set("BerichtTitel1", Value(title));
    const std::string year = std::to_string(xb::dateYear(datum));
    set("BerichtTitel2", Value(isWeek(kind) ? llr("IC_WOCHE") + " " + std::to_string(LOW(datum)) + "/" + year
                                            : vykMonth(datum) + " " + year));
    set("SpTitDatum", Value(llr("IC_DATUM")));
    set("SpTitProd", Value(llr("WOBEPRODFN_I")));
    set("SpTitUnpr", Value(llr("WOBEUNPRFN_I")));
    set("SpTitDauer", Value(upper(llr("WOBESUMMFN_I"))));
    set("SpTitDezimal", Value(llr("WOBEDEZIVN_I")));
    set("SpTitBetreff", Value(llr("WOBEKOMMVN_I")));
    set("SpTitStdSatz", Value(llr("BZLIWERTFN_I")));
    set("SpTitPause", Value(llr("WOBEPAUSVN_I")));
    const int secs = int(xb::clock().secondsSinceMidnight());
    char hms[16];
    // 45296 seconds give 12:34:56.
    std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
    set("BerichtFussZeile",
        Value(xb::dtoc(xb::today()) + " " + hms + " - " + llr("IC_DRUCKUSER") + " " + vUserID + "."));
    set("ZKtoDatum", Value(xb::dtoc(field("ZASTDSTT").date())));
    set("ZKto", Value(ltrimmed(field("ZASTD").str())));
    // Cleared for week reports too, because the variables outlive one employee: otherwise balances
    // of the employee before would print again.
    for (const char* n : {"SpTitSalden", "Saldo1Tit", "Saldo1Wert", "Saldo2Tit", "Saldo2Wert", "Saldo3Tit",
                          "Saldo3Wert", "Saldo4Tit", "Saldo4Wert"})
        set(n, Value(""));
    if (!isWeek(kind) && aSalden && *aSalden && !(*aSalden)->empty()) {
        std::vector<Balance>& rows = **aSalden;
        // rows refers to the caller's vector, so the computed balances stay there after the
        // return. An empty date back leaves the heading without month and year.
        const xb::Date at = MOSALDEN(field("B").num(), rows, datum, field("ZASTDSTT").date());
        set("SpTitSalden", Value(at.empty() ? llr("MOBSALDEN")
                                            : llr("MOBSALDEN") + " " + vykMonth(at) + " " +
                                                  std::to_string(xb::dateYear(at))));
        for (size_t i = 0; i < 4 && i < rows.size(); ++i) {
            // A row without a title leaves its place blank and the following ones do not move up:
            // the third row still fills Saldo3.
            if (rows[i].title.empty()) continue;
            const std::string n = std::to_string(i + 1);
            set(("Saldo" + n + "Tit").c_str(), Value(rows[i].title));
            set(("Saldo" + n + "Wert").c_str(), Value(lang::readableNumber(rows[i].value)));
        }
    }

    for (const std::string& f : reportUserFields()) {
        const int pos = ud.fieldPos(f);
        const std::string name = "UD_" + f;
        // The row is still returned, as empty text, so the number of rows does not depend on the
        // table's structure.
        if (pos == 0) {
            def.emplace_back(name, "C");
            set(name.c_str(), Value(""));
            continue;
        }
        // fieldPos counts from 1 and structure from 0: position 1 is entry 0.
        def.emplace_back(name, typeLetter(ud.structure()[size_t(pos - 1)].type));
        set(name.c_str(), ud.get(pos));
    }
    return def;
}

// Adds the line to the employee's running times as a side effect, so a line with a row must be
// passed once and in print order. Without a row the day values and the sums from earlier lines of
// the same employee stay.
DataDef WMBFLDSTR(bool lDefine, int kind, int nUD, const DayRow* row, int recType) {
    (void)kind;
    dbe::WorkArea& ud = dbe::workspace().area(nUD);
    auto field = [&](const char* n) { return ud.fieldPos(n) ? ud.get(n) : Value(""); };
    const std::string id = field("ID").str();
    set("Kennung", Value(id));
    const std::string akt = text("AktKennung");
    // 1 marks an employee's first line, 2 a following one: the IDs A, A, B give 1, 2, 1.
    int satztyp = (!akt.empty() && id == akt) ? 2 : 1;
    if (satztyp == 1) {
        set("AktKennung", Value(id));
        for (const char* n : {"UsrGesDauer", "UsrUnprD", "UsrProdD"}) set(n, Value("0:00"));
    }
    // Comes after the change of employee has been handled, so a subtotal or closing line for a new
    // ID also starts from cleared sums. A recType of 1 or 2 has no effect.
    if (recType > 2) satztyp = recType;
    set("Satztyp", Value(double(satztyp)));
    if (row) {
        set("TgDatum", Value(xb::dtoc(row->day)));
        set("TgName", Value(vykDOW(row->day)));
        set("TgBetreff", Value(row->span));
        std::string dauer;
        // A closing total (4) takes this branch as well and prints the figures of its own row.
        // With 1:30 unproductive and 6:00 productive time, dauer is 7:30.
        if (satztyp != 3) {
            dauer = ZEITas(row->unprod, "+", row->prod);
            set("TgProduktiv", Value(row->prod));
            set("TgUnprod", Value(row->unprod));
            set("UsrGesDauer", Value(ZEITas(text("UsrGesDauer"), "+", dauer)));
            set("UsrProdD", Value(ZEITas(text("UsrProdD"), "+", row->prod)));
            set("UsrUnprD", Value(ZEITas(text("UsrUnprD"), "+", row->unprod)));
        } else {
            // The subtotal comes from the collected sums, not from the row. They are read before
            // the loop below clears them for the next week.
            dauer = text("UsrGesDauer");
            set("TgProduktiv", Value(text("UsrProdD")));
            set("TgUnprod", Value(text("UsrUnprD")));
            for (const char* n : {"UsrGesDauer", "UsrUnprD", "UsrProdD"}) set(n, Value("0:00"));
        }
        set("TgDauer", Value(dauer));
        set("TgDezimal", Value(ZEITnDEZ(dauer)));
        set("TgPause", Value(row->brk));
    }
    set("Mitarbeitername", Value(trimmed(field("NAME").str()) + " " + trimmed(field("VORNAME").str())));
    set("KostSatz1", field("MK1"));
    set("KostSatz2", field("MK2"));
    set("KostSatz3", field("MK3"));
    set("Abteilung", field("ABTEILUNG"));
    set("Kostenstelle", field("KST"));
    // The variables are assigned either way; lDefine decides only about the returned rows.
    return lDefine ? kFields : DataDef{};
}

}  // namespace pyx::reports
