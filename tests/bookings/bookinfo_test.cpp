// Booking-info texts on real files: the info table of a user and period, the
// link from a booking's B, new numbers under concurrency, and the table
// object the export reads through.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "bookings/bookinfo.h"
#include "platform/xbase/rtl.h"
#include "support/bookings_env.h"

namespace pyx {
namespace {

using test::ymd;

// Users and bookings are open for each test. Bookings name their user by number, 7 for ANNA and 8
// for BEN, while an info file is named by user id and year, such as ANNA2024.
class BookInfo : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openUD({{"ANNA", 7}, {"BEN", 8}});
        openZE();
    }
    std::string infoFile(const std::string& base) { return dbe::resolveFile(dir + base + ".DBF"); }
    bool infoFileExists(const std::string& base) { return std::filesystem::exists(infoFile(base)); }
    // The stored records of an info file: {NR, INFO} in record order.
    std::vector<std::pair<std::string, std::string>> records(const std::string& base) {
        // Opens the file a second time, shared and read-only in an area of its own, and selects
        // the previous area again, so a test can look at the stored records without disturbing its
        // own position. INFO comes back padded with blanks and is trimmed; NR is compared in full.
        std::vector<std::pair<std::string, std::string>> out;
        const int prev = dbe::SELECT();
        dbe::DBUSEAREA(true, "", infoFile(base), "CHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            out.push_back({dbe::fieldGet("NR").str(), xb::rtrim(dbe::fieldGet("INFO").str())});
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(prev);
        return out;
    }
    // Leaves ZE selected and standing on the booking, as ZBUBICOD reads the current record.
    std::string infoCode(int64_t rec) {
        dbe::DBSELECTAREA("ZE");
        dbe::DBGOTO(rec);
        return ZBUBICOD();
    }
    // Stores a text for the booking through BI_SAVE, the user area on ANNA.
    bool save(int64_t rec, const std::string& text, const std::string& user = "ANNA") {
        // BI_SAVE finds the user through the area number and the booking through the alias, each
        // by its current record, so both areas are positioned before the call.
        const int ud = onUser(user);
        dbe::DBSELECTAREA("ZE");
        dbe::DBGOTO(rec);
        int info = 0;
        const bool ok = BI_SAVE(text, xb::Value(ud), xb::Value("ZE"), info);
        // BI_SAVE closes the info table again and reports no area, unlike BI_LOAD and BI_SAVEAN,
        // which can leave it open for the caller.
        EXPECT_EQ(info, 0);
        return ok;
    }
};

TEST_F(BookInfo, FirstTextCreatesTheFileAndNumberOneLinkedFromTheBooking) {
    const int64_t rec = book(7, ymd(2024, 6, 12), "08:00", "12:00");
    const int ud = onUser("ANNA");
    dbe::DBSELECTAREA("ZE");
    dbe::DBGOTO(rec);
    std::string text = "unchanged";
    int info = 0;
    // Without a file, loading returns false and leaves the caller's text as it was.
    EXPECT_FALSE(BI_LOAD(text, xb::Value(ud), xb::Value("ZE"), info));
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(infoFileExists("ANNA2024")) << "loading never creates the file";

    const int selected = dbe::SELECT();
    ASSERT_TRUE(save(rec, "Angebot geschrieben"));
    EXPECT_EQ(dbe::SELECT(), selected);
    ASSERT_TRUE(infoFileExists("ANNA2024"));
    auto rows = records("ANNA2024");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, CODBINR(1));
    // The code is spelled out here as characters, because a comparison with CODBINR(1) alone would
    // still pass if the coding itself changed. Files already written depend on it.
    EXPECT_EQ(rows[0].first, std::string({char(28), char(28), char(29)}));
    EXPECT_EQ(rows[0].second, "Angebot geschrieben");
    EXPECT_EQ(infoCode(rec), CODBINR(1));
    EXPECT_EQ(dbe::DBRELATION(1), "") << "the booking area keeps no relation";

    // Loading now reads it back, the table left open under the alias BI.
    dbe::DBGOTO(rec);
    EXPECT_TRUE(BI_LOAD(text, xb::Value(ud), xb::Value("ZE"), info));
    EXPECT_EQ(xb::rtrim(text), "Angebot geschrieben");
    EXPECT_EQ(dbe::ALIAS(info), "BI");
    // After a successful load the caller owns the open table and has to close it through the area
    // number it was given.
    BI_USE(false, {.nArea = info});

    // A second booking draws number 2; the first keeps its number.
    const int64_t rec2 = book(7, ymd(2024, 6, 12), "12:00", "13:00");
    // Number 1 is taken by the record in the file, so the next one is 2.
    ASSERT_TRUE(save(rec2, "Zweiter"));
    EXPECT_EQ(infoCode(rec2), CODBINR(2));
    EXPECT_EQ(infoCode(rec), CODBINR(1));
}

TEST_F(BookInfo, LaterSavesKeepTheNumberAndTheRecord) {
    const int64_t rec = book(7, ymd(2024, 6, 12), "08:00", "12:00");
    ASSERT_TRUE(save(rec, "erster Text"));
    const std::string code = infoCode(rec);

    // A new text replaces the old one under the same number.
    ASSERT_TRUE(save(rec, "neuer Text"));
    EXPECT_EQ(infoCode(rec), code);
    auto rows = records("ANNA2024");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].second, "neuer Text");

    // An empty text blanks it: record and number stay.
    ASSERT_TRUE(save(rec, ""));
    EXPECT_EQ(infoCode(rec), code);
    rows = records("ANNA2024");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, code);
    EXPECT_EQ(rows[0].second, "");

    // A booking without a text and an empty text: nothing appended, B as it was.
    const int64_t rec2 = book(7, ymd(2024, 6, 12), "13:00", "14:00");
    dbe::DBGOTO(rec2);
    // The whole field is kept for comparison, not just the number in it, so a change to its other
    // characters would show too.
    const std::string before = dbe::fieldGet("B").str();
    int info = 0;
    // A lone line break counts as an empty text. The result is still 1, success, although there is
    // nothing to store, and the info table is left open.
    EXPECT_EQ(BI_SAVEAN("\r\n", xb::Value(onUser("ANNA")), xb::Value("ZE"), info), 1);
    EXPECT_GT(info, 0);
    BI_USE(false, {.nArea = info});
    dbe::DBSELECTAREA("ZE");
    // BI_SAVEAN is called directly here, so the clearing up falls to the test: the table is closed
    // above, the relation on ZE is removed here, and the next save starts from a plain booking
    // area.
    dbe::DBCLEARRELATION();
    ASSERT_TRUE(save(rec2, ""));
    dbe::DBGOTO(rec2);
    EXPECT_EQ(dbe::fieldGet("B").str(), before);
    EXPECT_EQ(records("ANNA2024").size(), 1u);
}

TEST_F(BookInfo, TrailingLineBreaksInAnyMixAreRemovedInnerOnesStay) {
    // The second case mixes single and paired breaks in odd order, so removing just "\r\n" pairs
    // would not be enough. The last one shows that breaks at the beginning stay.
    struct Case {
        std::string typed, stored;
    } cases[] = {
        {"eins\r\n", "eins"},
        {"eins\n\r\r\n\n", "eins"},
        {"eins\r\nzwei\r", "eins\r\nzwei"},
        {"\r\nmitte\r\n\r\nende\n", "\r\nmitte\r\n\r\nende"},
    };
    for (const auto& c : cases) {
        // A new booking for each case, so that no case starts with the text of the one before.
        const int64_t rec = book(7, ymd(2024, 6, 12), "08:00", "09:00");
        ASSERT_TRUE(save(rec, c.typed));
        std::string text;
        int info = 0;
        dbe::DBSELECTAREA("ZE");
        dbe::DBGOTO(rec);
        ASSERT_TRUE(BI_LOAD(text, xb::Value(onUser("ANNA")), xb::Value("ZE"), info));
        EXPECT_EQ(xb::rtrim(text), c.stored) << c.typed;
        // Each load leaves the table open, so it is closed before the next round saves.
        BI_USE(false, {.nArea = info});
    }
}

TEST_F(BookInfo, FullNumberRangeSaysSoAndStoresNothing) {
    // The last record in record order decides, whatever the index says.
    ASSERT_GT(BI_USE(true, {.cBase = "ANNA2024", .lCreate = true}), 0);
    // 999999 is written last and is what the next number would follow; there is none left after
    // it. The record with number 5 shows that the file need not be densely filled for this.
    for (double nr : {5.0, 999999.0}) {
        dbe::DBAPPEND();
        dbe::fieldPut("NR", xb::Value(CODBINR(nr)));
        dbe::fieldPut("INFO", xb::Value("alt"));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // Closed, so that the save opens the table itself as it does in the program.
    dbe::DBCLOSEAREA();
    const int64_t rec = book(7, ymd(2024, 6, 12), "08:00", "09:00");
    test::Boxes boxes;
    EXPECT_FALSE(save(rec, "passt nicht mehr"));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("BUINFVOLL_I")));
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("BUINFO")));
    // Just the two prepared records are there, so nothing was appended before the range was found
    // to be full.
    EXPECT_EQ(records("ANNA2024").size(), 2u);
    // Three blanks are the state of a booking without a text.
    EXPECT_EQ(infoCode(rec), "   ");
}

// The id becomes part of a file name. "../X" with the year added would be X2024.DBF one directory
// above the tables.
TEST_F(BookInfo, IdsThatCannotNameAFileAreRefused) {
    for (const char* id : {"../X", "A/B", ".."}) {
        addUser(id, 30);
        const int64_t rec = book(30, ymd(2024, 6, 12), "08:00", "09:00");
        const int ud = onUser(id);
        dbe::DBSELECTAREA("ZE");
        dbe::DBGOTO(rec);
        std::string text;
        int info = 0;
        EXPECT_FALSE(BI_LOAD(text, xb::Value(ud), xb::Value("ZE"), info)) << id;
        // 0 is failure, as opposed to the 1 for an empty text that needs no storing. No area is
        // handed over, so there is nothing to close.
        EXPECT_EQ(BI_SAVEAN("Text", xb::Value(ud), xb::Value("ZE"), info), 0) << id;
        EXPECT_EQ(info, 0);
        dbe::DBSELECTAREA("UD");
        // The user is deleted at the end of each round because the next id is added under the same
        // number 30. Deleting needs the record lock first.
        ASSERT_TRUE(dbe::RLOCK());
        dbe::DBDELETE();
        dbe::DBCOMMIT();
    }
    // No info file anywhere: only the tables of the fixture are there.
    const std::filesystem::path parent = std::filesystem::path(dir).parent_path().parent_path();
    // This is where "../X" would have ended up. The directory itself is searched afterwards for
    // names that the fixture does not use.
    EXPECT_FALSE(std::filesystem::exists(parent / "X2024.DBF"));
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.rfind("QV", 0) == 0 || name.rfind("PYX", 0) == 0 || e.is_directory()) << name;
    }
}

TEST_F(BookInfo, TableObjectReadsByNumberAndHoldsOneTable) {
    const int64_t a = book(7, ymd(2024, 6, 12), "08:00", "09:00");
    ASSERT_TRUE(save(a, "Text von Anna"));
    // Numbers start at 1 in each file, so Anna and Ben both have a number 1. Reading it shows
    // which file the object really has open.
    const int64_t b = book(8, ymd(2024, 6, 12), "08:00", "09:00");
    ASSERT_TRUE(save(b, "Text von Ben", "BEN"));

    oTbl_BI o;
    EXPECT_EQ(o.read(CODBINR(1)).str(), "") << "nothing open yet";
    // The date picks the year of the file: any day of 2024 leads to ANNA2024.
    o.use("ANNA", ymd(2024, 3, 1));
    ASSERT_TRUE(o.offen);
    EXPECT_EQ(xb::rtrim(o.read(CODBINR(1)).str()), "Text von Anna");
    // The second argument names the field to read; without it the text is returned.
    EXPECT_EQ(o.read(CODBINR(1), "NR").str(), CODBINR(1));
    EXPECT_EQ(o.read(CODBINR(9)).str(), "") << "a number no record has";
    EXPECT_EQ(o.read("   ").str(), "");
    const int firstArea = o.BI_;

    o.use("BEN", ymd(2024, 3, 1));
    ASSERT_TRUE(o.offen);
    EXPECT_EQ(xb::rtrim(o.read(CODBINR(1)).str()), "Text von Ben");
    // The area number may be given out again to Ben's table, so an area with the same number is
    // accepted as well as an empty one.
    EXPECT_TRUE(dbe::ALIAS(firstArea).empty() || o.BI_ == firstArea) << "the first table was closed";
    int open = 0;
    for (auto* w : dbe::workspace().usedAreas())
        if (w->fileName().find("2024.DBF") != std::string::npos && w->alias() != "ZE" && w->alias() != "UD") ++open;
    EXPECT_EQ(open, 1);

    o.use("CARL", ymd(2024, 3, 1));  // no file: not created, nothing open
    EXPECT_FALSE(o.offen);
    EXPECT_FALSE(infoFileExists("CARL2024"));
    EXPECT_EQ(o.read(CODBINR(1)).str(), "");
    // Called without a user, it closes the table and opens none.
    o.use();
    EXPECT_FALSE(o.offen);
}

// Two workstations storing the first texts of one user's bookings at once:
// every booking gets a number of its own and points to its own text.
TEST_F(BookInfo, TwoProcessesNeverDrawOneNumberTwice) {
    // 40 bookings from each of two processes, all of one user and year, so both write to the same
    // info file. It does not exist at the start, so creating it is part of the race too.
    constexpr int kRounds = 40;
    dbe::DBCLOSEALL();  // the children open their own files
    auto work = [&](int k) {
        int failures = 0;
        xb::setClock(nullptr);  // lock retries really wait here
        UD_USE(true, {});
        ZE_USE(true, {.cBase = "2024"});
        for (int i = 0; i < kRounds; ++i) {
            dbe::DBSELECTAREA("ZE");
            // The subject number carries the process and the round: k = 2 and i = 7 give 2007, and
            // the text stored for it is "P2-7". The parent can work out the expected text from the
            // booking alone.
            const int64_t rec = book(7, ymd(2024, 6, 12), "08:00", "09:00", k * 1000 + i);
            dbe::DBGOTO(rec);
            int info = 0;
            if (!BI_SAVE("P" + std::to_string(k) + "-" + std::to_string(i), xb::Value(onUser("ANNA")),
                         xb::Value("ZE"), info))
                ++failures;
        }
        dbe::DBCLOSEALL();
        return failures;
    };
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        // The child ends here with its failures reduced to an exit status, which is all the parent
        // sees of them. With _exit it never runs into the rest of the test.
        if (kids[k] == 0) ::_exit(work(k + 1) == 0 ? 0 : 1);
    }
    for (pid_t p : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(p, &status, 0), p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed in a child";
    }
    auto rows = records("ANNA2024");
    ASSERT_EQ(rows.size(), size_t(2 * kRounds));
    std::map<std::string, std::string> byNr;
    // emplace reports false when the number is already in the map, which means that two records
    // share it.
    for (auto& [nr, text] : rows) EXPECT_TRUE(byNr.emplace(nr, text).second) << "number drawn twice";
    ZE_USE(true, {.cBase = "2024"});
    int checked = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        const int subject = int(ZBUBEZNR());
        const std::string want = "P" + std::to_string(subject / 1000) + "-" + std::to_string(subject % 1000);
        // Follows booking, number and text. A number that no record has yields an empty text from
        // the map and fails the comparison as well.
        EXPECT_EQ(byNr[ZBUBICOD()], want);
        ++checked;
    }
    // Without this count, an empty booking table would pass the loop unchecked.
    EXPECT_EQ(checked, 2 * kRounds);
}

}  // namespace
}  // namespace pyx
