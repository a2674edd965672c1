// Working-time model of a user on a date and the rule row of the day.
#include "models/models.h"

#include <algorithm>
#include <optional>

#include "common/calendar.h"
#include "common/notices.h"
#include "common/texts.h"
#include "models/areas.h"
#include "platform/xbase/dates.h"
#include "tables/catalogue.h"

namespace pyx {

using dbe::KeepSelection;
using models::detail::area;
using models::detail::date;
using models::detail::KeepPlace;
using models::detail::num;
using models::detail::text;

namespace {

// Model numbers are compared and sought in the field's full width of three, so "7" becomes "7  ".
std::string modelKey(const std::string& nr) { return xb::padr(nr, 3); }

// The assignment of the user covering the date: MK stands on it.
bool seekCovering(dbe::WorkArea& mk, const std::string& id, xb::Date d) {
    // The date is sought as an end date: the soft seek stops at the user's first assignment ending
    // on or after it, and VON then shows whether that one has begun. With assignments up to 31
    // March and from 1 May, 10 April lands on the second and yields false.
    mk.seek(xb::Value(id + xb::dtos(d)), true);
    return !mk.eof() && text(mk, "ID") == id && date(mk, "VON") <= d;
}

void warnStartDate(const std::string& modelNr) {
    notify({NoticeBox::report, modelNr + ": " + llr("LUPZMOSTDT_I")});
}

// Start type 1 follows the weekday and needs neither start date nor length. The other types count
// days from the start date, and type 2 also begins a new cycle on each Monday.
struct Cycle {
    std::string nr;
    int startType = 0;
    xb::Date start;
    int days = 0;
};

// Reads the record MO stands on without seeking, so the caller must have placed MO on the model
// first.
Cycle cycleOf(dbe::WorkArea& mo) {
    return {text(mo, "MNr"), int(num(mo, "MStT")), date(mo, "MStDat"), int(num(mo, "MoTage"))};
}

// Walks the model's rows from its first one to the row covering the cycle
// day; false (MP past the model) when the rows cover fewer days.
bool walkRows(dbe::WorkArea& mp, const std::string& nr, int day) {
    // MP must already stand on the model's first row, as the days are summed from there. With rows
    // of 5 and 2 days, day 6 passes the first row (sum 5) and stops on the second (sum 7).
    int sum = 0;
    while (!mp.eof() && text(mp, "MNR") == nr) {
        sum += int(num(mp, "MPTage"));
        if (day <= sum) return true;
        mp.skip(1);
    }
    return false;
}

}  // namespace

namespace models {

// Returns 1 to the cycle's length, or the weekday number for type 1; 0 means that no day can be
// told, and callers must test for it.
int cycleDay(xb::Date d, int startType, xb::Date start, int days) {
    if (d.empty()) return 0;
    if (startType == 1) return WOCHNTAG(d);
    if (start.empty() || days <= 0) return 0;
    // The start date itself is day 1, hence the added one. With 14 days from 1 January, 14 January
    // leaves 0 and means day 14, and 15 January is day 1 again. Dates before the start count
    // backwards: 30 December gives -1, which becomes day 13.
    const long r = (xb::dateDiff(d, start) + 1) % days;
    if (r == 0) return days;
    return r < 0 ? int(days + r) : int(r);
}

// Day 0 must be ruled out beforehand, since with start type 2 a Monday gives true whatever the day
// is.
bool newCycle(xb::Date d, int startType, int day) {
    return day == 1 || (startType == 2 && ISTMONTAG(d));
}

}  // namespace models

// Begins with the model in the user's own record and variant "1", and replaces both when an
// assignment covers the date. Without a user record the model is three blanks.
std::string AusErMod(xb::Date d, bool withVariant, int userArea, int assignArea) {
    dbe::WorkArea* ud = area(userArea);
    std::string result = ud ? text(*ud, "MNR") : std::string(3, ' ');
    if (withVariant) result += "1";
    dbe::WorkArea* mk = area(assignArea);
    if (!mk || !ud || d.empty()) return result;
    if (seekCovering(*mk, text(*ud, "ID"), d)) {
        result = text(*mk, "MNR");
        // Keeps the variant to one digit so the result stays four characters long: 0 becomes "1"
        // and 12 becomes "9".
        if (withVariant) result += char('0' + std::clamp(int(num(*mk, "WVG")), 1, 9));
    }
    return result;
}

std::string STDDMOD(xb::Date d, int userArea, int assignArea) {
    dbe::WorkArea* ud = area(userArea);
    std::string result = ud ? text(*ud, "MNR") : std::string(3, ' ');
    dbe::WorkArea* mk = area(assignArea);
    if (!mk || !ud || d.empty()) return result;
    const std::string id = text(*ud, "ID");
    if (!seekCovering(*mk, id, d)) return result;
    if (num(*mk, "WVG") == 1) return text(*mk, "MNR");
    // Back through the gap-free run: the earliest variant-1 model wins.
    xb::Date first = date(*mk, "VON");
    // Does not stop at the first hit: with variant 1 from January to March and from April to June,
    // and variant 2 from July, a day in August first takes the April model and then the January
    // one. If the run holds no variant 1, the user's own model remains.
    for (;;) {
        mk->skip(-1);
        if (mk->bof() || text(*mk, "ID") != id) break;
        // The earlier assignment must end on the very day before the later one begins: 30 June
        // joins 1 July, 29 June ends the run.
        if (first.empty() || date(*mk, "BIS") != xb::addDays(first, -1)) break;
        if (num(*mk, "WVG") == 1) result = text(*mk, "MNR");
        first = date(*mk, "VON");
    }
    return result;
}

bool MEHRMOD(xb::Date first, xb::Date last, int userArea, int assignArea) {
    KeepSelection keep;
    bool result = false;
    dbe::WorkArea* ud = area(userArea);
    if (!ud || first.empty() || last.empty()) return false;
    if (dbe::WorkArea* mk = area(assignArea)) {
        const std::string id = text(*ud, "ID");
        mk->seek(xb::Value(id + xb::dtos(first)), true);
        if (!mk->eof() && text(*mk, "ID") == id) {
            const xb::Date von = date(*mk, "VON"), bis = date(*mk, "BIS");
            // The soft seek has found an assignment ending on or after the first day, so it
            // touches the period if it covers that day or begins before the period is over.
            result = (first >= von && first <= bis) || (von >= first && von <= last);
        }
    }
    // Each year has its own assignment file, so the rest of the period is asked again from the
    // next year on. Every call starts in a later year, which ends the recursion at the year of the
    // last day.
    if (!result && xb::dateYear(first) < xb::dateYear(last)) {
        const xb::Date next = NXT1JAN(first);
        int a = 0;
        // The next file gets an area of its own and is closed again here, so the caller's
        // assignment area stays open. If it does not open, the search ends with false.
        if (MK_USE(true, {.cBase = next, .cSelect = "1", .lCreate = false, .nArea = &a, .cAlias = ""}) > 0) {
            result = MEHRMOD(next, last, userArea, a);
            MK_USE(false, {.nArea = a});
        }
    }
    return result;
}

bool MODWAHL(const std::string& modelNr, int modelArea) {
    dbe::WorkArea* mo = area(modelArea);
    if (!mo) return false;
    const std::string key = modelKey(modelNr);
    if (!mo->eof() && text(*mo, "MNr") == key) {
        mo->goTo(mo->recNo());
        return true;
    }
    // The number is the key of order 1, whatever order the caller has set; that order is put back
    // while MO stays on the record found.
    const int order = mo->ordSetFocus(1);
    const bool found = mo->seek(xb::Value(key), false);
    mo->ordSetFocus(order);
    return found;
}

std::string ModNr(const std::string& name, int modelArea) {
    dbe::WorkArea* mo = area(modelArea);
    const std::string key = xb::upper(xb::alltrim(name));
    if (!mo || key.empty()) return "";
    // A mere lookup: MO's place is restored on return, unlike in MODWAHL, which leaves MO on the
    // model.
    KeepPlace place(*mo);
    mo->ordSetFocus(2);
    return mo->seek(xb::Value(key), false) ? text(*mo, "MNr") : std::string();
}

int UAANr(const std::string& cBEZ_, int UA_) {
    dbe::WorkArea* ua = area(UA_);
    if (!ua) return 0;
    const std::string want = xb::upper(xb::alltrim(cBEZ_));
    // The rows are read one by one and compared without regard to case or outer blanks. The first
    // match wins, and the area's place is restored on every way out.
    KeepPlace place(*ua);
    for (ua->goTop(); !ua->eof(); ua->skip(1))
        if (xb::upper(xb::alltrim(text(*ua, "UrlAnspArt"))) == want) return int(num(*ua, "UANr"));
    return 0;
}

// MO must already stand on the model. On success MP is left on the rule row for the day, which
// callers such as ARBTAG can then read.
bool MP_WAHL(xb::Date d, bool* lNewCycle, int modelArea, int ruleArea, bool warn) {
    if (lNewCycle) *lNewCycle = false;
    dbe::WorkArea* mo = area(modelArea);
    dbe::WorkArea* mp = area(ruleArea);
    if (!mo || !mp) return false;
    const Cycle c = cycleOf(*mo);
    // Also puts MP on the model's first row, from where walkRows has to start counting.
    if (!mp->seek(xb::Value(c.nr), false)) return false;
    if (c.startType != 1 && c.start.empty()) {
        if (warn) warnStartDate(c.nr);
        return false;
    }
    const int day = models::cycleDay(d, c.startType, c.start, c.days);
    if (day == 0) return false;
    if (lNewCycle) *lNewCycle = models::newCycle(d, c.startType, day);
    return walkRows(*mp, c.nr, day);
}

std::string MODPERI(xb::Date d, const std::string& modelNr, int modelArea, int ruleArea, bool warn, bool stay) {
    const std::string none = "  ";
    dbe::WorkArea* mo = area(modelArea);
    dbe::WorkArea* mp = area(ruleArea);
    if (!mo || !mp) return none;
    const std::string key = modelKey(modelNr);
    Cycle c;
    {
        // The inner block ends this guard as soon as the cycle is read, so MO is back in place
        // before the rules are searched.
        KeepPlace moPlace(*mo);
        if (mo->eof() || text(*mo, "MNr") != key) {
            mo->ordSetFocus(1);
            mo->seek(xb::Value(key), false);
        }
        c = cycleOf(*mo);
    }
    c.nr = key;
    // Lives to the end of the function, so the slot code is read before MP goes back. With stay
    // set there is no guard and MP remains on the row found.
    std::optional<KeepPlace> mpPlace;
    if (!stay) mpPlace.emplace(*mp);
    if (!mp->seek(xb::Value(key), false)) return none;
    if (c.startType != 1 && c.start.empty()) {
        if (warn) warnStartDate(key);
        return none;
    }
    const int day = models::cycleDay(d, c.startType, c.start, c.days);
    if (day == 0 || !walkRows(*mp, key, day)) return none;
    return xb::padr(text(*mp, "MPeri"), 2);
}

bool MPPWAHL(xb::Date d, const std::string& ruleKey, bool* lNewCycle, int modelArea, int ruleArea) {
    if (lNewCycle) *lNewCycle = false;
    dbe::WorkArea* mp = area(ruleArea);
    if (!mp) return false;
    // The key is the model number (3) and slot code (2). Cutting it to five lets a longer day
    // element be passed as it is.
    const std::string key = xb::left(ruleKey, 5);
    bool found = !mp->eof() && text(*mp, "MNR") + text(*mp, "MPeri") == key;
    if (!found) found = mp->seek(xb::Value(key), false);
    if (found && lNewCycle) {
        if (dbe::WorkArea* mo = area(modelArea)) {
            const Cycle c = cycleOf(*mo);
            // MO is not moved here, so the flag is right only if MO stands on the rule's model.
            // The test for day 0 comes first because newCycle does not make it.
            const int day = models::cycleDay(d, c.startType, c.start, c.days);
            *lNewCycle = day > 0 && models::newCycle(d, c.startType, day);
        }
    }
    return found;
}

bool ARBTAG(int ruleArea) {
    dbe::WorkArea* mp = area(ruleArea);
    if (!mp) return false;
    // More than three characters after trimming means a real time: "08:00" has five, while an
    // empty mask such as "  :  " shrinks to one. A time in either field is enough.
    return xb::alltrim(text(*mp, "KVon")).size() > 3 || xb::alltrim(text(*mp, "KBis")).size() > 3;
}

}  // namespace pyx
