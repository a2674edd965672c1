/*
 * Evaluates time bookings per subject and employee into a temporary table UG and sums their time,
 * cost and value. UGAermit opens UG, selects the subjects for a name pattern, lets one of three
 * walks run over the bookings in ZE, and repeats the walk for earlier periods while the start date
 * lies before the loaded one. The walks add to sums in memory, which are written into the UG rows
 * only after the last pass. The helpers share the areas UD, BZ, ZE and UG through
 * ProjectReportState, so initState has to run first and dropUG releases UG. The totals also go
 * through named program variables.
 */
#include "reports/project/evaluation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/appsys.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "common/sections.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/yearfiles.h"
#include "records/zebook.h"
#include "reports/journals/jobhelp.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "users/lookups.h"
#include "users/subjectsel.h"

namespace pyx::reports::project {

using xb::Value;

namespace {

// A variable that is missing or not text counts as "0:00", so the time arithmetic gets a valid
// value.
std::string textVar(const char* name) {
    Value v;
    return xb::getVariable(name, v) && v.isText() ? v.str() : std::string("0:00");
}
double numVar(const char* name) {
    Value v;
    return xb::getVariable(name, v) && v.isNum() ? v.num() : 0.0;
}
// An existing variable is assigned; only when that fails is a private one declared under the name.
void setVar(const char* name, const Value& v) {
    if (!xb::setVariable(name, v)) xb::declarePrivate(name, v);
}

double hours(const std::string& t) { return ZEITnDEZ(xb::alltrim(t)); }
std::string addTime(const std::string& a, const std::string& b) {
    return ZEITas(xb::alltrim(a), "+", xb::alltrim(b));
}

// "7:45" gives 7 * 60 + 45 = 465; a text without a colon, such as an empty one, gives 0.
long minutesOf(const std::string& hhmm) {
    const std::string t = xb::alltrim(hhmm);
    const size_t colon = t.find(':');
    if (colon == std::string::npos) return 0;
    return std::atol(t.substr(0, colon).c_str()) * 60 + std::atol(t.substr(colon + 1).c_str());
}

// "h:mm" as ZEITas writes it: hours unpadded, "-" in front when negative.
std::string formatMinutes(long m) {
    // The sign is taken off first because / and % would both carry it: -75 becomes 75 and is
    // written as "-1:15".
    const bool neg = m < 0;
    if (neg) m = -m;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%ld:%02ld", neg ? "-" : "", m / 60, m % 60);
    return buf;
}

}  // namespace

Totals Totals::load() {
    Totals t;
    t.istZ = textVar("PrIstZ");
    t.sollZ = textVar("PrSollZ");
    t.istGW = numVar("PrIstGW");
    t.sollSMW = numVar("PrSollSMW");
    t.sollGW = numVar("PrSollGW");
    t.kosten = numVar("PrKosten");
    return t;
}

// Writes the same six names that load reads, so figures survive between an evaluation and a later
// display.
void Totals::store() const {
    setVar("PrIstZ", Value(istZ));
    setVar("PrSollZ", Value(sollZ));
    setVar("PrIstGW", Value(istGW));
    setVar("PrSollSMW", Value(sollSMW));
    setVar("PrSollGW", Value(sollGW));
    setVar("PrKosten", Value(kosten));
}

// Two independent rights as bits: right 51 adds 1 and right 52 adds 2, so the result runs from 0
// to 3.
int rightsValue() {
    return (app::zErlaubt(51, 3, Value(false)) ? 1 : 0) + (app::zErlaubt(52, 3, Value(false)) ? 2 : 0);
}

void initState(ProjectReportState& s) {
    s.UD = dbe::SELECT("UD");
    s.BZ = dbe::SELECT("BZ");
    s.ZE = dbe::SELECT("ZE");
    // 0 means that no UG table is open; dropUG relies on it.
    s.UG = 0;
    s.UGADatei = c_TmpP + xb::alltrim(c_UsrID) + "_PB";
    s.nDauFldLae = 9;
}

// Matches greedily and goes back only to the last "*". For "A*C" against "ABCC" the star first
// takes "B", the C matches too early, and the star is then widened to "BC" so that the last C
// fits. Case counts, so callers pass both texts in upper case.
bool wildMatch(std::string_view p, std::string_view t) {
    size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == '*') {
            // The star starts out matching nothing; mark is where the text after it begins.
            star = pi++;
            mark = ti;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more character and the rest of the pattern is
            // tried again from there.
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Stars left over at the end match nothing, so only other leftover characters make the match
    // fail.
    return pi == p.size();
}

// The condition runs while the area stands on the record found, so callers also use it to read
// fields. Order, record and selected area are put back before returning, which means that values
// have to be copied inside the condition. An empty condition only tests that the number exists.
bool GILTDS(int nArea, double nNr, const std::function<bool(dbe::WorkArea&)>& cBedingung) {
    const int before = dbe::SELECT();
    dbe::WorkArea& bz = dbe::workspace().area(nArea);
    const int order = bz.ordSetFocus(1);
    const int64_t rec = bz.recNo();
    bool ok = bz.seek(Value(nNr), false) && (!cBedingung || cBedingung(bz));
    bz.ordSetFocus(order);
    bz.goTo(rec);
    dbe::DBSELECTAREA(before);
    return ok;
}

// Only the end date has to lie in the loaded period. The start date may be earlier, since UGAermit
// then goes back through earlier periods.
bool periodAccepted(xb::Date vDt, xb::Date bDt) {
    return !vDt.empty() && !bDt.empty() && bDt >= PeriADat && bDt <= PeriEDat && vDt <= bDt;
}

std::string periodMessage() {
    return llr("NUAKTPER_I") + kCRLF + "( " + xb::dtoc(PeriADat) + " - " + xb::dtoc(PeriEDat) + " )";
}

void dropUG(ProjectReportState& s) {
    if (s.UG <= 0) return;
    const int before = dbe::SELECT();
    std::string file = s.UGADatei + ".DBF";
    int area = s.UG;
    TF_USE(false, file, &area);
    s.UG = 0;
    // The former selection is restored unless it was the UG area itself, which has just been
    // closed.
    if (before != area) dbe::DBSELECTAREA(before);
}

namespace {

// One run of the evaluation with everything its walks share.
class Run {
public:
    Run(ProjectReportState& d, bool lSoll, bool lMitStatus, double von, double bis)
        : d_(d), lSoll_(lSoll), mitStatus_(lMitStatus), von_(von), bis_(bis) {}

    // Held by reference, so the state has to outlive the run; UGAermit sets the area number in it
    // before a walk uses ug().
    ProjectReportState& d_;
    bool lSoll_, mitStatus_;
    double von_, bis_;
    int nRecht = 0;
    Totals t;
    bool found = false;
    // Bookings refused by admitted(); reported in one message at the end.
    int open = 0;
    // All subjects and all employees. Access to a subject is then checked when its first row is
    // made, not in a selection beforehand.
    bool modeA = false;
    std::string fromCode, toCode, todayCode, now;
    std::map<double, bool> employeeOk;  // per employee number: may be seen and is chosen
    double lastEmployee = -1;             // the walks meet an employee's bookings one after another
    bool lastEmployeeOk = false;
    // The sums of the rows while the walks run: by subject and employee
    // (all employees) or by subject (one employee).
    struct Acc {
        // Record number of the row in UG, by which flush() finds it again.
        int64_t rec = 0;
        // Whole minutes, so long sums of times gather no rounding error.
        long minutes = 0;
        double count = 0, cost = 0;
        // Set by walkC only; 0 tells flush() to leave field B as it is.
        double employee = 0;
        // Rows without a booking stay false and keep an empty DAUER, by which UGAermit later
        // recognises and deletes them.
        bool touched = false;
    };
    struct PairHash {
        size_t operator()(const std::pair<double, double>& k) const {
            // The multiplication makes the order of the pair count, so subject 5 with employee 7
            // does not simply share the hash of 7 with 5.
            return std::hash<double>()(k.first) * 0x9E3779B97F4A7C15ull ^ std::hash<double>()(k.second);
        }
    };
    std::unordered_map<std::pair<double, double>, Acc, PairHash> pairRows;
    std::map<double, Acc> subjectRows;
    // Has to be cleared whenever another period is loaded, because the rate of a subject may
    // differ there.
    std::map<double, double> pw1;  // per subject of the current pass's year
    long istMin = 0;
    xb::ExprPtr usrCrit;
    // Keeps a failing criterion from raising a message box for each further employee.
    bool critFailed = false;

    dbe::WorkArea& area(int n) { return dbe::workspace().area(n); }
    dbe::WorkArea& ug() { return area(d_.UG); }
    dbe::WorkArea& bz() { return area(d_.BZ); }
    dbe::WorkArea& ze() { return area(d_.ZE); }
    dbe::WorkArea& ud() { return area(d_.UD); }

    bool statusPasses(dbe::WorkArea& s) const {
        const double r = s.get("REIHUNG").num();
        // A lower bound not below the upper one means exactly that status: 2 to 5 takes 2, 3, 4
        // and 5, while 3 to 3 or 5 to 2 takes only 3 or only 5.
        return von_ >= bis_ ? r == von_ : r >= von_ && r <= bis_;
    }
    // The access rule of the selection for the subject record of s.
    static bool mayEvaluate(dbe::WorkArea& s) {
        // The grounds are tried in turn and the first that holds is enough: the supervisor flag,
        // the general right, the group check, and last the user being the one entered in BV.
        Value sup;
        if (xb::getVariable("Supervisor", sup) && sup.isLogical() && sup.logical()) return true;
        if (app::zErlaubt(42, 3, Value(false))) return true;
        if (app::MebbUg(app::variableNumber("vUserGZ1"), app::variableNumber("vUserGZ2"), app::variableNumber("vUserGZ3"),
                   app::variableNumber("vUserGZ4"), s.number()))
            return true;
        return app::variableNumber("c_UsrNr", -1) == s.get("BV").num();
    }

    // Has to run once per subject, otherwise its planned time counts twice. A planned time of
    // "10:30" with a PW1 of 80 adds 10.5 * 80 = 840 to sollGW.
    void planned(dbe::WorkArea& s) {
        const std::string zs = xb::alltrim(s.get("ZS").str());
        t.sollZ = addTime(t.sollZ, zs);
        if (!zs.empty()) t.sollGW += hours(zs) * s.get("PW1").num();
    }
    // Average weighted by hours: 10 hours at 80 and 30 hours at 40 give 2000 / 40 = 50. Without
    // planned time it is 0, which avoids the division by zero.
    void recomputeAverage() {
        const double h = hours(t.sollZ);
        t.sollSMW = h != 0 ? t.sollGW / h : 0;
    }

    void figures() {
        if (!d_.wantsFigures()) return;
        t.istZ = formatMinutes(istMin);
        t.store();
        // The planned time is blanked in a copy only, so the running totals keep it.
        Totals shown = t;
        if (!lSoll_) shown.sollZ = "0:00";
        d_.showFigures(nRecht, shown);
    }

    // The current booking's two key fields, read once per record.
    struct Bk {
        // Field A holds user code (3), date code (4) and start time (2); field B holds subject
        // code (4) and end time (2).
        std::string a, b;
        bool eof = true;
        // The views point into a and b and become stale with the next load(); a code needed longer
        // has to be copied.
        std::string_view uc() const { return std::string_view(a).substr(0, 3); }
        std::string_view dc() const { return std::string_view(a).substr(3, 4); }
        std::string_view startCode() const { return std::string_view(a).substr(7, 2); }
        std::string_view endCode() const { return std::string_view(b).substr(4, 2); }
        std::string_view subjectCode() const { return std::string_view(b).substr(0, 4); }
    } cur;
    // Field positions of the booking table, taken when a walk begins.
    int posA = 0, posB = 0, posD = 0;
    // Has to run before the first load() of a walk, which reads the fields by these positions.
    void bindFields() {
        dbe::WorkArea& z = ze();
        posA = z.fieldPos("A");
        posB = z.fieldPos("B");
        posD = z.fieldPos("D");
    }
    void load() {
        dbe::WorkArea& z = ze();
        cur.eof = z.eof();
        // At the end of the table a and b keep the previous booking, so callers test eof before
        // using the codes.
        if (cur.eof) return;
        cur.a = z.get(posA).str();
        cur.b = z.get(posB).str();
        // Padding to full length keeps the substr calls in range and makes a missing time code
        // read as blank.
        cur.a.resize(9, ' ');
        cur.b.resize(9, ' ');
    }
    static bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

    // Decoded codes, each decoded once: times of day, subjects, user codes
    // and hourly rates (field D).
    // The codes are a few bytes, so their bytes are the keys.
    static uint32_t codeKey(std::string_view code) {
        // Up to four bytes fit, which covers the longest code used here. unsigned char keeps bytes
        // above 127 from being sign-extended; "AB" gives 0x4142.
        uint32_t k = 0;
        for (unsigned char c : code) k = k << 8 | c;
        return k;
    }
    std::vector<long> timeMin = std::vector<long>(65536, kUnknownTime);  // by the code's two bytes
    // A separate marker is needed because 0 is a real time, midnight.
    static constexpr long kUnknownTime = std::numeric_limits<long>::min();
    std::unordered_map<uint32_t, double> subjectNr, userNr;
    std::unordered_map<std::string, double> rateOf;
    long timeOf(std::string_view code) {
        long& m = timeMin[codeKey(code) & 0xFFFF];
        if (m == kUnknownTime) m = minutesOf(ZDEC(code));
        return m;
    }
    double subjectOf(std::string_view code) {
        auto it = subjectNr.find(codeKey(code));
        if (it == subjectNr.end()) it = subjectNr.emplace(codeKey(code), DECBEZNR(code)).first;
        return it->second;
    }
    double employeeOf(std::string_view code) {
        auto it = userNr.find(codeKey(code));
        if (it == userNr.end()) it = userNr.emplace(codeKey(code), double(Udec(code))).first;
        return it->second;
    }
    // The rate of the booking on which ZE stands.
    double rate() {
        const std::string d = ze().get(posD).str();
        auto it = rateOf.find(d);
        if (it == rateOf.end()) {
            // ZBuSSatz takes no argument and works on the selected area, so ZE is selected first.
            // Bookings with the same field D share one result.
            dbe::DBSELECTAREA(d_.ZE);
            it = rateOf.emplace(d, ZBuSSatz()).first;
        }
        return it->second;
    }

    // Admission: closed, or open and of today; the duration in minutes.
    bool admitted(long& dur) {
        if (blank(cur.startCode())) return false;
        const long start = timeOf(cur.startCode());
        if (!blank(cur.endCode())) {
            dur = timeOf(cur.endCode()) - start;
            return true;
        }
        if (cur.dc() != todayCode) return false;
        // A booking started after now has run for no time yet.
        dur = std::max(0L, minutesOf(now) - start);
        return true;
    }

    double pw1Of(double nr) {
        auto it = pw1.find(nr);
        if (it != pw1.end()) return it->second;
        // Moves BZ to order 1 and to another record, so it must not run while a caller is still
        // reading BZ. An unknown subject is remembered with 0.
        dbe::WorkArea& s = bz();
        s.ordSetFocus(1);
        const double v = s.seek(Value(nr), false) ? s.get("PW1").num() : 0.0;
        pw1.emplace(nr, v);
        return v;
    }

    // Adds a booking of dur minutes to the row's sums, which are written
    // into UG once at the end.
    void add(Acc& row, long dur, double rate, double subject) {
        // Hours are needed only for the money: 90 minutes at a rate of 40 are 1.5 * 40 = 60 of
        // cost. istGW uses the PW1 of the subject instead of the booking's rate.
        const double h = dur / 60.0;
        row.minutes += dur;
        row.count += 1;
        row.cost += h * rate;
        row.touched = true;
        t.kosten += h * rate;
        t.istGW += h * pw1Of(subject);
        istMin += dur;
        found = true;
        figures();
    }

    // The sums into their UG rows.
    void flush() {
        dbe::WorkArea& u = ug();
        // The rows are reached by record number, so no index order is needed while writing.
        const int order = u.ordSetFocus(0);
        auto write = [&](Acc& a) {
            if (!a.touched) return;
            u.goTo(a.rec);
            // Right-aligned to the field width: with a width of 9, "1:30" gets five blanks in
            // front.
            u.put("DAUER", Value(xb::padl(formatMinutes(a.minutes), d_.nDauFldLae)));
            u.put("AnzBu", Value(a.count));
            u.put("Kosten", Value(a.cost));
            if (a.employee > 0) u.put("B", Value(a.employee));
            a.touched = false;
        };
        for (auto& [k, a] : pairRows) write(a);
        for (auto& [k, a] : subjectRows) write(a);
        u.unlock();
        u.ordSetFocus(order);
    }

    // Whether the employee of the booking may be taken in the all-employees
    // walks: the user may see him and he matches the chosen criterion.
    bool employeeTaken(double nr) {
        // The last answer is kept apart from the map because neighbouring bookings often have the
        // same employee; the map serves employees met again later or in another period.
        if (nr == lastEmployee) return lastEmployeeOk;
        lastEmployee = nr;
        auto it = employeeOk.find(nr);
        if (it != employeeOk.end()) return lastEmployeeOk = it->second;
        bool ok = false;
        dbe::WorkArea& u = ud();
        u.ordSetFocus(2);
        if (u.seek(Value(nr), false)) {
            ok = app::uErlaubt(false, d_.UD, false);
            if (ok && usrCrit) {
                const int before = dbe::SELECT();
                // The criterion is evaluated on the employee's record, so UD has to be the
                // selected area meanwhile. An error in it counts as not chosen.
                dbe::DBSELECTAREA(d_.UD);
                ok = xb::guarded([&] { return xb::eval(usrCrit).logical(); },
                                 [&](const xb::XbError& e) {
                                     if (!critFailed) Fehler(d_.window(), llr("IC_ERROR"), e.description);
                                     critFailed = true;
                                     return false;
                                 });
                dbe::DBSELECTAREA(before);
            }
        }
        employeeOk.emplace(nr, ok);
        return lastEmployeeOk = ok;
    }

    bool appendFailed(bool allEmployees) {
        // The text names the selected area, so this has to be called before the selection is
        // changed back from UG.
        const std::string text = llr("IC_ADDRECERROR") + xb::str(double(dbe::SELECT()), 2, 0);
        if (allEmployees)
            Fehler(d_.window(), llr("IC_ERROR"), text);
        else
            OK(llr("IC_ERROR"), text, Value(1), d_.window());
        return true;
    }

    // The booking of ZE into its row of the all-employees walks; true when
    // the walk moves on, false when a row was appended and the booking is to
    // be offered again.
    bool ALLEINUG() {
        // The first booking of a pair only creates the row and returns false; offered again, it
        // finds the pair in pairRows and is added there. So a booking is counted once, and the
        // adding stands in one place.
        const double subject = subjectOf(cur.subjectCode());
        const double emp = employeeOf(cur.uc());
        long dur = 0;
        if (!admitted(dur)) return true;
        auto it = pairRows.find({subject, emp});
        if (it != pairRows.end()) {
            add(it->second, dur, rate(), subject);
            return true;
        }
        // With a subject pattern the access was already checked when the subjects were selected,
        // so only modeA checks it here.
        auto passes = [&](dbe::WorkArea& s) { return (!mitStatus_ || statusPasses(s)) && (!modeA || mayEvaluate(s)); };
        if (!GILTDS(d_.BZ, subject, passes)) {
            dbe::DBSELECTAREA(d_.ZE);
            return true;
        }
        // ADD_REC appends to the selected area, so UG has to be selected before it.
        dbe::DBSELECTAREA(d_.UG);
        dbe::WorkArea& u = ug();
        if (!ADD_REC(15)) {
            appendFailed(true);
            dbe::DBSELECTAREA(d_.ZE);
            return true;
        }
        double rank = 0;
        // Looks the subject up once more only to copy its rank; the condition accepts any record.
        GILTDS(d_.BZ, subject, [&](dbe::WorkArea& s) {
            rank = s.get("REIHUNG").num();
            return true;
        });
        u.put("BEZ", Value(users::EBEZ(subject, d_.BZ)));
        u.put("REIHUNG", Value(rank));
        u.put("ID", Value(users::EUID(emp, d_.UD)));
        u.put("NR", Value(subject));
        u.put("B", Value(emp));
        pairRows[{subject, emp}] = Acc{u.recNo()};
        u.unlock();
        dbe::DBSELECTAREA(d_.ZE);
        return false;
    }

    // Offers the current booking to ALLEINUG, again after a new row.
    void offer() {
        // The employee is checked first, so bookings of people the user may not see are not
        // counted as open either.
        if (!employeeTaken(employeeOf(cur.uc()))) return;
        long dur = 0;
        if (!admitted(dur)) {
            ++open;
            return;
        }
        // Normally the second offer adds the booking after its row was made; the limit keeps the
        // loop from running on.
        for (int tries = 0; tries < 3 && !ALLEINUG(); ++tries) {
        }
    }

    // Order 1 runs from high to low user codes and, within an employee, from late to early dates.
    // Each employee is therefore entered at the end date and left once a booking is older than the
    // start date.
    void walkA() {
        bindFields();
        dbe::WorkArea& z = ze();
        z.ordSetFocus(1);
        z.goTop();
        dbe::DBSELECTAREA(d_.ZE);
        load();
        while (!cur.eof) {
            // A copy, because load() overwrites the text on which the view rests.
            const std::string uc(cur.uc());
            if (cur.dc() > toCode) {
                // Jumps over the bookings after the period instead of reading them one by one.
                z.seek(Value(uc + toCode), true);
                load();
            }
            while (!cur.eof && cur.uc() == uc && cur.dc() >= fromCode) {
                offer();
                z.skip(1);
                load();
            }
            const int nr = Udec(uc);
            if (nr <= 0) break;
            // A soft seek to the next lower number lands on the next employee who has bookings,
            // passing the rest of this one's.
            z.seek(Value(UCod(nr - 1)), true);
            load();
        }
    }

    // Takes the subjects from the rows that the selection put into UG and reads their bookings by
    // order 2, here with rising dates. The new rows per employee go into the same table while it
    // is being walked.
    void walkB() {
        bindFields();
        dbe::WorkArea& z = ze();
        dbe::WorkArea& u = ug();
        z.ordSetFocus(2);
        u.ordSetFocus(1);
        u.goTop();
        while (!u.eof()) {
            const double nr = u.get("NR").num();
            const std::string code = CODBEZNR(nr);
            z.seek(Value(code + fromCode), true);
            dbe::DBSELECTAREA(d_.ZE);
            load();
            while (!cur.eof && cur.subjectCode() == code && cur.dc() <= toCode) {
                offer();
                z.skip(1);
                load();
            }
            u.ordSetFocus(1);
            // Appending has moved UG and added rows with the same number. Seeking the next number
            // passes all of them: after subject 12 the search goes on at 13.
            u.seek(Value(xb::str(nr + 1, 8, 0)), true);
        }
    }

    // Walks the descending order 1 backwards, so the bookings of the one employee come with rising
    // dates from the start of the period.
    void walkC(const std::string& uc, bool allSubjects) {
        bindFields();
        dbe::WorkArea& z = ze();
        dbe::WorkArea& u = ug();
        z.ordSetFocus(1);
        const std::string start = uc + fromCode + ZCOD("00:00").value_or("  ");
        // Without an exact hit the soft seek stands on the next older booking, so one step back
        // reaches the first booking inside the period; past the end, the last record is taken.
        if (!z.seek(Value(start), true)) {
            if (z.eof())
                z.goBottom();
            else
                z.skip(-1);
        }
        const double emp = Udec(uc);
        dbe::DBSELECTAREA(d_.ZE);
        load();
        // Going backwards, the walk can run out at the top of the table, which load() does not
        // notice; hence the test of bof.
        while (!z.eof() && !z.bof() && cur.uc() == uc && cur.dc() <= toCode) {
            if (cur.dc() < fromCode) {
                z.skip(-1);
                load();
                continue;
            }
            long dur = 0;
            if (admitted(dur)) {
                const double subject = subjectOf(cur.subjectCode());
                const double rate = this->rate();
                auto it = subjectRows.find(subject);
                // Only with all subjects are rows made here. With a pattern the rows exist
                // already, and bookings on other subjects find none and are passed over.
                if (it == subjectRows.end() && allSubjects) {
                    double rank = 0;
                    std::string name;
                    auto passes = [&](dbe::WorkArea& s) {
                        if (!mayEvaluate(s) || (mitStatus_ && !statusPasses(s))) return false;
                        rank = s.get("REIHUNG").num();
                        name = s.get("BEZ").str();
                        // The planned time is added together with the new row, so further bookings
                        // on the subject do not add it again.
                        planned(s);
                        return true;
                    };
                    if (GILTDS(d_.BZ, subject, passes)) {
                        recomputeAverage();
                        dbe::DBSELECTAREA(d_.UG);
                        if (ADD_REC(15)) {
                            u.put("NR", Value(subject));
                            u.put("BEZ", Value(name));
                            u.put("REIHUNG", Value(rank));
                            u.put("B", Value(emp));
                            it = subjectRows.emplace(subject, Acc{u.recNo()}).first;
                            u.unlock();
                        } else {
                            appendFailed(false);
                        }
                    }
                }
                if (it != subjectRows.end()) {
                    it->second.employee = emp;
                    add(it->second, dur, rate, subject);
                }
                dbe::DBSELECTAREA(d_.ZE);
            } else {
                ++open;
            }
            z.skip(-1);
            load();
        }
    }
};

dbe::Structure ugStructure(int dauer) {
    return {{"BEZ", 'C', 48, 0},   {"ID", 'C', 4, 0},      {"NR", 'N', 8, 0},       {"B", 'N', 4, 0},
            {"DAUER", 'C', dauer, 0}, {"REIHUNG", 'N', 4, 0}, {"AnzBu", 'N', 8, 0}, {"Kosten", 'N', 14, 4}};
}

}  // namespace

// An empty cUsrCod means all employees. The result is true when at least one booking was counted;
// it is also false when UG cannot be opened or the employee criterion does not compile.
bool UGAermit(ProjectReportState& oDlg, const std::string& cBetreff, const std::string& cUsrCod, xb::Date vDt,
              xb::Date bDt, bool lSoll, bool lMitStatus, double nVonStatus, double nBisStatus) {
    Run run(oDlg, lSoll, lMitStatus, nVonStatus, nBisStatus);
    run.nRecht = rightsValue();

    // The pattern's search text.
    const size_t star = cBetreff.find('*'), quest = cBetreff.find('?');
    const std::string upperPat = xb::upper(cBetreff);
    std::string search;
    if (!cBetreff.empty() && cBetreff[0] == '*') {
        search = xb::alltrim(upperPat.substr(1));
        // "*AB*" means names containing "AB".
        while (!search.empty() && search.back() == '*') search.pop_back();
    } else if (star != std::string::npos) {
        search = upperPat.substr(0, star);
    } else {
        // Equal names without regard to case and surrounding blanks.
        search = xb::alltrim(upperPat);
    }
    run.t = Totals{};
    // Stored empty at once, so an early return leaves no figures of a former evaluation behind.
    run.t.store();

    std::string file = oDlg.UGADatei;
    int area = oDlg.UG;
    std::string alias = "UG";
    if (!TF_USE(true, file, &area, &alias, ugStructure(oDlg.nDauFldLae))) {
        Fehler(oDlg.window(), llr("IC_USEERROR"), llr("BZKODATFDT_I"));
        return false;
    }
    oDlg.UG = area;
    // Kept without an extension, since dropUG appends ".DBF" and the index files append "1" and
    // "2".
    oDlg.UGADatei = ENTFERW(file);

    const bool allSubjects = xb::alltrim(cBetreff) == "*";
    const bool allEmployees = cUsrCod.empty();
    dbe::WorkArea& bz = run.bz();
    dbe::WorkArea& ug = run.ug();

    if (!allSubjects) {
        // The subject selection, in name order.
        bz.ordSetFocus(2);
        const std::string wholePat = xb::alltrim(upperPat);
        // A leading wildcard leaves no beginning of a name to seek, so all subjects have to be
        // read.
        const bool scan = (!cBetreff.empty() && (cBetreff[0] == '*' || cBetreff[0] == '?'));
        auto accept = [&](bool checkStatusAfter) {
            if (!Run::mayEvaluate(bz)) {
                OK(llr("IC_ACHTUNG"), xb::alltrim(bz.get("BEZ").str()) + ": " + llr("IC_KEINZUGRIFF"), Value(1),
                   oDlg.window());
                return;
            }
            // The scan has tested the status before calling; the prefix search leaves it to this
            // line.
            if (checkStatusAfter && lMitStatus && !run.statusPasses(bz)) return;
            const Value bez = bz.get("BEZ"), nr = bz.get("NR"), rank = bz.get("REIHUNG");
            dbe::DBSELECTAREA(oDlg.UG);
            if (!ADD_REC(15)) {
                run.appendFailed(true);
                return;
            }
            ug.put("BEZ", bez);
            ug.put("NR", nr);
            ug.put("REIHUNG", rank);
            // Registers the row so that walkC finds it. With all employees it only names the
            // subject for walkB, gets no sums and is deleted at the end.
            run.subjectRows[nr.num()] = Run::Acc{ug.recNo()};
            ug.unlock();
            run.planned(bz);
        };
        if (scan) {
            for (bz.goTop(); !bz.eof(); bz.skip(1)) {
                const std::string name = xb::alltrim(xb::upper(bz.get("BEZ").str()));
                const bool match = quest != std::string::npos ? wildMatch(wholePat, name)
                                                               : name.find(search) != std::string::npos;
                if (!match || (lMitStatus && !run.statusPasses(bz))) continue;
                const int64_t rec = bz.recNo();
                accept(false);
                // Back to the matched record, so the skip goes on from there whatever accept did
                // to BZ.
                bz.goTo(rec);
            }
        } else {
            std::string prefix = search;
            // npos is the largest value, so min picks the wildcard that exists: "AB?D*" gives the
            // prefix "AB".
            if (quest != std::string::npos) prefix = upperPat.substr(0, std::min(star, quest));
            const bool positioned = prefix.empty() ? (bz.goTop(), !bz.eof()) : bz.seek(Value(prefix), false);
            if (positioned) {
                for (; !bz.eof(); bz.skip(1)) {
                    const std::string raw = xb::upper(bz.get("BEZ").str());
                    // In name order equal beginnings stand together, so the first other one ends
                    // the search.
                    if (raw.compare(0, prefix.size(), prefix) != 0) break;
                    const std::string name = xb::alltrim(raw);
                    bool match;
                    if (quest != std::string::npos)
                        match = wildMatch(wholePat, name);
                    else if (star != std::string::npos)
                        match = true;
                    else
                        match = name == wholePat;
                    if (!match) continue;
                    const int64_t rec = bz.recNo();
                    accept(true);
                    bz.goTo(rec);
                }
            }
        }
        run.recomputeAverage();
    }

    bz.ordSetFocus(1);
    dbe::DBSELECTAREA(oDlg.UG);
    // Number and employee are padded to fixed widths, so the text order equals the numeric one;
    // walkB and the final pass over the subjects depend on it.
    ug.ordCreate(oDlg.UGADatei + "1", "", "str(NR,8,0)+str(B,4,0)");
    ug.ordCreate(oDlg.UGADatei + "2", "", "upper(BEZ)+ID");
    ug.ordListClear();
    ug.ordListAdd(oDlg.UGADatei + "1");
    ug.ordListAdd(oDlg.UGADatei + "2");
    ug.ordSetFocus(1);

    // The relations look up by number and so need order 1 in BZ and order 2 in UD. They are set
    // again after a period change and at the end, since the walks and lookups switch orders.
    auto relate = [&] {
        ug.clearRelations();
        bz.ordSetFocus(1);
        ug.setRelation(oDlg.BZ, xb::compile("NR"), "NR");
        if (allEmployees) {
            run.ud().ordSetFocus(2);
            ug.setRelation(oDlg.UD, xb::compile("B"), "B");
        }
    };
    relate();

    // ".t." and an empty text both mean every employee, so nothing is compiled for them.
    if (allEmployees && xb::alltrim(oDlg.cUsrSelKrit) != ".t." && !xb::alltrim(oDlg.cUsrSelKrit).empty()) {
        run.usrCrit = xb::guarded([&] { return xb::compile(oDlg.cUsrSelKrit, sections::valuesOnly()); },
                                  [&](const xb::XbError& e) {
                                      Fehler(oDlg.window(), llr("IC_ERROR"), e.description);
                                      return xb::ExprPtr{};
                                  });
        if (!run.usrCrit) return false;
    }

    // The walks compare these codes as text with the date codes of the bookings, both ends
    // included.
    run.fromCode = DCOD(vDt);
    run.toCode = DCOD(bDt);
    // Today and now from the program's clock, as the bookings were made.
    xb::Date today;
    app::clockNow(today, run.now);
    run.todayCode = DCOD(today);
    run.modeA = allSubjects && allEmployees;

    // Remembered so that the user's period can be loaded again after going back.
    const xb::Date loaded = PeriADat;
    bool switched = false;
    for (;;) {
        if (run.modeA)
            run.walkA();
        else if (allEmployees)
            run.walkB();
        else
            run.walkC(cUsrCod, allSubjects);
        if (!(vDt < PeriADat)) break;
        // 360 days before the start falls into the preceding period: from 1 January 2024 it is 6
        // January 2023. If that cannot be loaded, the evaluation ends with what was found so far.
        if (!ZEUSENEU(xb::addDays(PeriADat, -360), oDlg.window())) break;
        switched = true;
        run.pw1.clear();
    }
    // Only now, because the sums of a row run on over all periods.
    run.flush();
    run.t.istZ = formatMinutes(run.istMin);

    // End.
    if (!allSubjects) {
        ug.ordSetFocus(0);
        // The record numbers are collected first, so deleting does not disturb the pass through
        // the table.
        std::vector<int64_t> empty;
        for (ug.goTop(); !ug.eof(); ug.skip(1))
            if (xb::alltrim(ug.get("DAUER").str()).empty()) empty.push_back(ug.recNo());
        for (int64_t r : empty) {
            ug.goTo(r);
            ug.rlock();
            ug.del();
            ug.unlock();
        }
        ug.ordSetFocus(1);
    }
    if (switched && PeriADat != loaded) {
        // Loading the period again comes before the planned times of modeA are read, so these are
        // taken from the user's period.
        ZEUSENEU(loaded, oDlg.window());
        relate();
    }
    if (run.modeA && run.found) {
        ug.ordSetFocus(1);
        // In order 1 the rows of a subject are neighbours, so comparing with the last number adds
        // its planned time once, however many employees booked on it.
        double last = -1;
        for (ug.goTop(); !ug.eof(); ug.skip(1)) {
            const double nr = ug.get("NR").num();
            if (nr == last) continue;
            last = nr;
            GILTDS(oDlg.BZ, nr, [&](dbe::WorkArea& s) {
                run.planned(s);
                return true;
            });
        }
        run.recomputeAverage();
    }
    relate();
    ug.ordSetFocus(1);
    ug.goTop();
    // The final totals are stored even when no display took place during the walk.
    run.t.store();
    if (run.open > 0)
        OK(llr("IC_ACHTUNG"), xb::ltrim(std::to_string(run.open)) + " " + llr("IC_OFFENEBU"), Value(0),
           oDlg.window());
    return run.found;
}

}  // namespace pyx::reports::project
