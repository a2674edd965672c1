/*
 * Prepares the state that appointment code expects from a running program and offers helpers to
 * fill and read its tables. SetUp runs the booking fixture first and then sets period, clock,
 * rights and settings, but opens no table. A test or derived fixture calls openTables before it
 * uses addHoliday, appoint or spans. These three select the area they need and put the caller's
 * selection back, so they can be mixed with code that relies on the current area.
 */
#pragma once
// Fixture of the appointment tests: the booking fixture moved to the period
// 2013 (today 20 June 2013 by the test clock), the user, subject, appointment
// and holiday tables of that year, the logged-in user ANNA (number 7) with
// the rights of an appointment clerk, and the per-user settings the program
// declares at start-up.
#include <map>
#include <string>
#include <vector>

#include "app/mainvars.h"
#include "appointments/register.h"
#include "common/texts.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/tebook.h"
#include "support/bookings_env.h"
#include "tables/catalogue.h"
#include "users/selection.h"

namespace pyx::test {

// First and last day of an appointment, both included. Equality and the stream operator let the
// tests compare whole lists and print readable days when they differ.
struct Span {
    xb::Date from, to;
    friend bool operator==(const Span&, const Span&) = default;
};
inline std::ostream& operator<<(std::ostream& o, const Span& s) {
    return o << xb::dtoc(s.from) << "-" << xb::dtoc(s.to);
}

class AppointmentsTest : public BookingsTest {
protected:
    void SetUp() override {
        // The base has to come first, since the lines below change the clock and rely on what it
        // prepared.
        BookingsTest::SetUp();
        users::registerSelectionFunctions();
        appointments::registerFolder();
        PeriName = "2013";
        PeriADat = ymd(2013, 1, 1);
        PeriEDat = ymd(2013, 12, 31);
        AktPeri = true;
        clock.day = ymd(2013, 6, 20);
        clock.at(10, 0);
        nPrjBVS = 90;
        setRights({{7, '3'}, {11, '2'}, {41, '3'}, {42, '3'}, {48, '3'}});
        xb::declarePublic("u_ID", xb::Value(std::string("EMP1")));
        // The array is built inside the loop, so each name gets its own pair of empty values
        // instead of sharing one.
        for (const char* v : {"u_TBu_Pos", "u_TBu_Gr", "u_TBuVt_Pos", "u_TBL_Pos"})
            xb::declarePublic(v, xb::Value::array({xb::Value(), xb::Value()}));
        // One width for each of the seven columns.
        xb::Array widths;
        for (int w : {30, 70, 30, 70, 200, 50, 215}) widths.push_back(xb::Value(double(w)));
        xb::declarePublic("u_TBu_SpBr", xb::Value::array(std::move(widths)));
        xb::declarePublic("u_vDt", xb::Value(ymd(2013, 6, 20)));
        xb::declarePublic("u_bDt", xb::Value(ymd(2013, 6, 20)));
        for (const char* v : {"u_WoTg1", "u_WoTg2", "u_WoTg3", "u_WoTg4", "u_WoTg5", "u_WoTg6", "u_WoTg7", "u_FtA"})
            xb::declarePublic(v, xb::Value(false));
        xb::declarePublic("u_WiedT", xb::Value(1.0));
        xb::declarePublic("u_WiedZ", xb::Value(1.0));
        xb::declarePublic("u_PSuInh", xb::Value(std::string()));
        xb::declarePublic("u_USuTyp", xb::Value(1.0));
        xb::declarePublic("u_USuInh", xb::Value(std::string()));
        xb::declarePublic("AppLanguage", xb::Value(std::string("DE")));
        // The texts of the user search as the start-up fills them.
        xb::Array texts;
        // The texts go in the order of the key table, so an entry's position matches the position
        // of its key.
        for (const char* k : app::kUsrSuDlgKeys) texts.push_back(xb::Value(llr(k)));
        aUsrSuDlg = xb::Value::array(std::move(texts));
        z_BStaTxt = xb::Value::array({xb::Value(llr("BSTA1FI_I")), xb::Value(llr("BSTA2FI_I")),
                                      xb::Value(llr("BSTA3FI_I"))});
    }

    // Replaces ANNA's whole set of rights, it does not add to it. A test that calls it again must
    // list each right it still needs, as a map from the right's number to its level.
    void setRights(std::map<int, char> levels) { xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", levels))); }

    // UD with ANNA (7), EMP1 (1, region "BY"), EMP2 (2); BZ, SE and FT of 2013.
    void openTables() {
        // A failed assertion leaves only this function, and the caller carries on. The later lines
        // are then skipped, so the tables may be only partly open.
        ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
        addUser("////", 0);
        addUser("ANNA", 7, "Anna", "Berg");
        // addUser returns the record number, which setField needs below. It is not the user number
        // 1.
        emp1 = addUser("EMP1", 1, "Eva", "Meier");
        setField("UD", emp1, "RELIGION", xb::Value("BY"));
        setField("UD", emp1, "DNNR", xb::Value(4711.0));
        emp2 = addUser("EMP2", 2, "Karl", "Zander");
        ASSERT_GT(BZ_USE(true, {.cBase = "2013", .lCreate = true}), 0);
        addSubject({1, "URLAUB", 1, 0, 0, "Erholung", "bezahlt"});
        addSubject({2, "SCHULUNG", 1, 0, 0});
        ASSERT_GT(SE_USE(true, {.cBase = "2013", .lCreate = true}), 0);
        ASSERT_GT(FT_USE(true, {.lCreate = true}), 0);
        // SE is left selected, as the writing functions work on the current area.
        dbe::DBSELECTAREA("SE");
    }
    void addHoliday(xb::Date d, const std::string& region) {
        // The caller's area is remembered and selected again at the end, because appending needs
        // FT to be current.
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA("FT");
        dbe::DBAPPEND();
        dbe::fieldPut("Datum", xb::Value(d));
        dbe::fieldPut("Religion", xb::Value(region));
        dbe::fieldPut("Feiertag", xb::Value("Feiertag"));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        dbe::DBSELECTAREA(prev);
    }
    // Appends an appointment as another workstation would have, committed.
    int64_t appoint(double user, xb::Date from, xb::Date to, double subject = 1, double writer = 7) {
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA("SE");
        // The new record is written under the name of the given writer. For that userKZ is changed
        // around SE_ADREC and put back straight after, so the logged-in user stays the same for
        // the test.
        const std::string kz = userKZ;
        userKZ = UCod(writer);
        EXPECT_TRUE(SE_ADREC({xb::Value(UCod(user)), xb::Value(from), xb::Value(to), xb::Value(subject)}));
        userKZ = kz;
        // The number must be read while SE is selected and still stands on the appended record.
        const int64_t r = dbe::RECNO();
        // Commit and unlock leave the record written and free, so the code under test does not
        // meet a lock held by the helper.
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        dbe::DBSELECTAREA(prev);
        return r;
    }
    // The live appointments of an area in record order, read through the accessors.
    std::vector<Span> spans(int area, double user = -1) {
        std::vector<Span> out;
        const int prev = dbe::SELECT();
        // The accessors read the current area, so the area has to be selected even though the loop
        // moves it through the reference.
        dbe::DBSELECTAREA(area);
        dbe::WorkArea& a = dbe::workspace().area(area);
        // Order 0 is the record order, in which appended records come last. The previous order is
        // kept and set again after the loop.
        const int order = a.ordSetFocus(0);
        // A negative user takes in everyone. The loop leaves the area at its end, so a test that
        // reads fields afterwards has to position it again.
        for (a.goTop(); !a.eof(); a.skip(1))
            if (user < 0 || TBuUsrCod() == UCod(user)) out.push_back({TBuAnfDt(), TBuEndDt()});
        a.ordSetFocus(order);
        dbe::DBSELECTAREA(prev);
        return out;
    }
    // The year in the name has to match the cBase that openTables uses.
    std::string seFile() { return c_DatP + "QVB2013.DBF"; }

    // Record numbers in UD, zero until openTables has run.
    int64_t emp1 = 0, emp2 = 0;
};

}  // namespace pyx::test
