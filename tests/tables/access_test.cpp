// The guarded open: tries, passes, error classification for local files and
// for a server session; the joined error number.
#include "platform/xbase/expr.h"
#include "tables_env.h"

namespace pyx::test {
namespace {

// Answers getLastError() with the code the test stored, so a server error can be paired with a
// local open that succeeds or fails.
class FakeSession : public Session {
public:
    int code = 0;
    int getLastError() override { return code; }
};

class DUse : public TablesTest {
protected:
    void SetUp() override {
        // The base set-up goes first because dir is needed to build the path.
        TablesTest::SetUp();
        file = dir + "QVN.DBF";
        ASSERT_TRUE(NA_CREAT(file));
    }
    std::string file;
};

TEST_F(DUse, OpensInANewOrTheCurrentArea) {
    dbe::DBSELECTAREA(5);
    ASSERT_EQ(D_USE(file, "NA", false, 5, false), DUSE_OPEN);
    EXPECT_EQ(dbe::SELECT(), 5);
    EXPECT_EQ(dbe::ALIAS(), "NA");
    // The file is still open in area 5; both opens are shared, so the second one succeeds.
    ASSERT_EQ(D_USE(file, "", false, 5, true), DUSE_OPEN);
    EXPECT_NE(dbe::SELECT(), 5);
    EXPECT_EQ(dbe::ALIAS(), "QVN");  // no alias: the file's base name
    EXPECT_EQ(clock.sleepCount(), 0);
}

TEST_F(DUse, MissingFileAnswersAtOnce) {
    EXPECT_EQ(D_USE(dir + "NONE.DBF", "X", false, 5, true), DUSE_MISSING);
    EXPECT_EQ(clock.sleepCount(), 0);
}

TEST_F(DUse, TriesOneSecondApartThenNotOpen) {
    Holder other(file, Holder::Mode::Exclusive);
    ASSERT_TRUE(other.ok());
    struct Case {
        int tries, sleeps;
    };
    // Each failed try is followed by one sleep of 100 hundredths, the last one included, so 5
    // tries sleep 500. A negative count makes no try and no sleep.
    for (Case c : {Case{5, 5}, Case{1, 1}, Case{-1, 0}, Case{-5, 0}}) {
        clock.reset();
        EXPECT_EQ(D_USE(file, "", false, c.tries, true), DUSE_NOTOPEN) << c.tries;
        EXPECT_EQ(clock.sleepCount(), c.sleeps) << c.tries;
        EXPECT_EQ(clock.sleptHundredths(), 100 * c.sleeps) << c.tries;
    }
}

TEST_F(DUse, NegativeTriesMakeNoAttemptEvenForAMissingFile) {
    EXPECT_EQ(D_USE(dir + "NONE.DBF", "", false, -1, true), DUSE_NOTOPEN);
}

TEST_F(DUse, ZeroTriesKeepTryingUntilTheOpenWorks) {
    Holder other(file, Holder::Mode::Exclusive);
    ASSERT_TRUE(other.ok());
    // Waiting is simulated, and the hook gets the running sleep number. Twelve tries fail, the
    // holder lets go in the twelfth sleep, and try 13 opens. Without the release, zero tries would
    // never end.
    clock.onSleep = [&](int n) {
        if (n == 12) other.release();
    };
    EXPECT_EQ(D_USE(file, "", false, 0, true), DUSE_OPEN);
    EXPECT_EQ(clock.sleepCount(), 12);
}

TEST_F(DUse, ExclusiveOpenBesideASharedOne) {
    Holder other(file, Holder::Mode::Shared);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(D_USE(file, "", true, 2, true), DUSE_NOTOPEN);
    EXPECT_EQ(clock.sleepCount(), 2);
    EXPECT_EQ(D_USE(file, "", false, 2, true), DUSE_OPEN);
}

TEST_F(DUse, RuntimeErrorOtherThanMissingIsRetriedThreePasses) {
    // A missing directory raises "path not found": not a missing file.
    EXPECT_EQ(D_USE(dir + "no/QVN.DBF", "", false, 5, true), DUSE_NOTOPEN);
    // The limit for raised errors is separate from the tries: 5 were allowed, yet the open gives
    // up after 3 passes, each with one sleep.
    EXPECT_EQ(clock.sleepCount(), 3);
    clock.reset();
    // So does an unknown driver.
    EXPECT_EQ(D_USE(file, "", false, 5, true, "NODRIVER"), DUSE_NOTOPEN);
    EXPECT_EQ(clock.sleepCount(), 3);
}

TEST_F(DUse, ServerSessionJudgesByItsLastError) {
    FakeSession session;
    c_oSession = &session;
    struct Case {
        const char* name;
        std::string file;
        std::string driver;
        int serverCode;
        int want;
        int sleeps;
        int tries = 2;
    };
    // With a session and no named driver, 5004 and 7041 mean missing, while 7008 and 6420 lead to
    // three passes despite the two tries. In the last row the file itself opens, but the nonzero
    // code turns the open into a failed try. Naming a driver takes the session's code out of the
    // decision about a missing file.
    const Case cases[] = {
        {"missing 5004", dir + "NONE.DBF", "", 5004, DUSE_MISSING, 0},
        {"missing 7041", dir + "NONE.DBF", "", 7041, DUSE_MISSING, 0},
        {"sharing 7008 is never missing", dir + "NONE.DBF", "", 7008, DUSE_NOTOPEN, 3},
        {"other server error", dir + "NONE.DBF", "", 6420, DUSE_NOTOPEN, 3},
        {"driver named: the OS code decides", dir + "NONE.DBF", "DBFNTX", 7008, DUSE_MISSING, 0},
        {"open with no server error", file, "", 0, DUSE_OPEN, 0},
        {"server reports a failure", file, "", 9999, DUSE_NOTOPEN, 1, 1},
    };
    for (const Case& c : cases) {
        clock.reset();
        session.code = c.serverCode;
        EXPECT_EQ(D_USE(c.file, "", false, c.tries, true, c.driver), c.want) << c.name;
        EXPECT_EQ(clock.sleepCount(), c.sleeps) << c.name;
        dbe::DBCLOSEALL();
    }
    // The global points at a local object and must be cleared before that object goes away.
    c_oSession = nullptr;
}

// A missing file gets no early answer here. The first call opens at once, so all nine sleeps come
// from the second, although it was given 5 tries.
TEST_F(DUse, OlderFormAnswersTrueOrFalse) {
    EXPECT_TRUE(NET_USE(file, "", false, 5, true));
    dbe::DBCLOSEAREA();
    EXPECT_FALSE(NET_USE(dir + "NONE.DBF", "", false, 5, true));
    EXPECT_EQ(clock.sleepCount(), 9);  // nine passes, whatever the error
}

TEST(XX_USERR, JoinsStepAndResult) {
    struct Case {
        double step, result, want;
    };
    // The sum is step + result / 10. A two-digit result carries over: -9 and -13 give -9 - 1.3 =
    // -10.3, so the step cannot always be read back from the whole part.
    for (Case c : {Case{-2, -3, -2.3}, Case{-2, 0, -2.0}, Case{-9, 0, -9.0}, Case{-2, -4, -2.4},
                   Case{-9, -13, -10.3}, Case{-5, -3, -5.3}, Case{-4, 0, -4.0}, Case{-3, -1, -3.1}}) {
        EXPECT_NEAR(XX_USERR(c.step, c.result), c.want, 1e-9) << c.step << " " << c.result;
    }
}

TEST_F(TablesTest, ProgramWideVariablesAreReadableByName) {
    tables::registerVariables();
    tables::registerVariables();  // idempotent
    // Assigned after registration, so the evaluator has to read the variables themselves and not
    // values stored earlier.
    c_DatP = dir;
    exclusiv = true;
    PeriName = "2031";
    EXPECT_EQ(xb::evalText("c_DatP").str(), dir);
    EXPECT_TRUE(xb::evalText("EXCLUSIV").logical());
    EXPECT_EQ(xb::evalText("periname + c_extd").str(), "2031.DBF");
    exclusiv = false;
}

TEST_F(TablesTest, CreationIntoAMissingDirectoryFails) {
    EXPECT_FALSE(UD_CREAT(dir + "nowhere/QVC.DBF"));
    EXPECT_FALSE(std::filesystem::exists(dir + "nowhere"));
}

TEST_F(TablesTest, CantOpenWithoutQuitShowsNothing) {
    EXPECT_FALSE(CANTOPEN("qvc.dbf", false));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(TablesTest, CantOpenWithQuitAsksUntilConfirmedThenEnds) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            int shown = 0;
            setConfirmBox([&](const std::string& text, const std::string& title, int buttons, int style) {
                std::fprintf(stderr, "[%s|%d|%d]", text.substr(0, 28).c_str(), buttons, style);
                // The first two boxes return 0 and the third confirms, which gives the three
                // repeats in the pattern. The text goes to stderr because a death test matches
                // that stream.
                return ++shown < 3 ? 0 : XBPMB_RET_OK;
            });
            CANTOPEN("qvc.dbf", true);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "(\\[Die Datei QVC.DBF kann nicht\\|0\\|131120\\]){3}");
}

}  // namespace
}  // namespace pyx::test
