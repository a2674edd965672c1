// The clock-event export: exact lines, the condition, the pending file when
// another workstation holds the export file, and stored expressions that the
// sandbox refuses.
#include "clockio_env.h"

namespace pyx::test {
namespace {

using ExportTest = ClockIoTest;

TEST_F(ExportTest, ArrivalAndLeaveGiveTheDefaultLines) {
    EXPECT_EQ(EZBX(day, "07:58", kEventArrival), 0);
    EXPECT_EQ(EZBX(day, "16:30", kEventLeave), 0);
    EXPECT_EQ(slurp(exportFile()), "17;15.01.25;07:58;4711;Assembly;1\r\n17;15.01.25;16:30;;;0\r\n");
    EXPECT_FALSE(fileThere(pendingFile()));
    EXPECT_TRUE(logged.empty());
}

TEST_F(ExportTest, FalseConditionWritesOnlyPendingLines) {
    EZX_Bedingung = ".f.";
    EXPECT_EQ(EZBX(day, "07:58", kEventArrival), 0);
    EXPECT_FALSE(fileThere(exportFile()));

    std::ofstream(pendingFile(), std::ios::binary) << "17;14.01.25;17:00;;;0  \r\n";
    EXPECT_EQ(EZBX(day, "07:58", kEventArrival), 0);
    EXPECT_EQ(slurp(exportFile()), "17;14.01.25;17:00;;;0\r\n");
    EXPECT_FALSE(fileThere(pendingFile()));
}

TEST_F(ExportTest, LockedExportFileKeepsLinesPendingUntilItIsFree) {
    std::ofstream(exportFile(), std::ios::binary) << "5;14.01.25;17:00;;;0\r\n";
    {
        FileLockerProcess other(exportFile());
        ASSERT_TRUE(other.locked());
        EXPECT_EQ(EZBX(day, "07:58", kEventArrival), 0);
        EXPECT_EQ(slurp(pendingFile()), "17;15.01.25;07:58;4711;Assembly;1\r\n");
        // Still locked: the earlier pending line is kept, the new one joins it.
        onSubject(4712);
        EXPECT_EQ(EZBX(day, "12:00", kEventChange), 0);
        EXPECT_EQ(slurp(pendingFile()),
                  "17;15.01.25;07:58;4711;Assembly;1\r\n17;15.01.25;12:00;4712;Wartung;2\r\n");
        EXPECT_EQ(slurp(exportFile()), "5;14.01.25;17:00;;;0\r\n");
    }
    // Free again: the pending lines go first, then the new one; the pending
    // file is gone.
    EXPECT_EQ(EZBX(day, "16:30", kEventLeave), 0);
    EXPECT_EQ(slurp(exportFile()),
              "5;14.01.25;17:00;;;0\r\n"
              "17;15.01.25;07:58;4711;Assembly;1\r\n"
              "17;15.01.25;12:00;4712;Wartung;2\r\n"
              "17;15.01.25;16:30;;;0\r\n");
    EXPECT_FALSE(fileThere(pendingFile()));
}

TEST_F(ExportTest, AFailedWriteKeepsEveryLineInThePendingFile) {
    std::ofstream(pendingFile(), std::ios::binary) << "17;14.01.25;17:00;;;0\r\n";
    EZX_Dateiname = "/dev/full";  // opens, but takes no byte
    EXPECT_EQ(EZBX(day, "07:58", kEventArrival), kEzbxFlushFailed);
    EXPECT_EQ(slurp(pendingFile()), "17;14.01.25;17:00;;;0\r\n17;15.01.25;07:58;4711;Assembly;1\r\n");
    EXPECT_TRUE(logged.empty());
}

TEST_F(ExportTest, NeitherFileWritableIsLoggedAndReported) {
    std::ofstream(exportFile(), std::ios::binary) << "";
    FileLockerProcess other(exportFile());
    ASSERT_TRUE(other.locked());
    c_UsrP = dir + "missing/";
    EXPECT_NE(EZBX(day, "07:58", kEventArrival), 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("17;15.01.25;07:58;4711;Assembly;1"), std::string::npos);
}

TEST_F(ExportTest, StoredFieldsAndConditionRunInTheSandbox) {
    // Three fields of the settings text give lines of three fields.
    aEZXDef = xb::Value::array({xb::Value("EZE_Zeit"), xb::Value("str(EZE_Typ,1,0)"), xb::Value("UD->ID")});
    EZX_Separator = "|";
    EXPECT_EQ(EZBX(day, "07:58", kEventArrival), 0);
    EXPECT_EQ(slurp(exportFile()), "07:58|1|ANNA\r\n");

    // A condition that reads the event decides per event.
    EZX_Bedingung = "EZE_Typ > 0";
    EXPECT_EQ(EZBX(day, "16:30", kEventLeave), 0);
    EXPECT_EQ(slurp(exportFile()), "07:58|1|ANNA\r\n");
    EXPECT_TRUE(logged.empty());

    // Refused: an assignment and an unknown function. Each is logged; the
    // default condition and the default fields take their place.
    std::filesystem::remove(exportFile());
    EZX_Separator = ";";
    EZX_Bedingung = "(EZX_Dateiname := 'elsewhere.txt') != ''";
    aEZXDef = xb::Value::array({xb::Value("RUNSHELL('rm -rf /')")});
    EXPECT_EQ(EZBX(day, "07:58", kEventArrival), 0);
    EXPECT_EQ(EZX_Dateiname, dir + "Zeit.TXT");
    EXPECT_EQ(slurp(exportFile()), "17;15.01.25;07:58;4711;Assembly;1\r\n");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("condition"), std::string::npos);
    EXPECT_NE(logged[1].find("field"), std::string::npos);
}

TEST_F(ExportTest, TheEntryTakesTheEnginesArguments) {
    app::EntryCall c;
    c.args = {xb::Value(day), xb::Value("07:58"), xb::Value(1)};
    EXPECT_EQ(app::callEntry("EZBX", c).num(), 0);
    EXPECT_EQ(slurp(exportFile()), "17;15.01.25;07:58;4711;Assembly;1\r\n");
}

}  // namespace
}  // namespace pyx::test
