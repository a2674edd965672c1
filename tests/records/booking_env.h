#pragma once
// Fixture of the booking-record tests: a fresh data directory with the real
// booking tables (ZE of 2024 with its descending index, SE), a clock whose
// time is set by the test and whose sleeps are counted, a scripted retry
// question, the boxes shown, and a language library of the test's own.
#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/runtime.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "support/fixture_tables.h"
#include "support/lock_holder.h"
#include "support/test_clock.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/prompt.h"

namespace pyx::test {

struct TestClock : SetClock {
    TestClock() : SetClock(8 * 3600, ymd(2024, 3, 15)) {}
};

struct Shown {
    xb::MsgKind kind;
    std::string text, title;
};

// Reads a field of a record through a workspace of its own on another
// thread: what another workstation sees in the file.
inline std::string readElsewhere(const std::string& file, int64_t recno, const char* field) {
    std::string out;
    std::thread([&] {
        dbe::DBUSEAREA(true, "", file, "", true, true);
        dbe::DBGOTO(recno);
        out = dbe::fieldGet(field).str();
        dbe::DBCLOSEALL();
    }).join();
    return out;
}

class BookingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = useFreshDataDir("pyxbook");
        ASSERT_FALSE(dir.empty());
        PeriName = "2024";
        AktPeri = false;
        xb::setClock(&clock);
        xb::setMessageHook([this](xb::MsgKind k, const std::string& text, const std::string& title) {
            shown.push_back({k, text, title});
        });
        setConfirmBox([this](const std::string& text, const std::string& title, int, int) {
            questions.push_back(title);
            int a = XBPMB_RET_NO;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            return a;
        });
        prepareTables();
        records::registerBookingFunctions();
        writeLanguage();
        userKZ = "00A";
        z_NPAnfZ = "21:00";
        z_NPEndZ = "04:00";
    }
    void TearDown() override {
        releaseFixture(dir, [] {
            setConfirmBox({});
            xb::setMessageHook(nullptr);
        });
    }

    // The test's own language library: German texts, and an "EN" one that
    // lacks IC_MAI.
    void writeLanguage() {
        const std::string common =
            "IC_ERROR=Fehler\nIC_DASBEARB=Datensatz wird bearbeitet\nIC_ADDRECERROR=Kein neuer Datensatz\n"
            "IC_SONNTAG=Sonntag\nIC_MONTAG=Montag\nIC_DIENSTAG=Dienstag\nIC_MITTWOCH=Mittwoch\n"
            "IC_DONNERSTAG=Donnerstag\nIC_FREITAG=Freitag\nIC_SAMSTAG=Samstag\n"
            "IC_JAN=Januar\nIC_FEB=Februar\nIC_MAR=März\nIC_APR=April\nIC_JUN=Juni\nIC_JUL=Juli\n"
            "IC_AUG=August\nIC_SEP=September\nIC_OKT=Oktober\nIC_NOV=November\nIC_DEZ=Dezember\n";
        writeOwnTexts(dir, {{"DE.txt", common + "IC_MAI=Mai\n"}, {"EN.txt", common}});
        useLanguage("DE");
    }
    void useLanguage(const std::string& code) {
        const std::string lib = "ZELng_" + code + ".DLL";
        ASSERT_TRUE(lang::loadLibrary(lib));
        lang::setCurrentLibrary(lib);
    }

    // Opens ZE of 2024 (area 3, alias ZE) with both orders, order 1 active.
    void openZE() {
        ASSERT_GT(ZE_USE(true, {.cBase = "2024"}), 0);
        ASSERT_EQ(dbe::ALIAS(), "ZE");
        ASSERT_EQ(dbe::ordSetFocus(), 1);
    }
    std::string zeFile() const { return dbe::resolveFile(dir + "QVA2024.DBF"); }

    // Appends one booking through the writers, committed and unlocked.
    int64_t book(std::string_view user, xb::Date day, const char* start, const char* end,
                 double subject = 0, double rate = 0, double infoNr = 0) {
        EXPECT_TRUE(ERZEUGZE(rate));
        TimeBookingParts p{xb::Value(user),    xb::Value(day), xb::Value(start), xb::Value(end),
                           xb::Value(subject), xb::Value(),    xb::Value(infoNr)};
        if (std::string_view(end).empty()) p.end = xb::Value("  ");
        EXPECT_TRUE(ZE_WRREC(true, p));
        const int64_t r = dbe::RECNO();
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        return r;
    }

    std::string dir;
    TestClock clock;
    std::vector<Shown> shown;
    std::vector<std::string> questions;
    std::deque<int> answers;
};

}  // namespace pyx::test
