/*
 * Sets up a small set of users, subjects and bookings on top of BookingsTest and runs the project
 * evaluation over it. SetUp fills the tables first, then declares the run values in scope and
 * initialises state. A test calls evaluate(), which has UGAermit fill the work area state.UG, and
 * reads the result through rows() or the report functions, which share the same state. rights()
 * can be called between these steps to change what the user may see.
 */
#pragma once
// Fixture of the project report tests: subjects 100 "ALPHA BAU", 101 "ALPHA
// PLAN" and 200 "BETA" with their plans and prices, employees Adler (ADLE,
// 1) and Berg (BERG, 2) with their bookings at their hourly rates in the
// 2024 tables, the status texts, and the named values of a dialog run.
#include <filesystem>
#include <memory>

#include "support/bookings_env.h"

#include "app/mainvars.h"
#include "common/timecalc.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "reports/project/evaluation.h"
#include "reports/project/texts.h"
#include "reports/register.h"
#include "tables/globals.h"

namespace pyx::test {

class ProjectTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        reports::registerFolder();
        common::registerTimeFunctions();
        c_TmpP = dir + "tmp/";
        std::filesystem::create_directories(c_TmpP);
        // The position in the list is the status number counted from 1: status 2 of ALPHA BAU
        // reads offen, status 3 of ALPHA PLAN reads laufend.
        z_BStaTxt = xb::Value::array({xb::Value("geplant"), xb::Value("offen"), xb::Value("laufend"),
                                      xb::Value("ruht"), xb::Value("fertig")});
        c_UsrID = vUserID = "ADLE";
        xb::setPublic("c_UsrNr", xb::Value(1));
        userKZ = UCod(1);
        // Subjects of every name, other employees' data, cost and value.
        rights({{41, '3'}, {42, '3'}, {48, '1'}, {51, '3'}, {52, '3'}});
        openUD({});
        employee("ADLE", 1, "Anna", "Adler", 11);
        employee("BERG", 2, "Bernd", "Berg", 22);
        openBZ();
        subject(100, "ALPHA BAU", "10:00", 100, 2);
        subject(101, "ALPHA PLAN", "20:00", 50, 3);
        subject(200, "BETA", "", 80, 5);
        openZE();
        // The five bookings become four rows, one per subject and employee. Adler's first two add
        // up to 5:30 on subject 100, at 40 an hour 220.00; Berg has 1:30 there, at 30 an hour
        // 45.00. Changing a time or rate here changes the amounts expected in the tests.
        bookAt(1, ymd(2024, 3, 4), "08:00", "10:30", 100, 40);
        bookAt(1, ymd(2024, 3, 5), "08:00", "11:00", 100, 40);
        bookAt(1, ymd(2024, 3, 5), "12:00", "13:00", 101, 40);
        bookAt(2, ymd(2024, 3, 4), "09:00", "10:30", 100, 30);
        bookAt(2, ymd(2024, 3, 6), "07:45", "12:00", 200, 30);
        onUser("ADLE");
        // The run values live as long as this scope, so it is a member and not a local of SetUp,
        // where they would end before the test body.
        scope = std::make_unique<xb::PrivateScope>();
        reports::project::declareRunValues(*scope, PeriADat, PeriEDat);
        reports::project::initState(state);
    }
    void TearDown() override {
        // UG goes first, while the run values and the tables of the base still exist.
        reports::project::dropUG(state);
        scope.reset();
        BookingsTest::TearDown();
    }
    // Replaces the user's rights as a whole: a right granted by an earlier call and not named here
    // is gone, and the supervisor flag falls back to false.
    void rights(std::map<int, char> levels, bool supervisor = false) {
        xb::setPublic("vUserZR", xb::Value(rightsOf("ADLE", levels)));
        xb::setPublic("Supervisor", xb::Value(supervisor));
    }
    // Relies on addUser leaving the new record current, since the lock and the write act on the
    // current record.
    void employee(const std::string& id, double nr, const std::string& first, const std::string& last,
                  double dnnr) {
        addUser(id, nr, first, last);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("DNNR", xb::Value(dnnr));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // Every subject gets the same UGNR 10. pw1 is the price per hour from which the value of the
    // work comes, for example 5.5 hours x 100 = 550.00.
    void subject(double nr, const std::string& name, const std::string& zs, double pw1, double status) {
        addSubject({nr, name, status});
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("ZS", xb::Value(zs));
        dbe::fieldPut("PW1", xb::Value(pw1));
        dbe::fieldPut("UGNR", xb::Value(10));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // A booking with its hourly rate.
    void bookAt(double user, xb::Date day, const char* start, const char* end, double subject, double rate) {
        book(user, day, start, end, subject);
        ASSERT_TRUE(dbe::RLOCK());
        // The rate is stored in the form CODSSATZ gives it, not as a plain number.
        dbe::fieldPut("D", xb::Value(CODSSATZ(rate)));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // Each date left empty falls back on its own to the start or end of the period, so a test may
    // narrow just one side.
    bool evaluate(const std::string& pattern, const std::string& userCode = {}, bool status = false,
                  double from = 1, double to = 1, xb::Date vDt = {}, xb::Date bDt = {}) {
        return reports::project::UGAermit(state, pattern, userCode, vDt.empty() ? PeriADat : vDt,
                                          bDt.empty() ? PeriEDat : bDt, true, status, from, to);
    }
    struct Row {
        double nr;
        std::string id;
        double b;
        std::string dauer;
        double count;
        double cost;
    };
    // The visible rows of UG in order 1.
    std::vector<Row> rows() {
        std::vector<Row> out;
        dbe::WorkArea& ug = dbe::workspace().area(state.UG);
        ug.ordSetFocus(1);
        for (ug.goTop(); !ug.eof(); ug.skip(1))
            out.push_back({ug.get("NR").num(), xb::alltrim(ug.get("ID").str()), ug.get("B").num(),
                           xb::alltrim(ug.get("DAUER").str()), ug.get("AnzBu").num(), ug.get("Kosten").num()});
        return out;
    }

    reports::project::ProjectReportState state;
    std::unique_ptr<xb::PrivateScope> scope;
};

}  // namespace pyx::test
