// The program as a terminal or a scheduler starts it (no display, no
// controlling terminal): its usage, and the exit status of each way a
// log-off or a start ends, read back with the tables.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/progend.h"
#include "support/program_start.h"
#include "support/temp_dir.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

// Started in an empty directory: it must open no table there (a start
// would create or refuse them) and need no display.
TEST(ProgramUsage, HelpAndVersionAnswerWithoutOpeningAnything) {
    const std::string dir = test::makeTempDir("pyx_usage");
    ASSERT_FALSE(dir.empty());
    const test::ProgramRun help = test::startProgram(dir, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    // The call forms, the data directory and every status of the table.
    for (const char* part : {"usage: PYX32", "PYX32 /IZ[year]", "PYX32 ID|CARDCODE", "CardLog := .T.", "PYX32_DATA",
                             "/etc/pyx32/datadir", "\n  0  done", "\n  1  the call was refused",
                             "\n  2  not done, nothing lost, run again", "\n  3  a damaged file: repair it",
                             "\n  4  the log-off was done but its error-log entry could not be written",
                             "\n  5  the disk is full or a write was refused", "\n  6  another import runs",
                             "\n  98 "})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    const test::ProgramRun version = test::startProgram(dir, {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind("PYX32 ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(dir)) made.push_back(e.path().filename().string());
    EXPECT_TRUE(made.empty()) << made.front();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pyx
