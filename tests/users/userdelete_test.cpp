// Deleting a user with all his records, on real files: rows in every file
// family, settings and booking-info files, rows held by another process, and
// the users that are refused.
#include "users/userdelete.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "dialog_env.h"
#include "dialogs/confirm.h"
#include "models/evalwalks.h"
#include "records/pack.h"
#include "records/usrdel.h"
#include "rowlock_env.h"
#include "system/monthfiles.h"
#include "tables/access.h"
#include "tables/dirs.h"
#include "tables/evaluation.h"
#include "ui/busy.h"

namespace pyx::test {
namespace {

using xb::Value;
namespace fs = std::filesystem;
using Fields = std::map<std::string, Value>;

// Reads the file in binary mode, because the snapshots are compared byte for byte.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct DelUser {
    std::string id;
    double nr;
    xb::Date entry{};
};

// Fixture that gives three users matching rows in each file family and remembers which record
// belongs to whom. A test takes a snapshot of the data directory, deletes one user and compares:
// his rows must be marked deleted, and the other users' rows serve as proof that nothing else was
// touched.
class UserDelete : public SelectionTest {
protected:
    int area = 0;
    int year = 0;
    xb::Date today{};
    std::string usr;  // the user directory
    // file -> record number -> owning user id, for every row the fixture wrote
    std::map<std::string, std::map<int64_t, std::string>> owners;

    void SetUp() override {
        SelectionTest::SetUp();
        today = xb::today();
        year = xb::dateYear(today);
        usr = dir + "usr/";
        fs::create_directories(usr);
        c_UsrP = usr;
        c_DCType = 0;
        // Switches on the protocol, without which the deletion leaves out its evaluation steps.
        // One test turns it off again.
        l_MitIWp = true;
        // The logged-in user is ADMN with number 2, which is why deleting ADMN is refused as
        // deleting oneself.
        xb::declarePublic("c_UsrID", Value("ADMN"));
        xb::setPublic("c_UsrNr", Value(2));
        // VIC0 is the usual victim and KEE0 the bystander. LM20 is chosen for his id: his
        // booking-info files are named id plus year, such as LM202025.DBF, while a table of all
        // users is called LM2025.DBF. Matching file names by the id alone would erase that table
        // as well.
        std::vector<TestUser> users = {
            {.id = "////", .nr = 200, .employer = 0},
            {.id = "SUPV", .nr = 1, .name = "Supervisor"},
            {.id = "ADMN", .nr = 2, .name = "Admin", .first = "Ada"},
            {.id = "VIC0", .nr = 30, .name = "Victim", .first = "Vera", .dnnr = 930,
             .entry = xb::makeDate(year - 1, 1, 1)},
            {.id = "KEE0", .nr = 31, .name = "Keeper", .first = "Kurt", .dnnr = 931},
            {.id = "LM20", .nr = 32, .name = "Lemmer", .first = "Lars", .dnnr = 932},
            {.id = "ACCE", .nr = 33, .name = "Access", .first = "Axel"},
        };
        area = openUsers(users);
        onUser("ACCE");
        // CE marks ACCE as an access control user, one of the kinds that may not be deleted.
        // setField writes to the current record, so onUser has to come first.
        setField("CE", Value(true));
        for (const DelUser& u : families()) writeRows(u);
    }
    void TearDown() override {
        // These are globals that outlast the fixture. The hook has to go as well, because the
        // tests install lambdas that refer to their own local variables, which no longer exist
        // here.
        l_MitIWp = false;
        c_UsrP.clear();
        setSicherHook({});
        SelectionTest::TearDown();
    }
    static std::vector<DelUser> families() {
        return {{"VIC0", 30, {}}, {"KEE0", 31, {}}, {"LM20", 32, {}}};
    }
    // Writes one field of the record the user table stands on. The table is shared, so the record
    // is locked for the write and released after the commit, otherwise the deletion could meet a
    // leftover lock.
    void setField(const char* name, const Value& v) {
        dbe::DBSELECTAREA(area);
        ASSERT_TRUE(REC_LOCK(1));
        dbe::fieldPut(name, v);
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }

    // Two digits of the year, as in the monthly file names: 2025 and March give LBD2503.DBF.
    std::string yy(int y) const { return xb::right(std::to_string(y), 2); }
    std::string mm() const { return xb::padl(std::to_string(xb::dateMonth(today)), 2, '0'); }

    // Appends one row through the given open function and notes its record number under the file's
    // name. The same function closes the table again with false, so that no table of the fixture
    // stays open beside the user table.
    template <class Use>
    void row(Use use, const std::optional<std::string>& base, const std::string& file, const std::string& owner,
             const Fields& f) {
        int a = 0;
        ASSERT_GT(use(true, {.cBase = base, .nArea = &a}), 0) << file;
        ASSERT_TRUE(ADD_REC(1));
        for (const auto& [n, v] : f) dbe::fieldPut(n, v);
        // Has to run while the new record is current. expectOnlyUserGone later finds the row by
        // this number.
        owners[file][dbe::RECNO()] = owner;
        DBCU();
        use(false, {.nArea = a});
    }

    // One row of the user in each file family, two in the year files (this
    // year and the one before; appointments also next year), his settings
    // and booking-info files.
    void writeRows(const DelUser& u) {
        // The tables refer to the user in different ways: by this code at the start of a key, by
        // the plain number, by the number as text or by the id. The rows cover each of these, so a
        // step that uses the wrong key leaves a row behind.
        const std::string code = UCod(u.nr);
        // The number right-aligned in four characters, so 30 becomes "  30". One test compares
        // field B with exactly this text.
        const std::string b4 = xb::str(u.nr, 4, 0);
        for (int y : {year, year - 1}) {
            const xb::Date d = xb::makeDate(y, 3, 2);
            row(ZE_USE, std::to_string(y), "QVA" + std::to_string(y) + ".DBF", u.id,
                {{"A", Value(code + DCOD(d) + *ZCOD("08:00"))}});
        }
        // Appointments can lie ahead, so these rows are for this year and the next, unlike the
        // bookings above.
        for (int y : {year, year + 1}) {
            const xb::Date d = xb::makeDate(y, 6, 1);
            row(SE_USE, std::to_string(y), "QVB" + std::to_string(y) + ".DBF", u.id,
                {{"A", Value(code + DCOD(d))}, {"B", Value(CODBEZNR(4711) + DCOD(d))}});
        }
        // These tables belong to one user alone and carry his id in the name, so the deletion
        // removes the whole file instead of marking rows.
        for (int y : {year, year - 1}) {
            const std::string base = u.id + std::to_string(y);
            row(BI_USE, base, base + ".DBF", u.id, {{"NR", Value("001")}, {"INFO", Value("note")}});
        }
        row(LB_USE, "LBD" + yy(year) + mm(), "LBD" + yy(year) + mm() + ".DBF", u.id, {{"IMN", Value(u.nr)}});
        row(LD_USE, "LD" + std::to_string(year) + mm(), "LD" + std::to_string(year) + mm() + ".DBF", u.id,
            {{"B", Value(b4)}});
        row(LM_USE, "LM" + std::to_string(year), "LM" + std::to_string(year) + ".DBF", u.id, {{"B", Value(b4)}});
        row(FU_USE, "QVJ" + std::to_string(year), "QVJ" + std::to_string(year) + ".DBF", u.id, {{"B", Value(u.nr)}});
        row(KO_USE, "QVK" + yy(year) + mm(), "QVK" + yy(year) + mm() + ".DBF", u.id, {{"ID", Value(u.id)}});
        row(PZ_USE, "LPZ" + yy(year) + mm(), "LPZ" + yy(year) + mm() + ".DBF", u.id, {{"ID", Value(u.id)}});
        row(JP_USE, std::to_string(year), "QVZ" + std::to_string(year) + ".DBF", u.id, {{"IMN", Value(u.nr)}});
        row(NA_USE, std::nullopt, "QVN.DBF", u.id,
            {{"MsgO", Value(u.nr)}, {"MsgD", Value("E")}, {"MsgTitle", Value("hello")}});
        {
            // Written out by hand because MK_USE takes a date as its base, while row passes a
            // text.
            int a = 0;
            const xb::Date bis = xb::makeDate(year, 12, 31);
            ASSERT_GT(MK_USE(true, {.cBase = bis, .nArea = &a}), 0);
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("ID", Value(u.id));
            dbe::fieldPut("VON", Value(xb::makeDate(year, 1, 1)));
            dbe::fieldPut("BIS", Value(bis));
            owners["QVR" + std::to_string(year) + ".DBF"][dbe::RECNO()] = u.id;
            DBCU();
            MK_USE(false, {.nArea = a});
        }
        for (const char* s : {"_QV.XPF", "_PYX.XPF", "_COL.XPF"}) std::ofstream(usr + u.id + s) << "settings";
        // The open functions change the current area, so the user table is selected again before
        // the next step.
        dbe::DBSELECTAREA(area);
    }

    // Every file under the data directory by its path relative to it.
    std::map<std::string, std::string> snapshot() {
        // Writes buffered changes to disk first, since the snapshot reads the files directly and
        // not through the open tables.
        dbe::DBCOMMITALL();
        std::map<std::string, std::string> m;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) m[fs::relative(e.path(), dir).string()] = slurp(e.path().string());
        return m;
    }

    // After deleting the user: his files are gone, his rows marked deleted,
    // every other byte of every other row and file as it was (the header's
    // date of last change aside).
    void expectOnlyUserGone(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after, const std::string& id) {
        // The files that must vanish: the booking-info tables of two years with their indexes, and
        // three settings files. A file outside this set has to exist afterwards.
        std::set<std::string> hisFiles;
        for (int y : {year, year - 1}) {
            hisFiles.insert(id + std::to_string(y) + ".DBF");
            hisFiles.insert(id + std::to_string(y) + ".NTX");
        }
        for (const char* s : {"_QV.XPF", "_PYX.XPF", "_COL.XPF"}) hisFiles.insert("usr/" + id + s);
        for (const auto& [name, bytes] : before) {
            const auto it = after.find(name);
            if (hisFiles.count(name)) {
                EXPECT_EQ(it, after.end()) << name << " should be gone";
                continue;
            }
            ASSERT_NE(it, after.end()) << name << " was erased";
            const std::string& now = it->second;
            if (name.size() < 4 || name.substr(name.size() - 4) != ".DBF") {
                if (name.substr(name.size() - 4) == ".NTX") continue;  // index pages may be rewritten
                EXPECT_EQ(now, bytes) << name;
                continue;
            }
            // Deleting only marks rows, so the file keeps its size. A table that had been packed
            // would fail here.
            ASSERT_EQ(now.size(), bytes.size()) << name;
            // In a DBF header, bytes 8 and 9 hold the header length and bytes 10 and 11 the record
            // length, low byte first.
            const int hl = uint8_t(bytes[8]) | (uint8_t(bytes[9]) << 8);
            const int rl = uint8_t(bytes[10]) | (uint8_t(bytes[11]) << 8);
            // Bytes 1 to 3 hold the date of last change. The comparison starts at byte 4, with the
            // record count, so added or removed rows show up here too.
            EXPECT_EQ(now.substr(4, size_t(hl) - 4), bytes.substr(4, size_t(hl) - 4)) << name << " header";
            const auto own = owners.find(name);
            // Records follow the header without gaps and count from 1 like RECNO. With a header of
            // 97 bytes and records of 20, record 3 starts at 97 + 2 * 20 = 137. The condition
            // leaves out an end-of-file byte behind the last record.
            for (size_t off = size_t(hl), rec = 1; off + size_t(rl) <= bytes.size(); off += size_t(rl), ++rec) {
                const std::string was = bytes.substr(off, size_t(rl)), is = now.substr(off, size_t(rl));
                std::string owner;
                // A row that is not listed keeps an empty owner, which does not equal the id, so
                // it has to be unchanged.
                if (own != owners.end() && own->second.count(int64_t(rec))) owner = own->second.at(int64_t(rec));
                // User records were not written through row and are missing from owners. The id is
                // read from the record itself, right behind the one-byte deletion mark.
                if (name == "QVC.DBF" && xb::rtrim(was.substr(1, 4)) == id) owner = id;  // his user record
                if (owner == id) {
                    // The first byte of a record is '*' when it is deleted. The remaining bytes
                    // must stay, so the row is marked but not blanked.
                    EXPECT_EQ(is[0], '*') << name << " row " << rec << " of " << id << " not deleted";
                    EXPECT_EQ(is.substr(1), was.substr(1)) << name << " row " << rec;
                } else {
                    EXPECT_EQ(is, was) << name << " row " << rec << " (" << owner << ") changed";
                }
            }
        }
        // The reverse direction: the deletion may not leave new files behind either.
        for (const auto& [name, _] : after) EXPECT_TRUE(before.count(name)) << name << " appeared";
    }

    // Looks the id up in order 1, padded with blanks to the four characters of the key. The order
    // is put back but the position is not, so a test that goes on with a user has to call onUser
    // again.
    bool userThere(const std::string& id) {
        dbe::WorkArea* a = dbe::workspace().findAlias("UD");
        const int prev = a->ordSetFocus(1);
        std::string key = id;
        key.resize(4, ' ');
        const bool found = a->seek(Value(key));
        a->ordSetFocus(prev);
        return found;
    }
    bool recordLockedByUs() {
        // Reads the locks that this process holds on the user table. Locks of other processes do
        // not show here.
        dbe::WorkArea& a = dbe::workspace().area(area);
        return !a.lockList().empty();
    }
};

TEST_F(UserDelete, RemovesEveryRowAndFileOfTheUserAndNothingElse) {
    onUser("VIC0");
    setField("ETE", Value(xb::makeDate(year - 1, 1, 1)));
    auto before = snapshot();
    std::vector<std::string> texts;
    std::vector<double> fractions;
    EXPECT_EQ(users::deleteUserWithRecords(area,
                                           [&](const std::string& t, double f) {
                                               texts.push_back(t);
                                               fractions.push_back(f);
                                           }),
              users::UserDeleteResult::Deleted);
    auto after = snapshot();
    expectOnlyUserGone(before, after, "VIC0");
    EXPECT_FALSE(userThere("VIC0"));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), llr("A02NSE"));
    EXPECT_EQ(texts.back(), "( 13 )");
    EXPECT_DOUBLE_EQ(fractions.back(), 12.0 / 13);  // the counter stands at 12 with the protocol on

    // Then LM20, who has no entry date: the walk back ends at the first
    // missing year, and the table LM + year is not his.
    onUser("LM20");
    // A new snapshot, because VIC0's rows are now marked deleted and count as the state that must
    // be kept.
    before = snapshot();
    EXPECT_EQ(users::deleteUserWithRecords(area), users::UserDeleteResult::Deleted);
    after = snapshot();
    expectOnlyUserGone(before, after, "LM20");
    EXPECT_TRUE(after.count("LM" + std::to_string(year) + ".DBF"));
    EXPECT_TRUE(userThere("KEE0"));
}

TEST_F(UserDelete, WithoutTheProtocolTheEvaluationStepsAreLeftOut) {
    l_MitIWp = false;
    onUser("VIC0");
    std::vector<std::string> texts;
    double last = 0;
    EXPECT_EQ(users::deleteUserWithRecords(area,
                                           [&](const std::string& t, double f) {
                                               texts.push_back(t);
                                               last = f;
                                           }),
              users::UserDeleteResult::Deleted);
    // The texts carry the step number, so a skipped step leaves a gap in the numbering and the
    // later steps keep theirs.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "( 5 )"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "( 6 )"), 0);
    // The two steps left out do not move the counter, 12 - 2 = 10, while the divisor stays 13.
    EXPECT_DOUBLE_EQ(last, 10.0 / 13);
    // Rows of the skipped tables stay.
    dbe::DBUSEAREA(true, "", dir + "LM" + std::to_string(year) + ".DBF", "", true);
    int his = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) his += dbe::fieldGet("B").str() == "  30";
    dbe::DBCLOSEAREA();
    EXPECT_EQ(his, 1);
}

TEST_F(UserDelete, ARowLockedElsewhereKeepsTheUserUntilASecondRun) {
    onUser("VIC0");
    const std::string ze = dir + "QVA" + std::to_string(year) + ".DBF";
    int64_t vicRow = 0;
    // Finds the record number of VIC0's booking, so that exactly this row can be held.
    for (auto& [rec, id] : owners["QVA" + std::to_string(year) + ".DBF"])
        if (id == "VIC0") vicRow = rec;
    {
        // The lock has to come from another process, since record locks do not conflict within one
        // process. The block bounds its life, so the row is free again for the second run.
        RowLockProcess other(ze, vicRow);
        ASSERT_TRUE(other.ok());
        // One row could not be deleted, so the user record is kept. Without it the user could not
        // be selected for a second run that clears the rest.
        EXPECT_EQ(users::deleteUserWithRecords(area), users::UserDeleteResult::Incomplete);
        EXPECT_TRUE(userThere("VIC0"));
        // userThere moved the table, so it is put back on VIC0 before his record number is used.
        onUser("VIC0");
        EXPECT_FALSE(recordLockedByUs());
        // Another process may lock the kept record at once.
        RowLockProcess editor(dir + "QVC.DBF", dbe::workspace().area(area).recNo());
        EXPECT_TRUE(editor.ok());
    }
    onUser("VIC0");
    EXPECT_EQ(users::deleteUserWithRecords(area), users::UserDeleteResult::Deleted);
    EXPECT_FALSE(userThere("VIC0"));
    dbe::DBUSEAREA(true, "", ze, "", true);
    // The deleted rows are still in the file, so a count of 0 relies on the walk passing over
    // marked rows.
    int left = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) left += dbe::fieldGet("A").str().substr(0, 3) == UCod(30);
    dbe::DBCLOSEAREA();
    EXPECT_EQ(left, 0);
}

TEST_F(UserDelete, AUserRecordLockedElsewhereChangesNothing) {
    onUser("VIC0");
    const auto before = snapshot();
    {
        RowLockProcess editor(dir + "QVC.DBF", dbe::workspace().area(area).recNo());
        ASSERT_TRUE(editor.ok());
        // The user's own record is locked before any row is touched, so a busy record stops the
        // deletion with nothing half done.
        EXPECT_EQ(users::deleteUserWithRecords(area), users::UserDeleteResult::Busy);
    }
    // Compares the complete snapshots, index files and header dates included, so not even a
    // rewrite without effect is accepted.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(UserDelete, RefusedUsersAreLeftUntouched) {
    struct Case {
        const char* id;
        users::UserDeleteRefusal why;
    };
    const std::vector<Case> cases = {
        {"////", users::UserDeleteRefusal::SystemOrAccessControl},
        {"ACCE", users::UserDeleteRefusal::SystemOrAccessControl},
        {"SUPV", users::UserDeleteRefusal::Supervisor},
        {"ADMN", users::UserDeleteRefusal::Oneself},
    };
    Boxes boxes;
    int asked = 0;
    // Presses the first button, which confirms, should the question appear. The count must stay 0,
    // which shows that the refusal comes before the question.
    setSicherHook([&](const std::vector<gui::XbpPushButton*>& bs) {
        ++asked;
        bs[0]->activate({}, {}, bs[0]);
    });
    const auto before = snapshot();
    for (const Case& c : cases) {
        if (std::string(c.id) == "////") {
            dbe::DBSELECTAREA(area);
            dbe::ordSetFocus(1);
            // The exact seek needs the id order selected just before.
            ASSERT_TRUE(dbe::DBSEEK(Value("////"), false));
        } else {
            onUser(c.id);
        }
        EXPECT_EQ(users::userDeleteRefusal(area), c.why) << c.id;
        users::UserDeleteForm f{.area = area};
        // The form's function returns true for a refusal too, so its result does not tell whether
        // a user was deleted. The message and the snapshot do.
        EXPECT_TRUE(users::UsrLoeschen(f)) << c.id;
    }
    EXPECT_EQ(asked, 0);  // refused before the question
    // One message for each case in the order of the list, which is what the indexes below rely on.
    ASSERT_EQ(boxes.texts.size(), cases.size());
    EXPECT_EQ(boxes.texts[0], llr("IC_DANILOE"));
    EXPECT_EQ(boxes.texts[1], llr("IC_DANILOE"));
    EXPECT_EQ(boxes.texts[2], llr("UDSUPVLOE_I"));
    EXPECT_EQ(boxes.texts[3], llr("UDSDSELBLOE_I"));

    // Without rights 41 and 51 at level 3 nobody is deleted.
    xb::setPublic("Supervisor", Value(false));
    // Right 41 is high enough and 51 is one level short, so a single missing right is enough to
    // refuse.
    xb::setPublic("vUserZR", Value(padRights("ADMN", {{41, '3'}, {51, '2'}})));
    onUser("KEE0");
    EXPECT_EQ(users::userDeleteRefusal(area), users::UserDeleteRefusal::NoRight);
    users::UserDeleteForm f{.area = area};
    EXPECT_TRUE(users::UsrLoeschen(f));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(UserDelete, ThroughTheFormItAsksShowsProgressAndMovesOn) {
    Boxes boxes;
    int asked = 0;
    bool answerYes = false;
    std::string question;
    // The first button means yes and the second no. answerYes is read at each question, so the
    // same hook serves both runs.
    setSicherHook([&](const std::vector<gui::XbpPushButton*>& bs) {
        ++asked;
        auto* b = answerYes ? bs[0] : bs[1];
        b->activate({}, {}, b);
    });
    int shown = 0, rebuilt = 0;
    std::string shownId;
    users::UserDeleteForm f{.area = area};
    // Stands in for the form's display and notes which user the table stands on when the form is
    // told to refresh.
    f.showCurrent = [&] {
        ++shown;
        shownId = currentId();
    };
    f.rebuildTree = [&] { ++rebuilt; };

    onUser("KEE0");
    const auto before = snapshot();
    EXPECT_TRUE(users::UsrLoeschen(f));  // declined
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(snapshot(), before);
    // After a no the form is not refreshed, since its user is still the current one.
    EXPECT_EQ(shown, 0);

    answerYes = true;
    EXPECT_TRUE(users::UsrLoeschen(f));
    EXPECT_FALSE(userThere("KEE0"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(rebuilt, 1);
    // The table has to leave the deleted user before the form is refreshed, or the form would show
    // a record that is gone.
    EXPECT_NE(shownId, "KEE0");
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.texts.back().find(llr("IC_GELOESCHT")), std::string::npos);
    EXPECT_NE(boxes.texts.back().find("KEE0"), std::string::npos);

    // The last user in order: the form moves back to the one before.
    dbe::DBSELECTAREA(area);
    dbe::DBGOBOTTOM();
    const std::string last = currentId();
    // The last user depends on the active order, so the step runs only if he is none of the users
    // that are refused.
    if (last != "////" && last != "SUPV" && last != "ADMN" && last != "ACCE") {
        EXPECT_TRUE(users::UsrLoeschen(f));
        EXPECT_FALSE(userThere(last));
        // There is no next user to move to here, so the form has to go back and must not show the
        // empty record at the end of the table.
        EXPECT_NE(shownId, "<eof>");
    }
}

TEST_F(UserDelete, ANewUnsavedRecordIsOnlyDropped) {
    onUser("KEE0");
    // The record the form showed before the new one was begun. It is handed over in nAktUsrDS, and
    // dropping the new record has to lead back to it.
    const int64_t kept = dbe::workspace().area(area).recNo();
    dbe::DBSELECTAREA(area);
    ASSERT_TRUE(ADD_REC(1));  // the blank new record, number 0 and no id
    const int64_t blank = dbe::RECNO();
    DBCU();
    const auto before = snapshot();
    int asked = 0;
    setSicherHook([&](const std::vector<gui::XbpPushButton*>& bs) {
        ++asked;
        bs[0]->activate({}, {}, bs[0]);
    });
    // With neu set, the blank record is dropped without a question and without the search through
    // the other tables.
    users::UserDeleteForm f{.area = area, .neu = true, .nAktUsrDS = kept};
    std::string shownId;
    f.showCurrent = [&] { shownId = currentId(); };
    EXPECT_TRUE(users::UsrLoeschen(f));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(shownId, "KEE0");
    // Going by record number reaches the row directly, even though it is marked deleted.
    dbe::DBGOTO(blank);
    EXPECT_TRUE(dbe::DELETED());
    // Rows elsewhere are untouched (none of them was keyed to number 0 anyway).
    auto after = snapshot();
    // The user table itself has changed and indexes may be rewritten, so both are left out. A file
    // that has vanished gives an empty text here and differs from its old content.
    for (const auto& [name, bytes] : before)
        if (name != "QVC.DBF" && name.find(".NTX") == std::string::npos) EXPECT_EQ(after[name], bytes) << name;
}

TEST_F(UserDelete, NumberZeroNeverDeletesOtherRowsAndAnEmptyIdKeepsFiles) {
    // A stored user with number 0 and an empty id: the cascade runs neither
    // number- nor id-keyed steps, only his record goes.
    addUser({.id = "", .nr = 0, .name = "Nobody"});
    // A booking keyed to number 0. Steps keyed by number would take it for this user's row, so it
    // must survive unchanged.
    row(ZE_USE, std::to_string(year), "QVA" + std::to_string(year) + ".DBF", "zero",
        {{"A", Value(UCod(0) + DCOD(today) + *ZCOD("09:00"))}});
    dbe::DBSELECTAREA(area);
    dbe::ordSetFocus(4);
    // He has no id to look for, so he is found through order 4 by his name in upper case.
    ASSERT_TRUE(dbe::DBSEEK(Value("NOBODY"), true));
    const auto before = snapshot();
    EXPECT_EQ(users::deleteUserWithRecords(area), users::UserDeleteResult::Deleted);
    const auto after = snapshot();
    for (const auto& [name, bytes] : before)
        if (name != "QVC.DBF" && name.find(".NTX") == std::string::npos) EXPECT_EQ(after.at(name), bytes) << name;
    dbe::ordSetFocus(1);
}

TEST_F(UserDelete, TheBusyWindowWhileItRuns) {
    onUser("VIC0");
    // Created at the first progress report, because the window needs that report's text to start.
    // The pointer lives outside the callback so that later reports reach the same window.
    std::unique_ptr<InArb> busy;
    bool shot = false;
    users::deleteUserWithRecords(area, [&](const std::string& text, double fraction) {
        if (!busy) {
            busy = std::make_unique<InArb>(nullptr, nullptr);
            busy->create();
            busy->start(llr("IC_LOESCHEN") + ": Victim Vera", text, Value(0));
        }
        busy->zeige({}, text, Value(fraction));
        // The picture is taken once, in the middle of the run and after the window has been
        // updated. The check after the deletion shows that step 7 was reported at all.
        if (!shot && text == "( 7 )") {
            shoot(busy.get(), "userdelete_busy");
            shot = true;
        }
    });
    EXPECT_TRUE(shot);
    busy->destroy();
}

}  // namespace
}  // namespace pyx::test
