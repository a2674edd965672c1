// User deletion and packing of the evaluation tables' period files.
#include "models/evalwalks.h"

#include <optional>

#include "common/calendar.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "tables/evaluation.h"
#include "tables/globals.h"

namespace pyx {

namespace {

using UseFn = int (*)(bool, const OpenArgs&);
using IndexFn = bool (*)(const std::string&, const std::string&);

// Chooses in files() both the step back to the preceding file and the test against the bound. The
// two belong together: a yearly family stepping by month would come to the same year's file again
// and again.
enum class Period { Month, Year };

// One table family, given as plain function pointers so that the walks below need no code of their
// own per family. The lambdas in the constants capture nothing, which is what lets them convert to
// these pointers.
struct Member {
    UseFn use;
    IndexFn index;
    // Base of a date's file; what the open receives as cBase.
    std::string (*openBase)(xb::Date);
    // Base of the data file (the index rebuild's argument).
    std::string (*fileBase)(xb::Date);
    Period period;
};

// Relies on dtos giving the date as YYYYMMDD: 15 March 2024 is "20240315", so this yields "2024"
// and yyyymm yields "202403".
std::string year4(xb::Date d) { return xb::left(xb::dtos(d), 4); }
std::string yyyymm(xb::Date d) { return xb::left(xb::dtos(d), 6); }

const Member kLB{LB_USE, LB_INDEX, [](xb::Date d) { return "LBD" + monthCode(d); },
                 [](xb::Date d) { return "LBD" + monthCode(d); }, Period::Month};
const Member kKO{KO_USE, KO_INDEX, [](xb::Date d) { return "QVK" + monthCode(d); },
                 [](xb::Date d) { return "QVK" + monthCode(d); }, Period::Month};
const Member kPZ{PZ_USE, PZ_INDEX, [](xb::Date d) { return "LPZ" + monthCode(d); },
                 [](xb::Date d) { return "LPZ" + monthCode(d); }, Period::Month};
const Member kFU{FU_USE, FU_INDEX, [](xb::Date d) { return "QVJ" + year4(d); },
                 [](xb::Date d) { return "QVJ" + year4(d); }, Period::Year};
const Member kLM{LM_USE, LM_INDEX, [](xb::Date d) { return "LM" + year4(d); },
                 [](xb::Date d) { return "LM" + year4(d); }, Period::Year};
// Monthly like LB, KO and PZ, but named by the six digits of the date instead of monthCode: March
// 2024 is "LD202403".
const Member kLD{LD_USE, LD_INDEX, [](xb::Date d) { return "LD" + yyyymm(d); },
                 [](xb::Date d) { return "LD" + yyyymm(d); }, Period::Month};
// Here the two bases differ: for 2024 the open receives "2024" while the index rebuild needs
// "QVZ2024". This is why Member keeps two functions instead of one.
const Member kJP{JP_USE, JP_INDEX, [](xb::Date d) { return year4(d); },
                 [](xb::Date d) { return "QVZ" + year4(d); }, Period::Year};

// Opened under the file's own name: a report may hold the table open under
// its family alias.
PeriodFiles files(const Member& m, bool skipMissing, bool exclusive = false,
                  std::optional<std::string> select = std::nullopt) {
    PeriodFiles f;
    // The Member is held by reference, so it must outlive the returned PeriodFiles; the callers
    // here pass the constants above. The flag and the selection are copied because they are
    // parameters and gone when the walk calls this.
    f.open = [&m, exclusive, select](xb::Date d, int& area) {
        // Opening must not create a file, since the walk tells a period without a file from one
        // that has it. The area number goes back through the reference and is what close receives
        // later.
        OpenArgs a{.cBase = m.openBase(d), .cSelect = select, .lCreate = false, .nArea = &area, .cAlias = ""};
        // Set for packs alone; for deletions the default of OpenArgs stays in force, as other
        // stations may be using the file.
        if (exclusive) a.lExclusive = true;
        return m.use(true, a);
    };
    f.close = [&m](int area) { m.use(false, {.nArea = area}); };
    if (m.period == Period::Month) {
        f.back = VORMO1ER;
        f.belowBound = belowMonthOf;
    } else {
        f.back = yearBefore;
        f.belowBound = belowYearOf;
    }
    f.skipMissing = skipMissing;
    return f;
}

// For families whose key and field are both numeric. The row test names a field but no area, so it
// reads whichever area is selected when the walk calls it.
int byNumber(const Member& m, bool skipMissing, const char* field, double nr, xb::Date from, xb::Date until,
             UserDeletionReport* report) {
    return walkUserDelete(files(m, skipMissing), from, until, xb::Value(nr),
                          [field, nr] { return dbe::fieldGet(field).num() == nr; }, report);
}

// The number right-aligned in four characters: the first part of the key.
int byNumberText(const Member& m, bool skipMissing, const char* field, double nr, xb::Date from, xb::Date until,
                 UserDeletionReport* report) {
    // 17 becomes "  17". The row test is an exact text comparison, so the field must hold the
    // number with the same leading blanks.
    const std::string key = xb::str(nr, 4, 0);
    return walkUserDelete(files(m, skipMissing), from, until, xb::Value(key),
                          [field, key] { return dbe::fieldGet(field).str() == key; }, report);
}

// The number sought as its four-character key part, compared as a number.
int byNumberKey(const Member& m, bool skipMissing, const char* field, double nr, xb::Date from, xb::Date until,
                UserDeletionReport* report) {
    // Key and field differ in type here: 17 is sought as "  17", but the row's field is compared
    // with the number 17.
    return walkUserDelete(files(m, skipMissing), from, until, xb::Value(xb::str(nr, 4, 0)),
                          [field, nr] { return dbe::fieldGet(field).num() == nr; }, report);
}

// A missing month is not the end when a bound is given, hence the fixed true. The comparison is
// exact, trailing blanks included, so the id must be passed just as the field returns it.
int byId(const Member& m, const std::string& id, xb::Date from, xb::Date until, UserDeletionReport* report) {
    return walkUserDelete(files(m, true), from, until, xb::Value(id),
                          [id] { return dbe::fieldGet("ID").str() == id; }, report);
}

// Missing files are skipped for every family, also for those whose deletions end at a gap. The
// bound comes before the start date, as walkPack takes them.
int pack(const Member& m, bool withIndexes, xb::Date until, xb::Date from) {
    if (withIndexes) return walkPack(files(m, true, true), until, from);
    // Packed without its index open, the index no longer matches the file:
    // it is built anew before the file is closed.
    return walkPack(files(m, true, true, "0"), until, from,
                    [&m](xb::Date d) { m.index(m.fileBase(d), c_DatP); });
}

}  // namespace

// The walk runs backwards, so start is the later date: start in May 2024 and stop in March 2024
// visits May, April and March.
int LB_USRDEL(double employeeNr, xb::Date start, xb::Date stop, UserDeletionReport* report) {
    return byNumberKey(kLB, false, "IMN", employeeNr, start, stop, report);
}
int KO_USRDEL(const std::string& userId, xb::Date start, xb::Date stop, UserDeletionReport* report) {
    return byId(kKO, userId, start, stop, report);
}
int PZ_USRDEL(const std::string& userId, xb::Date start, xb::Date stop, UserDeletionReport* report) {
    return byId(kPZ, userId, start, stop, report);
}
// The bound stands first here, the reverse of the deletions. Both parameters are dates, so swapped
// arguments would compile unnoticed.
int LB_PACK(bool withIndexes, xb::Date stop, xb::Date start) { return pack(kLB, withIndexes, stop, start); }
int KO_PACK(bool withIndexes, xb::Date stop, xb::Date start) { return pack(kKO, withIndexes, stop, start); }
int PZ_PACK(bool withIndexes, xb::Date stop, xb::Date start) { return pack(kPZ, withIndexes, stop, start); }

int FU_USRDEL(double userNr, xb::Date from, xb::Date until, UserDeletionReport* report) {
    return byNumber(kFU, true, "B", userNr, from, until, report);
}
// B is text in LM and LD but a number in FU, so the helper has to follow the field's type and
// cannot be exchanged between these families.
int LM_USRDEL(double userNr, xb::Date from, xb::Date until, UserDeletionReport* report) {
    return byNumberText(kLM, false, "B", userNr, from, until, report);
}
int LD_USRDEL(double userNr, xb::Date from, xb::Date until, UserDeletionReport* report) {
    return byNumberText(kLD, false, "B", userNr, from, until, report);
}
int JP_USRDEL(double userNr, xb::Date from, xb::Date until, UserDeletionReport* report) {
    return byNumber(kJP, false, "IMN", userNr, from, until, report);
}
int FU_PACK(bool withIndexes, xb::Date until, xb::Date from) { return pack(kFU, withIndexes, until, from); }
int LM_PACK(bool withIndexes, xb::Date until, xb::Date from) { return pack(kLM, withIndexes, until, from); }
int LD_PACK(bool withIndexes, xb::Date until, xb::Date from) { return pack(kLD, withIndexes, until, from); }
int JP_PACK(bool withIndexes, xb::Date until, xb::Date from) { return pack(kJP, withIndexes, until, from); }

}  // namespace pyx
