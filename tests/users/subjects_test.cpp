// The subject selection engine and its lookups on a real subject table:
// every type with its continuation, the text criterion compared in upper
// case, names by number, and new subjects numbered from the counter, also
// by two processes at once.
#include <sys/wait.h>
#include <unistd.h>

#include "app/entries.h"
#include "records/sysparam.h"
#include "tables/access.h"
#include "users/subjectsel.h"
#include "users_env.h"

namespace pyx::test {
namespace {

using namespace users;

struct Subject {
    double nr;
    const char* bez;
    const char* info1;
    const char* info2;
    // ugnr is the number of the parent subject, 0 for none, and kst is the cost centre.
    double ugnr, kst;
};

// The rows are chosen for overlaps: 1, 2 and 5 begin with "alpha" in different case, 1 holds
// "Meier" in INFO1 and 2 in INFO2, 2 and 3 share parent 1, and 1, 3 and 5 share cost centre 100.
// The numbers 1 to 5 are taken, so tests that create subjects expect 6 next.
const Subject kSubjects[] = {
    {1, "Alpha Projekt", "kunde Meier", "", 0, 100}, {2, "alpha zwei", "", "MEIER extra", 1, 200},
    {3, "Beta", "", "", 1, 100},                      {4, "Gamma", "", "nichts", 3, 300},
    {5, "ALPHABET", "", "", 0, 100},
};

// Fixture with a user table that holds just the system record and a subject table filled from
// kSubjects. bz is the subject table's work area. Tests often make UD current instead, to see that
// a lookup gives the caller's area back.
class SubjectEngine : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        PeriName = "2024";
        openUsers({{.id = "////", .nr = 200}});
        dbe::DBSELECTAREA("UD");
        // A record in a shared table must be locked before it is written, and the commit comes
        // before the unlock so that no other process locks the record and still reads the old
        // number.
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("NR", xb::Value(1));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        bz = openSubjects();
        for (const auto& s : kSubjects) {
            dbe::DBAPPEND();
            dbe::fieldPut("NR", xb::Value(s.nr));
            dbe::fieldPut("BEZ", xb::Value(s.bez));
            dbe::fieldPut("INFO1", xb::Value(s.info1));
            dbe::fieldPut("INFO2", xb::Value(s.info2));
            dbe::fieldPut("UGNR", xb::Value(s.ugnr));
            dbe::fieldPut("KST", xb::Value(s.kst));
        }
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        // Record order makes continued searches and selectedBy walk the subjects in the same
        // sequence, which the list comparisons below depend on.
        dbe::ordSetFocus(0);
        dbe::DBGOTOP();
    }
    int openSubjects() {
        int area = AREA_DEFAULT;
        // BZ_USE reports the area it used through the pointer. EXPECT is used because the ASSERT
        // macros return without a value and do not compile in a function that returns int.
        EXPECT_GT(BZ_USE(true, {.cBase = "2024", .lCreate = true, .nArea = &area}), 0);
        return area;
    }
    // Reads the table through its area object without selecting it, so a test can check the
    // position and still see which area a call left current. -1 stands for the end of the table.
    double nr() { return dbe::workspace().area(bz).eof() ? -1 : dbe::workspace().area(bz).get("NR").num(); }
    // Compiles the criterion once and evaluates it on each record in the active order. Afterwards
    // bz is selected and stands at the end, so positions have to be checked before this runs.
    std::vector<double> selectedBy(const std::string& crit) {
        dbe::DBSELECTAREA(bz);
        const xb::ExprPtr e = xb::compile(crit);
        std::vector<double> out;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
            if (xb::eval(e).logical()) out.push_back(dbe::fieldGet("NR").num());
        return out;
    }
    int bz = 0;
};

struct PrjCase {
    const char* what;
    int type;
    xb::Value value;
    bool fromTop;
    // Rows with -2 belong to the row before them and cannot be moved or removed alone.
    double from;  // subject to stand on (0: the top)
    bool found;
    const char* crit;
    const char* text;
    bool single;
    double after;  // -1 at the end
};

TEST_F(SubjectEngine, EveryTypeWithItsContinuation) {
    const std::string none = xb::utf8ToCp850("Kein Betreff gewählt");
    const char* kText = "Betreffe mit 'MEIER' in Bezeichnung oder Info";
    // The search word is in upper case and so are the fields, which makes the match independent of
    // case. The three parts are needed: subject 1 matches through INFO1 and subject 2 only through
    // INFO2.
    const char* kMeier = "\"MEIER\" $ upper(BEZ) .or. \"MEIER\" $ upper(INFO1) .or. \"MEIER\" $ upper(INFO2)";
    // The text rows form a chain: the first finds subject 1, the next goes on to 2 and the third
    // runs to the end. Parent 1 gives 2, then 3, then the end. Names are continued in name order,
    // where a blank sorts before a letter: Alpha Projekt, alpha zwei, ALPHABET, Beta. Continuing
    // from 5 therefore fails and stops on 3.
    const PrjCase cases[] = {
        {"all, without moving", -1, xb::Value(), true, 3, true, ".t.", "Alle Betreffe", false, 3},
        {"number", 1, xb::Value(3), true, 0, true, "NR == 3", "Beta  ", true, 3},
        {"number again", 1, xb::Value(3), false, 0, true, "NR == 3", "Beta  ", true, 3},
        {"unknown number", 1, xb::Value(9), true, 0, false, ".f.", none.c_str(), false, -1},
        {"name beginning", 2, xb::Value("alpha"), true, 0, true, "upper(substr(BEZ,1,5)) == \"ALPHA\"",
         "Betreffe, deren Bezeichnung beginnt mit 'alpha'", true, 1},
        {"name beginning, next", 2, xb::Value("alpha"), false, 1, true, "upper(substr(BEZ,1,5)) == \"ALPHA\"",
         "Betreffe, deren Bezeichnung beginnt mit 'alpha'", true, 2},
        {"name beginning, next no more", 2, xb::Value("alpha"), false, 5, false, ".f.", none.c_str(), false, 3},
        {"text", 3, xb::Value("meier"), true, 0, true, kMeier, kText, true, 1},
        {"text, continued", 3, xb::Value("MEIER"), false, -2, true, kMeier, kText, false, 2},
        {"text, continued to the end", 3, xb::Value("MEIER"), false, -2, false, ".f.", none.c_str(), false, -1},
        {"parent", 4, xb::Value(1), true, 0, true, "UGNR == 1", "Unterbetreffe von Nr. 1", true, 2},
        {"parent, continued", 4, xb::Value(1), false, -2, true, "UGNR == 1", "Unterbetreffe von Nr. 1", false, 3},
        {"parent, continued to the end", 4, xb::Value(1), false, -2, false, ".f.", none.c_str(), false, -1},
        {"cost centre", 5, xb::Value(100), true, 0, true, "KST == 100", "Betreffe der Kostenstelle 100", true, 1},
        {"cost centre, continued", 5, xb::Value(100), false, -2, true, "KST == 100",
         "Betreffe der Kostenstelle 100", false, 3},
        {"no such type", 6, xb::Value(1), true, 4, false, ".f.", none.c_str(), false, 4},
    };
    dbe::DBSELECTAREA(bz);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.from > 0) {
            // The seek by number needs order 1. Switching back to order 0 afterwards keeps the
            // record, so the search starts from the subject just found.
            dbe::ordSetFocus(1);
            ASSERT_TRUE(dbe::DBSEEK(xb::Value(c.from)));
        }
        dbe::ordSetFocus(0);  // -2: stay where the case before left the table
        if (c.from == 0) dbe::DBGOTOP();
        xb::Value v = c.value;
        std::string crit, text;
        // The opposite of what is expected, so a flag the call does not write is noticed.
        bool single = !c.single;
        EXPECT_EQ(PrjSuchM(c.type, v, c.fromTop, &crit, &text, &single), c.found);
        EXPECT_EQ(crit, c.crit);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(single, c.single);
        EXPECT_EQ(nr(), c.after);
        EXPECT_EQ(dbe::ordSetFocus(), 0);
        // The text search hands its word back in upper case, ready to be passed in again for the
        // continuation.
        if (c.type == 3 && c.fromTop) EXPECT_EQ(v.str(), "MEIER");
        // For these types BZREL must agree with the search result, also with false after a
        // continued search has run off the end.
        if (c.type == 1 || (c.type >= 3 && c.type <= 5)) EXPECT_EQ(BZREL(bz), c.found);
    }
}

TEST_F(SubjectEngine, TheTextCriterionSelectsWhatTheSearchFinds) {
    for (const char* word : {"meier", "Alpha", "ext"}) {
        SCOPED_TRACE(word);
        dbe::DBSELECTAREA(bz);
        std::vector<double> found;
        std::string crit;
        bool ok = PrjSuchM(PS_TEXT, xb::Value(word), true, &crit);
        const std::string first = crit;
        // Collects the hits one by one until the search fails. For "Alpha" these are 1, 2 and 5,
        // and for "ext" only 2, through "MEIER extra".
        while (ok) {
            found.push_back(nr());
            ok = PrjSuchM(PS_TEXT, xb::Value(xb::upper(word)), false);
        }
        EXPECT_FALSE(found.empty());
        EXPECT_EQ(selectedBy(first), found);
    }
    // A quote in the search text stays text.
    std::string crit;
    // Pasted between double quotes unchanged, this word would turn the criterion into one that is
    // true for every subject. No subject contains it yet, so the search must fail. Once subject 8
    // holds it, the criterion may select 8 alone.
    EXPECT_FALSE(PrjSuchM(PS_TEXT, xb::Value("\" .or. .t. .or. \""), true, &crit));
    dbe::DBSELECTAREA(bz);
    dbe::DBAPPEND();
    dbe::fieldPut("NR", xb::Value(8));
    dbe::fieldPut("BEZ", xb::Value("Zoll \" .or. .t. .or. \" x"));
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    EXPECT_TRUE(PrjSuchM(PS_TEXT, xb::Value("\" .or. .t. .or. \""), true, &crit));
    EXPECT_EQ(selectedBy(crit), std::vector<double>{8});
}

TEST_F(SubjectEngine, ContinuingWithoutALocateFindsNothing) {
    int other = 0;
    // Opens the same table a second time under its own alias, in an area where no search has been
    // started. Subject 1 at the top matches both searches below, yet continuing must find nothing.
    ASSERT_GT(BZ_USE(true, {.cBase = "2024", .nArea = &other, .cAlias = "BZ2"}), 0);
    dbe::DBGOTOP();
    EXPECT_FALSE(PrjSuchM(PS_TEXT, xb::Value("MEIER"), false));
    EXPECT_FALSE(PrjSuchM(PS_KST, xb::Value(100), false));
}

TEST_F(SubjectEngine, NamesByNumberLeaveTheTableWhereItStood) {
    dbe::DBSELECTAREA(bz);
    // The detour over order 1 serves the seek. Afterwards the table stands on subject 4 in order
    // 2, and both have to survive the lookups.
    dbe::ordSetFocus(2);
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value(4)));
    dbe::ordSetFocus(2);
    dbe::DBSELECTAREA("UD");
    EXPECT_EQ(EBEZ(3, bz), xb::padr("Beta", 48));
    // An unknown number gives blanks in the full width of 48 characters, the same width as a found
    // name, not an empty string.
    EXPECT_EQ(EBEZ(9), std::string(48, ' '));
    EXPECT_EQ(dbe::ALIAS(), "UD");
    EXPECT_EQ(nr(), 4);
    EXPECT_EQ(dbe::workspace().area(bz).ordNumber(), 2);
    // The start-up's entry now gives the real name.
    EXPECT_EQ(app::EBEZ(5), xb::padr("ALPHABET", 48));
    EXPECT_EQ(xb::evalText("EBEZ(1)").str(), xb::padr("Alpha Projekt", 48));
}

TEST_F(SubjectEngine, FirstSubjectOfAParentOrCostCentre) {
    dbe::DBSELECTAREA("UD");
    EXPECT_TRUE(PSELKTR(1, bz));
    EXPECT_EQ(nr(), 2);
    EXPECT_EQ(dbe::ALIAS(), "UD");
    EXPECT_TRUE(PSELKST(300));
    EXPECT_EQ(nr(), 4);
    // A failed lookup leaves the subject table at its end and does not return to the subject found
    // before.
    EXPECT_FALSE(PSELKTR(77));
    EXPECT_EQ(nr(), -1);
    // The display texts stay out of it: aPrjSuDlg is not needed.
    aPrjSuDlg = xb::Value();
    EXPECT_TRUE(PSELKST(200));
    EXPECT_EQ(nr(), 2);
}

TEST_F(SubjectEngine, NumbersOfNamesAndNewSubjects) {
    // With this switch on, a new subject gets 2147483648, which is 2 to the power of 31, in BZA.
    // With it off, further down, BZA is 0.
    xz_AllePZR = true;
    dbe::DBSELECTAREA(bz);
    // A known record to return to: creating a subject appends a row, but the table must stand on
    // record 3 again afterwards.
    dbe::DBGOTO(3);
    const int64_t before = dbe::LASTREC();
    dbe::DBSELECTAREA("UD");
    // The beginning of a name is enough, in any case: "alpha z" fits "alpha zwei" but not "Alpha
    // Projekt". A known name is not created again even with the flag true, and an unknown one with
    // false gives 0 and adds no row.
    EXPECT_EQ(ENR2BEZ("alpha z", bz), 2);
    EXPECT_EQ(ENR2BEZ("Beta", bz, true), 3);
    EXPECT_EQ(ENR2BEZ("Neu", bz, false), 0);
    EXPECT_EQ(dbe::workspace().area(bz).lastRec(), before);
    const double n = ENR2BEZ("  Neues Ding ", bz, true);
    EXPECT_EQ(n, 6);  // the counter's first free number
    EXPECT_EQ(dbe::ALIAS(), "UD");
    EXPECT_EQ(dbe::workspace().area(bz).recNo(), 3);
    dbe::WorkArea& w = dbe::workspace().area(bz);
    EXPECT_EQ(w.lastRec(), before + 1);
    w.goTo(w.lastRec());
    EXPECT_EQ(w.get("BEZ").str(), xb::padr("Neues Ding", 48));
    EXPECT_EQ(w.get("NR").num(), 6);
    EXPECT_EQ(w.get("BZI").str(), CODBEZNR(6));
    EXPECT_EQ(w.get("BZA").num(), 2147483648.0);
    EXPECT_EQ(w.get("INFO1").str(), std::string(48, ' '));
    xz_AllePZR = false;
    EXPECT_EQ(ENR2BEZ("Ohne Gruppe", bz, true), 7);
    w.goTo(w.lastRec());
    EXPECT_EQ(w.get("BZA").num(), 0);
}

TEST_F(SubjectEngine, TwoProcessesCreatingAtOnceGetTwoNumbers) {
    // The parent closes its tables before forking so that the children do not inherit open files.
    // Each child opens its own, as separate programs would.
    dbe::DBCLOSEALL();
    // Two pipes form a starting gate: the children report on ready and then wait on go until both
    // have their tables open. This brings the two creations close together.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> kids;
    for (const char* name : {"Kind A", "Kind B"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 1;
            try {
                // Gives the child a workspace of its own in place of the copy it got from the
                // parent.
                dbe::Workspace ws;
                dbe::setWorkspace(&ws);
                UD_USE(true);
                const int area = openSubjects();
                char c = 'r';
                (void)!write(ready[1], &c, 1);
                (void)!read(go[0], &c, 1);
                dbe::DBSELECTAREA("UD");
                // Exit code 0 means a number was given, 2 that none was, and 3 that an exception
                // was thrown.
                code = ENR2BEZ(name, area, true) > 0 ? 0 : 2;
                ws.closeAll();
            } catch (...) {
                code = 3;
            }
            // Leaves without running the test program's exit handlers or returning into the test
            // loop, both of which belong to the parent.
            _exit(code);
        }
        kids.push_back(pid);
    }
    char c;
    for (size_t i = 0; i < kids.size(); ++i) ASSERT_EQ(read(ready[0], &c, 1), 1);
    // One byte for each child, since each reads a single byte from the shared pipe.
    for (size_t i = 0; i < kids.size(); ++i) (void)!write(go[1], "g", 1);
    for (pid_t p : kids) {
        int status = 0;
        waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    const int area = openSubjects();
    std::vector<double> numbers;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
        if (xb::rtrim(dbe::fieldGet("BEZ").str()).rfind("Kind", 0) == 0) numbers.push_back(dbe::fieldGet("NR").num());
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_NE(numbers[0], numbers[1]);
    // Which child gets which number is open, so the sum is checked together with the inequality
    // above.
    EXPECT_EQ(numbers[0] + numbers[1], 13);  // 6 and 7
    (void)area;
}

}  // namespace
}  // namespace pyx::test
