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

xb::Date yearBefore(xb::Date d) {
    const xb::Civil c = xb::civil(d);
    const int y = c.year - 1;
    return xb::makeDate(y, c.month, std::min(c.day, xb::daysInMonth(y, c.month)));
}

std::string year4(xb::Date d) { return xb::left(xb::dtos(d), 4); }

// Opens the year of the date (a result as the open functions give it) and
// closes it again.
struct YearTable {
    std::function<int(xb::Date, int& area)> open;
    std::function<void(int area)> close;
};

// The walk back over the years. work runs on each opened file; a missing year
// goes on only with a bound.
int walkYears(const YearTable& t, xb::Date start, xb::Date bound, const std::function<void()>& work,
              int& years) {
    const bool bounded = !bound.empty();
    xb::Date d = start.empty() ? xb::today() : start;
    int area = 0;
    int state = 1;
    while (state > 0 && !d.empty()) {
        state = t.open(d, area);
        if (state > 0) {
            work();
            t.close(area);
            ++years;
        } else if (state == TOR_MISSING) {
            state = bounded ? 1 : -1;
        } else {
            return USRDEL_OPENFAIL;
        }
        d = yearBefore(d);
        if (bounded && xb::dateYear(d) < xb::dateYear(bound)) state = 0;
    }
    return 0;
}

// Marks deleted, from the found record on, every record whose key part
// belongs to the user.
void deleteWhile(const std::function<bool()>& belongs, UsrDelReport& r) {
    while (!dbe::Eof() && belongs()) {
        if (REC_LOCK(10)) {
            dbe::DBDELETE();
            ++r.deleted;
        } else {
            ++r.locked;  // left in place: reported, never counted as done
        }
        dbe::DBSKIP(1);
    }
    DBCU();
}

int userDelete(const YearTable& t, xb::Date start, xb::Date bound, const xb::Value& key,
               const std::function<bool()>& belongs, UsrDelReport* out) {
    UsrDelReport r;
    const int walked = walkYears(
        t, start, bound,
        [&] {
            if (dbe::DBSEEK(key, false)) deleteWhile(belongs, r);
        },
        r.years);
    if (out) *out = r;
    if (walked < 0) return walked;
    if (r.locked > 0) return USRDEL_LOCKED;
    return r.deleted;
}

YearTable zeTable(bool shared, std::optional<std::string> select) {
    return {[=](xb::Date d, int& area) {
                OpenArgs a{.cBase = year4(d), .cSelect = select, .lCreate = false, .nArea = &area, .cAlias = kOwnAlias};
                if (!shared) a.lExclusive = true;
                return ZE_USE(true, a);
            },
            [](int area) { ZE_USE(false, {.nArea = area}); }};
}

YearTable seTable(bool shared, std::optional<std::string> select) {
    return {[=](xb::Date d, int& area) {
                OpenArgs a{.cBase = year4(d), .cSelect = select, .lCreate = false, .nArea = &area, .cAlias = kOwnAlias};
                if (!shared) a.lExclusive = true;
                return SE_USE(true, a);
            },
            [](int area) { SE_USE(false, {.nArea = area}); }};
}

YearTable mkTable(bool shared, std::optional<std::string> select) {
    return {[=](xb::Date d, int& area) {
                DateOpenArgs a{.cBase = d, .cSelect = select, .lCreate = false, .nArea = &area, .cAlias = kOwnAlias};
                if (!shared) a.lExclusive = true;
                return MK_USE(true, a);
            },
            [](int area) { MK_USE(false, {.nArea = area}); }};
}

int packYears(const YearTable& t, xb::Date bound, xb::Date start) {
    int years = 0;
    const int walked = walkYears(t, start, bound, [] { dbe::DBPACK(); }, years);
    return walked < 0 ? walked : years;
}

std::optional<std::string> selection(bool withIndexes) {
    return withIndexes ? std::nullopt : std::optional<std::string>("0");
}

}  // namespace

int ZE_USRDEL(double userNr, xb::Date start, xb::Date bound, UsrDelReport* report) {
    const std::string code = UCod(userNr);
    return userDelete(zeTable(true, std::nullopt), start, bound, xb::Value(code),
                      [&] { return xb::left(dbe::fieldGet("A").str(), 3) == code; }, report);
}

int SE_USRDEL(double userNr, xb::Date start, xb::Date bound, UsrDelReport* report) {
    const std::string code = UCod(userNr);
    return userDelete(seTable(true, std::nullopt), start, bound, xb::Value(code),
                      [&] { return xb::left(dbe::fieldGet("A").str(), 3) == code; }, report);
}

int MK_USRDEL(const std::string& id, xb::Date start, xb::Date bound, UsrDelReport* report) {
    return userDelete(mkTable(true, std::nullopt), start, bound, xb::Value(id),
                      [&] { return dbe::fieldGet("ID").str() == id; }, report);
}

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
        if (bounded && xb::dateYear(d) < xb::dateYear(limit)) state = 0;
    }
    return done;
}

int NA_USRDEL(double userNr, UsrDelReport* report) {
    UsrDelReport r;
    int area = 0;
    const int opened = NA_USE(true, {.lCreate = false, .nArea = &area});
    int result = 0;
    if (opened > 0) {
        r.years = 1;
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

int ZE_PACK(bool withIndexes, xb::Date bound, xb::Date start) {
    return packYears(zeTable(false, selection(withIndexes)), bound, start);
}

int SE_PACK(bool withIndexes, xb::Date bound, xb::Date start) {
    return packYears(seTable(false, selection(withIndexes)), bound, start);
}

int MK_PACK(bool withIndexes, xb::Date bound, xb::Date start) {
    return packYears(mkTable(false, selection(withIndexes)), bound, start);
}

bool NA_DELMARK() {
    if (!REC_LOCK(5)) return false;
    if (dbe::DELETED())
        dbe::DBRECALL();
    else
        dbe::DBDELETE();
    DBCU();
    return true;
}

std::string NA_TITLE() {
    const std::string title = dbe::fieldGet("MsgTitle").str();
    return dbe::DELETED() ? "*" + title : title;
}

}  // namespace pyx
