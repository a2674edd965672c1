// The timesheet lines generated from the working-time model (TAGAUSMO,
// ESZVDS), with the boxes that tell a day it could not fill.
#include "timesheets/timesheetgen.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/appsys.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "models/models.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/lookups.h"

namespace pyx {

namespace {

dbe::WorkArea* live(int n) {
    if (n <= 0) return nullptr;
    dbe::WorkArea* a = dbe::workspace().findArea(n);
    return a && a->used() ? a : nullptr;
}

std::string userCodeOf(int UD_) { return UCod(dbe::workspace().area(UD_).get("B").num()); }

// n characters of a field's text from pos on, blank-padded.
std::string piece(const std::string& s, size_t pos, size_t n) {
    std::string out = pos < s.size() ? s.substr(pos, n) : std::string();
    out.resize(n, ' ');
    return out;
}
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The conversions the fitting makes again and again for the same few times
// and days, each made once. Times that do not convert are not kept.
struct Conversions {
    // The four digits of an "hh:mm" as the number hhmm, -1 for any other text.
    static int digits(const std::string& t) {
        if (t.size() != 5 || t[2] != ':') return -1;
        for (size_t i : {0u, 1u, 3u, 4u})
            if (t[i] < '0' || t[i] > '9') return -1;
        return (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[3] - '0') * 10 + (t[4] - '0');
    }
    // ZCOD: for digits its two characters straight away.
    static std::optional<std::string> code(const std::string& time) {
        if (digits(time) < 0) return ZCOD(time);
        return std::string{char((time[0] - '0') * 10 + (time[1] - '0') + 50),
                           char((time[3] - '0') * 10 + (time[4] - '0') + 33)};
    }
    const std::string& duration(const std::string& from, const std::string& to) {
        const int f = digits(from), t = digits(to);
        if (f < 0 || t < 0) return other = xb::padl(ZEITas(to, "-", from), 5);
        auto it = durations.find(f * 10000 + t);
        if (it == durations.end()) it = durations.emplace(f * 10000 + t, xb::padl(ZEITas(to, "-", from), 5)).first;
        return it->second;
    }
    const std::string& dateText(xb::Date d) {
        auto it = dates.find(d.jd);
        if (it == dates.end()) it = dates.emplace(d.jd, stzDateText(d)).first;
        return it->second;
    }
    std::unordered_map<int, std::string> durations;
    std::unordered_map<int64_t, std::string> dates;
    std::string other;
};

// The parts of a line that stay the same for one employee: name, user
// number and subject, as the employee on UD_ and the subject on BZ_ give
// them; the date text is kept for the day last asked.
struct LineParts {
    std::string plainName;  // as UsrName gives it
    std::string name;       // as makeTimesheetLine keeps them
    std::string subject;
    double userNr = 0, subjectNr = 0;

    void take(int UD_, int BZ_) {
        dbe::WorkArea& ud = dbe::workspace().area(UD_);
        dbe::WorkArea* bz = live(BZ_);
        const bool onSubject = bz && !bz->eof();
        plainName = users::UsrName(UD_, 0);
        name = xb::rtrim(plainName);
        subject = xb::rtrim(onSubject ? bz->get("BEZ").str() : std::string());
        userNr = ud.get("B").num();
        subjectNr = onSubject ? bz->get("NR").num() : 0;
    }
    // Appends the same line as makeTimesheetLine gives for these parts.
    void append(TimesheetList& list, Conversions& cv, xb::Date d, const std::string& from,
                const std::string& to) const {
        TimesheetLine& l = list.lines.emplace_back();
        l.name = name;
        l.dateText = cv.dateText(d);
        l.from = from;
        l.to = to;
        l.duration = cv.duration(from, to);
        l.subject = subject;
        l.userNr = userNr;
        l.subjectNr = subjectNr;
    }
};

// A booking of the day as the fitting compares it: the codes of its start
// and end (the end blank while the booking is open).
struct DayBooking {
    DayBooking(std::string s, std::string e) : start(std::move(s)), end(std::move(e)), from(key(start)), to(key(end)) {}
    std::string start, end;
    int from, to;  // the codes as numbers in the order of the codes
    bool open() const { return blank(end); }
    // A two-character code as a number that orders as the code does.
    static int key(const std::string& c) {
        return (c.size() > 0 ? int(static_cast<unsigned char>(c[0])) << 8 : 0) |
               (c.size() > 1 ? int(static_cast<unsigned char>(c[1])) : 0);
    }
};

// The bookings of one employee's day (key: user code and day code) in the
// order of ZE's first index, the latest first; ZE_ is selected afterwards.
std::vector<DayBooking> readDay(int ZE_, const std::string& key) {
    std::vector<DayBooking> out;
    dbe::DBSELECTAREA(ZE_);
    dbe::WorkArea& ze = dbe::workspace().area(ZE_);
    const int aPos = ze.fieldPos("A"), bPos = ze.fieldPos("B");
    for (ze.seek(xb::Value(key), true); !ze.eof(); ze.skip(1)) {
        const xb::Value a = ze.get(aPos);
        if (a.str().compare(0, key.size(), key) != 0 || a.str().size() < key.size()) break;
        out.push_back({piece(a.str(), 7, 2), piece(ze.get(bPos).str(), 4, 2)});
    }
    return out;
}

// Fits the span around the day's bookings (see ESZVDS). A booking inside
// the span: the part before it first, then on after it from the day's
// latest booking again.
int fitSpan(TimesheetList& list, gui::XbpWindow* owner, const LineParts& who, Conversions& cv,
            const std::vector<DayBooking>& day, xb::Date dDay, std::string cStart, std::string cEnd) {
    auto tooShort = [](const std::string& t) {
        return Conversions::digits(t) < 0 && xb::alltrim(t).size() < 5;
    };
    if (tooShort(cStart) || tooShort(cEnd)) return -4;
    const auto s0 = cv.code(cStart), e0 = cv.code(cEnd);
    if (!s0 || !e0) return -4;
    int cS = DayBooking::key(*s0), cE = DayBooking::key(*e0);
    int result = 0;
    auto repack = [&] {
        if (auto c = cv.code(cStart)) cS = DayBooking::key(*c);
        if (auto c = cv.code(cEnd)) cE = DayBooking::key(*c);
    };
    for (size_t i = 0; i < day.size();) {
        const DayBooking& b = day[i];
        if (b.from >= cE) {
            ++i;
            continue;
        }
        if (b.open()) {
            INFO(gui::SetAppFocus() ? gui::SetAppFocus() : owner, who.plainName,
                 llr("STZOFFBU") + " " + xb::dtoc(dDay) + ". " + llr("STZTAGUEB"));
            result = -1;
            cEnd = cStart;
            break;
        }
        if (b.to <= cS) break;
        if (b.from <= cS) {
            cStart = ZDEC(b.end);
            if (cEnd < cStart) cEnd = cStart;
            break;
        }
        if (b.to >= cE) {
            cEnd = ZDEC(b.start);
            repack();
            ++i;
            continue;
        }
        const std::string kept = ZDEC(b.end);
        fitSpan(list, owner, who, cv, day, dDay, cStart, ZDEC(b.start));
        cStart = kept;
        repack();
        i = 0;
    }
    if (cStart != cEnd) who.append(list, cv, dDay, cStart, cEnd);
    return result;
}

// A rule row of a model as the day evaluation reads it, fields trimmed.
struct RuleRow {
    bool workday = false;
    std::string kbis, gvon;
    std::string pbis[3], pvon[3];
};

// What the evaluation of many days reads once rather than every day: the
// employee's appointments, the model of the employee for a stretch of days,
// the models and their rule rows per cycle day, the bookings of the day.
// Every answer is the one the tables give on that day; nothing is written,
// so nothing read goes stale during a run.
class DayTables {
public:
    DayTables(int UD_, int BZ_, int ZE_, int nSE, int nMK, int nMO, int nMP)
        : UD_(UD_), BZ_(BZ_), ZE_(ZE_), nSE(nSE), nMK(nMK), nMO(nMO), nMP(nMP) {}

    // Takes the employee on UD_ and the subject on BZ_ for the days from
    // first to last.
    void employee(xb::Date first, xb::Date last) {
        rangeFrom = first;
        rangeTo = xb::addDays(last, 1);  // a span past midnight books the next day
        swept = false;
        dbe::WorkArea& ud = dbe::workspace().area(UD_);
        who.take(UD_, BZ_);
        ucode = UCod(who.userNr);
        id = ud.get("ID").str();
        religion = ud.get("RELIGION").str();
        modelKnown = false;
        bookedKey.clear();
        appointments.clear();
        // SE in its first order (user code + end day): every appointment of the employee.
        if (dbe::WorkArea* se = live(nSE)) {
            dbe::DBSELECTAREA(nSE);
            for (se->seek(xb::Value(ucode), true); !se->eof(); se->skip(1)) {
                const std::string a = se->get("A").str();
                if (piece(a, 0, 3) != ucode) break;
                appointments.push_back({piece(se->get("B").str(), 4, 4), piece(a, 3, 4)});
            }
        }
    }

    // An appointment of the employee that starts by the day and ends on or after it.
    bool appointed(const std::string& dcode) const {
        for (const auto& [from, to] : appointments)
            if (from <= dcode && to >= dcode) return true;
        return false;
    }

    // AusErMod for the employee, asked again only when the day leaves the
    // stretch the last answer holds for: an assignment (MK by ID + end day)
    // holds to its end; where none covers the day, the user's own model holds
    // up to the start of the next assignment.
    const std::string& model(xb::Date d) {
        if (modelKnown && d >= modelFrom && (modelForever || d <= modelTo)) return modelNr;
        dbe::DBSELECTAREA(UD_);
        modelNr = AusErMod(d, false, UD_, nMK);
        modelKnown = true;
        modelFrom = modelTo = d;
        modelForever = false;
        dbe::WorkArea* mk = live(nMK);
        if (!mk) {
            modelForever = true;
        } else if (mk->ordNumber() == 1) {
            if (mk->eof() || mk->get("ID").str() != id) {
                modelForever = true;
            } else {
                const xb::Date von = mk->get("VON").date(), bis = mk->get("BIS").date();
                if (!von.empty() && !bis.empty() && bis >= d)
                    modelTo = von <= d ? bis : std::min(bis, xb::addDays(von, -1));
            }
        }
        return modelNr;
    }

    // The rule row of the model for the day: nullptr with -2 (no such
    // model) or -3 (no row; MO stands on the model) in code.
    const RuleRow* rule(const std::string& nr, xb::Date d, int& code) {
        if (!last || nr != lastNr) {
            lastNr = nr;
            last = &model(xb::padr(nr, 3));
        }
        if (!last->exists) {
            code = -2;
            return nullptr;
        }
        const int cycle = models::cycleDay(d, last->startType, last->start, last->days);
        if (auto r = last->rows.find(cycle); r != last->rows.end()) return &r->second;
        MODWAHL(last->nr, nMO);
        if (!MP_WAHL(d, nullptr, nMO, nMP)) {
            code = -3;
            return nullptr;
        }
        dbe::WorkArea& mp = dbe::workspace().area(nMP);
        auto field = [&mp](const char* n) { return xb::alltrim(mp.get(n).str()); };
        RuleRow row;
        row.workday = ARBTAG(nMP);
        row.kbis = field("KBIS");
        row.gvon = field("GVON");
        const char* bis[] = {"P1BIS", "P2BIS", "P3BIS"};
        const char* von[] = {"P1VON", "P2VON", "P3VON"};
        for (int i = 0; i < 3; ++i) {
            row.pbis[i] = field(bis[i]);
            row.pvon[i] = field(von[i]);
        }
        if (cycle <= 0) {
            single = row;
            return &single;
        }
        return &last->rows.emplace(cycle, row).first->second;
    }

private:
    struct Model {
        std::string nr;
        bool exists = false;
        int startType = 0;
        xb::Date start;
        int days = 0;
        std::map<int, RuleRow> rows;  // by cycle day
    };
    // The model of the number (MODWAHL once).
    Model& model(const std::string& key) {
        auto m = known.find(key);
        if (m == known.end()) {
            Model info;
            info.exists = MODWAHL(key, nMO);
            if (info.exists) {
                dbe::WorkArea& mo = dbe::workspace().area(nMO);
                info.startType = int(mo.get("MStT").num());
                info.start = mo.get("MStDat").date();
                info.days = int(mo.get("MoTage").num());
            }
            info.nr = key;
            m = known.emplace(key, std::move(info)).first;
        }
        return m->second;
    }

public:

    // The bookings of the employee's day: within the days of the employee
    // from one pass over the index, from the latest day back (the first
    // index runs descending); any other day read on its own.
    const std::vector<DayBooking>& booked(xb::Date d) {
        if (d >= rangeFrom && d <= rangeTo) {
            if (!swept) sweep();
            return days[size_t(d.jd - rangeFrom.jd)];
        }
        const std::string key = ucode + DCOD(d);
        if (key != bookedKey) {
            bookings = readDay(ZE_, key);
            bookedKey = key;
        }
        return bookings;
    }

    const int UD_, BZ_, ZE_, nSE, nMK, nMO, nMP;
    LineParts who;
    Conversions cv;
    std::string ucode, id, religion;

private:
    std::vector<std::pair<std::string, std::string>> appointments;  // start and end day codes
    bool modelKnown = false, modelForever = false;
    xb::Date modelFrom, modelTo;
    std::string modelNr;
    std::map<std::string, Model> known;
    std::string lastNr;
    Model* last = nullptr;
    RuleRow single;
    std::string bookedKey;
    std::vector<DayBooking> bookings;
    xb::Date rangeFrom, rangeTo;
    bool swept = false;
    std::vector<std::vector<DayBooking>> days;

    void sweep() {
        swept = true;
        days.assign(size_t(rangeTo.jd - rangeFrom.jd + 1), {});
        const std::string firstDay = DCOD(rangeFrom);
        std::vector<std::string> codes;
        for (xb::Date d = rangeFrom; d <= rangeTo; d = xb::addDays(d, 1)) codes.push_back(DCOD(d));
        dbe::DBSELECTAREA(ZE_);
        dbe::WorkArea& ze = dbe::workspace().area(ZE_);
        const int aPos = ze.fieldPos("A"), bPos = ze.fieldPos("B");
        for (ze.seek(xb::Value(ucode + codes.back()), true); !ze.eof(); ze.skip(1)) {
            const xb::Value a = ze.get(aPos);
            const std::string& av = a.str();
            if (av.size() < 7 || av.compare(0, 3, ucode) != 0) break;
            const std::string day = av.substr(3, 4);
            if (day < firstDay) break;
            // the day's place: codes ascend with the days
            auto at = std::lower_bound(codes.begin(), codes.end(), day);
            if (at == codes.end() || *at != day) continue;
            days[size_t(at - codes.begin())].push_back({piece(av, 7, 2), piece(ze.get(bPos).str(), 4, 2)});
        }
    }
};

int evalDay(DayTables& t, TimesheetList& list, gui::XbpWindow* owner, xb::Date dDay, bool lHolidays,
            LbFeiertag* oHolidays) {
    if (t.appointed(DCOD(dDay))) return -1;
    const std::string& modelNr = t.model(dDay);
    int code = 0;
    const RuleRow* row = t.rule(modelNr, dDay, code);
    if (code == -2) {
        Fehler(owner, llr("STZMODNIGEF"),
               llr("STZKEBERECH") + " " + xb::dtoc(dDay) + " " + llr("STZFUER") + " " + users::UsrName(t.UD_, 2));
        return -2;
    }
    if (!row) {
        Fehler(owner, llr("IC_ERROR"),
               llr("STZDATNIZU") + " " + users::UsrName(t.UD_, 2) + ", " + llr("STZMODFEHL") + " " +
                   dbe::workspace().area(t.nMO).get("MNR").str());
        return -3;
    }
    if (!row->workday) return 0;
    const std::string& kbis = row->kbis;
    const std::string& gvon = row->gvon;
    const bool overnight = kbis > gvon;
    xb::Date day = dDay;
    if (lHolidays && oHolidays) oHolidays->finde(day, t.religion, true);
    auto validBreak = [&](const std::string& b) { return GTZEIT(b) && (overnight || b < gvon); };

    int result = 0;
    bool ran = false;
    auto span = [&](const std::string& from, const std::string& to) {
        ran = true;
        result = fitSpan(list, owner, t.who, t.cv, t.booked(day), day, from, to);
        return result >= 0;
    };
    auto write = [&](std::string from, std::string to) -> bool {
        if (to < from) {
            const std::string kept = to;
            to = "24:00";
            if (CHKFTG(lHolidays, oHolidays, from, to) && !span(from, to)) return false;
            from = "00:00";
            to = kept;
            day = xb::addDays(day, 1);
            if (lHolidays && oHolidays) oHolidays->finde(day, t.religion, true);
        }
        if (CHKFTG(lHolidays, oHolidays, from, to) && !span(from, to)) return false;
        return true;
    };
    for (int i = 0; i < 4; ++i) {
        const std::string from = i == 0 ? kbis : row->pbis[i - 1];
        const bool last = i == 3 || !validBreak(row->pvon[i]);
        const std::string to = last ? gvon : row->pvon[i];
        if (!write(from, to)) return result;
        if (last) break;
    }
    return ran ? result : 0;
}

int aliasCounter = 0;

}  // namespace

bool SZV_USE(bool lOpen, int& nSE, int& nMK, int& nMO, int& nMP) {
    const int prev = dbe::SELECT();
    if (lOpen) {
        nSE = nMK = nMO = nMP = 0;
        const std::string n = std::to_string(++aliasCounter);
        bool ok = SE_USE(true, {.nArea = &nSE, .cAlias = "STZSE" + n}) > 0;
        if (!ok) nSE = 0;
        if (ok && !(ok = MO_USE(true, {.nArea = &nMO, .cAlias = "STZMO" + n}) > 0)) nMO = 0;
        if (ok && !(ok = MP_USE(true, {.nArea = &nMP, .cAlias = "STZMP" + n}) > 0)) nMP = 0;
        if (ok && !(ok = MK_USE(true, {.nArea = &nMK, .cAlias = "STZMK" + n}) > 0)) nMK = 0;
        if (ok) {
            dbe::workspace().area(nSE).ordSetFocus(1);
            return true;
        }
    }
    if (nSE > 0) SE_USE(false, {.nArea = nSE});
    if (nMO > 0) MO_USE(false, {.nArea = nMO});
    if (nMP > 0) MP_USE(false, {.nArea = nMP});
    if (nMK > 0) MK_USE(false, {.nArea = nMK});
    nSE = nMK = nMO = nMP = 0;
    dbe::DBSELECTAREA(prev);
    return !lOpen;
}

bool CHKFTG(bool lHolidays, const LbFeiertag* oHolidays, const std::string& cStart, std::string& cEnd) {
    if (!lHolidays || !oHolidays) return true;
    if (oHolidays->pruefe(cStart)) return false;
    if (oHolidays->pruefe(cEnd)) cEnd = oHolidays->cStartZ;
    return true;
}

int ESZVDS(TimesheetList& list, gui::XbpWindow* owner, int UD_, int BZ_, int ZE_, xb::Date dDay, std::string cStart,
           std::string cEnd) {
    LineParts who;
    who.take(UD_, BZ_);
    Conversions cv;
    const std::vector<DayBooking> day = readDay(ZE_, userCodeOf(UD_) + DCOD(dDay));
    return fitSpan(list, owner, who, cv, day, dDay, std::move(cStart), std::move(cEnd));
}

int TAGAUSMO(TimesheetList& list, gui::XbpWindow* owner, xb::Date dDay, int UD_, int BZ_, int ZE_, int nSE, int nMK,
             int nMO, int nMP, bool lHolidays, LbFeiertag* oHolidays) {
    DayTables t(UD_, BZ_, ZE_, nSE, nMK, nMO, nMP);
    t.employee(dDay, dDay);
    return evalDay(t, list, owner, dDay, lHolidays, oHolidays);
}

bool stzGenerate(TimesheetList& list, gui::XbpWindow* owner, int UD_, int BZ_, int ZE_,
                 const TimesheetGenerationParams& p, const TimesheetGenerationProgress& progress, std::string* cutIds) {
    if (p.to < p.from || p.from.empty()) return true;
    int nSE = 0, nMK = 0, nMO = 0, nMP = 0;
    LbFeiertag holidays;
    bool skip = p.skipHolidays;
    if (skip) {
        int ft = 0;
        if (FT_USE(true, {.nArea = &ft, .cAlias = "STZFT" + std::to_string(++aliasCounter)}) > 0) {
            holidays.lade(ft, p.from, p.to);
            FT_USE(false, {.nArea = ft});
        } else {
            Fehler(owner, llr("IC_ERROR"), llr("IC_USEERROR") + ": " + llr("DAMNFEIERMP_I"));
            skip = false;
        }
    }
    if (!SZV_USE(true, nSE, nMK, nMO, nMP)) return false;
    DayTables tables(UD_, BZ_, ZE_, nSE, nMK, nMO, nMP);

    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    dbe::DBSELECTAREA(UD_);
    const int order = ud.ordSetFocus(4);
    if (p.userMode > 1) ud.goTop();
    const int days = int(p.to.jd - p.from.jd) + 1;
    const double total = double(days) * (p.userMode == 1 ? 1.0 : double(std::max<int64_t>(1, ud.lastRec())));
    // Room for two lines a day of everybody asked, up to a bound: the list
    // then grows without being moved again and again.
    list.lines.reserve(list.lines.size() + size_t(std::min(2 * total, 200000.0)));
    double done = 0;
    int go = 1;
    std::string cut;
    xb::ExprPtr crit;
    try {
        crit = xb::compile(xb::alltrim(p.criterion).empty() ? std::string(".F.") : p.criterion);
    } catch (const xb::XbError&) {
        crit = xb::compile(".F.");
    }
    auto holds = [&] {
        try {
            return xb::eval(crit).logical();
        } catch (const xb::XbError&) {
            return false;
        }
    };
    while (!ud.eof() && go > 0) {
        dbe::DBSELECTAREA(UD_);
        if (!ud.get("E").logical() || !holds() || !app::uErlaubt(false, UD_, false)) {
            ud.skip(1);
            done += days;
            continue;
        }
        if (p.subjectNr > 0) {
            // the chosen subject stays positioned for the whole run
            if (dbe::WorkArea* bz = live(BZ_)) {
                const int o = bz->ordSetFocus(1);
                bz->seek(xb::Value(p.subjectNr), false);
                bz->ordSetFocus(o);
            }
        } else if (dbe::WorkArea* bz = live(BZ_)) {
            const double nr = ud.get("NR").num();
            const int o = bz->ordSetFocus(nr > 0 ? 1 : 2);
            if (nr > 0)
                bz->seek(xb::Value(nr), false);
            else
                bz->seek(xb::Value(xb::upper(llr("STDDBETRFI_I"))), false);
            bz->ordSetFocus(o);
        }
        if (progress) go = progress(users::UsrName(UD_, 0), total > 0 ? done / total : 0);
        if (go < 1) break;
        xb::Date from = p.from;
        const xb::Date closing = ud.get("ZASTDSTT").date();
        if (p.right11 < 3 && !closing.empty() && from <= closing) {
            from = xb::addDays(closing, 1);
            cut += ", " + xb::alltrim(ud.get("ID").str());
        }
        const int64_t rec = ud.recNo();
        tables.employee(from, p.to);
        for (xb::Date d = from; d <= p.to; d = xb::addDays(d, 1)) {
            evalDay(tables, list, owner, d, skip, &holidays);
            done += 1;
            if (progress) go = progress({}, total > 0 ? done / total : 0);
            if (go < 1) break;
        }
        dbe::DBSELECTAREA(UD_);
        ud.goTo(rec);
        ud.skip(1);
    }
    if (list.count() > 1 && !list.lines.front().isLine())
        list.lines.erase(list.lines.begin());
    list.row = std::clamp(list.row, 1, list.count());
    SZV_USE(false, nSE, nMK, nMO, nMP);
    dbe::DBSELECTAREA(UD_);
    ud.ordSetFocus(order);
    if (cutIds) *cutIds = cut.empty() ? std::string() : cut.substr(2);
    return true;
}

}  // namespace pyx
