/*
 * Sums the hours employees book on subjects of a cost centre other than their own and prints the
 * sums as a list. The dialog in KstUmbLi gathers the criteria, KulErstellen walks the users and
 * their bookings, collects one line per pair of cost centres and writes the lines to a temporary
 * table, and KulDrucken prints and closes that table. The two halves meet through the private
 * variable TK_AL, which holds the table's alias, so both must run inside the scope that KstUmbLi
 * opens. KulGestalten opens a table of the same layout for the report designer.
 */
#include "reports/journals/transfer.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "app/helpcalls.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "bookings/bookhelpers.h"
#include "bookings/subjectcheck.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/report/ll.h"
#include "platform/xbase/error.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/genericprint.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "reports/journals/jobhelp.h"
#include "reports/journals/selection.h"
#include "system/winsvc.h"
#include "tables/access.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "users/usersearch.h"

namespace pyx::reports {

using namespace pyx::gui;
using xb::Value;

namespace {

Shown<KstUmbuDlg> gShown;

// A variable that does not hold a text comes back as an empty text.
std::string var(const char* name) {
    Value v;
    xb::getVariable(name, v);
    return v.isText() ? v.str() : std::string();
}

// Halves go away from zero: 0.125 becomes 0.13, 0.6633 becomes 0.66.
double round2(double v) { return std::round(v * 100) / 100; }

// Must build the same text as the index expression str(ProjektKST,5)+str(MitarbKST,5), or INKUL's
// seek misses its record. For 12 and 300 that is three blanks, 12, two blanks, 300.
std::string key10(double a, double b) { return xb::str(a, 5) + xb::str(b, 5); }

// The user id in the name keeps the tables of two users apart when they share c_TmpP.
std::string sumsFile() { return c_TmpP + xb::alltrim(c_UsrID) + "_KUL"; }

void setStatus(XbpStatic* s, const std::string& text) {
    if (s) s->setCaption(text);
}

// Undoes the relation KulErstellen sets, so that moving in ZE no longer moves BZ once the run is
// over.
void clearZeRelation() {
    const int ze = dbe::SELECT("ZE");
    if (ze <= 0) return;
    dbe::workspace().area(ze).clearRelations();
}

// The money the project report hides stays off this list too: Wert is hours
// times the employee's rate (cost, right 51), Kosten hours times the
// subject's price (value, right 52).
bool mayWert() { return app::zErlaubt(51, 3, Value(false)); }
bool mayKosten() { return app::zErlaubt(52, 3, Value(false)); }

// The sums' fields for the report; a sum the user may not see is declared
// as an empty text, whatever the table holds and the project prints.
void declareSums(int h, const std::vector<std::pair<std::string, std::string>>& fields) {
    // The table's own values are declared first and a forbidden sum is then overwritten under the
    // same name, so the order of these steps matters.
    jobs::declare(true, fields);
    if (!mayWert()) ll::LLDEFINEFIELDEXT(h, "Wert", "", ll::LL_TEXT, 0);
    if (!mayKosten()) ll::LLDEFINEFIELDEXT(h, "Kosten", "", ll::LL_TEXT, 0);
}

}  // namespace

// File name, area and alias go by reference: opening fills them in, and the closing call needs the
// same three. StundenMin is a text because it holds hours and minutes such as 12:30, which Stunden
// holds as 12.50.
bool TK_USE(bool lOpen, std::string& cFile, int& nArea, std::string& cAlias) {
    const dbe::Structure s = {{"ProjektKST", 'N', 5, 0}, {"MitarbKST", 'N', 5, 0}, {"StundenMin", 'C', 9, 0},
                              {"Stunden", 'N', 9, 2},    {"Wert", 'N', 12, 2},     {"Kosten", 'N', 12, 2}};
    return TF_USE(lOpen, cFile, &nArea, &cAlias, s);
}

// Needs an open PrivateScope in the caller, which bounds the life of these variables. The dates
// are kept as text because the dialog edits them as text; the report turns them back into dates
// with CtoD.
void declareTransferValues() {
    xb::declarePrivate("MitarbAuswahl", Value(llr("IC_ALLEMA")));
    xb::declarePrivate("ProjektAuswahl", Value(llr("IC_ALLEPRO")));
    xb::declarePrivate("vonDatum", Value(xb::dtoc(xb::today())));
    xb::declarePrivate("bisDatum", Value(xb::dtoc(xb::today())));
    xb::declarePrivate("AktUser", Value(vUserID));
    xb::declarePrivate("TK_AL", Value(""));
    xb::declarePrivate("lGeaendert", Value(false));
}

namespace {

// One line of the sums: the running totals, added to exactly as one stored
// record would be (the stored fields keep two decimals and nine characters).
struct TransferSumLine {
    // The two cost centres together identify the line; value ends up in Wert and cost in Kosten.
    double projectKst = 0, employeeKst = 0;
    std::string minutes;
    double hours = 0, value = 0, cost = 0;
};

// Adds one booking to a line. The totals are rounded after every addition, so three bookings of a
// third of an hour give 0.33, 0.66 and 0.99, not 1.00. For a booking of 1.5 hours, a rate of 20
// and a price of 50, value grows by 30 and cost by 75.
void addTo(TransferSumLine& l, const std::string& cDuration, double nRate, double nPrice) {
    const double hours = ZEITnDEZ(cDuration);
    std::string sum = xb::alltrim(l.minutes);
    // A new line or a blank record has no time text yet, so the time addition starts from zero.
    if (sum.empty()) sum = "0:00";
    l.minutes = xb::padl(ZEITas(sum, "+", cDuration), 9);
    l.hours = round2(l.hours + hours);
    l.value = round2(l.value + hours * nRate);
    l.cost = round2(l.cost + hours * nPrice);
}

void putLine(const TransferSumLine& l) {
    dbe::fieldPut("StundenMin", Value(l.minutes));
    dbe::fieldPut("Stunden", Value(l.hours));
    dbe::fieldPut("Wert", Value(l.value));
    dbe::fieldPut("Kosten", Value(l.cost));
}

// Appends the collected lines to the sums table; false when a record cannot
// be added or written (a full disk raises instead of refusing the append).
bool writeLines(const std::string& cAlias, const std::vector<TransferSumLine>& lines) {
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA(cAlias);
    const bool ok = xb::guarded(
        [&] {
            for (const TransferSumLine& l : lines) {
                // A refused append leaves the lambda at once. Records written before it stay in
                // the table, which KulErstellen then discards as a whole.
                if (!ADD_REC(10)) return false;
                dbe::fieldPut("ProjektKST", Value(l.projectKst));
                dbe::fieldPut("MitarbKST", Value(l.employeeKst));
                putLine(l);
                dbe::DBUNLOCK();
            }
            // Kept inside the guard so that an error raised while the data is flushed also yields
            // false.
            dbe::DBCOMMIT();
            return true;
        },
        [](const xb::XbError&) { return false; });
    dbe::DBSELECTAREA(before);
    return ok;
}

}  // namespace

// Adds one booking straight to the table instead of to lines in memory. It seeks the record of the
// cost-centre pair, appends one if there is none or locks the one found, and writes the new totals
// back. The index on both cost centres must be active in the area. False means the record could
// not be added or locked, and then nothing is summed.
bool INKUL(const std::string& cAlias, double nProjectKst, double nEmployeeKst, const std::string& cDuration,
           double nRate, double nPrice) {
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA(cAlias);
    bool ok;
    if (!dbe::DBSEEK(Value(key10(nProjectKst, nEmployeeKst)), false)) {
        ok = ADD_REC(10);
        if (ok) {
            dbe::fieldPut("ProjektKST", Value(nProjectKst));
            dbe::fieldPut("MitarbKST", Value(nEmployeeKst));
        }
    } else {
        ok = REC_LOCK(5);
    }
    if (ok) {
        // A record just appended reads as blank and zero, so both branches can share the same
        // calculation.
        TransferSumLine l{nProjectKst,
                          nEmployeeKst,
                          dbe::fieldGet("StundenMin").str(),
                          dbe::fieldGet("Stunden").num(),
                          dbe::fieldGet("Wert").num(),
                          dbe::fieldGet("Kosten").num()};
        addTo(l, cDuration, nRate, nPrice);
        putLine(l);
        dbe::DBUNLOCK();
    }
    dbe::DBSELECTAREA(before);
    return ok;
}

// Builds the sums table for the chosen users, subjects and dates; UD, ZE and BZ must be open under
// those aliases. True means that at least one booking was summed and that the table is left open
// for KulDrucken, which closes it. On false a table that was made is closed here. The status shows
// bookings, not lines: ten bookings on one pair of cost centres count as ten.
bool KulErstellen(XbpWindow* oDlg, XbpStatic* status, const std::string& cUsrSelKrit, const std::string& cPrjSelKrit,
                  xb::Date dFrom, xb::Date dTo) {
    std::string file = sumsFile();
    int area = 0;
    std::string alias;
    const bool made = TK_USE(true, file, area, alias);
    xb::setVariable("TK_AL", Value(alias));
    // Stays at -1 when the table cannot be made, whereas 0 means a run without a matching booking.
    long count = -1;
    bool stopped = false;
    Condition userCond(cUsrSelKrit, oDlg), subjCond(cPrjSelKrit, oDlg);
    // The sums are collected in memory, one line per pair of cost centres in
    // the order first met, and written once at the end.
    std::vector<TransferSumLine> lines;
    // Holds positions in lines rather than pointers, because the vector may move its elements when
    // it grows.
    std::map<std::pair<double, double>, size_t> lineOf;
    if (made) {
        dbe::DBSELECTAREA(area);
        // The index takes the table's name less its last four characters. With it active, the list
        // prints by project cost centre and then by employee cost centre, whatever order the lines
        // were written in.
        const std::string index = file.substr(0, file.size() - 4);
        dbe::DBCREATEINDEX(index, "str(ProjektKST,5)+str(MitarbKST,5)");
        dbe::Workspace& ws = dbe::workspace();
        const int udA = dbe::SELECT("UD"), zeA = dbe::SELECT("ZE"), bzA = dbe::SELECT("BZ");
        dbe::WorkArea& ud = ws.area(udA);
        dbe::WorkArea& ze = ws.area(zeA);
        dbe::WorkArea& bz = ws.area(bzA);
        // The relation below seeks in BZ's active order, so the order has to be set before ZE
        // moves.
        bz.ordSetFocus(3);
        ze.ordSetFocus(1);
        const std::string rel = "substr(B,1,4)";
        ze.clearRelations();
        ze.setRelation(bzA, xb::compile(rel), rel);
        ze.goTop();
        // The UD area is shared with the rest of the program, so its record is remembered here and
        // put back after the walk.
        const int64_t udRec = ud.recNo();
        dbe::DBSELECTAREA(udA);
        ud.goTop();
        count = 0;
        // Mind the crossed names: withCost opens the employee's rate, which feeds Wert, and
        // withValue the subject's price, which feeds Kosten. Without the right the factor is 0, so
        // the table itself holds no hidden amount.
        const bool withCost = mayWert(), withValue = mayKosten();
        while (!ud.eof() && !stopped) {
            // The system record is no employee, and only the employees the
            // user may see are summed.
            if (ud.get("ID").str() != "////" && userCond.holds(udA) && app::uErlaubt(false, udA, false)) {
                setStatus(status, xb::alltrim(ud.get("NAME").str()) + " " + ud.get("VORNAME").str());
                const std::string user = UCod(ud.get("B").num());
                // Bounds of one user's bookings: the user code followed by the date code of the
                // first and of the last day.
                const std::string lower = user + DCOD(dFrom), upper = user + DCOD(dTo);
                const double empKst = ud.get("KST").num(), rate = withCost ? ud.get("MK1").num() : 0.0;
                // The booking helpers read the selected area, so ZE must be selected during this
                // walk and UD again after it.
                dbe::DBSELECTAREA(zeA);
                // Order 1 runs from late to early. The soft seek lands on the user's latest
                // booking within the upper bound, and skipping forward goes back in time until a
                // code falls below the lower bound.
                ze.seek(Value(upper), true);
                while (!ze.eof()) {
                    const std::string k = ZBUUDTCODAN();
                    if (k < lower || k > upper) break;
                    // BZ has followed ZE through the relation, so this is the cost centre of the
                    // current booking's subject.
                    const double subjKst = bz.get("KST").num();
                    // Work within the employee's own cost centre needs no transfer: for an
                    // employee of 100, a subject of 200 gives a line and a subject of 100 does
                    // not. A booking with either time code blank is left out too.
                    if (subjCond.holds(bzA) && subjKst != empKst && !xb::alltrim(ZBUAZCOD()).empty() &&
                        !xb::alltrim(ZBUEZCOD()).empty()) {
                        ++count;
                        const auto key = std::make_pair(subjKst, empKst);
                        auto at = lineOf.find(key);
                        if (at == lineOf.end()) {
                            at = lineOf.emplace(key, lines.size()).first;
                            lines.push_back(TransferSumLine{subjKst, empKst, {}, 0, 0, 0});
                        }
                        addTo(lines[at->second], ZEITas(ZBUENDZ(), "-", ZBUANFZ()), rate,
                              withValue ? bz.get("PW1").num() : 0.0);
                    }
                    // A broken condition has already shown its message and would answer false for
                    // the remaining bookings, so this loop and then the one over the users are
                    // left.
                    if (subjCond.failed()) break;
                    ze.skip(1);
                }
                dbe::DBSELECTAREA(udA);
            }
            if (userCond.failed() || subjCond.failed()) break;
            ud.skip(1);
        }
        ud.goTo(udRec);
        // After a broken condition the collected lines are incomplete, so they are not written at
        // all.
        if (!stopped && !userCond.failed() && !subjCond.failed() && !writeLines(alias, lines)) {
            Fehler(oDlg, llr("IC_ERROR"), llr("IC_ADDRECERROR"));
            stopped = true;
        }
    }
    // The status change's end text would name a status change here.
    setStatus(status, llr("KSTFERTIG") + ". " + llr("KSTANZDAT") + ": " + xb::alltrim(xb::str(double(count), 10)));
    // A run without bookings counts as a failure too, which keeps the caller from opening an empty
    // preview.
    const bool ok = made && count > 0 && !stopped && !userCond.failed() && !subjCond.failed();
    if (made && !ok) {
        // After a failed write the close cannot store the last row either:
        // the area is closed all the same, and the files go with a second call.
        auto drop = [&] {
            return xb::guarded([&] { TK_USE(false, file, area, alias); return true; },
                               [](const xb::XbError&) { return false; });
        };
        if (!drop()) drop();
        clearZeRelation();
    }
    return ok;
}

// Prints the table named in TK_AL and closes it, also when no printer is set up or the user backs
// out of the file choice. With lChoose the user picks one of the KUL*.LST projects; otherwise
// KUL.LST is used.
void KulDrucken(bool lPreview, bool lChoose) {
    // Padded to a fixed length because the file dialog writes the chosen path back into this
    // buffer.
    std::string mask = padded(c_UsrP + "KUL*.LST");
    const std::string standard = padded(c_UsrP + "KUL.LST");
    std::string id = "KUL.LST";
    XbpWindow* focus = SetAppFocus();
    xb::PrivateScope scope;
    xb::declarePrivate("nRet", Value(-1.0));
    const std::string alias = var("TK_AL");
    const int tk = alias.empty() ? 0 : dbe::SELECT(alias);
    auto closeTk = [&] {
        if (tk > 0) {
            dbe::DBSELECTAREA(tk);
            dbe::DBCLOSEAREA();
        }
        clearZeRelation();
        if (const int ze = dbe::SELECT("ZE"); ze > 0) dbe::DBSELECTAREA(ze);
    };
    if (NOSTDDPRINTER(Value(llr("A00TD0")), Value(llr("A00TD1"))) || tk == 0) {
        closeTk();
        return;
    }
    const std::vector<std::pair<std::string, std::string>> vars = {
        {"ProjektAuswahl", "C"}, {"MitarbAuswahl", "C"}, {"CtoD(vonDatum)", "D"}, {"CtoD(bisDatum)", "D"},
        {"AktUser", "C"}};
    dbe::DBSELECTAREA(tk);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const dbe::FieldSpec& f : dbe::dbStruct()) fields.push_back({f.name, std::string(1, f.type)});
    dbe::DBGOTOP();
    const double total = double(dbe::LASTREC());
    double printed = 0;
    if (!dbe::Eof()) {
        ReportJob job(true, false);
        const int h = job.handle;
        int nRet = 0;
        bool go = true;
        std::string path = standard;
        if (lChoose) {
            nRet = ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(llr("IC_LISTDEF")), ll::LL_PROJECT_LIST, mask, kPathBuffer);
            if (nRet == ll::LL_ERR_USER_ABORTED) go = false;
            else {
                path = mask;
                const std::string chosen = unpadded(mask);
                // The project is fetched by its bare name in capitals: a choice ending in
                // /kul2.lst gives KUL2.LST. Without a slash find_last_of returns npos, npos + 1
                // wraps to 0 and the whole text is taken.
                id = xb::upper(chosen.substr(chosen.find_last_of('/') + 1));
            }
        }
        if (go) {
            fetchProject(id);
            jobs::declare(false, vars);
            dbe::DBSELECTAREA(tk);
            declareSums(h, fields);
            ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
            ll::LLPRINTWITHBOXSTART(h, ll::LL_PROJECT_LIST, path, lPreview ? ll::LL_PRINT_PREVIEW : ll::LL_PRINT_NORMAL,
                                    ll::LL_BOXTYPE_CANCEL, 0, to1252(llr(lPreview ? "IC_VORSCHAU" : "IC_DRUCK")));
            if (lPreview) ll::LLPREVIEWSETTEMPPATH(h, TMPPFAD());
            nRet = ll::LLPRINT(h);
            const std::string progressText = to1252(llr("IC_FORTSCH"));
            dbe::DBSELECTAREA(tk);
            while (nRet == ll::LL_OK && !dbe::Eof()) {
                declareSums(h, fields);
                nRet = ll::LLPRINTFIELDS(h);
                ++printed;
                // A result other than 0 is taken as the user's cancel; the -1 set here ends the
                // printing and is handed to job.finish.
                if (ll::LLPRINTSETBOXTEXT(h, progressText, jobs::percent(printed, total)) != 0) {
                    OK(llr("IC_ABBRUCH"), llr("IC_DRUCKABBR"));
                    nRet = -1;
                    break;
                }
                dbe::DBSELECTAREA(tk);
                dbe::DBSKIP(1);
                // The line did not fit on the page: LLPRINT goes on to the next one and the line
                // is printed again. DBSKIP has already moved the table, but the values declared
                // for the earlier record stay in force until declareSums runs at the top of the
                // loop.
                while (nRet == ll::LL_WRN_REPEAT_DATA) {
                    ll::LLPRINT(h);
                    nRet = ll::LLPRINTFIELDS(h);
                }
            }
            job.finish(nRet, {.project = path, .preview = lPreview});
        }
    }
    // The report job lived in the block above and has ended by now, so its table can be closed.
    closeTk();
    if (focus) SetAppFocus(focus);
}

// Opens the designer on one of the list's projects. The sums table is opened here for its
// structure, from which the fields are declared, so the designer offers the same field names that
// KulDrucken fills.
void KulGestalten() {
    std::string mask = padded(c_UsrP + "KUL*.LST");
    std::string file = sumsFile();
    int area = 0;
    std::string alias;
    const std::string path = c_UsrP + "KUL.LST";
    // Version and content are taken before the designer runs, so that storeIfDesigned has the
    // earlier state to compare with.
    const std::string version = fetchProject("KUL.LST");
    const auto before = fileContent(path);
    bool designed = false;
    {
        ReportJob job(true, false);
        const int h = job.handle;
        const int kind = fileContent(path) ? ll::LL_PROJECT_LIST : ll::LL_PROJECT_LIST_NEW;
        if (ll::LLSELECTFILEDLGTITLEEX(h, 0, to1252(llr("IC_LISTDEF")), kind, mask, kPathBuffer) !=
            ll::LL_ERR_USER_ABORTED) {
            // Empties List & Label's field and variable lists before they are filled anew.
            ll::LLDEFINEFIELDSTART(h);
            ll::LLDEFINEVARIABLESTART(h);
            jobs::declare(false, {{"ProjektAuswahl", "C"},
                                  {"MitarbAuswahl", "C"},
                                  {"CtoD(vonDatum)", "D"},
                                  {"Ctod(bisDatum)", "D"},
                                  {"AktUser", "C"}});
            if (!TK_USE(true, file, area, alias)) {
                OK(llr("IC_ERROR"), llr("KSTDATNIOFF"));
                // Leaves before storeIfDesigned is reached, so nothing goes back to the store.
                return;
            }
            std::vector<std::pair<std::string, std::string>> fields;
            dbe::DBSELECTAREA(area);
            for (const dbe::FieldSpec& f : dbe::dbStruct()) fields.push_back({f.name, std::string(1, f.type)});
            declareSums(h, fields);
            ll::LLSETPRINTERDEFAULTSDIR(h, TMPPFAD());
            ll::LLDEFINELAYOUT(h, 0, to1252(llr("IC_DESIGN")), ll::LL_PROJECT_LIST, mask);
            TK_USE(false, file, area, alias);
            designed = true;
        }
    }
    // Only a design the designer saved goes back to the store.
    if (designed) jobs::storeIfDesigned("KUL.LST", version, path, before);
}

// ---- The dialog ------------------------------------------------------------------

KstUmbuDlg::KstUmbuDlg(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                       PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{588, 404}),
                size ? size : std::optional<Size>(Size{459, 244}),
                [&] {
                    // Added within the argument list, so that the base class already receives the
                    // font.
                    pp.emplace_back(XBP_PP_COMPOUNDNAME, xb::Value("8.Arial"));
                    return pp;
                }(),
                visible ? visible : std::optional<bool>(false)) {
    // The child controls are just set up here and come into being in create. Positions count from
    // the bottom left: the buttons sit at height 8, the status line at 180.
    taskList = true;
    setTitle("Neues Formular");
    XbpWindow* da = drawingArea();
    auto text = [da](Point p, Size s, const std::string& c, int opt = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER) {
        auto* l = new XbpStatic(da, nullptr, p, s);
        l->caption = xb::Value(c);
        l->options = opt;
        return l;
    };
    Status = text({150, 180}, {295, 22}, "Bitte geben Sie die Auswertungskriterien ein",
                  XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER);
    AuswKritRahmen = new XbpStatic(da, nullptr, Point{8, 50}, Size{437, 128});
    AuswKritRahmen->type = XBPSTATIC_TYPE_GROUPBOX;
    AuswKritRahmen->caption = xb::Value("Auswertungskriterien");
    UsrFldBez = text({20, 136}, {90, 22}, "Mitarbeiter");
    // One pixel larger on every side than the text SelUsr that lies on it: 290 by 24 against 288
    // by 22.
    SelUsrRa = new XbpStatic(da, nullptr, Point{119, 135}, Size{290, 24}, {{XBP_PP_BGCLR, xb::Value(GRA_CLR_PALEGRAY)}});
    SelUsrRa->type = XBPSTATIC_TYPE_FGNDRECT;
    SelUsr = text({120, 136}, {288, 22}, " Alle Mitarbeiter");
    BtnUsrWahl = new XbpPushButton(da, nullptr, Point{414, 136}, Size{22, 22});
    BtnUsrWahl->caption = xb::Value("M");
    BtnUsrWahl->tabStop = true;
    PrjFldBez = text({20, 104}, {90, 22}, "Projekte");
    BuBetreff = new DbComboBox(da, nullptr, Point{120, 104}, Size{198, 22});
    BuBetreff->tabStop = true;
    ZeitraumFldBez = text({20, 72}, {90, 22}, "Zeitraum");
    dVon = new XbpSLE(da, nullptr, Point{120, 72}, Size{80, 22});
    dVon->bufferLength = 10;
    dVon->tabStop = true;
    Bindestrich = text({204, 72}, {14, 22}, "-", XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER);
    dBis = new XbpSLE(da, nullptr, Point{222, 72}, Size{80, 22});
    dBis->bufferLength = 10;
    dBis->tabStop = true;
    UnTrennlinie = new XbpStatic(da, nullptr, Point{8, 40}, Size{437, 2});
    UnTrennlinie->type = XBPSTATIC_TYPE_RECESSEDLINE;
    BtnOK = new XbpPushButton(da, nullptr, Point{241, 8}, Size{100, 24});
    BtnOK->caption = xb::Value("Ok");
    BtnOK->tabStop = true;
    BtnCancel = new XbpPushButton(da, nullptr, Point{345, 8}, Size{100, 24});
    BtnCancel->caption = xb::Value("Abbruch");
    BtnCancel->tabStop = true;
    BtnCancel->activate = [this](const Value&, const Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, this); };
    // Until KstUmbLi puts its own handler in place, OK merely closes the dialog.
    BtnOK->activate = BtnCancel->activate;
}

// Creates the window before its controls, because they need an existing parent. The design button
// is not among them: KstUmbLi adds and creates it itself.
KstUmbuDlg& KstUmbuDlg::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, std::optional<PresParams> pp,
                               std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* w : std::initializer_list<XbpWindow*>{Status, AuswKritRahmen, UsrFldBez, SelUsrRa, SelUsr,
                                                           BtnUsrWahl, PrjFldBez, BuBetreff, ZeitraumFldBez, dVon,
                                                           Bindestrich, dBis, UnTrennlinie, BtnOK, BtnCancel})
        w->create();
    // Equal maximum and minimum sizes keep the user from resizing the dialog.
    const Size s = WINSIZEKORR(this);
    setSize(s);
    setMaxSize(s);
    setMinSize(s);
    show();
    return *this;
}

// The dialog is entered in gShown just before the event loop of KstUmbLi and taken out right after
// it.
KstUmbuDlg* shownTransferDialog() { return gShown.get(); }

// Runs the dialog from set-up to teardown. Both criteria start as .t., which Condition takes as a
// match for every record. The handlers capture them by reference; they are declared before the
// dialog and therefore outlive it.
void KstUmbLi(const std::string& cTitle) {
    XbpWindow* focusBefore = SetAppFocus();
    XbpWindow* main = SetAppWindow();
    xb::PrivateScope scope;
    declareTransferValues();
    std::string cUsrSelKrit = ".t.", cPrjSelKrit = ".t.";
    KstUmbuDlg d(AppDesktop(), main);
    d.setFontCompoundName("8.Arial CE");
    d.setTitle(cTitle);
    d.AuswKritRahmen->caption = Value(llr("KSTAUSW_RT"));
    d.UsrFldBez->caption = Value(llr("UDSDMITARB") + ":");
    d.SelUsr->caption = Value(" " + llr("IC_ALLEMA"));
    d.PrjFldBez->caption = Value(llr("KSTPROJEKT") + ":");
    d.ZeitraumFldBez->caption = Value(llr("TBUZEITR") + ":");
    d.Status->caption = Value(llr("KSTSTATUS"));
    d.BtnOK->caption = Value(llr("IC_OK_TN"));
    d.BtnCancel->caption = Value(llr("IC_ABBRUCH_TN"));
    d.BtnUsrWahl->caption = Value(22);
    const int udA = dbe::SELECT("UD"), bzA = dbe::SELECT("BZ");

    auto dateOf = [](const char* name) { return xb::ctod(xb::alltrim(var(name))); };
    d.BtnOK->activate = [&](const Value&, const Value&, XbpWindow*) {
        xb::setVariable("vonDatum", Value(xb::alltrim(d.dVon->editBuffer())));
        xb::setVariable("bisDatum", Value(xb::alltrim(d.dBis->editBuffer())));
        // Both dates must read as dates before the walk.
        for (XbpSLE* f : {d.dVon, d.dBis})
            if (!jobs::dateFieldOk(&d, f)) return;
        // Read a second time because the check was handed the field itself and may have changed
        // its text.
        xb::setVariable("vonDatum", Value(xb::alltrim(d.dVon->editBuffer())));
        xb::setVariable("bisDatum", Value(xb::alltrim(d.dBis->editBuffer())));
        // The table is printed only if KulErstellen left it open with sums in it; the list appears
        // as a preview of KUL.LST without a file choice.
        if (KulErstellen(&d, d.Status, cUsrSelKrit, cPrjSelKrit, dateOf("vonDatum"), dateOf("bisDatum")))
            KulDrucken(true, false);
        d.setModalState(XBP_DISP_APPMODAL);
    };
    d.BtnCancel->activate = [&d](const Value&, const Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, &d); };
    d.BtnUsrWahl->activate = [&](const Value&, const Value&, XbpWindow*) {
        std::string text = var("MitarbAuswahl");
        users::MitarbSuchen(&d, Value(llr("IC_MAAUSWAHL")), cUsrSelKrit, text, udA);
        xb::setVariable("MitarbAuswahl", Value(text));
        d.SelUsr->setCaption(" " + text);
    };
    d.oBtnDesign = new XbpPushButton(d.drawingArea(), nullptr, Point{4, 4}, Size{24, 24});
    d.oBtnDesign->caption = Value(14);
    d.oBtnDesign->tabStop = true;
    d.oBtnDesign->activate = [](const Value&, const Value&, XbpWindow*) { KulGestalten(); };
    for (XbpSLE* f : {d.dVon, d.dBis}) {
        f->setInputFocus = [f](const Value&, const Value&, XbpWindow*) {
            // Marks the whole text, the end being one past the last character: ten characters are
            // marked from 1 to 11. Typing then replaces the old date.
            f->setMarked(1, int(f->editBuffer().size()) + 1);
        };
        f->killInputFocus = [&d, f](const Value&, const Value&, XbpWindow*) {
            // On the way to Cancel the date is not checked, so an unfinished entry does not get in
            // the way of leaving.
            if (SetAppFocus() == d.BtnCancel) return;
            xb::setVariable("lGeaendert", Value(true));
            zDatum(f, Value(false));
        };
    }
    DbComboBox* cb = d.BuBetreff;
    cb->alias = "BZ";
    cb->GleicheVorhanden = false;
    // Supplies the combo box with the name of the subject BZ stands on, or an empty text when BZ
    // is closed or at its end.
    cb->dataLink = [](std::vector<Value>&) {
        const int bz = dbe::SELECT("BZ");
        if (bz <= 0) return Value(std::string());
        dbe::WorkArea& a = dbe::workspace().area(bz);
        return Value(a.eof() ? std::string() : xb::alltrim(a.get("BEZ").str()));
    };
    cb->killInputFocus = [&d, cb, bzA, udA, &cPrjSelKrit](const Value&, const Value&, XbpWindow*) {
        if (SetAppFocus() == d.BtnCancel) return;
        SubjectSelection sel;
        // Betreff works on a copy. Criterion and display text are taken over together when it
        // returns true; otherwise the earlier selection stands.
        sel.cPrjSelKrit = cPrjSelKrit;
        Value shown;
        xb::getVariable("ProjektAuswahl", shown);
        sel.ProjektAuswahl = shown.isText() ? shown.str() : std::string();
        if (Betreff(cb, &d, Value(double(bzA)), Value(double(udA)), Value(false), Value(false), Value(true), {}, {},
                    {}, &sel, {}, Value(true))) {
            cPrjSelKrit = sel.cPrjSelKrit;
            xb::setVariable("ProjektAuswahl", Value(sel.ProjektAuswahl));
        }
    };
    d.keyboard = [&d](const Value& mp1, const Value&, XbpWindow*) {
        if (!mp1.isNum()) return;
        const int key = int(mp1.num());
        if (key == xbeK_ESC) {
            PostAppEvent(xbeP_Close, {}, {}, &d);
        } else if (!PressFocusedButton(&d, key) && key == xbeK_ENTER && (SetAppFocus() == d.dVon || SetAppFocus() == d.dBis)) {
            // Enter in a date field runs the list as OK does; leaving the
            // field checks its date first.
            SetAppFocus(d.BtnOK);
            // If the focus is no longer on OK, the date field has not let go of it and the list is
            // not started.
            if (SetAppFocus() == d.BtnOK) PostAppEvent(xbeP_Activate, {}, {}, d.BtnOK);
        }
    };
    d.create(nullptr, nullptr, ZENTRPOS(&d, main ? main : AppDesktop()));
    // Centred a second time because create has changed the window's size since the first position
    // was worked out.
    d.setPos(ZENTRPOS(&d, main ? main : AppDesktop()));
    d.oBtnDesign->create();
    cb->setData(Value("*"));
    d.dVon->setData(Value(var("vonDatum")));
    d.dBis->setData(Value(var("bisDatum")));
    d.editControls = {d.dVon, d.dBis};
    d.setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(cb);
    app::setHelpTopic(&d, "kst_umbuch.htm");
    gShown.set(&d);
    // Another window's close event (a message window, a preview) is that
    // window's; only the dialog's own ends the loop.
    runModalEvents(10, [&d](ModalEvent& ev) {
        // A quit ends the loop without being handled here.
        if (ev.is(xbeP_Quit)) return false;
        ev.handle();
        return !ev.closes(&d);
    });
    // The dialog is a local object, so it is taken out of gShown before its life ends; otherwise
    // shownTransferDialog could hand out a pointer to a dead window.
    gShown.clear();
    d.setModalState(XBP_DISP_MODELESS);
    DlgEnde(&d, focusBefore);
}

}  // namespace pyx::reports
