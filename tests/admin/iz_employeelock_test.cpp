// The unattended terminal import beside another writer of one employee's
// bookings: while another workstation holds that employee's booking lock,
// the import books none of his rows (they count as not written) and books
// the others.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/zebook.h"
#include "support/program_data.h"
#include "support/program_start.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

std::string line(const char* ddmmyy, const char* hhmm, char kind, const std::string& card) {
    return std::string("0001") + ddmmyy + hhmm + kind + "00" + xb::padr(card, 8) + "\r\n";
}

class ImportBesideALockedEmployee : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::useSetUpDataDir("pyx_izlock");
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(test::addEmployees(test::employeesWithCards({"ANNA", "BERT"})));
    }
    void TearDown() override { test::dropDataDir(data); }
    std::vector<std::string> bookings() {
        std::vector<std::string> out;
        int area = 0;
        if (ZE_USE(true, {.cBase = "2025", .lCreate = false, .nArea = &area}) > 0)
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                const std::string a = dbe::fieldGet("A").str(), b = dbe::fieldGet("B").str();
                out.push_back(std::to_string(Udec(a.substr(0, 3))) + " " + ZDEC(a.substr(7, 2)) + "-" +
                              ZDEC(b.substr(4, 2)));
            }
        dbe::DBCLOSEALL();
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string data;
};

// Thirty rows of the locked employee: the run waits for his lock once, not
// once a row (thirty waits would outlast the deadline), ends with status 2,
// and the next run, with him free, books his rows.
TEST_F(ImportBesideALockedEmployee, NoneOfHisRowsIsBookedTheRunWaitsForHimOnceAndTheNextRunBooksThem) {
    std::string text;
    std::vector<std::string> his;
    for (int d = 1; d <= 15; ++d) {
        char day[7];
        std::snprintf(day, sizeof day, "%02d0325", d);
        text += line(day, "0800", 'B', "CARD0001") + line(day, "1600", 'A', "CARD0001");
        his.push_back("101 08:00-16:00");
    }
    text += line("100325", "0900", 'B', "CARD0002") + line("100325", "1700", 'A', "CARD0002");
    std::ofstream(data + "MELDUNG.BDE", std::ios::binary) << text;
    ASSERT_GT(UD_USE(true), 0);
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("ANNA"), false));
    {
        const EmployeeBookingLock held{xb::Value(dbe::SELECT())};
        ASSERT_TRUE(held.held());
        const test::ProgramRun r = test::startProgram(data, {"/IZ2025"}, {.deadlineSeconds = 75});
        EXPECT_EQ(r.status, records::kExitKept) << r.err;
    }
    dbe::DBCLOSEALL();
    EXPECT_EQ(bookings(), (std::vector<std::string>{"102 09:00-17:00"})) << "none of Anna's rows";

    const test::ProgramRun next = test::startProgram(data, {"/IZ2025"});
    EXPECT_EQ(next.status, records::kExitOk) << next.err;
    std::vector<std::string> all = his;
    all.push_back("102 09:00-17:00");
    std::sort(all.begin(), all.end());
    EXPECT_EQ(bookings(), all);
}

}  // namespace
}  // namespace pyx
