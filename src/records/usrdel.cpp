// Per-user deletion and packing of the year files; the mailbox's delete mark.
#include "records/usrdel.h"

#include <functional>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx {

namespace {

// Opened under the file's own name: the working period may hold the same
// table open under its family alias.
const std::string kOwnAlias;

// dtos gives yyyymmdd, so 15 March 2024 yields "2024".
std::string year4(xb::Date d) { return xb::left(xb::dtos(d), 4); }

using YearTable = PeriodFiles;

// The walk back over the periods. work runs on each opened file; a missing
// file goes on only with a bound and when the table allows it.
int walkPeriods(const PeriodFiles& t, xb::Date start, xb::Date bound,
                const std::function<void(xb::Date)>& work, int& files) {
    // An empty bound means there is no lower limit, and the first missing file then ends the walk.
    const bool bounded = !bound.empty();
    xb::Date d = start.empty() ? xb::today() : start;
    int area = 0;
    int state = 1;
    while (state > 0 && !d.empty()) {
        // A positive state means the file is open in area; TOR_MISSING means there is none for
        // this period; anything else is a failure.
        state = t.open(d, area);
        if (state > 0) {
            work(d);
            t.close(area);
            ++files;
        } else if (state == TOR_MISSING) {
            // 1 keeps the loop going to the next older period, -1 ends it. Neither is an error, so
            // the walk still returns 0.
            state = bounded && t.skipMissing ? 1 : -1;
        } else {
            // Periods handled before the failure stay changed; there is no rollback.
            return USRDEL_OPENFAIL;
        }
        d = t.back(d);
        // Tested after the step, so the period of the bound itself is still worked on: from 2024
        // with bound 2022 the walk visits 2024, 2023 and 2022 and stops when d reaches 2021.
        if (bounded && t.belowBound(d, bound)) state = 0;
    }
    return 0;
}

// Marks deleted, from the found record on, every record whose key part
// belongs to the user.
void deleteWhile(const std::function<bool()>& belongs, UserDeletionReport& r) {
    // Relies on the index order that the seek used: the user's records lie together, and the first
    // foreign key ends the run.
    while (!dbe::Eof() && belongs()) {
        if (REC_LOCK(10)) {
            dbe::DBDELETE();
            ++r.deleted;
        } else {
            ++r.locked;  // left in place: reported, never counted as done
        }
        // Moves on after a failed lock as well, otherwise one locked record would hold the loop
        // forever.
        dbe::DBSKIP(1);
    }
    DBCU();
}

int userDelete(const YearTable& t, xb::Date start, xb::Date bound, const xb::Value& key,
               const std::function<bool()>& belongs, UserDeletionReport* out) {
    return walkUserDelete(t, start, bound, key, belongs, out);
}

// Supplies what the yearly tables have in common: stepping back by a year, comparing by year, and
// permission to skip a missing year when there is a bound.
YearTable years(std::function<int(xb::Date, int&)> open, std::function<void(int)> close) {
    return {std::move(open), std::move(close), yearBefore, belowYearOf, true};
}

// The lambdas capture by copy because they outlive this call. Deleting opens the file shared and
// locks single records; packing passes shared = false, since DBPACK needs exclusive use.
YearTable zeTable(bool shared, std::optional<std::string> select) {
    return years([=](xb::Date d, int& area) {
                OpenArgs a{.cBase = year4(d), .cSelect = select, .lCreate = false, .nArea = &area, .cAlias = kOwnAlias};
                if (!shared) a.lExclusive = true;
                return ZE_USE(true, a);
            },
            [](int area) { ZE_USE(false, {.nArea = area}); });
}

YearTable seTable(bool shared, std::optional<std::string> select) {
    return years([=](xb::Date d, int& area) {
                OpenArgs a{.cBase = year4(d), .cSelect = select, .lCreate = false, .nArea = &area, .cAlias = kOwnAlias};
                if (!shared) a.lExclusive = true;
                return SE_USE(true, a);
            },
            [](int area) { SE_USE(false, {.nArea = area}); });
}

// Differs from the two tables above in handing MK_USE the date itself instead of a year text.
YearTable mkTable(bool shared, std::optional<std::string> select) {
    return years([=](xb::Date d, int& area) {
                DateOpenArgs a{.cBase = d, .cSelect = select, .lCreate = false, .nArea = &area, .cAlias = kOwnAlias};
                if (!shared) a.lExclusive = true;
                return MK_USE(true, a);
            },
            [](int area) { MK_USE(false, {.nArea = area}); });
}

int packYears(const YearTable& t, xb::Date bound, xb::Date start) { return walkPack(t, bound, start); }

// nullopt leaves cSelect unset, as the deletions do, which need an index for their seek.
std::optional<std::string> selection(bool withIndexes) {
    return withIndexes ? std::nullopt : std::optional<std::string>("0");
}

}  // namespace

// The day is cut to the length of the month in the earlier year: 29 February 2024 steps to 28
// February 2023.
xb::Date yearBefore(xb::Date d) {
    const xb::Civil c = xb::civil(d);
    const int y = c.year - 1;
    return xb::makeDate(y, c.month, std::min(c.day, xb::daysInMonth(y, c.month)));
}

// Month and day play no part: a bound of 31 December 2022 still lets 15 March 2022 through.
bool belowYearOf(xb::Date stepped, xb::Date bound) { return xb::dateYear(stepped) < xb::dateYear(bound); }

// Compares with the first of the bound's month: for a bound of 20 May, 3 May is not below it, 30
// April is.
bool belowMonthOf(xb::Date stepped, xb::Date bound) {
    return stepped < xb::makeDate(xb::dateYear(bound), xb::dateMonth(bound), 1);
}

// The report is filled before the result is chosen, so it holds the partial counts on failure too.
// A locked record outranks the count: 5 deleted and 1 locked returns USRDEL_LOCKED, and the 5 can
// be read from the report.
int walkUserDelete(const PeriodFiles& f, xb::Date start, xb::Date bound, const xb::Value& key,
                   const std::function<bool()>& belongs, UserDeletionReport* out) {
    UserDeletionReport r;
    const int walked = walkPeriods(
        f, start, bound,
        [&](xb::Date) {
            // An exact seek: a file without the user is left unchanged but still counts in
            // r.years.
            if (dbe::DBSEEK(key, false)) deleteWhile(belongs, r);
        },
        r.years);
    if (out) *out = r;
    if (walked < 0) return walked;
    if (r.locked > 0) return USRDEL_LOCKED;
    return r.deleted;
}

// Returns the number of files packed, or the negative code of the walk. afterPack runs while the
// packed file is still open, as the walk closes it afterwards.
int walkPack(const PeriodFiles& f, xb::Date bound, xb::Date start, const std::function<void(xb::Date)>& afterPack) {
    int files = 0;
    const int walked = walkPeriods(
        f, start, bound,
        [&](xb::Date d) {
            dbe::DBPACK();
            if (afterPack) afterPack(d);
        },
        files);
    return walked < 0 ? walked : files;
}

// A starts with the 3-character user code, so the code alone serves as a partial key for the seek,
// and the same prefix decides where the user's records end.
int ZE_USRDEL(double userNr, xb::Date start, xb::Date bound, UserDeletionReport* report) {
    const std::string code = UCod(userNr);
    return userDelete(zeTable(true, std::nullopt), start, bound, xb::Value(code),
                      [&] { return xb::left(dbe::fieldGet("A").str(), 3) == code; }, report);
}

int SE_USRDEL(double userNr, xb::Date start, xb::Date bound, UserDeletionReport* report) {
    const std::string code = UCod(userNr);
    return userDelete(seTable(true, std::nullopt), start, bound, xb::Value(code),
                      [&] { return xb::left(dbe::fieldGet("A").str(), 3) == code; }, report);
}

// The ID is compared as plain text, length included, so id has to match the field's text down to
// trailing blanks.
int MK_USRDEL(const std::string& id, xb::Date start, xb::Date bound, UserDeletionReport* report) {
    return userDelete(mkTable(true, std::nullopt), start, bound, xb::Value(id),
                      [&] { return dbe::fieldGet("ID").str() == id; }, report);
}

// The file name is made of id and year, so each file belongs to one user and is emptied as a whole
// rather than record by record. The result counts files, not records.
int BI_USRDEL(const std::string& id, xb::Date from, xb::Date limit) {
    const bool bounded = !limit.empty();
    xb::Date d = from.empty() ? xb::today() : from;
    int done = 0;
    int state = 1;
    while (state > 0 && !d.empty()) {
        int area = 0;
        state = BI_USE(true, {.cBase = id + year4(d), .lCreate = false, .nArea = &area, .lExclusive = true});
        if (state > 0) {
            dbe::DBZAP();
            ++done;
            BI_USE(false, {.nArea = area});
        } else if (state == TOR_MISSING) {
            state = bounded ? 1 : -1;
        } else {
            return USRDEL_OPENFAIL;
        }
        d = yearBefore(d);
        // As in walkPeriods, the year of the limit is itself still emptied.
        if (bounded && xb::dateYear(d) < xb::dateYear(limit)) state = 0;
    }
    return done;
}

// There is one file and no walk over years. A missing file is no error and gives 0.
int NA_USRDEL(double userNr, UserDeletionReport* report) {
    UserDeletionReport r;
    int area = 0;
    const int opened = NA_USE(true, {.lCreate = false, .nArea = &area});
    int result = 0;
    if (opened > 0) {
        r.years = 1;
        // The key is the number right-aligned to 4 characters, so user 12 is sought as "  12".
        if (dbe::DBSEEK(xb::Value(xb::str(userNr, 4, 0)), false))
            deleteWhile([&] { return dbe::fieldGet("MsgO").num() == userNr; }, r);
        NA_USE(false, {.nArea = area});
        result = r.locked > 0 ? USRDEL_LOCKED : r.deleted;
    } else if (opened != TOR_MISSING) {
        result = USRDEL_OPENFAIL;
    }
    if (report) *report = r;
    return result;
}

// bound comes before start here, the reverse of the deletion functions; both are dates, so the
// compiler does not notice a swap.
int ZE_PACK(bool withIndexes, xb::Date bound, xb::Date start) {
    return packYears(zeTable(false, selection(withIndexes)), bound, start);
}

int SE_PACK(bool withIndexes, xb::Date bound, xb::Date start) {
    return packYears(seTable(false, selection(withIndexes)), bound, start);
}

int MK_PACK(bool withIndexes, xb::Date bound, xb::Date start) {
    return packYears(mkTable(false, selection(withIndexes)), bound, start);
}

// Switches the mark over, so a second call takes it back. False means the lock was not obtained
// and the mark is unchanged.
bool NA_DELMARK() {
    if (!REC_LOCK(5)) return false;
    if (dbe::DELETED())
        dbe::DBRECALL();
    else
        dbe::DBDELETE();
    DBCU();
    return true;
}

// The star is added to the returned text and not stored: a marked "Hello" reads "*Hello".
std::string NA_TITLE() {
    const std::string title = dbe::fieldGet("MsgTitle").str();
    return dbe::DELETED() ? "*" + title : title;
}

}  // namespace pyx
