// New subjects in the subject window while the message check has something
// to show. Two programs on one data directory and one display, each with a
// new subject at the same time and the check's window up: both subjects are
// stored, with numbers of their own, and both programs end with status 0
// when the window manager closes their main windows. A message that comes
// in while the window is open waits until the user has left it.
#include <sys/wait.h>

#include <map>

#include "keytable.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/usersettings.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"

namespace pyx::test::keys::twoprograms_table {
namespace {

// The numbers of this year's live subjects, by name; where the table does
// not open, why goes into `refused` (a refusal is no empty table).
std::map<std::string, double> subjectNumbers(const std::string& data, std::string* refused = nullptr) {
    std::map<std::string, double> out;
    c_DatP = data;
    exclusiv = false;
    int area = 0;
    const int opened = BZ_USE(true, {.cBase = std::to_string(xb::civil(xb::today()).year), .nArea = &area});
    if (refused) *refused = opened > 0 ? std::string() : "status " + std::to_string(opened) + ": " + lastOpenFailure();
    if (opened > 0)
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
            if (!dbe::Deleted()) out[xb::alltrim(dbe::fieldGet("BEZ").str())] = dbe::fieldGet("NR").num();
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return out;
}

// The visible window of that program whose title holds the text ("" none).
std::string windowOf(const XSession& s, pid_t pid, const std::string& title) {
    const std::string out = commandOutput("DISPLAY=" + shellQuoted(s.display) +
                                          " xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                          " --name " + shellQuoted(title) + " 2>/dev/null");
    return out.substr(0, out.find('\n'));
}

// Some visible window of that program whose title holds one of the texts
// ("a|b").
bool anyWindowOf(const XSession& s, pid_t pid, const std::string& titles) {
    for (size_t at = 0; at <= titles.size();) {
        const size_t bar = std::min(titles.find('|', at), titles.size());
        if (!windowOf(s, pid, titles.substr(at, bar - at)).empty()) return true;
        at = bar + 1;
    }
    return false;
}

// Waits for that program's window and makes it the active one.
bool activateOf(const XSession& s, pid_t pid, const std::string& title) {
    std::string id;
    if (!XSession::waitFor([&] { return !(id = windowOf(s, pid, title)).empty(); }, 15s)) return false;
    s.x("windowactivate --sync " + id);
    s.settle();
    return XSession::waitFor([&] { return titleMatches(s.activeTitle(), title); }, 5s);
}

std::string endOf(int status) {
    if (status == -1) return "still running";
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "wait status " + std::to_string(status);
}

TEST_F(KeyTables, TwoProgramsAddASubjectEach) {
    const std::string subjects = "Betreffe";
    // The generated staff's requests wait for the supervisor: the message
    // check shows them in both programs, and they stay open.
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    XSession second;
    second.data = data;
    second.mainTitle = mainTitle;
    second.probeFile = "focus2.log";

    // One request opens the receive dialog, several the new-messages list.
    const std::string popup = "empfangen|Neue Nachrichten";
    loginAs("SUPV", kSupvPassword);
    const pid_t first = pid;
    ASSERT_TRUE(XSession::waitFor([&] { return anyWindowOf(*this, first, popup); }, 20s))
        << "the first program showed no \"" << popup << "\"";
    ASSERT_TRUE(activateOf(*this, first, mainTitle));
    key("alt+s");
    key("p");
    ASSERT_TRUE(activateOf(*this, first, subjects)) << "the first program opened no subject window";
    key("ctrl+n");
    ASSERT_TRUE(focusedOn("field", "Name:")) << "Ctrl+N left the focus on " << describe(focus());
    type("Delta");
    key("Tab");

    ASSERT_TRUE(second.login("SUPV", kSupvPassword))
        << "the second program's login did not reach its main window: " << second.loginFailure;
    ASSERT_TRUE(XSession::waitFor([&] { return anyWindowOf(second, second.pid, popup); }, 20s))
        << "the second program showed no \"" << popup << "\"";
    ASSERT_TRUE(activateOf(second, second.pid, mainTitle));
    second.key("alt+s");
    second.key("p");
    ASSERT_TRUE(activateOf(second, second.pid, subjects)) << "the second program opened no subject window";
    second.key("ctrl+n");
    second.settle();
    second.type("Epsilon");
    second.key("Tab");
    second.key("ctrl+s");
    std::string refused;
    EXPECT_TRUE(XSession::waitFor([&] { return subjectNumbers(data, &refused).count("Epsilon") > 0; }, 15s))
        << "the second program's Ctrl+S stored no \"Epsilon\"" << (refused.empty() ? "" : "; the subjects did not open, " + refused);
    shot("two_programs_second_saved");

    ASSERT_TRUE(activateOf(*this, first, subjects));
    key("ctrl+s");
    EXPECT_TRUE(XSession::waitFor([&] { return subjectNumbers(data, &refused).count("Delta") > 0; }, 15s))
        << "the first program's Ctrl+S stored no \"Delta\"" << (refused.empty() ? "" : "; the subjects did not open, " + refused);
    shot("two_programs_first_saved");

    // Esc in both forms, then the window manager's close (openbox's Alt+F4
    // sends WM_DELETE_WINDOW, as the title bar's close button does).
    for (auto [s, p] : {std::pair<XSession*, pid_t>{this, first}, std::pair<XSession*, pid_t>{&second, second.pid}}) {
        ASSERT_TRUE(activateOf(*s, p, subjects));
        s->key("Escape");
        EXPECT_TRUE(XSession::waitFor([&] { return windowOf(*s, p, subjects).empty(); }, 10s))
            << "Esc left a subject window open";
    }
    for (auto [s, p] : {std::pair<XSession*, pid_t>{this, first}, std::pair<XSession*, pid_t>{&second, second.pid}}) {
        ASSERT_TRUE(activateOf(*s, p, mainTitle));
        s->key("alt+F4");
    }
    EXPECT_TRUE(ended(30s)) << "the first program did not end";
    EXPECT_TRUE(second.ended(30s)) << "the second program did not end";
    shot("two_programs_closed");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first program: " << endOf(status);
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0)
        << "the second program: " << endOf(second.status);

    const auto numbers = subjectNumbers(data, &refused);
    ASSERT_EQ(refused, "") << "the subjects did not open";
    ASSERT_EQ(numbers.count("Delta"), 1u) << "\"Delta\" is not stored";
    ASSERT_EQ(numbers.count("Epsilon"), 1u) << "\"Epsilon\" is not stored";
    EXPECT_GT(numbers.at("Delta"), 0);
    EXPECT_GT(numbers.at("Epsilon"), 0);
    EXPECT_NE(numbers.at("Delta"), numbers.at("Epsilon")) << "both subjects have one number";
}

// The user's message check every minutes (his settings file, as the
// options store it).
void checkEvery(const std::string& data, const std::string& user, double minutes) {
    c_UsrP = data;
    c_UsrID = user;
    xb::declarePublic("uZ_WFlPruefMin", xb::Value::number(minutes, 5, 1));
    ASSERT_TRUE(records::saveNamedVariables(records::userSettingsFile("_PYX.XPF"), "uZ_*"));
    xb::releasePublic("uZ_WFlPruefMin");
    c_UsrP.clear();
    c_UsrID.clear();
}

// A message to the user, new and unread, from user 2.
bool messageTo(const std::string& data, double owner, const std::string& time) {
    c_DatP = data;
    bool done = false;
    int area = 0;
    if (NA_USE(true, {.lCreate = false, .nArea = &area}) > 0 && ADD_REC(1)) {
        dbe::fieldPut("MsgO", xb::Value(owner));
        dbe::fieldPut("MsgD", xb::Value("R"));
        dbe::fieldPut("MsgStatus", xb::Value(" "));
        dbe::fieldPut("MsgDate", xb::Value(xb::dtos(xb::today())));
        dbe::fieldPut("MsgTime", xb::Value(time));
        dbe::fieldPut("MsgP", xb::Value(2));
        dbe::fieldPut("MsgType", xb::Value(0));
        dbe::fieldPut("MsgTitle", xb::Value("Rueckfrage"));
        dbe::fieldPut("MsgText", xb::Value("Bitte melden."));
        DBCU();
        done = true;
    }
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return done;
}

// A message comes in while the subject window (a modal form) is open: the
// check shows it once the user has left the form, not over it, where its
// window would take the form's keys (no save, no Esc, no end). The new
// subject is saved, Esc closes the form, the message then shows, and the
// program ends on the window manager's close of the main window.
TEST_F(KeyTables, AMessageComesInWhileTheSubjectWindowIsOpen) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    checkEvery(data, "SUPV", 0.1);  // six seconds
    const std::string subjects = "Betreffe", popup = "empfangen|Neue Nachrichten";
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    ASSERT_TRUE(activateOf(*this, pid, mainTitle));
    key("alt+s");
    key("p");
    ASSERT_TRUE(activateOf(*this, pid, subjects)) << "no subject window";
    key("ctrl+n");
    type("Zeta");
    ASSERT_TRUE(messageTo(data, 1, "235900"));
    // Two intervals of the check pass with the form open.
    EXPECT_FALSE(XSession::waitFor([&] { return anyWindowOf(*this, pid, popup); }, 15s))
        << "the message showed over the subject window";
    ASSERT_TRUE(activateOf(*this, pid, subjects));
    key("Tab");
    key("ctrl+s");
    EXPECT_TRUE(XSession::waitFor([&] { return subjectNumbers(data).count("Zeta") > 0; }, 15s))
        << "Ctrl+S stored no \"Zeta\"";
    ASSERT_TRUE(activateOf(*this, pid, subjects));
    key("Escape");
    EXPECT_TRUE(XSession::waitFor([&] { return windowOf(*this, pid, subjects).empty(); }, 10s))
        << "Esc left the subject window open";
    EXPECT_TRUE(XSession::waitFor([&] { return anyWindowOf(*this, pid, popup); }, 30s))
        << "the message did not show after the subject window closed";
    shot("subject_window_then_message");
    ASSERT_TRUE(activateOf(*this, pid, mainTitle));
    key("alt+F4");
    EXPECT_TRUE(ended(30s)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program: " << endOf(status);
}

}  // namespace
}  // namespace pyx::test::keys::twoprograms_table
