// The terminal import as a scheduler starts it (PYX32 /IZ2025, no display)
// on a data directory where one table it reads is damaged in a way its
// header or record count alone shows: a header length a byte off its field
// list (every record would be read a byte shifted), the system parameters'
// one record deleted or not counted. The run refuses naming the table and
// books nothing; once the table is sound again the next run books the
// terminal's lines, read back with a reader of its own.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/progend.h"
#include "support/damage.h"
#include "support/program_data.h"
#include "support/program_start.h"
#include "support/table_bytes.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
namespace d = test::damage;

std::string terminalLine(const char* ddmmyy, const char* hhmm, char kind, const std::string& card) {
    return std::string("0001") + ddmmyy + hhmm + kind + "00" + xb::padr(card, 8) + "\r\n";
}

struct TableDamage {
    const char* name;
    const char* file;
    std::function<void(std::string&)> apply;
    const char* says;  // a part of the cause, besides the file's name
};

void deleteFirstRecord(std::string& b) { b[d::dbfRecordAt(b, 1)] = '*'; }
void countNoRecord(std::string& b) { d::wr32(b, 4, 0); }

const TableDamage kDamages[] = {
    {"bookings: header length a byte long", "QVA2025.DBF", d::headerLength(1), "length"},
    {"bookings: header length a byte short", "QVA2025.DBF", d::headerLength(-1), "length"},
    {"employees: header length a byte long", "QVC.DBF", d::headerLength(1), "length"},
    {"employees: header length a byte short", "QVC.DBF", d::headerLength(-1), "length"},
    {"system parameters: the one record deleted", "QVX.DBF", deleteFirstRecord, "deleted"},
    {"system parameters: the header counts no record", "QVX.DBF", countNoRecord, "no record"},
};

class ImportOnDamagedTable : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        saved = c_DatP;
        data = test::useSetUpDataDir("pyx_iz_tables");
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(test::addEmployees(test::employeesWithCards({"ANNA", "BERT"})));
        dbe::DBCLOSEALL();
    }
    void TearDown() override { test::dropDataDir(data, saved); }
    void terminalFile(const std::string& text) { std::ofstream(data + "MELDUNG.BDE", std::ios::binary) << text; }
    test::ProgramRun import() { return test::startProgram(data, {"/IZ2025"}); }
    // The bookings, "user yyyymmdd start-end", as the table's bytes hold them.
    std::vector<std::string> bookings() {
        std::vector<std::string> out;
        const test::TableBytes t = test::readTableBytes(dbe::resolveFile(data + "QVA2025.DBF"));
        for (size_t i = 0; i < t.records.size(); ++i) {
            if (t.deleted[i]) continue;
            const std::string a = t.records[i].at("A"), b = t.records[i].at("B");
            out.push_back(std::to_string(Udec(a.substr(0, 3))) + " " + xb::dtos(DDEC(a.substr(3, 4))) + " " +
                          ZDEC(a.substr(7, 2)) + "-" + ZDEC(b.substr(4, 2)));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string errorLog() {
        std::string all;
        for (const auto& row : test::readTableBytes(dbe::resolveFile(data + "ERLOG.DBF")).records)
            for (const auto& [name, value] : row)
                if (xb::upper(name) == "MELDUNG") all += value + "\n";
        return all;
    }
    std::string data, saved;
};

TEST_P(ImportOnDamagedTable, IsRefusedNamingTheTableAndTheNextRunBooksTheLines) {
    const TableDamage& dmg = kDamages[GetParam()];
    SCOPED_TRACE(dmg.name);
    // The arrival booked while the tables are sound.
    terminalFile(terminalLine("100325", "0800", 'B', "CARD0001"));
    ASSERT_EQ(import().status, records::kExitOk);
    const std::vector<std::string> arrived = bookings();
    ASSERT_EQ(arrived.size(), 1u);
    const std::string file = dbe::resolveFile(data + dmg.file);
    const std::string sound = test::fileBytes(file);
    ASSERT_TRUE(test::damageFile(data, {dmg.name, fs::path(file).filename().c_str(), dmg.apply}));

    const std::string leave = terminalLine("100325", "1600", 'A', "CARD0001");
    terminalFile(leave);
    const std::string logBefore = errorLog();
    const test::ProgramRun r = import();
    EXPECT_EQ(r.status, records::kExitError) << r.err;
    const std::string said = errorLog().substr(logBefore.size()) + r.err;
    EXPECT_NE(xb::upper(said).find(dmg.file), std::string::npos) << said;
    EXPECT_NE(said.find(dmg.says), std::string::npos) << said;

    // Nothing was written into the damaged table, nothing booked elsewhere,
    // and the lines wait for the next run.
    test::putFileBytes(file, sound);
    EXPECT_EQ(bookings(), arrived);
    const test::ProgramRun again = import();
    EXPECT_EQ(again.status, records::kExitOk) << again.err;
    EXPECT_EQ(bookings(), std::vector<std::string>{"101 20250310 08:00-16:00"});
}

INSTANTIATE_TEST_SUITE_P(Damages, ImportOnDamagedTable, ::testing::Range(size_t(0), std::size(kDamages)));

}  // namespace
}  // namespace pyx
