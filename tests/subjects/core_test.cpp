// The subject tools' record work without a window, on real tables: form
// texts, the name test, the group lists and their bits, the structure copy
// and the status run.
#include <sys/wait.h>
#include <unistd.h>

#include "platform/lang/lang.h"
#include "subjects/subjectcore.h"
#include "subjects_env.h"

namespace pyx {
namespace {

using namespace subjects;
using test::SubjectsTest;

// German (and a code without texts of its own) shows a decimal comma and
// points between thousands, English the other way round.
TEST(SubjectTexts, NumbersUnderTheirPictures) {
    struct Case {
        double v;
        const char* pic;
        const char *german, *english;
    } cases[] = {
        {1234.5, kRatePicture, "1.234,50", "1,234.50"},
        {12.5, kRatePicture, "12,50", "12.50"},
        {0, kGrossPicture, "0,00", "0.00"},
        {1234.5, kGrossPicture, "1.234,50", "1,234.50"},
        {1234567.891, kGrossPicture, "1.234.567,89", "1,234,567.89"},
        {455, kValuePicture, "455,00", "455.00"},
    };
    for (const char* library : {"ZELng_DE.DLL", "ZELng_FR.DLL", "ZELng_EN.DLL"}) {
        lang::setCurrentLibrary(library);
        // Only the English library selects the second column; the French one is expected to give
        // the German form.
        const bool english = std::string(library) == "ZELng_EN.DLL";
        for (const Case& c : cases)
            EXPECT_EQ(pictured(c.v, c.pic), english ? c.english : c.german) << library << " " << c.v << " " << c.pic;
    }
    // The library set in the loop outlasts the test, so English must not stay behind for the tests
    // that follow.
    lang::setCurrentLibrary("");
}

// A deviation is actual minus planned: from 1 to 3 March is 2 days, the other way round -2. A
// missing date gives an empty text.
TEST_F(SubjectsTest, DeviationsOfDatesAndDurations) {
    const std::string days = llr("Z4KB01");
    EXPECT_EQ(dayDeviation(test::ymd(2024, 3, 1), test::ymd(2024, 3, 3)), "2 " + days);
    EXPECT_EQ(dayDeviation(test::ymd(2024, 3, 3), test::ymd(2024, 3, 1)), "-2 " + days);
    EXPECT_EQ(dayDeviation({}, test::ymd(2024, 3, 1)), "");
    // The percentage is the difference over the planned time: 8:00 against 10:00 is -2:00, a fifth
    // less; 4:00 against 3:00 is 33.3, shown as +33%. Equal times, a planned zero, which could not
    // be divided by, and an actual zero all show nothing.
    struct Case {
        const char *planned, *actual, *shown;
    } cases[] = {
        {"    10:00", "     8:00", "-2:00 (-20%)"},
        {"    10:00", "    12:30", "2:30 (+25%)"},
        {"    10:00", "    10:00", ""},
        {"     0:00", "     5:00", ""},
        {"     3:00", "     0:00", ""},
        {"     3:00", "     4:00", "1:00 (+33%)"},
    };
    for (const Case& c : cases) EXPECT_EQ(durationDeviation(c.planned, c.actual), c.shown) << c.planned << c.actual;
    // Hours count as decimals, so 1:30 at a rate of 10 is 1.5 x 10 = 15. The decimal comma depends
    // on the current language library.
    EXPECT_EQ(plannedValue("    10:00", 45.5), "455,00");
    EXPECT_EQ(plannedValue("     1:30", 10), "15,00");
}

// For an empty set the second argument decides between the first two keys. Group 1 in the set
// gives BURE3FI_I even beside other groups; a set without it, here group 128 alone, gives
// BURE4FI_I.
TEST(SubjectTexts, RightsSummaryAndStatusShown) {
    GroupSet none, one, last, mixed;
    one.set(1);
    last.set(128);
    mixed.set(1);
    mixed.set(70);
    EXPECT_EQ(rightsSummaryKey(none, 0), "BURE1FI_I");
    EXPECT_EQ(rightsSummaryKey(none, 7), "BURE2FI_I");
    EXPECT_EQ(rightsSummaryKey(one, 0), "BURE3FI_I");
    EXPECT_EQ(rightsSummaryKey(mixed, 7), "BURE3FI_I");
    EXPECT_EQ(rightsSummaryKey(last, 0), "BURE4FI_I");
    // The status is held within 1 and the second argument: 0 is raised to 1, 9 is lowered to 4,
    // and 2 stays.
    EXPECT_EQ(shownStatus(0, 4), 1);
    EXPECT_EQ(shownStatus(2, 4), 2);
    EXPECT_EQ(shownStatus(9, 4), 4);
}

// The last argument is the record to leave out of the search, with 0 for none. That lets a subject
// keep its own name while a second subject's name still counts as taken. Whole names are compared,
// so "ASSEMB" is free, and an empty name is never taken.
TEST_F(SubjectsTest, NameTakenIgnoresCaseBlanksAndTheRecordItself) {
    openUD();
    openBZ();
    const int64_t a = subject(1, "ASSEMBLY");
    subject(2, "ASSEMBLY LINE");
    const int area = dbe::SELECT("BZ");
    EXPECT_TRUE(nameTaken(area, " assembly ", 0));
    EXPECT_FALSE(nameTaken(area, "assembly", a));
    EXPECT_TRUE(nameTaken(area, "Assembly Line", a));
    EXPECT_FALSE(nameTaken(area, "ASSEMB", 0));
    EXPECT_FALSE(nameTaken(area, "", 0));
}

// ---- Group lists ---------------------------------------------------------------------

TEST_F(SubjectsTest, GroupBitsOfTheListsAreTheFieldLayout) {
    std::vector<std::string> names;
    for (int g = 1; g <= 128; ++g) names.push_back("G" + std::to_string(1000 + g));
    groups(names);
    // Starts with all groups in the may-not list, finds the positions of the chosen ones, moves
    // them across and reads the set back. moveEntries takes positions counted from 1, hence i + 1.
    auto numbersFor = [](std::vector<int> chosen) {
        GroupLists l = groupLists(GroupSet{});
        std::vector<int> marked;
        for (size_t i = 0; i < l.mayNot.size(); ++i)
            if (std::find(chosen.begin(), chosen.end(), l.mayNot[i].group) != chosen.end())
                marked.push_back(int(i + 1));
        moveEntries(l.mayNot, l.may, marked);
        const GroupSet s = setOfLists(l);
        // A 32-bit number is exact in a double, so the comparisons below can ask for equality.
        return std::array<double, 4>{double(s.part[0]), double(s.part[1]), double(s.part[2]), double(s.part[3])};
    };
    // Each part holds 32 groups, the lowest numbered in the highest bit: group 1 is 2^31 in the
    // first part, group 32 is 1 there, group 33 is 2^31 in the second part and group 128 is 1 in
    // the fourth. All 32 bits of a part together make 4294967295.
    EXPECT_EQ(numbersFor({1}), (std::array<double, 4>{2147483648.0, 0, 0, 0}));
    EXPECT_EQ(numbersFor({32}), (std::array<double, 4>{1, 0, 0, 0}));
    EXPECT_EQ(numbersFor({33}), (std::array<double, 4>{0, 2147483648.0, 0, 0}));
    EXPECT_EQ(numbersFor({128}), (std::array<double, 4>{0, 0, 0, 1}));
    std::vector<int> all;
    for (int g = 1; g <= 128; ++g) all.push_back(g);
    EXPECT_EQ(numbersFor(all), (std::array<double, 4>{4294967295.0, 4294967295.0, 4294967295.0, 4294967295.0}));
}

// A group's number is its place in the table, so "Buero" is 4. The lists must hand back bits they
// cannot show, otherwise opening and saving a subject's rights would drop groups 2 and 77.
TEST_F(SubjectsTest, UnnamedAndSameNamedGroupsLoseNoBit) {
    groups({"Montage", "", "Montage", "Buero"});
    GroupSet stored;
    stored.set(2);  // no name: shown nowhere
    stored.set(3);  // the second "Montage"
    stored.set(77); // beyond the table
    GroupLists l = groupLists(stored);
    ASSERT_EQ(l.may.size(), 1u);
    EXPECT_EQ(l.may[0].group, 3);
    ASSERT_EQ(l.mayNot.size(), 2u);
    EXPECT_EQ(setOfLists(l), stored);

    // The first "Montage" joins the may list: a name it holds already, so
    // it stays where it was instead of vanishing.
    std::vector<int> montage;
    // The names in the lists can end in padding blanks, so they are trimmed before comparing.
    for (size_t i = 0; i < l.mayNot.size(); ++i)
        if (xb::rtrim(l.mayNot[i].name) == "Montage") montage.push_back(int(i + 1));
    EXPECT_EQ(moveEntries(l.mayNot, l.may, montage), 0);
    EXPECT_EQ(l.mayNot.size(), 2u);
    EXPECT_EQ(setOfLists(l), stored);

    // Moving "Buero" in sets exactly its bit; moving it out clears it again.
    int buero = 0;
    for (size_t i = 0; i < l.mayNot.size(); ++i)
        if (xb::rtrim(l.mayNot[i].name) == "Buero") buero = int(i + 1);
    EXPECT_EQ(moveEntries(l.mayNot, l.may, {buero}), 1);
    GroupSet expect = stored;
    expect.set(4);
    EXPECT_EQ(setOfLists(l), expect);
    // The position is looked up again by group number, since an entry's place in the may list
    // differs from its place in the list it came from.
    int back = 0;
    for (size_t i = 0; i < l.may.size(); ++i)
        if (l.may[i].group == 4) back = int(i + 1);
    EXPECT_EQ(moveEntries(l.may, l.mayNot, {back}), 1);
    EXPECT_EQ(setOfLists(l), stored);
}

TEST_F(SubjectsTest, WithoutGroupsOneEntryStandsForGroupOne) {
    GroupLists l = groupLists(GroupSet{});
    ASSERT_EQ(l.mayNot.size(), 1u);
    EXPECT_EQ(l.mayNot[0].group, 1);
    EXPECT_EQ(xb::rtrim(l.mayNot[0].name), llr("BURE3FI_I"));
    moveEntries(l.mayNot, l.may, {1});
    EXPECT_EQ(setOfLists(l).part[0], 2147483648u);
}

// Plain byte order would put "Alpha" and "Gamma" before "beta" and "delta".
TEST_F(SubjectsTest, MovedEntriesAreSortedWithoutRegardToCase) {
    groups({"beta", "Alpha", "Gamma", "delta"});
    GroupLists l = groupLists(GroupSet{});
    std::vector<int> every;
    for (size_t i = 0; i < l.mayNot.size(); ++i) every.push_back(int(i + 1));
    moveEntries(l.mayNot, l.may, every);
    std::vector<std::string> got;
    for (auto& e : l.may) got.push_back(xb::rtrim(e.name));
    EXPECT_EQ(got, (std::vector<std::string>{"Alpha", "beta", "delta", "Gamma"}));
}

// ---- Structure copy ---------------------------------------------------------------------

class StructureCopy : public SubjectsTest {
protected:
    // The base SetUp has to come first, as the tables opened here rely on its surroundings. The
    // counter holds the number the next copy receives, so the first one gets 100.
    void SetUp() override {
        SubjectsTest::SetUp();
        openUD();
        openBZ();
        counter(100);
    }
    // Left at their default, the three pairs are empty and replace nothing. Leader and groups are
    // not set here; a case that needs them fills a CopyRequest itself.
    CopyResult copy(const std::string& from, const std::string& to,
                    std::array<std::pair<std::string, std::string>, 3> pairs = {}) {
        CopyRequest r;
        r.source = from;
        r.target = to;
        r.pairs = pairs;
        return copySubjects(dbe::SELECT("BZ"), dbe::SELECT("UD"), r);
    }
    // Sorted by bytes, so expected lists do not depend on record order: "Q1.01" comes before
    // "Q100.01" and that before "Q1x".
    std::vector<std::string> namesOf(const std::string& prefix) {
        std::vector<std::string> out;
        for (int64_t r : named(prefix)) out.push_back(name(r));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The prefix matches without regard to case and is not bound to a dot: "P1" also takes "p1x" and
// "P100.01", whose remainder "00.01" follows the new prefix to give "Q100.01". "P2" stays out.
TEST_F(StructureCopy, PrefixesAndPatterns) {
    subject(1, "P1");
    subject(2, "P1.01");
    subject(3, "p1x");
    subject(4, "P100.01");
    subject(5, "P2");
    CopyResult r = copy("P1", "Q1");
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.copied, 4);
    EXPECT_EQ(namesOf("Q"), (std::vector<std::string>{"Q1", "Q1.01", "Q100.01", "Q1x"}));

    // A star in the target keeps the source's own characters from that place on: "R*" changes only
    // the first letter of "P100.01". Without it the whole prefix would go, leaving "R.01".
    r = copy("P100", "R*");
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(namesOf("R"), (std::vector<std::string>{"R100.01"}));

    // A star in the source ends the prefix, so "P1*" selects the same four subjects as "P1".
    r = copy("P1*", "X");
    EXPECT_EQ(namesOf("X"), (std::vector<std::string>{"X", "X.01", "X00.01", "Xx"}));
}

// The pairs run one after the other, each on the result of the one before and without regard to
// case. Behind the prefix, "ab-AB" becomes "bb-bB" through a to b, then "cc-cc" through B to c.
// The info texts go the same way.
TEST_F(StructureCopy, PairsWorkOnTheRestAndTheInfosInOrder) {
    const int64_t s = addSubject({1, "Sab-AB", 0, 0, 0, "info a", "Ba und bA"});
    (void)s;
    CopyResult r = copy("S", "T", {{{"a", "b"}, {"B", "c"}, {"", ""}}});
    ASSERT_EQ(r.copied, 1);
    const int64_t t = named("T").front();
    EXPECT_EQ(name(t), "Tcc-cc");
    EXPECT_EQ(xb::rtrim(field(t, "INFO1").str()), "info c");
    EXPECT_EQ(xb::rtrim(field(t, "INFO2").str()), "cc und cc");

    addSubject({2, "UA1A", 0, 0, 0, "A", ""});
    // Inserted text is not searched again by the same pair, or replacing A with AA would never
    // end: "A1A" becomes "AA1AA".
    copy("U", "V", {{{"A", "AA"}, {"", ""}, {"", ""}}});
    EXPECT_EQ(namesOf("V"), (std::vector<std::string>{"VAA1AA"}));

    addSubject({3, "WabAB", 0, 0, 0, "", ""});
    copy("W", "Y", {{{"ab", "x"}, {"", ""}, {"", ""}}});
    EXPECT_EQ(namesOf("Y"), (std::vector<std::string>{"Yxx"}));

    // A first pair without its replacement: no pair at all.
    addSubject({4, "Zab", 0, 0, 0, "a", ""});
    copy("Z", "K", {{{"a", ""}, {"b", "c"}, {"", ""}}});
    // "Kac" here would mean that the second pair had been applied although the first is
    // incomplete.
    EXPECT_EQ(namesOf("K"), (std::vector<std::string>{"Kab"}));
}

TEST_F(StructureCopy, CopiesGetNewNumbersTodayAndKeepTheRest) {
    // The 2 and the 5 are the subject's REIHUNG and BV, checked below on the copy and on the
    // source.
    const int64_t src = addSubject({7, "P1", 2, 5, 0, "eins", "zwei"});
    dbe::DBSELECTAREA("BZ");
    dbe::DBGOTO(src);
    // The record is locked before its fields are written, and DBCU follows the last of them.
    ASSERT_TRUE(REC_LOCK(1));
    dbe::fieldPut("UGNR", xb::Value(3));
    dbe::fieldPut("PSTART", xb::Value(test::ymd(2024, 1, 5)));
    dbe::fieldPut("PW1", xb::Value(45.5));
    DBCU();
    CopyRequest req;
    req.source = "P1";
    req.target = "Q1";
    // Leader and groups given in the request take the place of the source's own, so BV becomes 9
    // instead of 5.
    req.leader = 9;
    GroupSet g;
    g.set(5);
    req.groups = g;
    const CopyResult r = copySubjects(dbe::SELECT("BZ"), dbe::SELECT("UD"), req);
    ASSERT_EQ(r.copied, 1);
    const int64_t q = named("Q1").front();
    // NR comes from the counter and BZI is the same number in coded form, so the two must change
    // together. PSTART is set to the clock's day, while UGNR, REIHUNG, PW1 and the infos are taken
    // over.
    EXPECT_EQ(field(q, "NR").num(), 100);
    EXPECT_EQ(field(q, "BZI").str(), CODBEZNR(100));
    EXPECT_EQ(field(q, "UGNR").num(), 3);
    EXPECT_EQ(field(q, "REIHUNG").num(), 2);
    EXPECT_EQ(field(q, "PW1").num(), 45.5);
    EXPECT_EQ(field(q, "BV").num(), 9);
    EXPECT_EQ(field(q, "PSTART").date(), clock.day);
    EXPECT_EQ(setOf(q), g);
    EXPECT_EQ(xb::rtrim(field(q, "INFO2").str()), "zwei");
    EXPECT_EQ(counterNow(), 101);
    // The source itself is as it was.
    EXPECT_EQ(field(src, "BV").num(), 5);
    EXPECT_EQ(field(src, "PSTART").date(), test::ymd(2024, 1, 5));
}

// Copying onto the same prefix finds both new names in use, so both are counted as not copied and
// no record is added.
TEST_F(StructureCopy, ExistingNamesAndMissingPrefixes) {
    subject(1, "P1");
    subject(2, "P1A");
    CopyResult r = copy("P1", "P1");
    EXPECT_EQ(r.copied, 0);
    EXPECT_EQ(r.notCopied, 2);
    EXPECT_EQ(named("P").size(), 2u);
    // A source or target that is empty, or has nothing in front of its star, stops the request
    // before it runs. A prefix that merely matches nothing does run and counts zero.
    for (auto [from, to] : {std::pair<const char*, const char*>{"P1", ""}, {"P1", "*"}, {"", "Q"}, {"*P", "Q"}}) {
        r = copy(from, to);
        EXPECT_FALSE(r.ran) << from << " -> " << to;
    }
    r = copy("NOTHING", "Q");
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.copied + r.notCopied, 0);
    // A copy whose new name begins with the source prefix is not copied again.
    r = copy("P1", "P1B");
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(namesOf("P1B"), (std::vector<std::string>{"P1B", "P1BA"}));
}

// ---- Status run ---------------------------------------------------------------------------

class StatusRun : public SubjectsTest {
protected:
    // The last argument is the status, stored in REIHUNG. In name order the records are a to e,
    // and the confirming cases rely on that order to know which subject an answer belongs to.
    void SetUp() override {
        SubjectsTest::SetUp();
        openUD();
        openBZ();
        a = subject(1, "BAU", {}, 0, 0);
        b = subject(2, "BAU.01", {}, 0, 2);
        c = subject(3, "BAU.02", {}, 0, 3);
        d = subject(4, "BAUM", {}, 0, 1);
        e = subject(5, "BRUECKE", {}, 0, 0);
    }
    // Answers are handed out in turn, and 1 follows once they run out. In these cases 1 is yes, 2
    // no, 3 all, 4 stop and 0 Esc. The position is kept inside the lambda, so each run starts at
    // the first answer.
    StatusResult run(const std::string& text, int status, bool confirm = false, std::vector<int> answers = {}) {
        StatusHooks h;
        h.ask = [answers, i = size_t(0)](const std::string&) mutable { return i < answers.size() ? answers[i++] : 1; };
        return changeStatus(dbe::SELECT("BZ"), text, status, confirm, h);
    }
    double rank(int64_t r) { return field(r, "REIHUNG").num(); }
    int64_t a, b, c, d, e;
};

TEST_F(StatusRun, RaisesOnlyLowerStatusesOfThePrefix) {
    dbe::DBSELECTAREA("BZ");
    // Starts on BRUECKE, which the prefix does not match, so that a run failing to restore the
    // position would be noticed below.
    dbe::DBGOTO(e);
    const StatusResult r = run(" bau ", 2);
    EXPECT_TRUE(r.visited);
    EXPECT_EQ(r.changed, 2);    // BAU 0, BAUM 1
    EXPECT_EQ(r.unchanged, 2);  // BAU.01 2, BAU.02 3
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(rank(a), 2);
    EXPECT_EQ(rank(d), 2);
    EXPECT_EQ(rank(b), 2);
    EXPECT_EQ(rank(c), 3);
    EXPECT_EQ(rank(e), 0);
    // Back on the subject it stood on, in name order.
    EXPECT_EQ(dbe::RECNO(), e);
    EXPECT_EQ(dbe::ordSetFocus(), 2);
}

TEST_F(StatusRun, PrefixRulesAndTheAnswers) {
    EXPECT_TRUE(run("", 2).emptyPrefix);
    EXPECT_TRUE(run("*BAU", 2).emptyPrefix);
    EXPECT_FALSE(run("XYZ", 2).visited);
    // Outer blanks are trimmed first, then the text is cut at the star and put in capitals. A
    // blank directly before the star therefore survives, as in "BAU ".
    EXPECT_EQ(statusPrefix("  bau.*x "), "BAU.");
    EXPECT_EQ(statusPrefix("bau *"), "BAU ");

    // Confirming: no, yes, then stop.
    StatusResult r = run("BAU", 4, true, {2, 1, 4});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.unchanged, 1);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(rank(a), 0);
    EXPECT_EQ(rank(b), 4);
    EXPECT_EQ(rank(c), 3);
    // "All" changes the rest without asking; Esc passes one over uncounted.
    r = run("BAU", 4, true, {0, 3});
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(r.unchanged, 1);
    EXPECT_EQ(rank(a), 0);
    EXPECT_EQ(rank(c), 4);
    EXPECT_EQ(rank(d), 4);
}

// The prefix with its dot matches BAU.01 and BAU.02 only. A lock that cannot be had must not end
// the run: the first keeps status 2 and the second is still raised.
TEST_F(StatusRun, ASubjectLockedElsewhereIsCountedFailed) {
    test::LockHolder other(dir + "QVD2024.DBF", b, false);
    ASSERT_TRUE(other.ok());
    const StatusResult r = run("BAU.", 4);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(rank(b), 2);
    EXPECT_EQ(rank(c), 4);
}

// Another workstation: a process of its own holding the record lock.
TEST_F(StatusRun, ALockHeldByAnotherProcessIsCountedFailed) {
    // The pipe ready tells the parent that the lock is held before the run starts; done keeps the
    // child, and with it the lock, alive until the run is over.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        dbe::DBUSEAREA(true, "", dir + "QVD2024.DBF", "OTHER", true, false);
        dbe::DBGOTO(c);
        // The lock is tried only if the table opened; either failure is reported as '0', so the
        // parent does not run against an unlocked record.
        const char ok = !dbe::NETERR() && dbe::RLOCK() ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char x;
        (void)!::read(done[0], &x, 1);
        ::_exit(0);
    }
    char ok = '0';
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    const StatusResult r = run("BAU.", 4);
    (void)!::write(done[1], "x", 1);
    // The child has been released and is collected before the results are checked, so the records
    // are read without its lock.
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(rank(c), 3);
    EXPECT_EQ(rank(b), 4);
}

}  // namespace
}  // namespace pyx
