/*
 * Lists the bookings that have no start, no end, or an end equal to the start, for chosen
 * employees within a range of days. ZE_Chk opens the employee table and repeats the parameter
 * dialog until it is left; each confirmed round goes through OFFBUCHSU, which opens the tables,
 * has OFFBUCHSCAN copy the faulty bookings to a temporary table, has OBUREPORT print that table,
 * and closes the tables again. The steps hand each other work area numbers, where 0 stands for an
 * area that is not open.
 */
#include "bookings/openbookings.h"

#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/genericprint.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/busy.h"
#include "users/lookups.h"
#include "users/paramdlg.h"
#include "users/selection.h"

namespace pyx {

namespace {

using xb::Value;

constexpr const char* kProject = "OBU1.LST";
constexpr const char* kTmpKey = "upper(ABTEILUNG) + upper(NAME)";
constexpr int kNameWidth = 25;
constexpr int kDateWidth = 8;
constexpr int kPicture = 134;

Value publicOr(const char* name, const Value& dflt) {
    Value v;
    return xb::getVariable(name, v) ? v : dflt;
}

xb::Date dateVar(const char* name) {
    const Value v = publicOr(name, Value(xb::today()));
    return v.isDate() ? v.date() : xb::today();
}

void setDateVar(const char* name, xb::Date d) {
    if (!xb::setPublic(name, Value(d))) xb::declarePublic(name, Value(d));
}

// The user id goes into a file name: nothing in it may leave the temporary
// directory or stand for more than one file.
bool plainIdPart(const std::string& id) {
    // Without an id the file would be named "_OB" alone, the same for all such users.
    if (id.empty() || id.find("..") != std::string::npos) return false;
    // Unsigned, as bytes above 0x7f could otherwise be negative, fall below 0x20 and be refused.
    for (unsigned char c : id) {
        if (c < 0x20 || c == 0x7f) return false;
        switch (c) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '.':
                return false;
            default:
                break;
        }
    }
    return true;
}

// The order settles bookings with several gaps: a missing start hides a missing end, and the codes
// are compared only when both times exist, so two blank times are not taken for zero length. 0
// means no fault.
int faultOfCurrent() {
    if (!EXZBUANFZAN()) return OBU_NOSTART;
    if (!EXZBUENDZAN()) return OBU_OPEN;
    if (ZBUAZCODAN() == ZBuEZCodAn()) return OBU_ZERO;
    return 0;
}

std::string title(const char* key) { return HKEXT(llr(key)); }

std::string countText(int n) { return xb::ltrim(xb::str(double(n), 10, 0)); }

}  // namespace

// OFFBUCHSCAN fills these columns by name, the index sorts on Abteilung and Name, and OBUREPORT
// finds the employee by Kennung. Datum is text cut to 8 characters, and Fehler has one digit, so
// the fault codes must stay below 10.
Structure obuStructure() {
    return {{"Abteilung", 'C', 18, 0}, {"Kennung", 'C', 4, 0}, {"Name", 'C', 36, 0}, {"Datum", 'C', 8, 0},
            {"Beginn", 'C', 5, 0},     {"Betreff", 'C', 48, 0}, {"Fehler", 'N', 1, 0}};
}

// ---- Tables ---------------------------------------------------------------------------

bool OBU_USE(bool lOpen, int& nBzArea, int& nZeArea, int& nTmpArea, std::string& cTmpFile) {
    if (lOpen) {
        // Cleared first, so that the closing call after a failure touches only what this call has
        // opened.
        nBzArea = nZeArea = nTmpArea = 0;
        cTmpFile.clear();
        bool ok = false;
        // Areas and aliases of their own: the program keeps ZE and BZ open.
        int bz = 0, ze = 0;
        OpenArgs bzArgs;
        bzArgs.cSelect = "3";
        bzArgs.nArea = &bz;
        bzArgs.cAlias = std::string("OBU_BZ");
        // The subjects of the period's year (the bookings are kept by period).
        if (BZ_USE(true, bzArgs) > 0) {
            nBzArea = bz;
            OpenArgs zeArgs;
            zeArgs.nArea = &ze;
            zeArgs.cAlias = std::string("OBU_ZE");
            if (!PeriName.empty()) zeArgs.cBase = PeriName;
            if (ZE_USE(true, zeArgs) > 0) {
                nZeArea = ze;
                dbe::DBSELECTAREA(ze);
                // Order 1 runs by employee and day from late to early; OFFBUCHSCAN depends on it.
                dbe::ordSetFocus(1);
                // B begins with the packed subject number, so the subject area follows each
                // booking.
                const std::string key = "substr(B,1,4)";
                dbe::DBSETRELATION(bz, xb::compile(key), key);
                const std::string id = xb::alltrim(c_UsrID);
                if (plainIdPart(id)) {
                    std::string file = c_TmpP + id + "_OB";
                    int tmp = 0;
                    std::string alias = "TMP";
                    // Another table under the alias must not end the check.
                    const bool made = xb::guarded([&] { return TF_USE(true, file, &tmp, &alias, obuStructure()); },
                                                  [](const xb::XbError&) { return false; });
                    if (made) {
                        nTmpArea = tmp;
                        cTmpFile = file;
                        // The index puts the list in order of department and name. If it cannot be
                        // built, the open counts as failed and the table just made is closed
                        // below.
                        ok = xb::guarded(
                            [&] {
                                dbe::DBSELECTAREA(tmp);
                                dbe::DBCREATEINDEX(ENTFERW(file) + c_ExtI, kTmpKey);
                                return true;
                            },
                            [](const xb::XbError&) { return false; });
                    }
                }
            }
        }
        if (ok) return true;
        // Closes whatever was opened before the step that failed and sets the numbers back to 0.
        OBU_USE(false, nBzArea, nZeArea, nTmpArea, cTmpFile);
        return false;
    }

    // The bookings go first, since their relation points into the subject area. An area closed
    // meanwhile has no alias and is passed over.
    if (nZeArea > 0 && !dbe::ALIAS(nZeArea).empty()) {
        dbe::DBSELECTAREA(nZeArea);
        dbe::DBCLEARRELATION();
        ZE_USE(false, {.nArea = nZeArea});
    }
    if (nBzArea > 0 && !dbe::ALIAS(nBzArea).empty()) BZ_USE(false, {.nArea = nBzArea});
    if (nTmpArea > 0 && !cTmpFile.empty()) TF_USE(false, cTmpFile, nTmpArea);
    nBzArea = nZeArea = nTmpArea = 0;
    return true;
}

// ---- The search ---------------------------------------------------------------------------

OpenBookingsScan OFFBUCHSCAN(int userArea, int zeArea, int tmpArea, const std::string& userCriterion, xb::Date from,
                             xb::Date to, const std::function<int(const std::string&, double)>& progress) {
    OpenBookingsScan out;
    // The condition compiled below reads CodVonDt by name, so the scope has to last until the scan
    // is over.
    xb::PrivateScope scope;
    Value& codVon = scope.declare("CodVonDt", Value(DCOD(from)));
    Value& aktKZ = scope.declare("aktKZ", Value(std::string()));
    (void)codVon;
    const xb::ExprPtr lower = xb::compile(from.empty() ? ".t." : "ZBuDtCodAn()>=CodVonDt");
    const xb::ExprPtr select = xb::compileCriterion(userCriterion);
    const std::string toCode = DCOD(to);

    dbe::DBSELECTAREA(userArea);
    dbe::DBGOTOP();
    const int64_t total = dbe::LASTREC();
    int64_t visited = 0;
    while (!dbe::Eof()) {
        const std::string id = dbe::fieldGet("ID").str();
        if (xb::alltrim(id) != "////" && xb::criterionHolds(select)) {
            const std::string user = UCod(dbe::fieldGet("B").num());
            aktKZ = Value(user);
            dbe::WorkArea& ud = dbe::workspace().area(userArea);
            std::string dept, name;
            bool named = false;  // read at the first fault: most employees have none
            dbe::DBSELECTAREA(zeArea);
            // The walk runs backwards in time. The seek lands on the employee's last booking of
            // the final day or, through soft seek, on the next earlier one. For 1 to 31 March with
            // the latest booking on the 28th, it starts there and ends at the first booking before
            // March or at another employee's.
            const bool soft = dbe::SETSOFTSEEK(true);
            dbe::DBSEEK(Value(user + toCode));
            dbe::SETSOFTSEEK(soft);
            while (!dbe::Eof() && ZBuUsrCodAn() == user && xb::criterionHolds(lower)) {
                if (const int fault = faultOfCurrent()) {
                    // Counted before the row is added, so that a failed ADD_REC shows as a
                    // difference between found and written.
                    ++out.found;
                    const std::string day = xb::dtoc(ZBuDatumAn()).substr(0, kDateWidth);
                    const std::string start = EXZBUANFZAN() ? ZBuAnfZAn() : std::string();
                    // The relation has already moved the subject area along with the booking. If
                    // that area is at its end, no subject matched and the column stays blank.
                    const int bz = dbe::DBRSELECT(1);
                    std::string subject;
                    if (bz > 0) {
                        dbe::WorkArea& b = dbe::workspace().area(bz);
                        if (!b.eof()) subject = b.get("BEZ").str();
                    }
                    if (!named) {
                        dept = ud.get("ABTEILUNG").str();
                        name = xb::alltrim(ud.get("NAME").str()) + " " + xb::alltrim(ud.get("VORNAME").str());
                        if (int(name.size()) < kNameWidth) name.resize(kNameWidth, ' ');
                        named = true;
                    }
                    dbe::DBSELECTAREA(tmpArea);
                    if (ADD_REC(5)) {
                        dbe::fieldPut("Abteilung", Value(dept));
                        dbe::fieldPut("Kennung", Value(id));
                        dbe::fieldPut("Name", Value(name));
                        dbe::fieldPut("Datum", Value(day));
                        dbe::fieldPut("Beginn", Value(start));
                        dbe::fieldPut("Betreff", Value(subject));
                        dbe::fieldPut("Fehler", Value(double(fault)));
                        // The table is this run's alone: one commit at the end.
                        dbe::DBUNLOCK();
                        ++out.written;
                    }
                    dbe::DBSELECTAREA(zeArea);
                }
                dbe::DBSKIP();
            }
            dbe::DBSELECTAREA(userArea);
        }
        dbe::DBSKIP();
        // Employees passed over by the criterion count too, since total covers the whole table: 50
        // of 200 records give 0.25.
        ++visited;
        if (progress) {
            const std::string next = dbe::Eof() ? std::string() : users::UsrName(userArea);
            // A result below 1 stops the scan. Rows written until then are kept, committed and
            // reported.
            if (progress(next, total > 0 ? std::min(1.0, double(visited) / double(total)) : 1.0) < 1) {
                out.cancelled = true;
                break;
            }
        }
    }
    if (out.written > 0) {
        dbe::DBSELECTAREA(tmpArea);
        dbe::DBCOMMIT();
    }
    dbe::DBSELECTAREA(userArea);
    // OBUREPORT looks employees up by KENNUNG, and that lookup uses the order left active here.
    dbe::ordSetFocus(1);
    return out;
}

void OBUREPORT(gui::XbpWindow* owner, const OpenBookingsScan& scan, int tmp, int userArea, const std::string& userText,
               xb::Date from, xb::Date to) {
    const Value captions = Value::array({Value(llr("IC_VORSCHAU_TN")), Value(llr("IC_DRUCKEN_TN")),
                                         Value(llr("IC_GESTALTEN_TN")), Value(llr("IC_ABBRUCH_TN"))});
    dbe::DBSELECTAREA(tmp);
    if (scan.found == 0) {
        INFO(owner, title("ZE06MP05_I"), llr("OFBUKEINE_I"));
    } else {
        // Rows that could not be written would make the list look complete.
        if (scan.written < scan.found) {
            std::string text = llr("OFBUNGESCHR_I");
            // With 12 found and 10 written, the text names 2 missing of 12.
            text = xb::strtran(text, "%1", countText(scan.found - scan.written));
            text = xb::strtran(text, "%2", countText(scan.found));
            Fehler(owner, title("ZE06MP05_I"), text);
        }
        if (scan.written > 0) {
            dbe::DBSELECTAREA(tmp);
            const std::string key = "KENNUNG";
            // Puts the employee's record beside each row during printing; going to the top
            // afterwards lines up the first pair.
            dbe::DBSETRELATION(userArea, xb::compile(key), key);
            dbe::DBGOTOP();
            TablePrintArgs a;
            a.oOwner = owner;
            a.lVorschau = Value(true);
            a.lAusgabewahl = true;
            a.cVorlage = kProject;
            const Value sup = publicOr("Supervisor", Value(false));
            a.lGestaltbar = sup.isLogical() && sup.logical();
            a.cBerichtname = llr("OFBUBOX_FT");
            a.cTitel = userText;
            a.cUntertitel = xb::dtoc(from) + " - " + xb::dtoc(to);
            a.cFusszeile = xb::alltrim(vUserID) + " " + xb::dtoc(xb::today()) + " " + xb::timeOfDay();
            a.acBtnTxt = captions;
            ZDBAUSGABE(a);
            // The area is looked for first, as it may no longer be open after the output.
            if (dbe::workspace().findArea(tmp)) {
                dbe::DBSELECTAREA(tmp);
                dbe::DBCLEARRELATION();
            }
        }
    }
}

void OFFBUCHSU(gui::XbpWindow* owner, const std::string& cTitle, int userArea, const std::string& userCriterion,
               const std::string& userText, xb::Date from, xb::Date to) {
    const int selected = dbe::SELECT();
    int bz = 0, ze = 0, tmp = 0;
    std::string file;
    // A failed OBU_USE has closed its own areas, so only the caller's selection is put back.
    if (!OBU_USE(true, bz, ze, tmp, file)) {
        Fehler(owner, title("ZE06MP05_I"), llr("MALDATNIOEF"));
        dbe::DBSELECTAREA(selected);
        return;
    }

    OpenBookingsScan scan;
    {
        InArb busy(gui::AppDesktop(), owner);
        busy.create();
        busy.start(cTitle, "", Value(0));
        // ZE_Chk reads both back as the range to offer next time.
        setDateVar("u_vDt", from);
        setDateVar("u_bDt", to);
        scan = OFFBUCHSCAN(userArea, ze, tmp, userCriterion, from, to, [&busy](const std::string& name, double f) {
            return busy.zeige({}, name, Value(f));
        });
        busy.zeige({}, {}, Value(1.0));
        busy.destroy();
    }

    OBUREPORT(owner, scan, tmp, userArea, userText, from, to);
    OBU_USE(false, bz, ze, tmp, file);
    dbe::DBSELECTAREA(selected);
}

// ---- The dialog loop ---------------------------------------------------------------------

void ZE_Chk(gui::XbpWindow* owner) {
    // The shared parameter dialog has no help page of its own: F1 shows the check's.
    app::HelpTopicScope help("offenebuchungen.htm");
    gui::XbpWindow* focus = gui::SetAppFocus();
    const bool choose = app::zErlaubt(41, 2, Value(false));
    // Keeps the offered range from starting before the period or ending after it: a remembered 15
    // December becomes 1 January if the period starts there.
    const xb::Date from = std::max(PeriADat, dateVar("u_vDt"));
    const xb::Date to = std::min(PeriEDat, dateVar("u_bDt"));
    // The own bookings only: the id as a literal, never as code.
    std::string ownId = xb::alltrim(vUserID);
    // The comparison with == counts trailing blanks, so a short id is padded to four characters:
    // "AB" gets two blanks.
    ownId.resize(std::max<size_t>(ownId.size(), 4), ' ');
    const std::string ownCrit = "ID == " + users::critLiteral(ownId);
    // The dialog works on this array, and el reads it by position counted from 1: 2 and 3 are the
    // text and criterion for the employees, 8 and 9 the days, 12 the title. Moving an entry means
    // changing those reads.
    Value params = Value::array({
        Value(choose ? 2 : 1),
        Value(choose ? llr("IC_ALLEMA") : std::string()),
        Value(choose ? std::string(".t.") : ownCrit),
        Value(0),
        Value(llr("IC_ALLEPRO")),
        Value(".t."),
        Value(2),
        Value(from),
        Value(to),
        Value(PeriADat),
        Value(PeriEDat),
        Value(title("ZE06MP05_I")),
        Value(llr("OFBUTIT")),
        Value(llr("OFBUUNT")),
        Value(llr("IC_ABBRUCH_TN")),
        Value(llr("IC_OK_TN")),
    });
    const Value texts = Value::array(
        {Value(llr("MALMAGRUP_RT")), Value(""), Value(llr("TBUZEITR")), Value(llr("IC_MAAUSWAHL")), Value("")});

    int ud = 0;
    OpenArgs udArgs;
    udArgs.nArea = &ud;
    udArgs.cAlias = std::string("OBU_UD");
    if (UD_USE(true, udArgs) > 0) {
        // Whoever may not choose is shown the own name. If the search fails the text stays empty,
        // while the criterion still holds the list to the own id.
        if (!choose) {
            dbe::DBSELECTAREA(ud);
            if (users::UsrSuchM(users::US_ID, Value(vUserID), true)) (*params.arr())[1] = Value(users::UsrName(ud));
        }
        auto el = [&params](size_t i) { return (*params.arr())[i - 1]; };
        // The employee search offers only the employees the user may see.
        // Whoever may choose employees keeps the search in every repeated
        // dialog, also after picking a single one.
        for (;;) {
            if (choose) (*params.arr())[0] = Value(2);
            if (!users::UPDDlg(owner, ud, 0, params, texts, false, false, Value(kPicture))) break;
            OFFBUCHSU(owner, el(12).str(), ud, el(3).str(), el(2).str(), el(8).date(), el(9).date());
        }
        UD_USE(false, {.nArea = ud});
    }
    // The window that had the focus may have been closed meanwhile.
    if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
}

void registerOpenBookings() {
    app::registerEntry("ZE_Chk", [](app::EntryCall& c) {
        ZE_Chk(c.owner ? c.owner : gui::SetAppWindow());
        return Value();
    });
}

}  // namespace pyx
