#pragma once
// Fixture of the booking tests: a fresh data directory with the real user,
// time-booking and subject tables of 2024 (ZE area 3, BZ area 5, UD area 2),
// the program's own language texts, a clock set by the test, the logged-in
// user's program-wide variables, and message boxes answered and recorded on
// Qt's offscreen platform.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/data_dir.h"
#include "support/answered_boxes.h"
#include "support/fixture_texts.h"
#include "support/lock_holder.h"
#include "support/test_clock.h"
#include "support/guitest.h"

#include "app/permissions.h"
#include "bookings/register.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/prompt.h"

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

class BookingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::ensureApplication(); }

    void SetUp() override {
        dir = useFreshDataDir("pyxbk");
        ASSERT_FALSE(dir.empty());
        xb::setClock(&clock);
        prepareTables();
        records::registerBookingFunctions();
        app::registerRightsFunctions();
        tables::registerVariables();
        bookings::registerFolder();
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
        releaseFixtureTexts(dir, [] { gui::test::discard(); });
    }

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
    // Writes one field of record rec of that area, committed; the area
    // selected before stays selected.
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
        ZeParts p{xb::Value(UCod(user)), xb::Value(day), xb::Value(start), xb::Value(end), xb::Value(subject)};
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

    std::string dir;
    BkClock clock;
};

// Answers every message box that comes up while it lives, records it and
// presses the button choose picks (by text; empty: the default button).
using Boxes = AnsweredBoxes;

// The texts of the program's language for a key, as a message box shows them.
inline QString qtext(const std::string& cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)); }

}  // namespace pyx::test
