/*
 * Books appointments into table SE and answers questions about them without a window. TBU_USE and
 * TBUVORT_USE open the tables in work areas of their own, and the other functions take those area
 * numbers and build on the index orders set there. TBuGenerate finds the subject, picks the
 * employees and selects SE before it calls SEVOR1U, which turns a weekday rule into date ranges
 * and appends one booking per range. The searches over one user's rows depend on SE order 1, where
 * the rows are grouped by user and sorted by end date.
 */
#include "appointments/engine.h"

#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "models/feiertag.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "users/subjectsel.h"

namespace pyx {

namespace {

using xb::Date;

// The first four characters of SE's field B are the subject code, which is looked up in BZ order
// 3.
constexpr const char* kBzRelation = "substr(B,1,4)";

dbe::WorkArea& areaOf(int n) { return dbe::workspace().area(n); }

bool ofUser(const std::string& code) { return !dbe::Eof() && TBuUsrCod() == code; }

int weekday(Date d) { return WOCHNTAG(d); }  // 1 Monday .. 7 Sunday

bool sameMonth(Date a, Date b) {
    const xb::Civil x = xb::civil(a), y = xb::civil(b);
    return x.year == y.year && x.month == y.month;
}
Date firstOfMonth(Date d) {
    const xb::Civil c = xb::civil(d);
    return xb::makeDate(c.year, c.month, 1);
}
// December is answered directly because there is no month 13. Otherwise it is the day before the
// next month's first, so February 2024 gives the 29th without a leap-year test.
Date lastOfMonth(Date d) {
    const xb::Civil c = xb::civil(d);
    return c.month == 12 ? xb::makeDate(c.year, 12, 31) : xb::addDays(xb::makeDate(c.year, c.month + 1, 1), -1);
}
Date next(Date d, int n = 1) { return xb::addDays(d, n); }

// One counter serves all prefixes and is not reset, so a table can be open several times at once
// under different aliases: if TBU_USE is the first to open, it gets TBUUD1, TBUBZ2 and TBUSE3.
std::string aliasFor(const char* what) {
    static int opened = 0;
    return std::string(what) + std::to_string(++opened);
}

}  // namespace

bool TBU_USE(bool lOpen, int& UD_, int& BZ_, int& SE_) {
    if (lOpen) {
        UD_ = BZ_ = SE_ = 0;
        bool ok = UD_USE(true, {.nArea = &UD_, .cAlias = aliasFor("TBUUD")}) > 0;
        if (!ok) UD_ = 0;
        // A failed open zeroes its own number and keeps the later opens from being tried, so the
        // closing lines below touch only areas that were really opened.
        if (ok && !(ok = BZ_USE(true, {.nArea = &BZ_, .cAlias = aliasFor("TBUBZ")}) > 0)) BZ_ = 0;
        if (ok && !(ok = SE_USE(true, {.nArea = &SE_, .cAlias = aliasFor("TBUSE")}) > 0)) SE_ = 0;
        if (ok) {
            areaOf(BZ_).ordSetFocus(3);
            areaOf(UD_).ordSetFocus(2);
            areaOf(SE_).ordSetFocus(1);
            // A relation seeks in the child's controlling order, so BZ must be on order 3 before
            // SE starts to move.
            areaOf(SE_).setRelation(BZ_, xb::compile(kBzRelation), kBzRelation);
            dbe::DBSELECTAREA(SE_);
            return true;
        }
    }
    if (UD_ > 0) UD_USE(false, {.nArea = UD_});
    if (BZ_ > 0) BZ_USE(false, {.nArea = BZ_});
    if (SE_ > 0) SE_USE(false, {.nArea = SE_});
    UD_ = BZ_ = SE_ = 0;
    // A close reports true; a failed open has also come down here and reports false.
    return !lOpen;
}

bool TBU_GOTOP(const std::string& cUKz) {
    // The user code leads the key, so it is enough to find his first row. Without soft seek a miss
    // ends at end of file.
    dbe::DBSEEK(xb::Value(cUKz), false);
    return true;
}

bool TBU_GOBOT(const std::string& cUKz) {
    // The next user code's first key, one back; no such user needs to exist.
    const std::string nextCode = UCod(double(Udec(cUKz)) + 1);
    // Soft seek stops on the first row of a later user, or at end of file when there is none; in
    // both cases one step back is the last row before that point.
    dbe::DBSEEK(xb::Value(nextCode), true);
    dbe::DBSKIP(-1);
    // Without appointments of his own, the step back has landed on an earlier user's row. The
    // record number after the last one stands for end of file.
    if (!ofUser(cUKz)) dbe::DBGOTO(dbe::LASTREC() + 1);
    return true;
}

std::string TBUAEUSR(int UD_, int SE_, std::map<double, std::string>* knownIds) {
    dbe::DBSELECTAREA(SE_);
    if (dbe::Eof()) return {};
    // An imported appointment has no stamp: nothing to show, not "  .  .   :".
    if (xb::alltrim(dbe::fieldGet("D").str()).empty()) return {};
    const double writer = TBUPUSR();
    const std::string when = TBUPDTSTR() + " " + TBUPZEIT();
    std::string id;
    // Blank ids are kept in the map too, so a writer who no longer exists is sought once and not
    // again for his other rows.
    if (knownIds)
        if (auto it = knownIds->find(writer); it != knownIds->end()) return it->second + " " + when;
    if (UD_ > 0) {
        dbe::WorkArea& ud = areaOf(UD_);
        // By user number, whatever order a walk over the users has set.
        const int order = ud.ordSetFocus(2);
        if (ud.seek(xb::Value(writer), false)) id = ud.get("ID").str();
        ud.ordSetFocus(order);
    }
    if (id.empty()) id = std::string(4, ' ');
    if (knownIds) knownIds->emplace(writer, id);
    dbe::DBSELECTAREA(SE_);
    return id + " " + when;
}

std::string tbuUserLine(int UD_) {
    dbe::WorkArea& a = areaOf(UD_);
    return xb::alltrim(a.get("VORNAME").str()) + " " + xb::alltrim(a.get("NAME").str()) + ", " +
           xb::ltrim(xb::str(a.get("DNNR").num(), 10, 0));
}

int SEVOR1U(int UD_, int FT_, Date first, Date last, double nNr, const std::array<bool, 7>& days, int kind, int x,
            bool lFtA) {
    if (kind < 1 || kind > 3 || first.empty() || last.empty() || last < first) return 0;
    bool anyDay = false;
    for (bool b : days) anyDay = anyDay || b;
    if (!anyDay) return 0;
    dbe::WorkArea& ud = areaOf(UD_);
    const std::string region = xb::rtrim(ud.get("RELIGION").str());
    const std::string user = UCod(ud.get("B").num());
    // Whatever area is selected on entry receives the bookings, so the caller must select SE
    // first, as TBuGenerate does.
    const int se = dbe::SELECT();

    auto holiday = [&](Date d) { return Feiertag(d, region, FT_); };
    auto flag = [&](Date d) { return days[size_t(weekday(d) - 1)]; };
    auto eligible = [&](Date d) { return flag(d) && (!lFtA || !holiday(d)); };
    int written = 0;
    // SE is selected again on both sides of the append, because the walk and the final unlock
    // count on it. Only successful appends are counted.
    auto write = [&](Date s, Date e) {
        dbe::DBSELECTAREA(se);
        if (SE_ADREC({xb::Value(user), xb::Value(s), xb::Value(e), xb::Value(nNr)})) ++written;
        dbe::DBSELECTAREA(se);
    };

    // Every x-th week, counted from the week that holds the first day. Adjoining eligible days
    // become one booking: with x 2, Monday to Friday chosen and a Monday as first day, one booking
    // covers Monday to Friday and the next starts 14 days after the first.
    if (kind == 1) {
        if (x < 1) x = 1;  // a factor of 0 or below would walk backwards for ever
        Date cur = first;
        while (cur <= last) {
            const int step = weekday(cur);
            if (eligible(cur)) {
                Date s = cur, e = cur;
                while (e < last && eligible(next(e))) {
                    // With x 1 a run may cross into the next week, so seven chosen days give a
                    // single booking for the whole period. With a larger x it must end on Sunday:
                    // the next day is Monday, 1, which is never greater than the starting weekday.
                    if (x == 1 || weekday(next(e)) > step) e = next(e);
                    else break;
                }
                write(s, e);
                cur = e;
            }
            // This tests the day the run ended on, not the one it began on. From Sunday the walk
            // passes over x - 1 whole weeks, and the step below then reaches Monday.
            if (weekday(cur) == 7) cur = next(cur, (x - 1) * 7);
            cur = next(cur);
        }
    } else if (kind == 2) {
        // count measures a window of seven days from the month's first, or from the first day of
        // the period, in which each weekday occurs once. The first chosen weekday in it moves the
        // walk x - 1 weeks ahead and the rest of the window is walked there. In a month starting
        // on Wednesday with x 2 and Monday to Friday chosen, the walk jumps from the 1st to the
        // 8th and books 8 to 10 and 13 to 14.
        Date cur = first;
        int count = 0;
        bool jumped = false, inMonth = true;
        while (cur <= last) {
            const int step = weekday(cur);
            ++count;
            // Holidays are left out of this test on purpose: the day before the jump is not the
            // one to be booked, so a holiday there must not stop the jump.
            if (days[size_t(step - 1)]) {
                if (!jumped && x > 1) {
                    const Date kept = cur;
                    cur = next(cur, (x - 1) * 7);
                    jumped = true;
                    inMonth = sameMonth(cur, kept);
                    // The month has no x-th such weekday, for example no fifth one. Later days of
                    // the window would land later still, so going back and setting count to 7 ends
                    // the month without a booking.
                    if (!inMonth) {
                        cur = kept;
                        count = 7;
                    }
                }
                Date s = cur, e = cur;
                // The jump may have gone past the end of the period, so the date is tested again
                // before anything is written.
                if (inMonth && cur <= last && (!lFtA || !holiday(cur))) {
                    while (e < last && eligible(next(e)) && sameMonth(next(e), s)) {
                        if (count < 7) {
                            e = next(e);
                            ++count;
                        } else {
                            break;
                        }
                    }
                    write(s, e);
                    cur = e;
                }
            }
            // Once the window is used up, the rest of the month is passed over; the step below
            // reaches the next first with a fresh window and a new jump allowed.
            if (count == 7 || cur == lastOfMonth(cur)) {
                cur = lastOfMonth(cur);
                count = 0;
                jumped = false;
                inMonth = true;
            }
            cur = next(cur);
        }
    } else {
        // The mirror image of kind 2, walking back from the last day; x plays no part. The last
        // seven days of a month hold each weekday once, so the first hit going back is the last of
        // its kind, and s moves while e stays.
        Date cur = last;
        int count = 0;
        while (cur >= first) {
            ++count;
            if (eligible(cur)) {
                Date s = cur, e = cur;
                while (s > first && eligible(next(s, -1)) && sameMonth(next(s, -1), e)) {
                    if (count < 7) {
                        s = next(s, -1);
                        ++count;
                    } else {
                        break;
                    }
                }
                write(s, e);
                cur = s;
            }
            // Going to the first of the month makes the step below land on the last day of the
            // month before.
            if (count == 7 || xb::civil(cur).day == 1) {
                cur = firstOfMonth(cur);
                count = 0;
            }
            cur = next(cur, -1);
        }
    }
    dbe::DBSELECTAREA(se);
    if (written > 0) dbe::DBUNLOCK();
    return written;
}

bool EXZBUIZR(double nUserNr, Date dFrom, Date dTo) {
    if (dFrom.empty() || dTo.empty() || dTo < dFrom) return false;
    dbe::KeepSelection keep;
    // Without an open area under this alias there is nothing to search, and the answer is false.
    if (dbe::SELECT("ZE") <= 0) return false;
    dbe::DBSELECTAREA("ZE");
    dbe::WorkArea& ze = areaOf(dbe::SELECT());
    const int order = ze.ordSetFocus(1);
    const int64_t rec = ze.recNo();
    // The user's bookings form one run of keys in either direction of the
    // index; the walk over that run does not depend on which way it sorts.
    const std::string user = UCod(nUserNr);
    bool found = false;
    if (ze.seek(xb::Value(user), false)) {
        while (!ze.eof() && ZBuUsrCodAn() == user) {
            const Date d = ZBuDatumAn();
            if (d >= dFrom && d <= dTo) {
                found = true;
                break;
            }
            ze.skip(1);
        }
    }
    // On a hit ZE stays on the booking found; otherwise it returns to the record it stood on.
    if (!found) ze.goTo(rec);
    ze.ordSetFocus(order);
    return found;
}

bool TBUBETROK(int BZ_, const std::string& cPrjSelKrit) {
    // No criterion admits every subject; the report asks for every row.
    if (xb::alltrim(cPrjSelKrit).empty()) return true;
    dbe::KeepSelection keep;
    dbe::DBSELECTAREA(BZ_);
    const std::string& crit = cPrjSelKrit;
    // The criterion is evaluated with BZ_ selected, so plain field names in it mean the subject's
    // fields.
    return xb::guarded([&] { return xb::evalText(crit).logical(); }, [](const xb::XbError&) { return false; });
}

bool TBUGEFU(int SE_, int BZ_, const std::string& cUKz, const std::string& cFrom, const std::string& cTo,
             const std::string& cPrjSelKrit) {
    dbe::KeepSelection keep;
    dbe::DBSELECTAREA(SE_);
    dbe::ordSetFocus(1);
    // The key goes on with the end date, so soft seek skips the appointments that ended before the
    // from-date, even when none ends exactly on it.
    dbe::DBSEEK(xb::Value(cUKz + cFrom), true);
    bool result = false;
    // Every appointment of the user that ends on or after the from-date: a
    // long one may end after a shorter one that starts past the period.
    while (ofUser(cUKz)) {
        // Nothing here moves BZ_ to the appointment's subject; that relies on a relation from SE_
        // like the one TBU_USE sets.
        if (TBUCHKUE(cUKz, cFrom, cTo) > 0 && TBUBETROK(BZ_, cPrjSelKrit)) {
            result = true;
            break;
        }
        dbe::DBSELECTAREA(SE_);
        dbe::DBSKIP(1);
    }
    return result;
}

bool TBUVORT_USE(bool lUse, int& UD_, int& BZ_, int& SE_, int& FT_) {
    bool result = true;
    if (lUse) {
        UD_ = BZ_ = SE_ = FT_ = 0;
        result = UD_USE(true, {.nArea = &UD_, .cAlias = aliasFor("TBVUD")}) > 0;
        if (result) result = BZ_USE(true, {.nArea = &BZ_, .cAlias = aliasFor("TBVBZ")}) > 0;
        if (result) result = SE_USE(true, {.nArea = &SE_, .cAlias = aliasFor("TBVSE")}) > 0;
        if (result) result = FT_USE(true, {.nArea = &FT_, .cAlias = aliasFor("TBVFT")}) > 0;
        if (result) {
            areaOf(BZ_).ordSetFocus(1);
            areaOf(UD_).ordSetFocus(2);
            areaOf(SE_).ordSetFocus(1);
            dbe::DBSELECTAREA(SE_);
            return true;
        }
    }
    // A failed open leaves an area number only where the open succeeded.
    auto close = [](int (*fn)(bool, const OpenArgs&), int& area) {
        // The number alone is not trusted: the area must still exist and be in use before its
        // close function is called.
        if (area > 0 && dbe::workspace().findArea(area) && dbe::workspace().area(area).used()) fn(false, {.nArea = area});
        area = 0;
    };
    close(&UD_USE, UD_);
    close(&BZ_USE, BZ_);
    close(&SE_USE, SE_);
    close(&FT_USE, FT_);
    return lUse ? false : true;
}

std::string tbuEmployeeLine(int UD_) {
    dbe::WorkArea& a = areaOf(UD_);
    std::string line = a.get("ID").str() + ", ";
    const double dnnr = a.get("DNNR").num();
    // An employee number of 0 is left out together with its comma.
    if (dnnr > 0) line += xb::ltrim(xb::str(dnnr, 10, 0)) + ", ";
    line += xb::alltrim(a.get("NAME").str()) + " " + xb::alltrim(a.get("VORNAME").str()) + " " +
            xb::dtoc(a.get("GEBOREN").date());
    return line;
}

AppointmentGenerationResult TBuGenerate(const AppointmentGenerationArgs& a,
                                        const std::function<void(const std::string&)>& onEmployee) {
    dbe::KeepSelection keep;
    AppointmentGenerationResult r;
    dbe::DBSELECTAREA(a.BZ_);
    const std::string text = xb::alltrim(a.subject);
    double nr = 0;
    if (!text.empty() && users::PrjSuchM(users::PS_NAME, xb::Value(text), true)) {
        nr = areaOf(a.BZ_).get("NR").num();
        r.subjectFound = true;
    }
    // Without a subject there is no number to book, so the run ends before an employee is looked
    // at.
    if (!r.subjectFound) return r;

    dbe::WorkArea& ud = areaOf(a.UD_);
    const bool closedOk = app::zErlaubt(11, 3, xb::Value(false));
    // Who may be written for: visible to the logged-in user and, without
    // right 11 at 3, with a closing date before the first day.
    auto serve = [&] {
        if (!app::uErlaubt(false, a.UD_, false)) return;
        const Date closing = ud.get("ZASTDSTT").date();
        // The closing date itself counts as closed: with a first day of 1 March, a closing date of
        // 1 March skips the employee and one of 28 February lets him through.
        if (!closedOk && !closing.empty() && closing >= a.from) {
            r.skipped.push_back(xb::rtrim(ud.get("ID").str()));
            return;
        }
        if (onEmployee) onEmployee(tbuEmployeeLine(a.UD_));
        // SEVOR1U appends to the selected area, so SE must be current here.
        dbe::DBSELECTAREA(a.SE_);
        r.total += SEVOR1U(a.UD_, a.FT_, a.from, a.to, nr, a.days, a.kind, a.x, a.lFtA);
        ++r.served;
        dbe::DBSELECTAREA(a.UD_);
    };

    // A search by id whose text is the caption for all employees means everybody, even when the
    // choice was recorded as a single one.
    const bool allIds = a.usuTyp == 1 && xb::alltrim(a.usuInh) == xb::alltrim(llr("IC_ALLEUSERID"));
    // For a single choice the employee is the one UD already stands on, so the record pointer must
    // not be moved before this point.
    if (a.nUsrMng < 2 && a.usuTyp < 5 && !allIds) {
        if (!ud.eof()) serve();
    } else {
        const std::string crit = xb::alltrim(a.cUsrSelKrit).empty() ? std::string(".t.") : a.cUsrSelKrit;
        // Compiled once for all records; a text that does not compile ends the run before anything
        // is written.
        const xb::ExprPtr test = xb::guarded([&] { return xb::compile(crit); },
                                             [&](const xb::XbError& e) {
                                                 r.criterionError = e.description;
                                                 return xb::ExprPtr{};
                                             });
        if (!test) {
            r.criterionRefused = true;
            return r;
        }
        // A record the criterion cannot be evaluated for is left out and counted.
        auto holds = [&] {
            return xb::guarded([&] { return xb::eval(test).logical(); },
                               [&](const xb::XbError& e) {
                                   // All failures are counted, but only the first message is kept.
                                   if (r.criterionFailures++ == 0) r.criterionError = e.description;
                                   return false;
                               });
        };
        dbe::DBSELECTAREA(a.UD_);
        ud.goTop();
        while (!ud.eof()) {
            dbe::DBSELECTAREA(a.UD_);
            // The criterion is tested last, so records ruled out by the first two conditions
            // cannot add to the failure count.
            const bool chosen = ud.get("E").logical() && xb::alltrim(ud.get("ID").str()) != "////" && holds();
            if (chosen) serve();
            // serve may leave another area selected, and the criterion needs UD current for the
            // next record.
            dbe::DBSELECTAREA(a.UD_);
            ud.skip(1);
        }
    }
    dbe::DBCOMMITALL();
    return r;
}

}  // namespace pyx
