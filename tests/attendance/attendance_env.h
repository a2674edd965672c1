#pragma once
// Fixture of the attendance tests: the booking fixture's data directory (user,
// time-booking and subject tables of 2024, a clock the test sets, the German
// texts) with the appointment, holiday and model tables beside them, writers
// for employees, subjects, bookings and appointments, and the attendance
// entries registered.
#include <filesystem>
#include <string>

#include "attendance/register.h"
#include "records/tebook.h"
#include "support/bookings_env.h"
#include "tables/access.h"
#include "tables/dirs.h"

namespace pyx::test {

struct Employee {
    std::string id;
    double nr = 0;
    std::string first, last;
    bool active = true;
    bool udk = false;
    double boss = 0;
    std::string note;
    xb::Date noteUntil;
    double employer = 0;
    std::string model;     // MNR
    std::string religion;  // RELIGION
};

struct Subj {
    double nr = 0;
    std::string name;
    bool productive = true;
    double wage = 0;       // LASB
    double costCentre = 0; // KST
    std::string symbol;    // FZS
    std::string info1, info2;
};

class AttendanceTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        attendance::registerFolder();
        c_TmpP = dir + "tmp/";
        c_UsrP = dir + "usr/";
        std::filesystem::create_directories(c_TmpP);
        std::filesystem::create_directories(c_UsrP);
        openUD({});
        openBZ();
        openZE();
        ASSERT_GT(SE_USE(true, {.cBase = "2024", .lCreate = true}), 0);
        for (auto fn : {FT_USE, MO_USE, MP_USE}) {
            ASSERT_GT(fn(true, {.lCreate = true}), 0);
        }
        ASSERT_GT(MK_USE(true, {.cBase = ymd(2024, 1, 1), .lCreate = true}), 0);
        dbe::DBSELECTAREA("UD");
    }

    void employee(const Employee& e) {
        dbe::DBSELECTAREA("UD");
        const int64_t r = addUser(e.id, e.nr, e.first, e.last);
        dbe::DBGOTO(r);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("E", xb::Value(e.active));
        dbe::fieldPut("UDK", xb::Value(e.udk));
        dbe::fieldPut("BV", xb::Value(e.boss));
        dbe::fieldPut("ABWINFO", xb::Value(e.note));
        dbe::fieldPut("ABWIBIS", xb::Value(e.noteUntil));
        dbe::fieldPut("DGNR", xb::Value(e.employer));
        if (!e.model.empty()) dbe::fieldPut("MNR", xb::Value(e.model));
        dbe::fieldPut("RELIGION", xb::Value(e.religion));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    void subject(const Subj& s) {
        const int64_t r = addSubject({s.nr, s.name, 0, 0, 0, s.info1, s.info2});
        dbe::DBSELECTAREA("BZ");
        dbe::DBGOTO(r);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("WERT", xb::Value(s.productive));
        dbe::fieldPut("LASB", xb::Value(s.wage));
        dbe::fieldPut("KST", xb::Value(s.costCentre));
        dbe::fieldPut("FZS", xb::Value(s.symbol));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    void appointment(double user, xb::Date from, xb::Date to, double subjectNr) {
        dbe::DBSELECTAREA("SE");
        AppointmentParts p;
        p.user = xb::Value(user);
        p.startDate = xb::Value(from);
        p.endDate = xb::Value(to);
        p.subject = xb::Value(subjectNr);
        ASSERT_TRUE(SE_ADREC(p));
        DBCU();
    }
    // True while a work area of the attendance functions is still open.
    static bool ownAreasOpen() {
        for (int a = 1; a < 300; ++a) {
            const std::string al = dbe::ALIAS(a);
            if (al.rfind("ANL_", 0) == 0 || al.rfind("ALM_", 0) == 0 || al == "AM") return true;
        }
        return false;
    }
};

}  // namespace pyx::test
