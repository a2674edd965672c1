#pragma once
// Fixture of the timesheet tests: the time-booking fixture of 2025 (today
// Thursday 20 Mar 2025 by the test clock, logged in as ANNA with the rights
// of a booking clerk), employee EMP1 (number 1) with the rate 40.00 before
// Wednesday 19 Mar 2025 and 45.50 from it on, EMP2 (number 2), the working
// time models, their rules and assignments, appointments and holidays, and
// readers of what ZE holds.
#include <map>
#include <string>
#include <vector>

#include "dialogs/confirm.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "support/bookinglist_env.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "timesheets/timesheetlines.h"
#include "timesheets/timesheetwin.h"

namespace pyx::test {

using Fields = std::map<std::string, xb::Value>;

// A booking as read back from ZE.
struct Booked {
    double user = 0;
    xb::Date day;
    std::string from, to;
    double subject = 0;
    double rate = 0;
    bool operator==(const Booked&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Booked& b) {
    return o << b.user << " " << xb::dtoc(b.day) << " " << b.from << "-" << b.to << " s" << b.subject << " r"
             << b.rate;
}

class TimesheetTest : public ZeitBuTest {
protected:
    void SetUp() override {
        ZeitBuTest::SetUp();
        setRights({{6, '3'}, {8, '2'}, {11, '3'}, {41, '3'}, {42, '3'}, {48, '3'}, {51, '3'}});
        xb::declarePublic("u_STZ_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_STZ_Gr", xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_STZ_SpBr", xb::Value::array({}));
        xb::declarePublic("u_ST1_Pos", xb::Value());
        xb::declarePublic("u_ST1_uD", xb::Value());
        xb::declarePublic("u_ST1_uP", xb::Value());
        setSicherHook({});
    }
    void TearDown() override {
        setSicherHook({});
        ZeitBuTest::TearDown();
    }

    // The tables of the fixture with the rates of EMP1.
    void openAll() {
        openTables();
        setField("UD", emp1, "MK2", xb::Value(40.0));
        setField("UD", emp1, "MK1ABD", xb::Value(ymd(2025, 3, 19)));
    }

    // One line as the entry dialog makes it.
    static TimesheetLine line(double user, xb::Date day, const char* from, const char* to, double subject = 22,
                              const char* name = "Meier Eva") {
        return makeTimesheetLine(name, day, from, to, subject == 22 ? "PROJEKT B" : "PROJEKT A", user, subject);
    }

    // Every booking of ZE that is not deleted, in record order.
    std::vector<Booked> bookings() {
        std::vector<Booked> out;
        dbe::WorkArea& a = dbe::workspace().area(area("ZE"));
        const int64_t was = a.recNo();
        for (int64_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            if (a.deleted()) continue;
            const std::string A = a.get("A").str(), B = a.get("B").str(), D = a.get("D").str();
            Booked b;
            b.user = Udec(A.substr(0, 3));
            b.day = DDEC(A.substr(3, 4));
            b.from = ZDEC(A.substr(7, 2));
            b.to = ZDEC(B.substr(4, 2));
            b.subject = DECBEZNR(B.substr(0, 4));
            const int prev = dbe::SELECT();
            dbe::DBSELECTAREA(area("ZE"));
            b.rate = ZBuSSatz();
            dbe::DBSELECTAREA(prev);
            out.push_back(b);
        }
        a.goTo(was);
        return out;
    }

    // Deletes every booking of ZE (shared, as the program holds the file).
    void clearBookings() {
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA("ZE");
        for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
            dbe::DBGOTO(r);
            if (dbe::Deleted()) continue;
            ASSERT_TRUE(dbe::RLOCK());
            dbe::DBDELETE();
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
        }
        dbe::DBSELECTAREA(prev);
    }
    // Appends a record to the table of the alias (created by the caller).
    void add(const char* alias, const Fields& f) {
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA(alias);
        ASSERT_TRUE(ADD_REC(1));
        for (const auto& [n, v] : f) dbe::fieldPut(n, v);
        DBCU();
        dbe::DBSELECTAREA(prev);
    }
    // The model tables (models, rules, assignments of 2025) and the
    // appointments and holidays of the period, created empty.
    void openModelTables() {
        ASSERT_GT(MO_USE(true, {.lCreate = true}), 0);
        ASSERT_GT(MP_USE(true, {.lCreate = true}), 0);
        ASSERT_GT(MK_USE(true, {.cBase = ymd(2025, 1, 1), .lCreate = true}), 0);
        ASSERT_GT(SE_USE(true, {.cBase = "2025", .lCreate = true}), 0);
        ASSERT_GT(FT_USE(true, {.lCreate = true}), 0);
    }
    // A model of start type 1 (cycle day = weekday) with one rule row for
    // Monday to Friday and a free weekend.
    void weekModel(const char* nr, const char* kbis, const char* gvon, const char* p1von = "",
                   const char* p1bis = "") {
        add("MO", {{"MNr", xb::Value(nr)}, {"Modell", xb::Value("Woche")}, {"MStT", xb::Value(1)}});
        add("MP", {{"MNR", xb::Value(nr)}, {"MPeri", xb::Value("01")}, {"MPTage", xb::Value(5)},
                   {"KVon", xb::Value(kbis)}, {"KBis", xb::Value(kbis)}, {"GVon", xb::Value(gvon)},
                   {"P1Von", xb::Value(p1von)}, {"P1Bis", xb::Value(p1bis)}});
        add("MP", {{"MNR", xb::Value(nr)}, {"MPeri", xb::Value("02")}, {"MPTage", xb::Value(2)}});
    }
    void useModel(int64_t userRec, const char* nr) { setField("UD", userRec, "MNR", xb::Value(nr)); }
    // An appointment of the user over the days.
    void appointment(double user, xb::Date from, xb::Date to, double subject = 22) {
        add("SE", {{"A", xb::Value(UCod(user) + DCOD(to))}, {"B", xb::Value(CODBEZNR(subject) + DCOD(from))}});
    }
    void holiday(xb::Date day, const char* start = "", const char* name = "Feiertag") {
        add("FT", {{"Datum", xb::Value(day)}, {"Feiertag", xb::Value(name)}, {"StartZ", xb::Value(start)}});
    }

    // Answers the program's own question windows with the button of that
    // number (0: the first, yes) and records their count.
    void answerSicher(size_t button) {
        setSicherHook([this, button](const std::vector<gui::XbpPushButton*>& buttons) {
            ++questions;
            if (button < buttons.size()) buttons[button]->activate({}, {}, buttons[button]);
        });
    }
    int questions = 0;
};

}  // namespace pyx::test
