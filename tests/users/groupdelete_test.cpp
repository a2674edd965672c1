// Deleting a group from the groups dialog: exactly its bit is cleared in the
// users and in the subjects of every year file; a record another process
// holds locked is left and reported, everything else is cleared and at once
// free for the other process.
#include "users/groupdelete.h"

#include <sys/wait.h>

#include "dialogs/confirm.h"
#include "groups_env.h"
#include "ui/vykbrowse.h"
#include "users/groups.h"

namespace pyx::test {
namespace {

using users::Benutzergruppen;

GroupSet all() {
    GroupSet s;
    for (int g = 1; g <= kMaxGroups; ++g) s.set(g);
    return s;
}
GroupSet of(std::initializer_list<int> groups) {
    GroupSet s;
    for (int g : groups) s.set(g);
    return s;
}

// Sets up U1 and one subject in each of two year files with every group bit set, and U2 with group
// 1 alone. The tests delete through the dialog's Delete key and then read the bits back from the
// files, not from the dialog.
class GroupDelete : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        users::registerGroupFunctions();
        nameGroups(kMaxGroups);
        addUser("U1", 11, all());
        addUser("U2", 12, of({1}));
        // addSubject appends to whatever area is current, and addUser leaves UD selected.
        dbe::DBSELECTAREA("BZ");
        addSubject(1, all());
        // A second year file: the bit must go there as well.
        OpenArgs o;
        o.cBase = "2019";
        o.lCreate = true;
        // The open call takes the address of oldArea and the close call its value, so a pair of
        // calls has to go through the same variable.
        o.nArea = &oldArea;
        o.cAlias = std::string("BZ2019");
        ASSERT_GE(BZ_USE(true, o), 1);
        addSubject(2, all());
        OpenArgs c;
        c.nArea = oldArea;
        BZ_USE(false, c);
        dbe::DBSELECTAREA("UD");
        // Stands in for a user who presses the first button of the security question. The count
        // lets a test prove that no question came; the base TearDown removes the hook.
        setSicherHook([this](const std::vector<gui::XbpPushButton*>& bs) {
            ++questions;
            bs[0]->activate({}, {}, bs[0]);
        });
    }
    // The dialog has to be gone before the base class closes the tables under it. Clearing
    // sollSpeichern first keeps the close from stopping at the question about unsaved changes.
    void TearDown() override {
        if (Benutzergruppen* d = users::shownGroupsDialog()) {
            d->sollSpeichern = false;
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
            serve(200, [] { return users::shownGroupsDialog() == nullptr; });
        }
        UsersTest::TearDown();
    }
    // The group words of a user or subject, read from the file as another
    // workstation would.
    GroupSet stored(const std::string& file, const char* keyField, const xb::Value& key, const GroupFields& f) {
        // The caller's area is put back at the end, because the dialog and the other helpers work
        // on the current one. The extra alias CHK leaves the record pointer of UD where it was.
        const int prev = dbe::SELECT();
        dbe::DBUSEAREA(true, "", dir + file, "CHK", true);
        GroupSet s;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::alltrim(dbe::fieldGet(keyField).str()) == key.str())
                s = readGroupSet(f);
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(prev);
        return s;
    }
    GroupSet user(const char* id) { return stored("QVC.DBF", "ID", xb::Value(id), kUserGroupFields); }
    GroupSet subject(const std::string& y, double nr) {
        const int prev = dbe::SELECT();
        dbe::DBUSEAREA(true, "", dir + "QVD" + y + ".DBF", "CHK", true);
        GroupSet s;
        // NR is compared as a number, so no trimming is needed here. The loop runs to the end of
        // the file: of several matches the last one counts, and without a match the set comes back
        // as constructed.
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (dbe::fieldGet("NR").num() == nr) s = readGroupSet(kSubjectGroupFields);
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(prev);
        return s;
    }
    // Leaves UD selected and at the end of the file. A failed lock ends only this helper, not the
    // calling test, since a fatal assertion returns from the function it stands in.
    void resetUser(const char* id, const GroupSet& s) {
        dbe::DBSELECTAREA("UD");
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::alltrim(dbe::fieldGet("ID").str()) == id) {
                ASSERT_TRUE(REC_LOCK(1));
                writeGroupSet(s, kUserGroupFields);
                DBCU();
            }
    }
    Benutzergruppen* open() {
        app::Gruppen();
        serve(100);
        return users::shownGroupsDialog();
    }
    // Puts the cursor on the row of group g and presses Delete there. The row kept in cargo[0]
    // counts from 1, hence i + 1. Group g must be listed: without a match the cursor stays and the
    // key hits the row it is on.
    void deleteGroup(Benutzergruppen* d, int g) {
        const xb::Array& rows = *d->aGrpSort.arr();
        for (size_t i = 0; i < rows.size(); ++i)
            if (users::rowGroup(rows[i].str()) == g) (*d->browse->cargo.arr())[0] = xb::Value(int(i + 1));
        d->browse->refreshAll();
        serve(30);
        key(d->browse, Qt::Key_Delete, Qt::NoModifier, 150);
    }
    bool listed(Benutzergruppen* d, int g) {
        for (const xb::Value& r : *d->aGrpSort.arr())
            if (users::rowGroup(r.str()) == g) return true;
        return false;
    }
    int oldArea = 0;
    int questions = 0;
};

TEST_F(GroupDelete, ExactlyTheGroupsBitIsClearedInUsersAndEveryYearsSubjects) {
    // 32, 64, 96 and 128 are multiples of 32 and 33 is the first number after one, so an error at
    // such an edge shows up; 128 is also the last group.
    for (int g : {5, 32, 33, 64, 96, 128}) {
        SCOPED_TRACE(g);
        // U1 with every bit shows that no other bit is lost; U2 with only two shows that group 1
        // alone is left.
        resetUser("U2", of({1, g}));
        Benutzergruppen* d = open();
        ASSERT_NE(d, nullptr);
        deleteGroup(d, g);
        GroupSet expectAll = all();
        expectAll.set(g, false);
        // Read before any save: the bits in the files are cleared by the deletion itself, while
        // the list of groups waits for the save.
        EXPECT_EQ(user("U1"), expectAll);
        EXPECT_EQ(user("U2"), of({1})) << "group 1 stays";
        EXPECT_EQ(subject(year, 1), expectAll) << "this year's subjects";
        EXPECT_EQ(subject("2019", 2), expectAll) << "an earlier year's subjects";
        EXPECT_FALSE(listed(d, g));
        EXPECT_TRUE(d->sollSpeichern);
        // Closed without saving: the next opening lists the group again, empty.
        d->sollSpeichern = false;
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
        serve(200, [] { return users::shownGroupsDialog() == nullptr; });
        // The next case starts from every bit set.
        resetUser("U1", all());
        dbe::DBSELECTAREA("BZ");
        dbe::DBGOTOP();
        ASSERT_TRUE(REC_LOCK(1));
        writeGroupSet(all(), kSubjectGroupFields);
        DBCU();
        OpenArgs o;
        o.cBase = "2019";
        o.nArea = &oldArea;
        o.cAlias = std::string("BZ2019");
        ASSERT_GE(BZ_USE(true, o), 1);
        dbe::DBGOTOP();
        ASSERT_TRUE(REC_LOCK(1));
        writeGroupSet(all(), kSubjectGroupFields);
        DBCU();
        OpenArgs c;
        c.nArea = oldArea;
        BZ_USE(false, c);
    }
    // One question for each of the six groups; the counter runs on through the loop.
    EXPECT_EQ(questions, 6);
}

TEST_F(GroupDelete, GroupOneIsRefusedAndNothingChanges) {
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    BoxAnswerer boxes;
    deleteGroup(d, 1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("IC_KEINZUGRIFF")));
    EXPECT_EQ(questions, 0) << "no question before the refusal";
    EXPECT_EQ(user("U1"), all());
    EXPECT_EQ(subject(year, 1), all());
    EXPECT_TRUE(listed(d, 1));
    EXPECT_FALSE(d->sollSpeichern);
}

// Parent and child talk through two pipes: the child reports that it holds U2, the parent deletes
// group 7 and sends a byte, and the child then tests U1 and reports. The parent is still running
// at that point, so a lock it had kept on U1 would be seen.
TEST_F(GroupDelete, ARecordLockedElsewhereIsLeftReportedAndTheRestIsFreeAtOnce) {
    resetUser("U2", of({1, 7}));
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const std::string file = dir + "QVC.DBF";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Another workstation: its own descriptors, no windows.
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        dbe::DBUSEAREA(true, "", file, "OTHER", true);
        int64_t u1 = 0, u2 = 0;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            const std::string id = xb::alltrim(dbe::fieldGet("ID").str());
            if (id == "U1") u1 = dbe::RECNO();
            if (id == "U2") u2 = dbe::RECNO();
        }
        dbe::DBGOTO(u2);
        const char locked = dbe::RLOCK() ? 'L' : 'x';
        ::write(fromChild[1], &locked, 1);
        char go;
        ::read(toChild[0], &go, 1);
        // Reading the word and locking the record from here shows both that the cleared bit has
        // reached the file and that the record was released.
        dbe::DBGOTO(u1);
        const double word = dbe::fieldGet("A").num();
        const bool lockU1 = dbe::DBRLOCK(u1);
        const std::string report = std::string(lockU1 ? "U1 lockable" : "U1 still locked") + " A=" +
                                   std::to_string(int64_t(word));
        ::write(fromChild[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    char locked = 0;
    // Blocks until the child has tried its lock, so the deletion cannot run ahead of it.
    ASSERT_EQ(::read(fromChild[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'L');

    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    {
        BoxAnswerer boxes;
        deleteGroup(d, 7);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8("... " + llr("GRPLOENOK_DT_I")));
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
    }
    // The confirm box set in UsersTest::SetUp records the title and answers No.
    EXPECT_EQ(retryQuestions.size(), 1u) << "asked once whether to retry, answered No";
    EXPECT_TRUE(listed(d, 7)) << "the group stays listed";
    EXPECT_FALSE(d->sollSpeichern);

    // Until this byte arrives the child waits with U2 locked, so the lock covers the whole
    // deletion.
    const char go = 'g';
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    std::string report;
    // The read loop ends when the last write end of the pipe is closed. The parent closed its own
    // copy above, so the child's exit is enough.
    char buf[256];
    ssize_t n;
    while ((n = ::read(fromChild[0], buf, sizeof buf)) > 0) report.append(buf, size_t(n));
    int st = 0;
    ::waitpid(pid, &st, 0);
    GroupSet expect = all();
    expect.set(7, false);
    EXPECT_EQ(report, "U1 lockable A=" + std::to_string(int64_t(expect.part[0])));
    EXPECT_EQ(subject(year, 1), expect);
    EXPECT_EQ(subject("2019", 2), expect);
    EXPECT_EQ(user("U2"), of({1, 7})) << "the locked record is unchanged";
}

TEST_F(GroupDelete, ScreenshotOfTheQuestion) {
    const char* out = getenv("PYX_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP() << "PYX_SCREENSHOT_DIR not set";
    bool saved = false;
    // Replaces the hook of SetUp. It runs while the question is on the screen, so the window of
    // its first button is the one to picture.
    setSicherHook([&](const std::vector<gui::XbpPushButton*>& bs) {
        saved = bs[0]->widget()->window()->grab().save(QString(out) + "/group_delete_question.png");
        bs[1]->activate({}, {}, bs[1]);  // No: nothing changes
    });
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    deleteGroup(d, 9);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(listed(d, 9));
    EXPECT_EQ(user("U1"), all()) << "No changes nothing";
}

}  // namespace
}  // namespace pyx::test
