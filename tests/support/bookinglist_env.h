#pragma once
// Fixture of the time-booking list tests: the booking fixture moved to the
// period 2025 (today 20 Mar 2025, 10:00 by the test clock), the tables of the
// list opened as the list opens them, the logged-in user ANNA with the rights
// of a booking clerk, and employees 1 ("EMP1", rate 45.50) and 2 ("EMP2").
#include <map>
#include <string>

#include "support/bookings_env.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/zebook.h"
#include "tables/catalogue.h"

namespace pyx::test {

class ZeitBuTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        PeriName = "2025";
        PeriADat = ymd(2025, 1, 1);
        PeriEDat = ymd(2025, 12, 31);
        AktPeri = true;
        clock.day = ymd(2025, 3, 20);
        clock.at(10, 0);
        nPrjBVS = 90;
        setRights({{6, '3'}, {11, '3'}, {41, '3'}, {42, '3'}, {51, '3'}});
        xb::declarePublic("u_ID", xb::Value(std::string("EMP1")));
        for (const char* v : {"u_ZBu_Pos", "u_ZBu_Gr"})
            xb::declarePublic(v, xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_ZBu_SpBr", xb::Value::array({xb::Value(30), xb::Value(70), xb::Value(40), xb::Value(40),
                                                          xb::Value(200), xb::Value(50), xb::Value(420)}));
    }

    void setRights(std::map<int, char> levels) { xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", levels))); }

    // UD, BZ and ZE of 2025 with the employees and subjects; ZE current.
    void openTables(const std::vector<SubjectRow>& subjects = {{12345678, "PROJEKT A", 1, 0, 0, "Erste", "Zweite"},
                                                             {22, "PROJEKT B", 1, 0, 0},
                                                             {33, "GESPERRT", 95, 0, 0}}) {
        ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
        addUser("////", 0);
        addUser("ANNA", 7, "Anna", "Berg");
        emp1 = addUser("EMP1", 1, "Eva", "Meier");
        setField("UD", emp1, "MK1", xb::Value(45.5));
        setField("UD", emp1, "DNNR", xb::Value(4711));
        emp2 = addUser("EMP2", 2, "Karl", "Zander");
        ASSERT_GT(BZ_USE(true, {.cBase = "2025"}), 0);
        for (const auto& s : subjects) addSubject(s);
        ASSERT_GT(ZE_USE(true, {.cBase = "2025"}), 0);
        dbe::DBSELECTAREA("ZE");
    }
    int area(const char* alias) { return dbe::SELECT(alias); }

    // The booking area the checks read: the fixture's ZE, or the list
    // window's once a test sets it.
    int zeArea() { return listZE > 0 ? listZE : area("ZE"); }
    // The raw field of a record of ZE.
    std::string zeField(int64_t rec, const char* field) {
        dbe::WorkArea& a = dbe::workspace().area(zeArea());
        const int64_t was = a.recNo();
        a.goTo(rec);
        const std::string s = a.get(field).str();
        a.goTo(was);
        return s;
    }
    // Records of ZE that are not deleted.
    int64_t liveBookings() {
        dbe::WorkArea& a = dbe::workspace().area(zeArea());
        const int64_t was = a.recNo();
        int64_t n = 0;
        for (int64_t r = 1; r <= a.lastRec(); ++r) {
            a.goTo(r);
            if (!a.deleted()) ++n;
        }
        a.goTo(was);
        return n;
    }

    int64_t emp1 = 0, emp2 = 0;
    int listZE = 0;
};

}  // namespace pyx::test
