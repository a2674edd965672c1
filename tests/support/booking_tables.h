#pragma once
// The tables of the booking tests without a window: a fresh data directory
// with the real user, time-booking and subject tables of 2024 (ZE area 3,
// BZ area 5, UD area 2), the program's own language texts, a clock set by the
// test and the logged-in user's program-wide variables; and the period 2025
// of the time-booking list (today 20 Mar 2025, 10:00 by the test clock),
// with the logged-in user ANNA as a booking clerk and employees 1 ("EMP1",
// rate 45.50) and 2 ("EMP2"). The booking tests with windows build on it
// (tests/support/bookings_env.h).
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "support/data_dir.h"
#include "support/fixture_texts.h"
#include "support/test_clock.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx::test {

struct BkClock : SetClock {
    BkClock() : SetClock(14 * 3600 + 5 * 60, ymd(2024, 6, 12)) {}
};

struct SubjectRow {
    double nr = 0;
    std::string name;
    double rank = 0;    // REIHUNG
    double leader = 0;  // BV
    double groups = 0;  // BZA
    std::string info1, info2;
};

class BookingTables : public ::testing::Test {
protected:
    void SetUp() override {
        dir = useFreshDataDir("pyxbk");
        ASSERT_FALSE(dir.empty());
        xb::setClock(&clock);
        prepareTables();
        records::registerBookingFunctions();
        tables::registerVariables();
        ASSERT_TRUE(useProgramTexts());
        PeriName = "2024";
        PeriADat = ymd(2024, 1, 1);
        PeriEDat = ymd(2024, 12, 31);
        AktPeri = true;
        xb::declarePublic("Supervisor", xb::Value(false));
        xb::declarePublic("vUserZR", xb::Value(rightsOf("ANNA")));
        xb::declarePublic("vSysZR", xb::Value(rightsOf("////", {}, '3')));
        xb::declarePublic("c_UsrNr", xb::Value(7));
        for (const char* g : {"vUserGZ1", "vUserGZ2", "vUserGZ3", "vUserGZ4"}) xb::declarePublic(g, xb::Value(0));
        vUserID = "ANNA";
        c_UsrID = "ANNA";
        userKZ = UCod(7);
    }
    void TearDown() override {
        releaseFixtureTexts(dir, [this] { released(); });
    }
    // What a fixture built on this one takes down last.
    virtual void released() {}

    // The user table with the system record and the users; area 2, order 1.
    void openUD(std::vector<std::pair<std::string, double>> users = {{"ANNA", 7}}) {
        ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
        addUser("////", 0);
        for (auto& [id, nr] : users) addUser(id, nr);
        dbe::ordSetFocus(1);
        dbe::DBGOTOP();
    }
    int64_t addUser(const std::string& id, double nr, const std::string& first = "Anna",
                    const std::string& last = "Berg") {
        return appendCommitted("UD", {{"ID", xb::Value(id)},
                                      {"B", xb::Value(nr)},
                                      {"VORNAME", xb::Value(first)},
                                      {"NAME", xb::Value(last)},
                                      {"E", xb::Value(true)}});
    }
    // Puts the user area on the user with that id.
    int onUser(const std::string& id) {
        std::string key = id;
        key.resize(4, ' ');
        return onUserKey(key);
    }

    void openZE() { ASSERT_GT(ZE_USE(true, {.cBase = "2024"}), 0); }
    // Appends a booking of the user number, committed and unlocked.
    int64_t book(double user, xb::Date day, const char* start, const char* end, double subject = 1,
                 std::string infoCode = "   ") {
        dbe::DBSELECTAREA("ZE");
        EXPECT_TRUE(ERZEUGZE(0));
        TimeBookingParts p{xb::Value(UCod(user)), xb::Value(day), xb::Value(start), xb::Value(end), xb::Value(subject)};
        if (std::string_view(end).empty()) p.end = xb::Value("  ");
        EXPECT_TRUE(ZE_WRREC(true, p));
        std::string b = dbe::fieldGet("B").str();
        b.resize(6, ' ');
        dbe::fieldPut("B", xb::Value(b + infoCode));
        const int64_t r = dbe::RECNO();
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        return r;
    }

    void openBZ(const std::vector<SubjectRow>& rows = {}) {
        ASSERT_GT(BZ_USE(true, {.cBase = "2024"}), 0);
        for (const auto& r : rows) addSubject(r);
        dbe::ordSetFocus(1);
        dbe::DBGOTOP();
    }
    int64_t addSubject(const SubjectRow& s) {
        return appendCommitted("BZ", {{"NR", xb::Value(s.nr)},
                                      {"BEZ", xb::Value(s.name)},
                                      {"BZI", xb::Value(CODBEZNR(s.nr))},
                                      {"REIHUNG", xb::Value(s.rank)},
                                      {"BV", xb::Value(s.leader)},
                                      {"BZA", xb::Value(s.groups)},
                                      {"INFO1", xb::Value(s.info1)},
                                      {"INFO2", xb::Value(s.info2)}});
    }

    // ---- The period of the time-booking list --------------------------------------------
    void useListYear() {
        PeriName = "2025";
        PeriADat = ymd(2025, 1, 1);
        PeriEDat = ymd(2025, 12, 31);
        AktPeri = true;
        clock.day = ymd(2025, 3, 20);
        clock.at(10, 0);
        nPrjBVS = 90;
        setRights({{6, '3'}, {11, '3'}, {41, '3'}, {42, '3'}, {51, '3'}});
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
    void setField(const char* alias, int64_t rec, const char* field, const xb::Value& v) {
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA(alias);
        dbe::DBGOTO(rec);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut(field, v);
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        dbe::DBSELECTAREA(prev);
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

    std::string dir;
    BkClock clock;
    int64_t emp1 = 0, emp2 = 0;
    int listZE = 0;
};

}  // namespace pyx::test
