/*
 * Prints a monthly attendance list with one row per employee and one cell per day. MoAnwLi runs
 * the parameter dialog and calls ALM_OPEN for each confirmed choice; ALM_OPEN opens the tables
 * through ALM_USE, creates the temporary table AM, lets MOANWNEU fill it and passes it to the
 * report. For a day, SYMBXZBU looks at the time bookings first and SYMBXTBU at the appointments if
 * those gave nothing. MonthAreas carries the work area numbers between them, and since the
 * functions change the selected area freely, each selects its own before use.
 */
#include "attendance/monthly.h"

#include <chrono>
#include <cstdio>

#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "models/daydef.h"
#include "models/feiertag.h"
#include "models/models.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "print/genericprint.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/busy.h"
#include "users/lookups.h"
#include "users/paramdlg.h"
#include "users/selection.h"

namespace pyx::attendance {

namespace {

using xb::Value;

constexpr int kPicture = 133;
constexpr const char* kProject = "ALM1.LST";

// Two digits on both sides of the colon let the times be compared as plain strings, as the frame
// tests in SYMBXZBU do.
std::string nowHHMM() {
    const int m = int(xb::clock().secondsSinceMidnight()) / 60;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", (m / 60) % 24, m % 60);
    return buf;
}

// Reads the subject on which BZ currently stands, so the relation from ZE must have moved it to
// the booking's subject first.
bool isAbsence(int bz) {
    dbe::WorkArea& s = dbe::workspace().area(bz);
    if (s.eof()) return false;
    return !s.get("WERT").logical() && s.get("LASB").num() > 0;
}

// The end of the current booking; an open one of today ends now (an
// employee clocked in is present, not unexplained).
std::string endOf(xb::Date day, xb::Date today, const std::string& now) {
    const std::string e = ZBuEndZAn();
    if (day == today && xb::alltrim(ZBuEZCodAn()).empty()) return now;
    return e;
}

// One booking's contribution; true when the pair is complete.
bool bookingRule(std::string& pair, int bz, const std::string& mark) {
    // The first place of the pair holds the presence mark, the second the absence symbol, and a
    // booking changes its own place only. With mark x, a work booking turns two blanks into "x "
    // and a later absence with symbol U makes it "xU", which is complete.
    if (isAbsence(bz)) {
        const char p1 = pair[0];
        pair = std::string(1, p1) + FZSYMBOL(Value(bz)).substr(0, 1);
        return p1 != ' ';
    }
    const char p2 = pair[1];
    pair = mark.substr(0, 1) + std::string(1, p2);
    return p2 != ' ';
}

// Only what a table name may hold: no separator, no "..".
bool plainIdPart(const std::string& id) {
    if (id.empty() || id.find("..") != std::string::npos) return false;
    // The unsigned type matters: isalnum is undefined for negative values, which bytes from 0x80
    // up would give as plain char.
    for (unsigned char c : id)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '$' || c == '#' || c >= 0x80)) return false;
    return true;
}

Value publicOr(const char* name, const Value& dflt) {
    Value v;
    return xb::getVariable(name, v) ? v : dflt;
}

}  // namespace

// The day before FolgeMo(start), so the end belongs to the period and the day count is the
// difference plus one.
xb::Date periodEnd(xb::Date start) { return xb::addDays(FolgeMo(start), -1); }

// Gives the two-place symbol of one day from the time bookings. The day rule in MP supplies the
// time frame; without a rule the frame is the whole day and a booking simply counts as presence.
// Leaves another area selected than it found.
std::string SYMBXZBU(const std::string& user, xb::Date day, const std::string& ruleKey, int ze, int bz, int mp,
                     const std::string& mark) {
    std::string frameStart = "00:00", frameEnd = "24:00", pair = "  ";
    bool night = false;
    if (!ruleKey.empty() && mp > 0) {
        dbe::DBSELECTAREA(mp);
        if (dbe::DBSEEK(Value(ruleKey), false)) {
            const std::string wv = xb::alltrim(dbe::fieldGet("WVON").str());
            const std::string wb = xb::alltrim(dbe::fieldGet("WBIS").str());
            // Each end of the frame has a substitute field for when the first one is blank: KVON
            // for the start, GBIS for the end.
            frameStart = wv.empty() ? xb::alltrim(dbe::fieldGet("KVON").str()) : wv;
            frameEnd = wb.empty() ? xb::alltrim(dbe::fieldGet("GBIS").str()) : wb;
            // A start later than the end means the frame runs past midnight, as with 22:00 to
            // 06:00.
            night = frameStart > frameEnd;
        }
    }
    const xb::Date today = xb::clock().today();
    const std::string now = nowHHMM();
    dbe::DBSELECTAREA(ze);
    const std::string key = user + DCOD(day);
    const bool found = dbe::DBSEEK(Value(key), false);
    // A booking that ends at or before the frame's start does not count, and the walk below stops
    // at the first one that does so.
    if (found && endOf(day, today, now) > frameStart) {
        // Without a rule the kind of booking is not examined, so an absence also gets the presence
        // mark here.
        if (ruleKey.empty()) {
            pair = mark.substr(0, 1) + " ";
        } else {
            // Stops as soon as both places are filled, since further bookings could add nothing.
            while (!dbe::Eof() && ZBUUDTCODAN() == key && endOf(day, today, now) > frameStart)
                if (bookingRule(pair, bz, mark)) break;
                else dbe::DBSKIP();
        }
    }
    // For a night frame whose own day has a booking but gave no symbol, the next day's bookings
    // that start before the frame's end are tried. With 22:00 to 06:00, a booking ending at 07:00
    // fails the string test above, but one starting at 00:00 on the next day counts.
    if (pair == "  " && night && found) {
        const xb::Date next = xb::addDays(day, 1);
        const std::string key2 = user + DCOD(next);
        dbe::DBSELECTAREA(ze);
        if (dbe::DBSEEK(Value(key2), false)) {
            for (; !dbe::Eof() && ZBUUDTCODAN() == key2; dbe::DBSKIP())
                if (ZBuAnfZAn() < frameEnd && bookingRule(pair, bz, mark)) break;
        }
    }
    return pair;
}

// Gives the day's symbol from the appointments, in the same two places: absence second, anything
// else first.
std::string SYMBXTBU(const std::string& user, xb::Date day, const std::string& ruleKey, bool freeDay, int se,
                     int bz) {
    std::string pair = "  ";
    dbe::DBSELECTAREA(se);
    // SE is sorted by user and end date, so soft seek finds his first appointment that ends on or
    // after the day.
    dbe::DBSEEK(Value(user + DCOD(day)), true);
    // That row may belong to the next user or start after the day; it covers the day only if both
    // tests hold. No further row is looked at.
    if (!dbe::Eof() && dbe::fieldGet("A").str().substr(0, 3) == user && TBuAnfDt() <= day) {
        dbe::WorkArea& s = dbe::workspace().area(bz);
        const bool found = !s.eof();
        // Without a day rule, a subject whose WERT is false is enough to count as absence; with
        // one, LASB must also be above 0.
        const bool absence =
            found && !s.get("WERT").logical() && (ruleKey.empty() || s.get("LASB").num() > 0);
        const std::string sym = found ? FZSYMBOL(Value(bz)).substr(0, 1) : std::string(" ");
        // An absence on a free day shows nothing, because no work was due.
        if (absence)
            pair = freeDay ? "  " : " " + sym;
        else
            pair = sym + " ";
    }
    return pair;
}

bool MOANWNEU(gui::XbpWindow* owner, const std::string& title, xb::Date start, const std::string& criterion,
              const MonthAreas& a) {
    InArb busy(nullptr, owner);
    busy.create();
    busy.start(title, "", Value(0));
    // Without right 24 at level 2 the list holds only employees for whom ISTBOSS accepts the
    // logged-in user.
    const bool all = app::zErlaubt(24, 2, Value(false));
    const double me = app::variableNumber("c_UsrNr", -1);
    const xb::Date end = periodEnd(start);
    const int days = int(xb::dateDiff(end, start)) + 1;
    const xb::Date today = xb::clock().today();
    const xb::ExprPtr crit = xb::compileCriterion(criterion);
    bool result = false, cancelled = false;

    dbe::DBSELECTAREA(a.ud);
    // Counts all records of the table, including those skipped later, and at least one so that the
    // progress division below cannot be by zero.
    const double total = double(std::max<int64_t>(1, dbe::LASTREC())) * days;
    double counter = 0;
    dbe::WorkArea& ud = dbe::workspace().area(a.ud);
    // The busy window is shown again at most ten times a second: drawing it
    // for every employee-day would cost many times the fill itself.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    // A result below 1 from the busy window means cancel; the flag stays set and both loops test
    // it. Between two drawings the last known state is returned.
    auto tick = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(100)) return !cancelled;
        last = now;
        if (busy.zeige({}, users::UsrName(a.ud), Value(std::min(1.0, counter / total))) < 1) cancelled = true;
        return !cancelled;
    };
    dbe::DBGOTOP();
    while (!ud.eof() && !cancelled) {
        dbe::DBSELECTAREA(a.ud);
        const double nr = ud.get("B").num();
        // The criterion is evaluated on the current UD record, which is why UD is selected at the
        // top of the loop.
        const bool skip = !ud.get("E").logical() || ud.get("UDK").logical() || !xb::criterionHolds(crit) ||
                          xb::alltrim(ud.get("ID").str()) == "////" || (!all && !app::ISTBOSS(me, nr, false, a.ud));
        if (skip) {
            // A skipped employee still adds his days, or the bar would never reach the total.
            counter += days;
            dbe::DBSELECTAREA(a.ud);
            dbe::DBSKIP();
            tick();
            continue;
        }
        result = true;
        const std::string user = UCod(nr);
        const std::string religion = ud.get("RELIGION").str();
        std::vector<std::string> defs;
        int mk = a.mk;
        const bool vary = MEHRMOD(start, end, a.ud, a.mk);
        // The definitions are used only if there is one for each day, so the index n - 1 below
        // stays in range.
        const bool model = MPP_DEF(start, end, defs, vary, false, a.ud, a.mo, a.mp, mk) && int(defs.size()) >= days;
        dbe::DBSELECTAREA(a.am);
        // When no row can be had in AM, the employee is left out and the walk goes on with the
        // next.
        if (!ADD_REC(10) && !LOCKED("A")) {
            counter += days;
            dbe::DBSELECTAREA(a.ud);
            dbe::DBSKIP();
            continue;
        }
        dbe::fieldPut("B", Value(nr));
        dbe::fieldPut("StartDatum", Value(start));
        for (int n = 1; n <= days && !cancelled; ++n) {
            const xb::Date d = xb::addDays(start, n - 1);
            const std::string desc = model ? defs[size_t(n - 1)] : std::string();
            // The first five characters of a definition are the key of the day rule in MP; a sixth
            // of "0" marks a free day.
            const bool freeDay = model && desc.size() >= 6 && desc[5] == '0';
            const std::string ruleKey = model ? desc.substr(0, 5) : std::string();
            std::string pair = "  ";
            // Days after today keep a blank symbol, since a missing booking there means nothing
            // yet.
            if (!(d > today)) {
                pair = SYMBXZBU(user, d, ruleKey, a.ze, a.bz, a.mp, "x");
                // Appointments are asked only when the time bookings gave nothing, so a real
                // booking wins over a planned one.
                if (pair == "  ") pair = SYMBXTBU(user, d, ruleKey, freeDay, a.se, a.bz);
                // A past or current working day with neither booking nor appointment is
                // unexplained and gets a question mark in the absence place.
                if (pair == "  " && model && !freeDay) pair = " ?";
            }
            // Two places for the symbols, one digit for the holiday and up to six characters of
            // the definition make at most nine, the width of the Tag fields in amStructure. A
            // present employee on an ordinary day without a definition gives "x 0".
            const std::string cell =
                pair + (Feiertag(d, religion, a.ft) ? "1" : "0") + (model ? desc.substr(0, 6) : std::string());
            dbe::DBSELECTAREA(a.am);
            dbe::fieldPut("Tag" + std::to_string(n), Value(cell));
            counter += 1;
            tick();
        }
        // AM is this run's alone: the row is released here, written to the
        // file once at the end (a flush per employee costs more than his row).
        dbe::DBSELECTAREA(a.am);
        dbe::DBUNLOCK();
        // The row just released may be only partly filled; the function then returns false, so it
        // is not printed.
        if (cancelled) break;
        dbe::DBSELECTAREA(a.ud);
        dbe::DBSKIP();
    }
    dbe::DBSELECTAREA(a.am);
    dbe::DBCOMMIT();
    // A cancel confirmed at the last update is honoured as well.
    if (busy.zeige({}, {}, Value(1.0)) < 1) cancelled = true;
    busy.destroy();
    return result && !cancelled;
}

// Opens or closes the seven tables of the fill. On success BZ follows both ZE and SE, so that
// SYMBXZBU and SYMBXTBU find the subject of the current row.
bool ALM_USE(bool lOpen, MonthAreas& a) {
    if (!lOpen) {
        auto shut = [](int& area, auto fn, bool related) {
            // A number above 0 whose alias is empty belongs to an area that is already closed; it
            // is only reset.
            if (area > 0 && !dbe::ALIAS(area).empty()) {
                if (related) {
                    dbe::DBSELECTAREA(area);
                    dbe::DBCLEARRELATION();
                }
                fn(false, OpenArgs{.nArea = area});
            }
            area = 0;
        };
        shut(a.bz, BZ_USE, false);
        shut(a.ze, ZE_USE, true);
        shut(a.se, SE_USE, true);
        shut(a.ft, FT_USE, false);
        shut(a.mo, MO_USE, false);
        shut(a.mp, MP_USE, false);
        if (a.mk > 0 && !dbe::ALIAS(a.mk).empty()) MK_USE(false, DateOpenArgs{.nArea = a.mk});
        a.mk = 0;
        return true;
    }
    // An exception during the open counts as a failure like a result of 0 or below. The area
    // number is handed out only on success, so the closing pass knows what to close.
    auto open = [](auto fn, const char* alias, bool period, int& out) {
        int area = 0;
        OpenArgs o;
        o.nArea = &area;
        o.cAlias = std::string(alias);
        if (period && !PeriName.empty()) o.cBase = PeriName;
        const int r = xb::guarded([&] { return fn(true, o); }, [](const xb::XbError&) { return -2; });
        if (r > 0) out = area;
        return r > 0;
    };
    // The chain stops at the first failure, and the areas not reached are not filled in.
    bool ok = open(BZ_USE, "ALM_BZ", true, a.bz) && open(ZE_USE, "ALM_ZE", true, a.ze) &&
              open(SE_USE, "ALM_SE", true, a.se) && open(FT_USE, "ALM_FT", false, a.ft) &&
              open(MO_USE, "ALM_MO", false, a.mo) && open(MP_USE, "ALM_MP", false, a.mp);
    if (ok) {
        // MK takes a date as its base and a different argument type, so it cannot go through the
        // lambda above.
        int area = 0;
        DateOpenArgs o;
        o.nArea = &area;
        o.cAlias = std::string("ALM_MK");
        if (!PeriADat.empty()) o.cBase = PeriADat;
        ok = xb::guarded([&] { return MK_USE(true, o); }, [](const xb::XbError&) { return -2; }) > 0;
        if (ok) a.mk = area;
    }
    if (ok) {
        ok = xb::guarded(
            [&] {
                dbe::DBSELECTAREA(a.bz);
                dbe::ordSetFocus(3);
                const std::string key = "substr(B,1,4)";
                for (int area : {a.ze, a.se}) {
                    dbe::DBSELECTAREA(area);
                    dbe::DBSETRELATION(a.bz, xb::compile(key), key);
                    // Setting a relation does not move the child by itself; going to the current
                    // record again brings BZ into step at once.
                    dbe::DBGOTO(dbe::RECNO());
                }
                return true;
            },
            [](const xb::XbError&) { return false; });
    }
    // Closes whatever did open, so a false result leaves none of the seven behind.
    if (!ok) ALM_USE(false, a);
    return ok;
}

Structure amStructure() {
    Structure s = {{"B", 'N', 4, 0}, {"StartDatum", 'D', 8, 0}};
    // There are always 31 day columns, whatever the month; in a shorter one MOANWNEU leaves the
    // last ones unfilled.
    for (int n = 1; n <= 31; ++n) s.push_back({"Tag" + std::to_string(n), 'C', 9, 0});
    return s;
}

// An id with characters unfit for a table name gives an empty name, and ALM_OPEN then makes no
// table.
std::string amFileName(const std::string& userId) {
    const std::string id = xb::alltrim(userId);
    if (!plainIdPart(id)) return {};
    return c_TmpP + id + "_AM";
}

std::string ownCriterion(const std::string& id) {
    std::string padded = xb::alltrim(id);
    // Blank padding to four characters lets a short id equal the field: "AB" is compared as "AB"
    // and two blanks.
    padded.resize(std::max<size_t>(padded.size(), 4), ' ');
    return "ID == " + users::critLiteral(padded);
}

void ALM_OPEN(gui::XbpWindow* owner, const std::string& title, bool lOpen, xb::Date start, int udArea,
              const std::string& criterion, const std::string& selection) {
    std::string file = amFileName(c_UsrID);
    const Value captions = Value::array({Value(llr("IC_VORSCHAU_TN")), Value(llr("IC_DRUCKEN_TN")),
                                         Value(llr("IC_GESTALTEN_TN")), Value(llr("IC_ABBRUCH_TN"))});
    // The caller's area is remembered here and selected again as the last step.
    const int selected = dbe::SELECT();
    bool result = false;
    int am = 0;
    bool made = false;
    dbe::DBSELECTAREA(udArea);
    dbe::ordSetFocus(4);
    MonthAreas a;
    if (lOpen && ALM_USE(true, a)) {
        std::string alias = "AM";
        if (!file.empty())
            made = xb::guarded([&] { return TF_USE(true, file, &am, &alias, amStructure()); },
                               [](const xb::XbError&) { return false; });
        if (made) {
            a.am = am;
            a.ud = udArea;
            dbe::DBSELECTAREA(udArea);
            // MOANWNEU walks UD in its current order, so this order decides the sequence of the
            // rows in AM.
            dbe::ordSetFocus(4);
            result = MOANWNEU(owner, title, start, criterion, a);
        }
        // Also when AM could not be made: nothing stays open.
        ALM_USE(false, a);
    } else if (lOpen) {
        gui::XbpDialog* od = dynamic_cast<gui::XbpDialog*>(owner);
        Fehler(owner, od ? od->getTitle() : std::string(), llr("MALDATNIOEF"));
    }
    if (owner && gui::isLive(owner)) gui::SetAppFocus(owner);
    // True only if at least one employee got through the selection and nothing was cancelled;
    // otherwise the message below replaces the print.
    if (result) {
        dbe::DBSELECTAREA(udArea);
        // AM's field B holds the user number and a relation seeks in the child's current order, so
        // UD goes to the order by user number before the relation is set.
        dbe::ordSetFocus(2);
        dbe::DBSELECTAREA(am);
        const std::string key = "B";
        dbe::DBSETRELATION(udArea, xb::compile(key), key);
        dbe::DBGOTOP();
        TablePrintArgs p;
        p.oOwner = owner;
        p.lVorschau = Value(true);
        p.lAusgabewahl = false;
        p.cVorlage = kProject;
        const Value sup = publicOr("Supervisor", Value(false));
        // A variable that is missing or not logical counts as false, so the layout stays locked.
        p.lGestaltbar = sup.isLogical() && sup.logical();
        p.cBerichtname = title;
        p.cTitel = vykMonth(start) + xb::str(double(xb::dateYear(start)), 5, 0);
        p.cUntertitel = selection;
        p.cFusszeile = xb::alltrim(vUserID) + " " + xb::dtoc(xb::today()) + " " + xb::timeOfDay();
        p.acBtnTxt = captions;
        ZDBAUSGABE(p);
        // The area may have been closed during the output, so it is looked up before its relation
        // is cleared.
        if (dbe::workspace().findArea(am)) {
            dbe::DBSELECTAREA(am);
            dbe::DBCLEARRELATION();
        }
    } else {
        Fehler(owner, title, llr("BUTKEINDAT"));
    }
    // Runs after the print, which reads from AM, and also when the fill failed or was cancelled.
    if (made) TF_USE(false, file, am);
    if (dbe::workspace().findArea(udArea)) {
        dbe::DBSELECTAREA(udArea);
        dbe::ordSetFocus(1);
    }
    dbe::DBSELECTAREA(selected);
}

// Entry point of the list: prepares the dialog's values, opens UD for as long as the dialog is in
// use and prints once per confirmation.
void MoAnwLi() {
    gui::XbpWindow* focus = gui::SetAppFocus();
    const bool r24 = app::zErlaubt(24, 2, Value(false));
    // Right 41 at level 2 also opens the choice of several employees, but the dialog is given
    // right 24 separately and MOANWNEU still filters by it.
    const bool many = r24 || app::zErlaubt(41, 2, Value(false));
    const xb::Date today = xb::clock().today();
    // The order of these values is fixed: the dialog receives them by position and the loop below
    // reads elements 2, 3, 8 and 12 back.
    Value params = Value::array({
        Value(many ? 2 : 1),
        Value(many ? llr("IC_ALLEMA") : vUserID),
        Value(many ? std::string(".t.") : ownCriterion(vUserID)),
        Value(0),
        Value(llr("IC_ALLEPRO")),
        Value(".t."),
        Value(1),
        Value(MOERSTER(today)),
        Value(std::min(PeriEDat, today)),
        Value(PeriADat),
        Value(xb::addDays(PeriEDat, 365)),
        Value(llr("MALTITL_FT")),
        Value(llr("MALSUBTITL")),
        Value(""),
        Value(llr("IC_ABBRUCH_TN")),
        Value(llr("IC_OK_TN")),
    });
    const Value texts = Value::array(
        {Value(llr("MALMAGRUP_RT")), Value(""), Value(llr("MALSTARTDT_RT")), Value(llr("IC_MAAUSWAHL")), Value("")});
    int ud = 0;
    OpenArgs o;
    o.nArea = &ud;
    o.cAlias = std::string("ALM_UD");
    if (UD_USE(true, o) <= 0) {
        if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
        return;
    }
    if (!many) {
        dbe::DBSELECTAREA(ud);
        // With a single employee, the selection text shows his name instead of the id, provided he
        // is found.
        if (users::UsrSuchM(users::US_ID, Value(vUserID), true)) (*params.arr())[1] = Value(users::UsrName(ud));
    }
    // Counts from 1 and reads the array afresh at each call, so it returns what stands there after
    // the dialog.
    auto el = [&params](size_t i) { return (*params.arr())[i - 1]; };
    gui::XbpWindow* app = gui::SetAppWindow();
    // The dialog comes back after each list with the values last used, until it returns false.
    while (users::UPDDlg(app, ud, 0, params, texts, true, r24, Value(kPicture)))
        ALM_OPEN(app, el(12).str(), true, el(8).date(), ud, el(3).str(), el(2).str());
    UD_USE(false, {.nArea = ud});
    if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
}

}  // namespace pyx::attendance
