// Buffered record copies written back as new records.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datadir.h"
#include "fake_clock.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "system/reccontainer.h"
#include "tables/access.h"
#include "tables/prompt.h"

namespace pyx {
namespace {

using xb::Value;

// Each test starts with table T in area 1, holding three records. The retry question is answered
// by a script instead of a dialog, so a test can decide what the user says and what happens while
// the question is open.
class RecordContainerTest : public test::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        file = dir + "T.DBF";
        dbe::DBCREATE(file, dbe::Structure{{"Name", 'C', 10, 0}, {"Num", 'N', 5, 0}, {"Day", 'D', 8, 0}});
        dbe::DBSELECTAREA(1);
        // Opened shared, since some tests open the same file a second time in order to lock it,
        // and writable for the copies.
        dbe::DBUSEAREA(false, "", file, "T", true, false);
        const char* names[] = {"one", "two", "three"};
        for (int i = 0; i < 3; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("Name", Value(names[i]));
            dbe::fieldPut("Num", Value(i + 1));
            dbe::fieldPut("Day", Value(xb::makeDate(2025, 1, i + 1)));
        }
        DBCU();
        // Answers are taken from the front of the queue; once it is empty the answer is No, so a
        // test that gives none cannot ask forever. The hook runs before the answer is returned,
        // which lets a test release a lock between the failed append and the retry.
        setConfirmBox([this](const std::string&, const std::string&, int, int) {
            ++questions;
            int a = XBPMB_RET_NO;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            if (onQuestion) onQuestion(questions);
            return a;
        });
    }
    void TearDown() override {
        // The handler refers to this fixture, so it is removed before the fixture goes away.
        setConfirmBox({});
        DataDirTest::TearDown();
    }

    // Reads every record of T into the container.
    void readAll(RecordContainer& rc) {
        // Leaves T as the current area, standing behind its last record. Tests that need another
        // area select it afterwards.
        dbe::DBSELECTAREA("T");
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ASSERT_TRUE(rc.rRead());
    }
    // The buffer is an array of records, each an array of field values in table order, so index 0
    // is Name. Records count from 0 here, but from 1 in fReplace.
    static std::string nameIn(const RecordContainer& rc, size_t rec) {
        return (*(*rc.aRecords.arr())[rec].arr())[0].str();
    }
    // Name and number of every record of T, in record order.
    std::vector<std::string> rows() {
        // Reads T itself, not the buffer, and returns to the caller's area. The number follows the
        // name, as in "two/2", so copies can be told from originals.
        const int before = dbe::SELECT();
        dbe::DBSELECTAREA("T");
        std::vector<std::string> v;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            v.push_back(xb::rtrim(dbe::fieldGet("Name").str()) + "/" +
                        std::to_string(int(dbe::fieldGet("Num").num())));
        dbe::DBSELECTAREA(before);
        return v;
    }

    std::string file;
    test::FakeClock clock;  // the append retries wait on it
    std::deque<int> answers;
    int questions = 0;
    std::function<void(int)> onQuestion;
};

// A container that has read nothing knows no fields, so fReplace returns false; nSelect 0 means it
// is bound to no area.
TEST_F(RecordContainerTest, ReplaceNeedsAStructure) {
    RecordContainer rc;
    EXPECT_FALSE(rc.fReplace("NAME", Value("x")));
    EXPECT_EQ(rc.nSelect, 0);
}

TEST_F(RecordContainerTest, FirstReadBindsToTheCurrentAreaAndItsStructure) {
    RecordContainer rc;
    readAll(rc);
    EXPECT_EQ(rc.nSelect, 1);
    ASSERT_EQ(rc.aStruct.arr()->size(), 3u);
    std::vector<std::string> names;
    // The first element of a field's entry is its name, kept in capitals although the table was
    // made with "Name", "Num" and "Day".
    for (const Value& f : *rc.aStruct.arr()) names.push_back((*f.arr())[0].str());
    EXPECT_EQ(names, (std::vector<std::string>{"NAME", "NUM", "DAY"}));
    ASSERT_EQ(rc.aRecords.arr()->size(), 3u);
    EXPECT_EQ(xb::rtrim(nameIn(rc, 2)), "three");
}

TEST_F(RecordContainerTest, ReplaceInOneOrEveryRecord) {
    struct Case {
        const char* field;
        int record;
        std::vector<std::string> names;
    };
    // A record or field that is not there still gives true: that is no failure, it just changes
    // nothing.
    const std::vector<Case> cases = {
        {"name", 0, {"X", "X", "X"}},           // lower case finds the field; 0: every record
        {"NAME", 2, {"one", "X", "three"}},     // only the second
        {"Name", 4, {"one", "two", "three"}},   // beyond the buffer: nothing
        {"NOSUCH", 0, {"one", "two", "three"}}, // no such field: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.record));
        // A new container for each case, because fReplace changes the buffer. The table is not
        // touched, so each read gives the old names again.
        RecordContainer rc;
        readAll(rc);
        EXPECT_TRUE(rc.fReplace(c.field, Value("X"), c.record));
        std::vector<std::string> got;
        for (size_t i = 0; i < 3; ++i) got.push_back(xb::rtrim(nameIn(rc, i)));
        EXPECT_EQ(got, c.names);
    }
    RecordContainer rc;
    readAll(rc);
    EXPECT_TRUE(rc.fReplace("NUM", Value(7)));  // no record number: every record
    for (const Value& r : *rc.aRecords.arr()) EXPECT_EQ((*r.arr())[1].num(), 7);
}

// Reading, changing a field and writing all is how records are duplicated: the originals stay and
// the changed copies go behind them.
TEST_F(RecordContainerTest, CopiesRecordsWithAChangedFieldAndRestoresTheArea) {
    RecordContainer rc;
    readAll(rc);
    rc.fReplace("NUM", Value(10));
    dbe::DBSELECTAREA(9);
    // The result is the number of records that were not written, so 0 is full success.
    EXPECT_EQ(rc.rWriteAll(), 0);
    EXPECT_EQ(dbe::SELECT(), 9);
    dbe::DBSELECTAREA("T");
    DBCU();
    EXPECT_EQ(rows(), (std::vector<std::string>{"one/1", "two/2", "three/3", "one/10", "two/10", "three/10"}));
    // Record 6 is the copy of "three"; its date shows that fields not replaced are carried over
    // unchanged.
    dbe::DBGOTO(6);
    EXPECT_EQ(dbe::fieldGet("Day").date(), xb::makeDate(2025, 1, 3));
    EXPECT_EQ(rc.aRecords.arr()->size(), 3u);  // the buffer keeps its records
}

TEST_F(RecordContainerTest, EmptyContainerWritesNothing) {
    RecordContainer rc;
    // Area 9 holds no table. With nothing buffered the write needs no area and leaves this one
    // current.
    dbe::DBSELECTAREA(9);
    EXPECT_EQ(rc.rWriteAll(), 0);
    EXPECT_EQ(dbe::SELECT(), 9);
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(RecordContainerTest, RefusedRetrySkipsOnlyThatRecord) {
    RecordContainer rc;
    readAll(rc);
    // Another work area holds the file lock, so appends fail until it goes.
    dbe::DBUSEAREA(true, "", file, "HOLD", true, false);
    const int holder = dbe::SELECT();
    ASSERT_TRUE(dbe::FLOCK());
    // The user refuses the retry of the first copy; meanwhile the lock goes.
    answers = {XBPMB_RET_NO};
    // The lock is released while the first question is open. The No still drops that record, but
    // the appends of the other two now succeed.
    onQuestion = [&](int) { dbe::workspace().area(holder).unlock(); };
    dbe::DBSELECTAREA(9);
    // One record was left out: "one" is missing among the copies, "two" and "three" follow the
    // originals.
    EXPECT_EQ(rc.rWriteAll(), 1);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(dbe::SELECT(), 9);
    dbe::DBSELECTAREA("T");
    DBCU();
    EXPECT_EQ(rows(), (std::vector<std::string>{"one/1", "two/2", "three/3", "two/2", "three/3"}));
}

// The lock stays and the answer queue is empty, so each of the three records is asked about once
// and refused. A No drops the record at hand without ending the run.
TEST_F(RecordContainerTest, EveryRetryRefusedWritesNothing) {
    RecordContainer rc;
    readAll(rc);
    dbe::DBUSEAREA(true, "", file, "HOLD", true, false);
    ASSERT_TRUE(dbe::FLOCK());
    dbe::DBSELECTAREA(9);
    EXPECT_EQ(rc.rWriteAll(), 3);
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(dbe::SELECT(), 9);
    dbe::DBSELECTAREA("HOLD");
    dbe::DBUNLOCK();
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(RecordContainerTest, AcceptedRetryWritesTheRecord) {
    RecordContainer rc;
    dbe::DBSELECTAREA("T");
    // Only the second record is buffered, so one question and one copy are to be expected.
    dbe::DBGOTO(2);
    ASSERT_TRUE(rc.rRead());
    dbe::DBUSEAREA(true, "", file, "HOLD", true, false);
    const int holder = dbe::SELECT();
    ASSERT_TRUE(dbe::FLOCK());
    answers = {XBPMB_RET_YES};
    // With the lock gone by the time the Yes is returned, the repeated append goes through and
    // nothing counts as unwritten.
    onQuestion = [&](int) { dbe::workspace().area(holder).unlock(); };
    EXPECT_EQ(rc.rWriteAll(), 0);
    // The write was started from the holder's area, so that is the one to return to, not T.
    EXPECT_EQ(dbe::SELECT(), holder);
    dbe::DBSELECTAREA("T");
    DBCU();
    EXPECT_EQ(rows().back(), "two/2");
}

TEST_F(RecordContainerTest, UnboundWithoutATableAndRebindsAfterReset) {
    RecordContainer rc;
    dbe::DBSELECTAREA(9);
    // No table is open in area 9. The failed read must not bind the container, or the next one
    // could not bind to T.
    EXPECT_FALSE(rc.rRead());
    EXPECT_EQ(rc.nSelect, 0);
    readAll(rc);
    ASSERT_EQ(rc.nSelect, 1);
    // Another table in area 2.
    const std::string other = dir + "U.DBF";
    dbe::DBCREATE(other, dbe::Structure{{"Code", 'C', 2, 0}});
    dbe::DBSELECTAREA(2);
    dbe::DBUSEAREA(false, "", other, "U", true, false);
    dbe::DBAPPEND();
    dbe::fieldPut("Code", Value("ab"));
    // reset gives back the container itself, so its emptied buffer can be checked in the same
    // expression. Area and structure are forgotten too, as the next two checks show.
    EXPECT_TRUE(rc.reset().aRecords.arr()->empty());
    EXPECT_EQ(rc.nSelect, 0);
    EXPECT_FALSE(rc.fReplace("CODE", Value("x")));
    // Area 2 with table U is current, so this first read after the reset binds to it and takes
    // over its single field.
    ASSERT_TRUE(rc.rRead());
    EXPECT_EQ(rc.nSelect, 2);
    ASSERT_EQ(rc.aStruct.arr()->size(), 1u);
    EXPECT_EQ(nameIn(rc, 0), "ab");
    // Read while another table is current: its fields do not fit.
    dbe::DBSELECTAREA("T");
    // T has three fields and the container is now bound to the one of U. The read is refused and
    // the buffer keeps the one record it had.
    EXPECT_FALSE(rc.rRead());
    EXPECT_EQ(rc.aRecords.arr()->size(), 1u);
}

}  // namespace
}  // namespace pyx
