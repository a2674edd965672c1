// The subject check on a real subject table: names, prefixes, wildcard
// patterns with their criteria and captions (applied as filters), status and
// access, and the creation of a new subject.
#include "bookings/subjectcheck.h"

#include "app/entries.h"
#include "app/mainvars.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/handles.h"
#include "platform/gui/lists.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "support/bookings_env.h"
#include "system/errorlog.h"

namespace pyx {
namespace {

using test::ymd;

// A name with a single and a double quote in it can be put between neither kind of quote whole, so
// a criterion built from it has to be joined from separately quoted pieces.
const char* const kBothQuotes = "O'Neil \"Nord\"";

// Fixture with eleven subjects and the program-wide settings in a known state. Its helpers run the
// check, apply a criterion as a filter and read the error log, and they put the work-area
// selection back when they finish.
class SubjectCheck : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openUD();
        // A row holds number, name, rank (REIHUNG), the leader's user number and the group mask.
        // CLOSED differs by its rank, LEADER by its leader 7, and LEADER and NOGROUP by an empty
        // mask. Tests compare record counts with these eleven rows, so a row added here changes
        // their expected numbers.
        openBZ({{1, "ABC", 0, 0, 1},
                {2, "ABACUS", 0, 0, 1},
                {3, "MAINTENANCE", 0, 0, 1},
                {4, "Domain work", 0, 0, 1},
                {5, "PROJEKT A", 0, 0, 1},
                {6, "PROGRAMM", 0, 0, 1},
                {7, "CLOSED", 50, 0, 1},
                {8, "LEADER", 0, 7, 0},
                {9, "NOGROUP", 0, 0, 0},
                {10, kBothQuotes, 0, 0, 1},
                {11, "PRAG", 0, 0, 1}});
        // Mask 1 shares a bit with the rows whose last column is 1, so ANNA reaches those by
        // group, but not NOGROUP, whose mask is 0.
        xb::setPublic("vUserGZ1", xb::Value(1));
        nPrjBVS = 50;  // REIHUNG holds two digits
        // The options start switched off, with a name check that accepts any name and no creation
        // hook. A test turns on just what it examines, so its boxes can be counted exactly.
        xz_EbTm = false;
        xz_BzSynChk = false;
        xz_BzSyntax = ".T.";
        xz_AllePZR = false;
        xz_BzAV = false;
        xz_BzAvSyn = "";
        // wahl() expects UD to be selected after each call, so UD has to be selected before the
        // first one.
        dbe::DBSELECTAREA("UD");  // the check must come back here
    }
    // What one run of the check hands back, copied so that a test can compare it after the subject
    // table has moved on.
    struct Result {
        bool ok;
        std::string text;
        double nr;
        SubjectSelection sel;
        std::string subject;  // name the subject table stands on
    };
    // Runs the check on area 5 with order 2. The typed text is copied into the result first,
    // because BetrWahl changes text and number in place. The number starts at -1, so a 0 found
    // afterwards was written by the check.
    Result wahl(const std::string& typed, bool jokers, bool forced = true, bool create = false, bool statIgn = false) {
        Result r{false, typed, -1, {}, {}};
        r.ok = BetrWahl(xb::Value(5), xb::Value(2), r.text, r.nr, xb::Value(create), xb::Value(jokers),
                        xb::Value(forced), xb::Value(statIgn), {}, {}, {}, &r.sel);
        // These two expectations sit in the helper so that each call made through it, accepted or
        // refused, also proves that area and order were restored. The table rests on order 1
        // although the check is told to use order 2.
        EXPECT_EQ(dbe::ALIAS(), "UD") << "the selected area comes back";
        dbe::WorkArea* bz = dbe::workspace().findArea(5);
        EXPECT_EQ(bz->ordNumber(), 1) << "the order comes back";
        // At end of file there is no record to read a name from, so the subject stays empty.
        if (!bz->eof()) r.subject = xb::rtrim(bz->get("BEZ").str());
        return r;
    }
    // The names the criterion lets through as a filter on the subject table.
    std::vector<std::string> filtered(const std::string& crit) {
        // Selected area and order are saved and restored around the walk, since wahl() expects UD
        // and order 1 afterwards. Order 2 delivers the names alphabetically, which is how the
        // expected lists are written.
        std::vector<std::string> names;
        dbe::WorkArea* bz = dbe::workspace().findArea(5);
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA(5);
        const int order = dbe::ordSetFocus(2);
        // The filter is set before going to the top, so that the walk already starts on a matching
        // record. It has to be cleared again, or later lookups and counts would see a reduced
        // table.
        dbe::DBSETFILTER(crit);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) names.push_back(xb::rtrim(bz->get("BEZ").str()));
        dbe::DBCLEARFILTER();
        dbe::ordSetFocus(order);
        dbe::DBSELECTAREA(prev);
        return names;
    }
    using Names = std::vector<std::string>;
    // The error-log messages that begin with the setting's name and its text
    // (kept shorter than one log record here).
    Names logged(const std::string& setting, const std::string& text) {
        // Opening the log selects another area, hence the saved selection on both ways out. A log
        // that cannot be opened yields an empty list, the same as one without matching messages.
        Names out;
        const int prev = dbe::SELECT();
        int area = 0;
        if (EL_USE(true, {.lCreate = false, .nArea = &area}) < 1) {
            dbe::DBSELECTAREA(prev);
            return out;
        }
        const std::string head = setting + ": " + text;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            const std::string m = xb::rtrim(dbe::fieldGet("Meldung").str());
            // With start position 0, rfind tries the beginning of the message alone, which makes
            // this a prefix test. Whatever the log adds after the setting's text does not matter.
            if (m.rfind(head, 0) == 0) out.push_back(m);
        }
        EL_USE(false, {.nArea = area});
        dbe::DBSELECTAREA(prev);
        return out;
    }
};

TEST_F(SubjectCheck, NamesAndPrefixes) {
    test::Boxes boxes;
    // Lower case typed against an upper-case name: an exact match regardless of case counts as a
    // hit, and the number and the table position follow from it.
    auto r = wahl("abc", false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.nr, 1);
    EXPECT_EQ(r.subject, "ABC");
    EXPECT_TRUE(r.sel.lTreffer);
    EXPECT_EQ(r.sel.ProjektAuswahl, "ABC");
    // ABACUS also begins with AB, so the list with ABC alone shows that the criterion compares the
    // whole name.
    EXPECT_EQ(filtered(r.sel.cPrjSelKrit), Names{"ABC"});

    // Both ABACUS and ABC begin with AB, and ABACUS comes first alphabetically. The text is
    // completed but still refused, with a criterion that selects nothing, so the user sees the
    // completed name before it counts.
    r = wahl("AB", false);
    EXPECT_FALSE(r.ok) << "a prefix is no name";
    EXPECT_EQ(r.text, "ABACUS") << "completed to the first name";
    EXPECT_EQ(r.sel.cPrjSelKrit, ".F.");
    EXPECT_EQ(r.sel.ProjektAuswahl, llr("PRSUDLG1_I"));
    EXPECT_FALSE(r.sel.lTreffer);
    // Passing r.text while r is being assigned works because wahl() copies the text into its own
    // result before r is overwritten.
    r = wahl(r.text, false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.nr, 2);

    // Creation is off here, so there is nothing to ask and the typed text stays as it was.
    r = wahl("XYZ", false, true, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "XYZ");
    EXPECT_TRUE(boxes.seen.empty()) << "an unknown name is refused without a box";

    // A name holding both kinds of quote: its criterion still selects it alone.
    r = wahl(kBothQuotes, false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(filtered(r.sel.cPrjSelKrit), Names{kBothQuotes});
}

TEST_F(SubjectCheck, WildcardCriteriaAndCaptions) {
    test::Boxes boxes;
    struct Case {
        std::string typed;
        std::string crit;
        std::string caption;
        // An empty list stands for the whole table, which saves repeating the eleven names.
        Names shown;        // the criterion as a filter
        // Empty where the position is not compared.
        std::string first;  // where the subject table stands
        // Differs from the typed text just where question marks were dropped before a star.
        // Elsewhere the user's own upper and lower case is kept, although the criterion is written
        // in upper case.
        std::string textAfter;
    } cases[] = {
        {"*MAIN", "\"MAIN\" $ upper(BEZ)", llr("PROJWELC_I") + " \"MAIN\" " + llr("PROJENTH_I"),
         {"Domain work", "MAINTENANCE"}, "Domain work", "*MAIN"},
        {"PRO*", "upper(substr(BEZ,1,  3)) == \"PRO\"", llr("PROJBEGI_I") + " \"PRO\"", {"PROGRAMM", "PROJEKT A"},
         "PROGRAMM", "PRO*"},
        {"PR??*", "upper(substr(BEZ,1,  2)) == \"PR\"", llr("PROJBEGI_I") + " \"PR\"",
         {"PRAG", "PROGRAMM", "PROJEKT A"}, "PRAG", "PR*"},
        {"*", ".t.", llr("IC_ALLEPRO"), {}, "", "*"},
        {"???*", ".t.", llr("IC_ALLEPRO"), {}, "", "*"},
        {"?BC", "like( \"?BC\", upper(BEZ) )", llr("PROJMUST_I") + " \"?BC\"", {"ABC"}, "ABC", "?BC"},
        {"PRO?RAMM", "like( \"PRO?RAMM\", upper(BEZ) )", llr("PROJMUST_I") + " \"PRO?RAMM\"", {"PROGRAMM"},
         "PROGRAMM", "PRO?RAMM"},
        {"*A?US", "like( \"*A?US\", upper(BEZ) )", llr("PROJMUST_I") + " \"*A?US\"", {"ABACUS"}, "ABACUS", "*A?US"},
        {"P?O*", "like( \"P?O*\", upper(BEZ) )", llr("PROJMUST_I") + " \"P?O*\"", {"PROGRAMM", "PROJEKT A"},
         "PROGRAMM", "P?O*"},
        // Both kinds of quote in the search text: written as quoted pieces,
        // never as expression source.
        {"*'neil \"nord\"", "(\"'\"+'NEIL \"NORD\"') $ upper(BEZ)",
         llr("PROJWELC_I") + " \"'NEIL \"NORD\"\" " + llr("PROJENTH_I"), {kBothQuotes}, kBothQuotes,
         "*'neil \"nord\""},
        {"O'Neil \"N*", "upper(substr(BEZ,1,  9)) == ('O'+\"'\"+'NEIL \"N')", llr("PROJBEGI_I") + " \"O'NEIL \"N\"",
         {kBothQuotes}, kBothQuotes, "O'Neil \"N*"},
        {"O'N?IL \"NORD\"", "like( ('O'+\"'\"+'N?IL \"NORD\"'), upper(BEZ) )",
         llr("PROJMUST_I") + " \"O'N?IL \"NORD\"\"", {kBothQuotes}, kBothQuotes, "O'N?IL \"NORD\""},
        {"*'N?IL \"NORD\"", "like( ('*'+\"'\"+'N?IL \"NORD\"'), upper(BEZ) )",
         llr("PROJMUST_I") + " \"*'N?IL \"NORD\"\"", {kBothQuotes}, kBothQuotes, "*'N?IL \"NORD\""},
    };
    // Criterion text and filter result are both compared, as a criterion could read as expected
    // and still not work as an expression. For "O'Neil \"N*" the compared length is 9: seven
    // characters for O'Neil and its blank, then the double quote and the N.
    for (const auto& c : cases) {
        const auto r = wahl(c.typed, true);
        EXPECT_TRUE(r.ok) << c.typed;
        EXPECT_EQ(r.sel.cPrjSelKrit, c.crit) << c.typed;
        EXPECT_EQ(r.sel.ProjektAuswahl, c.caption) << c.typed;
        EXPECT_EQ(r.text, c.textAfter) << c.typed;
        if (!c.first.empty()) EXPECT_EQ(r.subject, c.first) << c.typed;
        const Names all = filtered(".t.");
        EXPECT_EQ(filtered(r.sel.cPrjSelKrit), c.shown.empty() ? all : c.shown) << c.typed;
    }
    EXPECT_TRUE(boxes.seen.empty());

    // Nothing matches: the not-found box, refused, text kept.
    const auto r = wahl("*ZZZ", true);
    // Unlike an unknown plain name, a pattern without a match is reported in a box. The text
    // stays, so the user can correct it.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "*ZZZ");
    EXPECT_EQ(r.sel.cPrjSelKrit, ".F.");
    // An assertion and not an expectation, because the next lines index the first box.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("BETRWAHL_I")));
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("BZBETREFFN_I") + " " + xb::lower(llr("IC_NIGEFUNDEN"))));
}

// With wildcards switched off the star is an ordinary character, so "PRO*" is looked up literally
// and not found. Creation is switched on, yet a text with a wildcard in it must not become a
// subject name.
TEST_F(SubjectCheck, WildcardsNotAllowedAreLookedUpAsNamesAndNeverCreated) {
    test::Boxes boxes;
    const auto r = wahl("PRO*", false, true, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "PRO*");
    EXPECT_TRUE(boxes.seen.empty()) << "no message, no creation offered";
    EXPECT_EQ(filtered(".t.").size(), 11u);
}

TEST_F(SubjectCheck, StatusAndAccess) {
    // The rank is tested apart from the access: CLOSED is refused even to the supervisor login,
    // and just the ignore flag lets it through. Below the limit, access comes from the supervisor
    // login, from being the leader or from a shared group bit.
    struct Case {
        std::string name;
        std::string login;
        double groups;
        bool statIgn;
        bool ok;
    } cases[] = {
        {"CLOSED", "ANNA", 1, false, false},  // REIHUNG equals nPrjBVS
        {"CLOSED", "ANNA", 1, true, true},
        {"NOGROUP", "ANNA", 1, false, false},
        {"NOGROUP", "SUPV", 0, false, true},  // the supervisor login, no groups
        {"LEADER", "ANNA", 0, false, true},   // the leader, no groups
        {"ABC", "ANNA", 0, false, false},
        {"ABC", "ANNA", 1, false, true},
        {"CLOSED", "SUPV", 0, false, false},
    };
    for (const auto& c : cases) {
        vUserID = c.login;
        xb::setPublic("vUserGZ1", xb::Value(c.groups));
        // A new recorder for each case, so the box count starts at zero.
        test::Boxes boxes;
        const auto r = wahl(c.name, false, true, false, c.statIgn);
        EXPECT_EQ(r.ok, c.ok) << c.name << " " << c.login;
        if (!c.ok) {
            // A subject that exists but may not be booked has its text replaced by 48 blanks, the
            // width of the name field, whereas an unknown name is kept.
            EXPECT_EQ(r.text, std::string(48, ' ')) << c.name;
            ASSERT_EQ(boxes.seen.size(), 1u) << c.name;
            EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("BETRWAHL_I")));
            EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("IC_KEINZUGRIFF")));
        } else {
            EXPECT_TRUE(boxes.seen.empty()) << c.name;
        }
    }
    // Right 42 at level 3 books on every subject below the status limit.
    vUserID = "ANNA";
    xb::setPublic("vUserGZ1", xb::Value(0));
    // The group mask was set to 0 just before and NOGROUP has no leader, so this right alone can
    // open the subject.
    xb::setPublic("vUserZR", xb::Value(test::rightsOf("ANNA", {{42, '3'}})));
    EXPECT_TRUE(wahl("NOGROUP", false).ok);
}

TEST_F(SubjectCheck, EmptyText) {
    test::Boxes boxes;
    // Blanks count as empty. Where a subject is required the check refuses without a box.
    auto r = wahl("   ", false, true);
    EXPECT_FALSE(r.ok) << "forced: refused";
    // Where none is required, empty means no restriction: number 0 and a criterion that lets the
    // whole table through.
    r = wahl("", true, false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.nr, 0);
    EXPECT_EQ(r.sel.cPrjSelKrit, ".t.");
    EXPECT_EQ(r.sel.ProjektAuswahl, llr("IC_ALLEPRO"));
    EXPECT_TRUE(boxes.seen.empty());
    // Criteria name like() inside expression text, so it must also be reachable by name through
    // the function table. The star takes the y, and the two blanks at the end are ignored.
    std::vector<xb::Value> args{xb::Value("PR*ANNA"), xb::Value("PRyANNA  ")};
    EXPECT_TRUE(xb::callFunction("like", args).logical());
}

// Here "*MAIN" does not match MAINTENANCE, since like() needs the pattern to cover the text up to
// its end. The subject check gets its wider meaning of "*MAIN" by not using like() for it. A star
// may stand for nothing, a question mark needs one character, so "*?" fails on an empty text.
TEST(Like, WholeTextMatchesTrailingBlanksDoNotCount) {
    struct Case {
        const char *pattern, *text;
        bool match;
    } cases[] = {
        {"*MAIN", "DOMAIN", true},   {"*MAIN", "MAINTENANCE", false}, {"PR?JEKT", "PROJEKT   ", true},
        {"PR?JEKT", "PRJEKT", false}, {"*", "", true},                {"?", "", false},
        {"A*B*C", "AXXBYYC  ", true}, {"A*B*C", "AXXBYY", false},     {"??", "AB", true},
        {"ABC", "ABC ", true},        {"ABC ", "ABC", true},          {"*?", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(like(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

// The common parameter dialog calls the check through the entries registry
// with a combo box as the field and takes criterion and caption back.
TEST_F(SubjectCheck, EntryWithAComboBoxField) {
    gui::XbpDialog dlg(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{300, 200});
    dlg.create();
    auto* cb = new gui::XbpCombobox(dlg.drawingArea(), nullptr, gui::Point{10, 100}, gui::Size{200, 22});
    cb->create();
    // A second control to take the focus, so that the check runs as it does when the user leaves
    // the field.
    auto* next = new gui::XbpSLE(dlg.drawingArea(), nullptr, gui::Point{10, 40}, gui::Size{200, 22});
    next->create();
    // Sets the text, moves the focus away and calls the entry with its positional arguments.
    // Criterion and caption come back in the argument list itself, at the zero-based positions 10
    // and 11, which go in as empty strings. They may be read only after the call.
    auto check = [&](const std::string& typed, bool jokers) {
        cb->setData(xb::Value(typed));
        gui::SetAppFocus(next);
        app::EntryCall call;
        call.args = {gui::windowValue(cb), gui::windowValue(&dlg), xb::Value(5), xb::Value(2), xb::Value(false),
                     xb::Value(false), xb::Value(jokers), xb::Value(true), {}, {}, xb::Value(""), xb::Value(""), {},
                     {}, xb::Value(false)};
        const bool ok = app::callEntry("Betreff", call).logical();
        return std::make_tuple(ok, call.args[10].str(), call.args[11].str());
    };
    test::Boxes boxes;
    auto [ok, crit, caption] = check("*MAIN", true);
    EXPECT_TRUE(ok);
    EXPECT_EQ(crit, "\"MAIN\" $ upper(BEZ)");
    EXPECT_EQ(filtered(crit), (Names{"Domain work", "MAINTENANCE"}));
    // The names bound above cannot be declared a second time, so std::tie assigns the new results
    // to them.
    std::tie(ok, crit, caption) = check("AB", false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(crit, ".F.");
    EXPECT_EQ(xb::rtrim(cb->editBuffer()), "ABACUS") << "the completed name written into the combo box";
    dlg.destroy();
}

// Adds a known subject counter to the fixture, so that the numbers given to new subjects can be
// predicted.
class SubjectCreation : public SubjectCheck {
protected:
    void SetUp() override {
        SubjectCheck::SetUp();
        // The subject counter of the system record.
        const int ud = onUser("////");
        dbe::DBSELECTAREA(ud);
        // The record is locked before the write and committed before the lock is released. UD is
        // selected again at the end, as wahl() expects it.
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("NR", xb::Value(500));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        dbe::DBSELECTAREA("UD");
    }
    // Reads the counter from the table on each call, so that a test sees what the check stored
    // there.
    double counter() {
        const int ud = onUser("////");
        return dbe::workspace().findArea(ud)->get("NR").num();
    }
    // The record of the subject named exactly so, or -1.
    int64_t recordOf(const std::string& name) {
        // Walks the physical record numbers, so neither the order nor a filter can hide a record.
        // The comparison respects case. The subject area is left on the match, or on the last
        // record when there is none.
        dbe::WorkArea* bz = dbe::workspace().findArea(5);
        for (int64_t r = 1; r <= bz->lastRec(); ++r) {
            bz->goTo(r);
            if (xb::rtrim(bz->get("BEZ").str()) == name) return r;
        }
        return -1;
    }
    // Answers a box with its first button, which is Yes in the creation question.
    QString yes(const gui::test::SeenBox& b) { return b.buttons.value(0); }
};

TEST_F(SubjectCreation, ConfirmedCreatesOneRecordAndTheNextLeaveAcceptsIt) {
    xz_AllePZR = true;
    xz_BTypVg = 2;
    // Without a group bit, the acceptance at the second leave can come only from leading the new
    // subject.
    xb::setPublic("vUserGZ1", xb::Value(0));
    test::Boxes boxes([this](const gui::test::SeenBox& b) { return yes(b); });
    auto r = wahl("Neues Projekt", false, true, true);
    // Creating the subject does not accept it in the same call. The record already exists and the
    // number is handed back, but the field has to be left once more.
    EXPECT_FALSE(r.ok) << "refused once";
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("BZWAHL1DT_I")));
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("BZBETREFFN_I") + " " + xb::lower(llr("IC_NIGEFUNDEN"))));
    EXPECT_NE(boxes.seen[0].defaultButton, boxes.seen[0].buttons.value(0)) << "No preselected";
    EXPECT_EQ(r.text, "Neues Projekt");
    // The new subject takes the counter's value 500, and the counter then moves to 501 for the
    // next one.
    EXPECT_EQ(r.nr, 500);
    EXPECT_EQ(counter(), 501) << "the counter moved on";
    EXPECT_EQ(filtered(".t.").size(), 12u) << "one record";
    const int64_t rec = recordOf("Neues Projekt");
    ASSERT_GT(rec, 0);
    dbe::WorkArea* bz = dbe::workspace().findArea(5);
    bz->goTo(rec);
    EXPECT_EQ(bz->get("NR").num(), 500);
    EXPECT_EQ(bz->get("BZI").str(), CODBEZNR(500));
    EXPECT_EQ(bz->get("BEZ").str(), xb::padr("Neues Projekt", 48));
    EXPECT_TRUE(bz->get("WERT").logical());
    EXPECT_EQ(bz->get("PSTART").date(), clock.day);
    EXPECT_EQ(bz->get("ZS").str(), "     0:00");
    EXPECT_EQ(bz->get("ZI").str(), "     0:00");
    // The creator becomes the leader, here with user number 7.
    EXPECT_EQ(bz->get("BV").num(), 7);
    // The value is one above the largest signed 32-bit integer, so it is compared as a
    // floating-point number.
    EXPECT_EQ(bz->get("BZA").num(), 2147483648.0);
    EXPECT_EQ(bz->get("BZB").num(), 0);
    EXPECT_EQ(bz->get("BTYP").num(), 2);
    EXPECT_TRUE(bz->lockList().empty()) << "committed and unlocked";

    // The second leave finds the name as an ordinary hit. The box count stays at one, so nothing
    // is asked again.
    r = wahl("Neues Projekt", false, true, true);
    EXPECT_TRUE(r.ok) << "the creator leads it and may book";
    EXPECT_EQ(boxes.seen.size(), 1u);
}

// The recorder has no answer function here, so the question is declined. The counter still at 500
// shows that no number is drawn before the answer.
TEST_F(SubjectCreation, DeclinedCreatesNothingAndEmptiesTheText) {
    test::Boxes boxes;  // No
    const auto r = wahl("Gibt es nicht", false, true, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.nr, 0);
    EXPECT_EQ(filtered(".t.").size(), 11u);
    EXPECT_EQ(counter(), 500);
}

TEST_F(SubjectCreation, HookErrorsAreShownAndTheSubjectStays) {
    xz_BzAV = true;
    // Three ways for a hook to fail: an unknown function, text that does not compile, and an error
    // while it runs. The outcome is the same for each: the question, one error box, one log entry
    // and a subject that stays.
    for (const char* hook : {"{|c,n| KEINEFUNKTION(c)}", "((", "{|c,n| c := 1 / 0 + c}"}) {
        xz_BzAvSyn = hook;
        test::Boxes boxes([this](const gui::test::SeenBox& b) { return yes(b); });
        // The recorder is still empty, so the digit is 0 each time and the hook text is what makes
        // the names differ. The longest is 35 characters, which the cut to 40 leaves whole.
        const std::string name = std::string("Mit Haken ") + std::to_string(boxes.seen.size()) + hook;
        const auto r = wahl(name.substr(0, 40), false, true, true);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(boxes.seen.size(), 2u) << hook;
        EXPECT_EQ(boxes.seen[1].title, test::qtext(llr("IC_ERROR")));
        EXPECT_EQ(boxes.seen[1].text, "QV#001");
        EXPECT_GT(recordOf(name.substr(0, 40)), 0) << "created all the same";
        EXPECT_EQ(logged("xz_BzAvSyn", hook).size(), 1u) << hook;
    }
    // The hook may assign a declared program-wide variable, without a box;
    // one it would make up is refused, logged and shown.
    xb::declarePublic("gHookSeen", xb::Value(""));
    // The hook receives the new name without padding and the area number. With area 5, str(n,2)
    // gives a blank and the 5, hence "Haken schreibt 5".
    xz_BzAvSyn = "{|c,n| gHookSeen := c + str(n,2)}";
    {
        test::Boxes boxes([this](const gui::test::SeenBox& b) { return yes(b); });
        wahl("Haken schreibt", false, true, true);
        EXPECT_EQ(boxes.seen.size(), 1u) << "only the creation question";
        xb::Value seen;
        ASSERT_TRUE(xb::getPublic("gHookSeen", seen));
        EXPECT_EQ(seen.str(), "Haken schreibt 5");
        EXPECT_TRUE(logged("xz_BzAvSyn", xz_BzAvSyn).empty());
        EXPECT_GT(recordOf("Haken schreibt"), 0);
    }
    // This name was never declared, in contrast to gHookSeen above.
    xz_BzAvSyn = "{|c,n| gNieDeklariert := c}";
    {
        test::Boxes boxes([this](const gui::test::SeenBox& b) { return yes(b); });
        wahl("Haken erfindet", false, true, true);
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[1].text, "QV#001");
        EXPECT_EQ(logged("xz_BzAvSyn", xz_BzAvSyn).size(), 1u);
        EXPECT_GT(recordOf("Haken erfindet"), 0);
    }
    // A hook that runs: it gets the new name and the subject area, and fails
    // (a type error) only for another name.
    xz_BzAvSyn = "{|c,n| iif(c == 'Haken gut' .and. n == 5, .t., c + n)}";
    // iif evaluates just the chosen branch, so "Haken gut" never reaches c + n, where text and
    // number are added. The other name does, which brings the second box.
    struct Case {
        const char* name;
        size_t boxes;
    } cases[] = {{"Haken gut", 1}, {"Haken anders", 2}};
    for (const auto& c : cases) {
        test::Boxes boxes([this](const gui::test::SeenBox& b) { return yes(b); });
        EXPECT_FALSE(wahl(c.name, false, true, true).ok) << c.name;
        EXPECT_EQ(boxes.seen.size(), c.boxes) << c.name;
        EXPECT_GT(recordOf(c.name), 0) << c.name;
        // The subject exists by now, so the hook does not run again and the box count stays.
        EXPECT_TRUE(wahl(c.name, false, true, true).ok) << c.name << ": accepted at the next leave";
        EXPECT_EQ(boxes.seen.size(), c.boxes) << c.name;
    }
    EXPECT_EQ(logged("xz_BzAvSyn", xz_BzAvSyn).size(), 1u) << "only the failing run";
    // Three failing hooks, one that writes, one that invents a variable and the two names of the
    // last loop: 500 + 7.
    EXPECT_EQ(counter(), 507) << "seven subjects created";
}

TEST_F(SubjectCreation, NameCheck) {
    xz_BzSynChk = true;
    // The check sees the new name as BetreffNeu. "AB1" has three characters and 3 > 3 is false, so
    // it is refused.
    xz_BzSyntax = "len(alltrim(BetreffNeu)) > 3";
    {
        test::Boxes boxes([this](const gui::test::SeenBox& b) { return yes(b); });
        const auto r = wahl("AB1", false, true, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, "") << "refused name: emptied";
        // The creation question comes first and the name check after it, so the refusal is the
        // second box.
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[1].title, test::qtext(llr("BETRERF_I")));
        EXPECT_EQ(boxes.seen[1].text, test::qtext(llr("BETRAUF_I")));
        EXPECT_EQ(recordOf("AB1"), -1);
    }
    {
        // A supervisor may create it anyway.
        xb::setPublic("Supervisor", xb::Value(true));
        test::Boxes boxes([this](const gui::test::SeenBox& b) { return yes(b); });
        wahl("AB2", false, true, true);
        ASSERT_EQ(boxes.seen.size(), 2u);
        // For a supervisor the second box is a question instead of a refusal, and Yes creates the
        // subject although the check failed.
        EXPECT_EQ(boxes.seen[1].text, test::qtext(llr("BZAUFBERR_I")));
        EXPECT_GT(recordOf("AB2"), 0);
        // Taken back so that the cases below run as an ordinary user.
        xb::setPublic("Supervisor", xb::Value(false));
    }
    {
        // A stored check that does not compile, calls an unknown function or
        // assigns counts as its default: accepted, and logged once.
        xb::declarePublic("gCheckSeen", xb::Value(""));
        // These names also have three characters, so the length check would have refused them.
        // That they are created shows the default at work. gCheckSeen is declared, so what is
        // refused in the last case is the assignment itself, which a hook would be allowed.
        const struct {
            const char *check, *name;
        } cases[] = {{"len(BetreffNeu >", "AB3"},
                     {"KEINEFUNKTION(BetreffNeu)", "AB4"},
                     {"(gCheckSeen := BetreffNeu) == ''", "AB5"}};
        for (const auto& c : cases) {
            xz_BzSyntax = c.check;
            test::Boxes boxes([this](const gui::test::SeenBox& b) { return yes(b); });
            wahl(c.name, false, true, true);
            EXPECT_EQ(boxes.seen.size(), 1u) << c.check;
            EXPECT_GT(recordOf(c.name), 0) << c.check;
            EXPECT_EQ(logged("xz_BzSyntax", c.check).size(), 1u) << c.check;
        }
        xb::Value seen;
        ASSERT_TRUE(xb::getPublic("gCheckSeen", seen));
        EXPECT_EQ(seen.str(), "") << "the check assigns nothing";
    }
    // A check that runs leaves nothing in the log.
    EXPECT_TRUE(logged("xz_BzSyntax", "len(alltrim(BetreffNeu)) > 3").empty());
}

TEST_F(SubjectCreation, WithoutQuestionAcceptedAtOnceUnlessTheOptionForbidsIt) {
    test::Boxes boxes;
    std::string text = "Still angelegt";
    double nr = 0;
    // The ninth argument drops the question: the subject is created and accepted in the same call,
    // with the counter's 500 as its number.
    EXPECT_TRUE(BetrWahl(xb::Value(5), xb::Value(2), text, nr, xb::Value(true), {}, {}, {}, xb::Value(true)));
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(nr, 500);
    // This option brings the question back despite the argument. The recorder declines it, so the
    // second name is refused.
    xz_EbTm = true;
    text = "Doch gefragt";
    EXPECT_FALSE(BetrWahl(xb::Value(5), xb::Value(2), text, nr, xb::Value(true), {}, {}, {}, xb::Value(true)));
    EXPECT_EQ(boxes.seen.size(), 1u);
}

}  // namespace
}  // namespace pyx
