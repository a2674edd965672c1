// The checks of the mailbox's send and settle without a window and without
// a box: the refusal each gives on the values entered, and on the rows of a
// real mailbox table where a decision reads its row.
#include "workflow/mailrules.h"

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "support/fixture_tables.h"
#include "support/test_clock.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx::workflow {
namespace {

using xb::Value;

xb::Date day(int y, int m, int d) { return test::ymd(y, m, d); }

// A subject's position among the items picks the row at the same position in the list, and that
// row's first two numbers become the RequestKind: "Dienstreise" is second, so row {7, 1, "x"}
// gives {7, 1} and the extra "x" is ignored.
TEST(SendRules, TheRequestSubjectByItsPlaceInTheList) {
    // Two of the five rows are malformed on purpose, a plain string and a row of one number. The
    // lookup has to yield nothing for them, and the good row after them must still be reached at
    // its own place.
    const Value list = Value::array({Value::array({Value(5), Value(0)}), Value::array({Value(7), Value(1), Value("x")}),
                                     Value("no row"), Value::array({Value(9)}), Value::array({Value(11), Value(1)})});
    // Seven items stand against five rows. "Urlaub" is both first and seventh; a search that took
    // the last match would run past the rows and find nothing instead of {5, 0}.
    const std::vector<std::string> items = {"Urlaub", "Dienstreise", "Krank", "Kurz", "Lang", "Extra", "Urlaub"};
    struct Case {
        const char* subject;
        std::optional<RequestKind> expected;
    };
    const Case cases[] = {
        {"Urlaub", RequestKind{5, 0}},       // the first of two alike
        {"Dienstreise", RequestKind{7, 1}},
        {"Krank", std::nullopt},             // its row is no row
        {"Kurz", std::nullopt},              // its row lacks the rule
        {"Lang", RequestKind{11, 1}},        // the last row
        {"Extra", std::nullopt},             // beyond the list
        {"urlaub", std::nullopt},            // the item exactly
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(requestKindOf(list, items, c.subject), c.expected) << c.subject;
    EXPECT_EQ(requestKindOf(Value(), items, "Urlaub"), std::nullopt) << "no list";
}

// The day counted as today is passed in, so the outcome doesn't depend on any clock. Recipients
// and deciders arrive as plain flags.
TEST(SendRules, ARequest) {
    const xb::Date today = day(2024, 6, 12);
    // The second number is the rule for the first day: with 0 a period in the past is accepted,
    // with 1 it must begin after today. Against 12 June, a request of kind {7, 1} passes from 13
    // June and is refused from 12 June.
    const RequestKind anyTime{5, 0}, ahead{7, 1};
    // A bad entry gives the same check each time; the field alone tells which entry was refused.
    auto entries = [](SendField f) { return SendRefusal{SendCheck::requestEntries, "", f}; };
    const auto noDecider = SendRefusal{SendCheck::noDecider, "", SendField::recipients};
    struct Case {
        const char* what;
        std::optional<RequestKind> kind;
        xb::Date from, to;
        bool recipients, deciding;
        std::optional<SendRefusal> expected;
    };
    // Where several things are wrong, the order of the checks shows. "no recipient" also has
    // nobody deciding, yet the missing recipient is reported; the last case also lacks a decider,
    // but its period starting today is reported first.
    const Case cases[] = {
        {"ahead, tomorrow on", ahead, day(2024, 6, 13), day(2024, 6, 14), true, true, std::nullopt},
        {"ahead, one day", ahead, day(2024, 6, 13), day(2024, 6, 13), true, true, std::nullopt},
        {"ahead, from today", ahead, today, day(2024, 6, 14), true, true, entries(SendField::period)},
        {"ahead, past", ahead, day(2024, 6, 1), day(2024, 6, 3), true, true, entries(SendField::period)},
        {"any time, past", anyTime, day(2024, 6, 1), day(2024, 6, 3), true, true, std::nullopt},
        {"last before first", anyTime, day(2024, 7, 14), day(2024, 7, 12), true, true, entries(SendField::period)},
        {"no first day", anyTime, xb::Date{}, day(2024, 7, 12), true, true, entries(SendField::period)},
        {"no last day", anyTime, day(2024, 7, 12), xb::Date{}, true, true, entries(SendField::period)},
        {"no subject row", std::nullopt, day(2024, 7, 1), day(2024, 7, 2), true, true, entries(SendField::subject)},
        {"no recipient", anyTime, day(2024, 7, 1), day(2024, 7, 2), false, false, entries(SendField::recipients)},
        {"nobody decides", ahead, day(2024, 7, 1), day(2024, 7, 2), true, false, noDecider},
        {"entries before deciders", ahead, today, today, true, false, entries(SendField::period)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(requestRefusal(c.kind, c.from, c.to, c.recipients, c.deciding, today), c.expected) << c.what;
}

// One of subject or text is enough for a message. The recipients are checked before both, so a
// message lacking everything is refused for its recipients.
TEST(SendRules, AMessage) {
    const auto noRecipient = SendRefusal{SendCheck::messageEntries, "", SendField::recipients};
    const auto empty = SendRefusal{SendCheck::messageEntries, "", SendField::subject};
    struct Case {
        bool recipients;
        const char* subject;
        const char* text;
        std::optional<SendRefusal> expected;
    };
    const Case cases[] = {
        {true, "Hallo", "", std::nullopt},   {true, "", "nur Text", std::nullopt}, {true, "Hallo", "Text", std::nullopt},
        {true, "", "", empty},               {true, "  ", "   ", empty},           {false, "Hallo", "Text", noRecipient},
        {false, "", "", noRecipient},
        {true, "", "\r\n", std::nullopt},  // only blanks are trimmed: a line break is a text
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageRefusal(c.recipients, c.subject, c.text), c.expected)
            << c.recipients << " '" << c.subject << "' '" << c.text << "'";
}

// The equalities alone would still hold if every refusal shared one text, so the inequalities keep
// the request entry text apart from the other two.
TEST(SendRules, EachRefusalHasItsText) {
    EXPECT_EQ(sendRefusalText({SendCheck::requestEntries, "", SendField::period}), requestEntryError());
    EXPECT_EQ(sendRefusalText({SendCheck::noDecider, "", SendField::recipients}), noDeciderError());
    EXPECT_EQ(sendRefusalText({SendCheck::messageEntries, "", SendField::subject}), messageEntryError());
    EXPECT_NE(requestEntryError(), messageEntryError());
    EXPECT_NE(requestEntryError(), noDeciderError());
}

// Each row is judged twice for user 7: for a decision, which needs a row still without a status,
// and for an answer, which is also allowed on status "2" or "4".
TEST(SettleRules, WhoMayDecideOnARow) {
    const double user = 7;
    const auto settled = SettleRefusal{SettleCheck::settled, "WFLERLEDIGT_I"};
    auto row = [](double owner, const char* box, double partner, const char* status) {
        return MailRow{false, owner, box, partner, status};
    };
    struct Case {
        const char* what;
        MailRow row;
        std::optional<SettleRefusal> decision, answer;
    };
    // The three cases from "another's copy" to "from himself" keep the blank status of the first
    // and change one value each: owner, box or partner. Each refusal therefore comes from that
    // value and not from the status.
    const Case cases[] = {
        {"received, open", row(7, "R", 8, " "), std::nullopt, std::nullopt},
        {"received, no status", row(7, "R", 8, ""), std::nullopt, std::nullopt},
        {"read", row(7, "R", 8, "2"), settled, std::nullopt},
        {"answered", row(7, "R", 8, "4"), settled, std::nullopt},
        {"rejected", row(7, "R", 8, "5"), settled, settled},
        {"in work", row(7, "R", 8, "1"), settled, settled},
        {"another's copy", row(9, "R", 8, " "), settled, settled},
        {"the sender copy", row(7, "S", 8, " "), settled, settled},
        {"from himself", row(7, "R", 7, " "), settled, settled},
        {"gone", MailRow{}, settled, settled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settleRefusal(c.row, user, false), c.decision) << c.what;
        EXPECT_EQ(settleRefusal(c.row, user, true), c.answer) << c.what << ", an answer";
        // rowOpen must agree with settleRefusal: it is true exactly when the decision on the same
        // row isn't refused.
        EXPECT_EQ(rowOpen(c.row, user, false), !c.decision) << c.what;
    }
}

// Any negative subject counts as having no row, while 0 is a valid one. The -0.5 case places the
// limit at zero, so a comparison with -1 alone would fail here.
TEST(SettleRules, AnApprovalNeedsItsSubjectRow) {
    const auto none = SettleRefusal{SettleCheck::noSubjectRow, "WFLKEINANTR_I"};
    struct Case {
        double subject;
        std::optional<SettleRefusal> expected;
    };
    const Case cases[] = {{-1, none}, {-0.5, none}, {0, std::nullopt}, {12, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(approvalRefusal(c.subject), c.expected) << c.subject;
}

// Runs the same rules on rows read from an NA table, which each test gets in a fresh data
// directory.
class SettleRulesOnTheMailbox : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::useFreshDataDir("pyxmailrules");
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_FALSE(dir.empty());
        test::prepareTables();
        ASSERT_GT(NA_USE(true), 0);
        // The area number is kept so that the test can select this table again and reach its
        // WorkArea.
        area = dbe::SELECT("NA");
    }
    void TearDown() override { test::releaseFixture(dir); }
    std::string dir;
    int area = 0;
};

TEST_F(SettleRulesOnTheMailbox, TheRowAsStored) {
    const int64_t open = test::appendCommitted(
        "NA", {{"MsgO", Value(7)}, {"MsgD", Value("R")}, {"MsgP", Value(8)}, {"MsgStatus", Value(" ")}});
    const int64_t read = test::appendCommitted(
        "NA", {{"MsgO", Value(7)}, {"MsgD", Value("R")}, {"MsgP", Value(8)}, {"MsgStatus", Value("2")}});
    const int64_t sent = test::appendCommitted(
        "NA", {{"MsgO", Value(7)}, {"MsgD", Value("S")}, {"MsgP", Value(8)}, {"MsgStatus", Value("1")}});
    // Holds the same values as the open row, so only its deletion below can explain a different
    // result.
    const int64_t removed = test::appendCommitted(
        "NA", {{"MsgO", Value(7)}, {"MsgD", Value("R")}, {"MsgP", Value(8)}, {"MsgStatus", Value(" ")}});
    // DBGOTO, the lock and DBDELETE act on the selected area, so NA is selected first; the record
    // is locked before it is deleted.
    dbe::DBSELECTAREA(area);
    dbe::DBGOTO(removed);
    ASSERT_TRUE(REC_LOCK(1));
    dbe::DBDELETE();
    DBCU();
    dbe::WorkArea& na = dbe::workspace().area(area);
    struct Case {
        int64_t rec;
        bool decide, answer;
    };
    // The row with status "2" can be answered but no longer decided; the deleted one refuses both,
    // although its fields still read like those of the open row.
    const Case cases[] = {{open, true, true}, {read, false, true}, {sent, false, false}, {removed, false, false}};
    for (const Case& c : cases) {
        na.goTo(c.rec);
        const MailRow row = mailRowOf(na);
        EXPECT_EQ(rowOpen(row, 7, false), c.decide) << c.rec;
        EXPECT_EQ(rowOpen(row, 7, true), c.answer) << c.rec;
        // User 8 is the partner in all four rows but owns none. Asking for an answer, the looser
        // question, shows that ownership is what refuses him.
        EXPECT_FALSE(rowOpen(row, 8, true)) << c.rec << ": not his copy";
    }
    // One step beyond the last row leaves the area on no record, and mailRowOf must report that as
    // gone rather than return a row that could be settled.
    na.goBottom();
    na.skip(1);
    EXPECT_TRUE(mailRowOf(na).gone) << "past the last row";
}

}  // namespace
}  // namespace pyx::workflow
