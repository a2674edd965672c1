#pragma once
// Fixture of the report tests: the booking fixture's data directory, with
// productive and unproductive subjects, appointments, and the report table
// set opened the way a report window opens it.
#include "support/bookings_env.h"

#include "records/tebook.h"
#include "reports/dayfigures.h"
#include "reports/register.h"

namespace pyx::test {

inline constexpr double kProductive = 1, kUnproductive = 2, kHoliday = 3, kTraining = 4;

class ReportsTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        reports::registerFolder();
        openUD({{"ANNA", 7}});
        dbe::DBSELECTAREA("UD");
        onUser("ANNA");
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("STDPWOCHE", xb::Value("40:00"));
        dbe::fieldPut("ZASTD", xb::Value("  12:30"));
        dbe::fieldPut("ZASTDSTT", xb::Value(ymd(2024, 4, 30)));
        dbe::fieldPut("GEBOREN", xb::Value(ymd(1980, 2, 29)));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        addUser("BERT", 8, "Bert", "Adler");
        addUser("CARL", 9, "Carl", "Zorn");
        openBZ({{kProductive, "Projektarbeit"}, {kUnproductive, "Verwaltung"}, {kHoliday, "Urlaub"},
                {kTraining, "Schulung"}});
        for (double nr : {kProductive, kHoliday}) {
            dbe::DBSELECTAREA("BZ");
            dbe::DBGOTOP();
            while (!dbe::Eof() && dbe::fieldGet("NR").num() != nr) dbe::DBSKIP(1);
            ASSERT_TRUE(dbe::RLOCK());
            dbe::fieldPut("WERT", xb::Value(true));
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
        }
        openZE();
        ASSERT_GT(SE_USE(true, {.cBase = "2024"}), 0);
    }
    void TearDown() override {
        if (set.UD) reports::WoBe_close(set);
        BookingsTest::TearDown();
    }
    void appointment(double user, xb::Date from, xb::Date to, double subject) {
        dbe::DBSELECTAREA("SE");
        ASSERT_TRUE(SE_ADREC({.user = user, .startDate = from, .endDate = to, .subject = subject}));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // ANNA's week of 13 May 2024 as a user would book it: Monday a full day,
    // Tuesday with an unproductive stretch, Wednesday's afternoon still open,
    // Thursday and Friday on holiday.
    void bookSampleWeek() {
        book(7, ymd(2024, 5, 13), "08:00", "12:00", kProductive);
        book(7, ymd(2024, 5, 13), "12:30", "17:00", kProductive);
        book(7, ymd(2024, 5, 14), "07:30", "09:00", kProductive);
        book(7, ymd(2024, 5, 14), "09:00", "12:00", kUnproductive);
        book(7, ymd(2024, 5, 14), "13:00", "16:15", kProductive);
        book(7, ymd(2024, 5, 15), "08:00", "12:00", kProductive);
        book(7, ymd(2024, 5, 15), "12:30", "", kProductive);
        appointment(7, ymd(2024, 5, 16), ymd(2024, 5, 17), kHoliday);
    }
    // Closes the seeding areas and opens the report table set on the user.
    void openSet(const std::string& id = "ANNA") {
        dbe::DBCLOSEALL();
        ASSERT_TRUE(reports::WoBe_use(id, set));
    }
    reports::ReportAreas set;
};

}  // namespace pyx::test
