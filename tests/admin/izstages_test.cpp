/*
 * Tests the stages one at a time, without a run of the whole import. A line goes through readLine,
 * which gives a verdict and, for a good line, a row; stageLine writes such rows into the staging
 * table; bookedBy and bookedAlready decide whether a row is in the booking table already. The
 * tests do not hand data to each other: each starts from lines, rows or bookings it sets up
 * itself, so a failure points to one stage.
 */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// The stages of a terminal line, each by a table of cases: the line read
// and checked against the definition, staged into the import's table, and
// found again among the bookings an earlier run made.
#include "admin/izstages.h"

#include <map>

#include "admin_env.h"
#include "common/sections.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx::admintest {
namespace {

using admin::iz::LineVerdict;

// Builds 25 characters: 0001, date, time, kind, 00 and the card padded to 8, so the date starts at
// character 5, the time at 11, the kind at 15 and the card at 18. The default field definitions
// must cut the line at these places.
std::string terminalLine(const char* ddmmyy, const char* hhmm, char kind, const std::string& card) {
    return std::string("0001") + ddmmyy + hhmm + kind + "00" + xb::padr(card, 8);
}

class IzStages : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        records::registerPackFunctions();
    }
    // The rules of a definition with the default fields and kinds.
    admin::iz::LineRules rules(const std::string& condition = {}) {
        admin::iz::LineRules r;
        r.date.prepare(xb::Value(admin::iz::kDefDatum), admin::iz::kDefDatum);
        r.start.prepare(xb::Value(admin::iz::kDefStartZ), admin::iz::kDefStartZ);
        r.kind.prepare(xb::Value(admin::iz::kDefSatzArt), admin::iz::kDefSatzArt);
        // End and subject are not read from the line in these cases. The row then carries the kind
        // where an end would stand, and the subject follows from kind and employee: B gives 10 or
        // the employee's own 55, C 13, D 14 and A 0.
        r.end.prepare(xb::Value(admin::iz::kEmpty), admin::iz::kEmpty);
        r.user.prepare(xb::Value(admin::iz::kDefUserID), admin::iz::kDefUserID);
        r.subject.prepare(xb::Value(admin::iz::kEmpty), admin::iz::kEmpty);
        if (!condition.empty()) r.condition = xb::compile(condition, sections::definitionSandbox());
        r.headerLines = 1;
        r.kindCome = "B";
        r.kindAbsent = "C";
        r.kindDuty = "D";
        return r;
    }
};

TEST_F(IzStages, ALineIsReadAndCheckedByTheDefinition) {
    xb::PrivateScope scope;
    // A condition reads the line through the variable Datensatz, which lives as long as this
    // scope. It starts empty, so the condition that expects 0001 can hold only if readLine puts
    // the line into it first.
    xb::Value& datensatz = scope.declare("Datensatz", xb::Value(std::string()));
    // The second number is the employee's own subject, and 0 means none: a come of CARD0001 gets
    // 10, a come of CARD0002 gets 55.
    const std::map<std::string, admin::iz::Employee> staff{{"CARD0001", {1, 0}}, {"CARD0002", {2, 55}}};
    std::vector<std::string> asked;
    auto employee = [&](const std::string& id) {
        asked.push_back(id);
        const auto it = staff.find(id);
        return it == staff.end() ? admin::iz::Employee{} : it->second;
    };
    struct Case {
        const char* name;
        std::string condition;
        long lineNo;
        std::string line;
        LineVerdict verdict;
        int user;
        std::string start, kind;
        double subject;
    };
    // The limit of the day is tried from both sides: 2400 is a valid time and 2401 a fault. A
    // false condition skips the line, whereas one that yields text instead of a logical is a
    // fault, so a wrong definition does not silently drop lines.
    const Case cases[] = {
        {"header line", "", 1, terminalLine("100324", "0800", 'B', "CARD0001"), LineVerdict::Skipped},
        {"empty line", "", 2, "", LineVerdict::Skipped},
        {"come: the subject of a come", "", 2, terminalLine("100324", "0800", 'B', "CARD0001"), LineVerdict::Staged, 1,
         "08:00", "B", 10},
        {"come: the employee's own subject", "", 2, terminalLine("100324", "0915", 'B', "CARD0002"), LineVerdict::Staged, 2,
         "09:15", "B", 55},
        {"go", "", 2, terminalLine("100324", "1600", 'A', "CARD0001"), LineVerdict::Staged, 1, "16:00", "A", 0},
        {"absence", "", 2, terminalLine("100324", "0700", 'C', "CARD0002"), LineVerdict::Staged, 2, "07:00", "C", 13},
        {"duty", "", 2, terminalLine("100324", "0700", 'D', "CARD0001"), LineVerdict::Staged, 1, "07:00", "D", 14},
        {"24:00 ends a day", "", 2, terminalLine("100324", "2400", 'A', "CARD0001"), LineVerdict::Staged, 1, "24:00", "A", 0},
        {"a year outside the period", "", 2, terminalLine("100323", "0800", 'B', "CARD0001"), LineVerdict::OutsidePeriod},
        {"no such day", "", 2, terminalLine("320124", "0800", 'B', "CARD0001"), LineVerdict::OutsidePeriod},
        {"digits missing in the date", "", 2, "000110", LineVerdict::OutsidePeriod},
        {"unknown card", "", 2, terminalLine("100324", "0800", 'B', "CARD0009"), LineVerdict::UserNotFound},
        {"minutes beyond 59", "", 2, terminalLine("100324", "0860", 'B', "CARD0001"), LineVerdict::Fault},
        {"after 24:00", "", 2, terminalLine("100324", "2401", 'A', "CARD0001"), LineVerdict::Fault},
        {"a condition that holds", "substr(Datensatz,1,4) == \"0001\"", 2, terminalLine("100324", "0800", 'B', "CARD0001"),
         LineVerdict::Staged, 1, "08:00", "B", 10},
        {"a condition that does not hold", "substr(Datensatz,1,4) == \"0002\"", 2,
         terminalLine("100324", "0800", 'B', "CARD0001"), LineVerdict::Skipped},
        {"a condition that gives no logical", "substr(Datensatz,1,4)", 2, terminalLine("100324", "0800", 'B', "CARD0001"),
         LineVerdict::Fault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const admin::iz::LineRules r = rules(c.condition);
        admin::iz::StagedLine row;
        EXPECT_EQ(admin::iz::readLine(r, datensatz, c.lineNo, c.line, employee, row), c.verdict);
        if (c.verdict != LineVerdict::Staged) continue;
        EXPECT_EQ(row.user, c.user);
        EXPECT_EQ(row.day, xb::makeDate(2024, 3, 10));
        EXPECT_EQ(row.start, c.start);
        EXPECT_EQ(row.endOrKind, c.kind);
        EXPECT_EQ(row.subject, c.subject);
    }
    // The employee is asked only for a line whose date and fields passed.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "CARD0009"), 1);
}

TEST_F(IzStages, AStagedLineReadsBackFromTheStagingTable) {
    int area = 0;
    OpenArgs a;
    a.cPath = c_TmpP;
    a.nArea = &area;
    a.lExclusive = true;
    a.lRecreate = true;
    ASSERT_GT(IZ_USE(true, a), 0);
    // The third row has an end time where the others have a kind, since one field serves for both.
    const admin::iz::StagedLine rows[] = {
        {1, xb::makeDate(2024, 3, 10), "08:00", "B", 10},
        {2, xb::makeDate(2024, 3, 11), "16:30", "A", 0},
        {3, xb::makeDate(2024, 12, 31), "24:00", "17:45", 55},
    };
    for (const auto& r : rows) ASSERT_TRUE(admin::iz::stageLine(r, "line of " + r.start));
    DBCU();
    OpenArgs cz;
    cz.nArea = area;
    // The table was opened exclusively, so it has to be closed before the second open below can
    // succeed.
    IZ_USE(false, cz);
    // Read back by a reader of its own, in record order.
    dbe::DBUSEAREA(true, "", dbe::resolveFile(c_TmpP + "IZ_tmp.DBF"), "BACK", true, true);
    dbe::ordSetFocus(0);
    size_t n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(), ++n) {
        // Too many records stop the test here, before rows is indexed past its end; too few show
        // in the count after the loop.
        ASSERT_LT(n, std::size(rows));
        SCOPED_TRACE(n);
        EXPECT_EQ(int(dbe::fieldGet("B").num()), rows[n].user);
        EXPECT_EQ(dbe::fieldGet("Datum").date(), rows[n].day);
        EXPECT_EQ(xb::rtrim(dbe::fieldGet("Start").str()), rows[n].start);
        EXPECT_EQ(xb::rtrim(dbe::fieldGet("Ende").str()), rows[n].endOrKind);
        EXPECT_EQ(dbe::fieldGet("Nr").num(), rows[n].subject);
        EXPECT_EQ(xb::rtrim(dbe::fieldGet("Info").str()), "line of " + rows[n].start);
    }
    EXPECT_EQ(n, std::size(rows));
}

TEST_F(IzStages, ALineBookedBeforeIsFoundAndAnotherIsNot) {
    OpenArgs z;
    z.lCreate = true;
    ASSERT_GT(ZE_USE(true, z), 0);
    auto book = [](int user, xb::Date d, const char* start, const char* end, double subject, bool deleted = false) {
        ASSERT_TRUE(ADD_REC(1));
        ASSERT_TRUE(ZE_WRREC(true, {.user = xb::Value(double(user)), .date = xb::Value(d), .start = xb::Value(start),
                                    .end = *end ? xb::Value(end) : xb::Value(), .subject = xb::Value(subject)}));
        // A deleted record stays in the table with its mark, so the lookup can still meet it and
        // has to pass over it.
        if (deleted) dbe::DBDELETE();
        DBCU();
    };
    const xb::Date day = xb::makeDate(2024, 3, 10), next = xb::makeDate(2024, 3, 11);
    book(1, day, "08:00", "16:00", 10);
    book(2, day, "09:00", "", 55);
    book(1, next, "08:00", "12:00", 10, true);
    dbe::ordSetFocus(1);
    struct Case {
        const char* name;
        int user;
        xb::Date day;
        int satzArt;
        const char* time;
        const char* endOrKind;
        double subject;
        // For satzArt 2 this selects what the time is compared with: a come needs start and
        // subject to match, a go needs the end. The go at 16:00 carries subject 0 and still finds
        // the booking with subject 10.
        bool isGo;
        bool found;
    };
    // The same booking 08:00-16:00 answers differently by satzArt: with 1 both times must agree,
    // so 08:00-17:00 is not found; with 3 either end will do, so 08:00 and 16:00 are found and
    // 12:00 is not.
    const Case cases[] = {
        {"the come of a closed booking", 1, day, 2, "08:00", "B", 10, false, true},
        {"a come of another subject", 1, day, 2, "08:00", "B", 11, false, false},
        {"a come at another time", 1, day, 2, "08:05", "B", 10, false, false},
        {"the go that closed it", 1, day, 2, "16:00", "A", 0, true, true},
        {"a go at another time", 1, day, 2, "15:59", "A", 0, true, false},
        {"the come of an open booking", 2, day, 2, "09:00", "B", 55, false, true},
        {"a go the open booking has not had", 2, day, 2, "17:00", "A", 0, true, false},
        {"an event at a start", 1, day, 3, "08:00", "B", 0, false, true},
        {"an event at an end", 1, day, 3, "16:00", "A", 0, false, true},
        {"an event between", 1, day, 3, "12:00", "B", 0, false, false},
        {"start and end as booked", 1, day, 1, "08:00", "16:00", 10, false, true},
        {"another end", 1, day, 1, "08:00", "17:00", 10, false, false},
        {"another employee", 3, day, 2, "08:00", "B", 10, false, false},
        {"a deleted booking is none", 1, next, 2, "08:00", "B", 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const admin::iz::Booked what = admin::iz::bookedBy(c.satzArt, c.time, c.endOrKind, c.subject, c.isGo);
        // The key is the employee's code followed by the day's code, so employee 3 finds nothing
        // though employee 1 has such a booking that day.
        EXPECT_EQ(admin::iz::bookedAlready(UCod(c.user) + DCOD(c.day), what), c.found);
    }
}

}  // namespace
}  // namespace pyx::admintest
