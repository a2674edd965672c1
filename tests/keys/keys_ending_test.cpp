// The message check's receive dialog while the user goes on in the main
// window. An employee whose reply came in has "Nachricht empfangen" open
// when he presses F8 ("Kommen und beenden") or F9 ("Buchen und beenden"):
// the booking is written and the program ends by itself with status 0,
// never by a signal; so does "Beenden" with the new-messages list up. The
// supervisor opens and saves the employee form from the menu meanwhile: the
// dialog still marks its message read and closes.
#include <sys/wait.h>

#include <vector>

#include "keytable.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "system/errorlog.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx::test::keys::ending_table {
namespace {

// A new, unread message from sender in owner's received box; each later
// one is newer, so the check announces it again.
bool replyFrom(const std::string& data, double owner, double sender, const std::string& time) {
    const double employee = owner, supv = sender;
    c_DatP = data;
    bool done = false;
    int area = 0;
    if (employee > 0 && supv > 0 && NA_USE(true, {.lCreate = false, .nArea = &area}) > 0 && ADD_REC(1)) {
        dbe::fieldPut("MsgO", xb::Value(employee));
        dbe::fieldPut("MsgD", xb::Value("R"));
        dbe::fieldPut("MsgStatus", xb::Value(" "));
        dbe::fieldPut("MsgDate", xb::Value(xb::dtos(xb::today())));
        dbe::fieldPut("MsgTime", xb::Value(time));
        dbe::fieldPut("MsgP", xb::Value(supv));
        dbe::fieldPut("MsgType", xb::Value(0));
        dbe::fieldPut("MsgTitle", xb::Value("Urlaub bewilligt"));
        dbe::fieldPut("MsgText", xb::Value("Der Antrag ist bewilligt."));
        DBCU();
        done = true;
    }
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return done;
}
// The supervisor's reply in the employee's box.
bool replyCameIn(const std::string& data, double employee, const std::string& time) {
    return replyFrom(data, employee, userNumber(data, "SUPV"), time);
}

// The employee's bookings of today: "start-end" each ("  :  " while open).
std::vector<std::string> bookingsOfToday(const std::string& data, const std::string& year, double employee) {
    std::vector<std::string> out;
    c_DatP = data;
    int area = 0;
    if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0)
        for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
            dbe::DBGOTO(r);
            if (!dbe::Deleted() && ZBuUsrCodAn() == UCod(employee) && ZBuDatumAn() == xb::today())
                out.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn());
        }
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return out;
}

// Marks every received copy of the owner as decided, so that the next new
// one is the only one and opens the receive dialog, not the list.
bool settleAll(const std::string& data, double owner) {
    c_DatP = data;
    bool ok = true;
    int area = 0;
    if (NA_USE(true, {.lCreate = false, .nArea = &area}) > 0) {
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (dbe::fieldGet("MsgO").num() == owner && dbe::fieldGet("MsgD").str() == "R" &&
                dbe::fieldGet("MsgStatus").str() < "2") {
                ok = ok && dbe::RLOCK();
                dbe::fieldPut("MsgStatus", xb::Value("4"));
                DBCU();
            }
    } else {
        ok = false;
    }
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return ok;
}

// The status of the received row with the title (" " new, "2" read).
std::string statusOf(const std::string& data, double owner, const std::string& title) {
    std::string st = "?";
    c_DatP = data;
    int area = 0;
    if (NA_USE(true, {.lCreate = false, .nArea = &area}) > 0)
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::rtrim(dbe::fieldGet("MsgTitle").str()) == title && dbe::fieldGet("MsgD").str() == "R" &&
                dbe::fieldGet("MsgO").num() == owner)
                st = dbe::fieldGet("MsgStatus").str();
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return st;
}

// The error log's lines of the thread layer (a thread that did not end in
// time, an error that escaped it).
std::vector<std::string> threadFailures(const std::string& data) {
    std::vector<std::string> out;
    c_DatP = data;
    int area = 0;
    if (EL_USE(true, {.lCreate = false, .nArea = &area}) > 0)
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (const std::string m = xb::rtrim(dbe::fieldGet("Meldung").str()); m.rfind("Thread", 0) == 0)
                out.push_back(m);
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return out;
}

// How the program ended, for a failure.
std::string endOf(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "wait status " + std::to_string(status);
}

TEST_F(KeyTables, EndingWithTheReceiveDialogOpen) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    const auto& who = staff.front();
    const double nr = userNumber(data, who.id);
    ASSERT_GT(nr, 0);
    const std::string dialog = "Nachricht empfangen", clock = "Buchen in Echtzeit";
    struct Case {
        std::vector<std::string> keys;  // pressed in the main window
        std::vector<const char*> times;  // of the replies that came in: one the dialog, more the list
        const char* booking;             // today's booking after the keys: open, closed, or none new
    };
    const std::string list = "Neue Nachrichten";
    // F8 clocks in; F9 then clocks the open booking out; "Beenden" with the
    // list up books nothing.
    const Case cases[] = {{{"F8"}, {"070000"}, "open"},
                          {{"F9"}, {"071000"}, "closed"},
                          {{"alt+z", "e"}, {"072000", "073000"}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        ASSERT_TRUE(settleAll(data, nr));
        for (const char* t : c.times) ASSERT_TRUE(replyCameIn(data, nr, t));
        const size_t before = bookingsOfToday(data, year, nr).size();
        const std::string shown = c.times.size() == 1 ? dialog : list;
        loginAs(who.id, who.password);
        ASSERT_TRUE(window(shown, 20s)) << "the message check showed no \"" << shown << "\"";
        activate(mainTitle);
        ASSERT_TRUE(active(mainTitle, 5s));
        for (const auto& k : c.keys) key(k);
        if (*c.booking) {
            ASSERT_TRUE(window(clock, 10s)) << c.keys.front() << " opened no clocking window";
            activate(clock);
            key("Return");
        }
        ASSERT_TRUE(ended(30s)) << "the program did not end after " << c.keys.front();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program ended by " << endOf(status);
        // The end waited for nothing.
        EXPECT_EQ(threadFailures(data), std::vector<std::string>{});
        const auto after = bookingsOfToday(data, year, nr);
        const std::string b = c.booking;
        if (b == "open") {
            ASSERT_EQ(after.size(), before + 1) << "no booking was written";
            EXPECT_NE(after.back().find("-  :  "), std::string::npos) << after.back();
        } else {
            ASSERT_EQ(after.size(), before) << "a new booking was written";
            if (b == "closed") {
                ASSERT_FALSE(after.empty());
                EXPECT_EQ(after.back().find("  :  "), std::string::npos) << "the booking is still open: " << after.back();
            }
        }
    }
}

// The receive dialog stays up while the supervisor opens the employee form
// from the menu, saves a change there and closes it; "Gelesen" then marks
// the message read and closes the dialog.
TEST_F(KeyTables, ReceiveDialogAfterTheEmployeeFormWasSaved) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    const double supv = userNumber(data, "SUPV");
    ASSERT_GT(supv, 0);
    // Only the one message waits for him: the requests pyxgen left are decided.
    ASSERT_TRUE(settleAll(data, supv));
    ASSERT_TRUE(replyFrom(data, supv, userNumber(data, staff.front().id), "070000"));
    const std::string dialog = "Nachricht empfangen", form = "Mitarbeiter";
    loginAs("SUPV", kSupvPassword);
    run("message after the employee form",
        {
            {.name = "the message check shows the message", .then = opens(dialog), .backToMain = false},
            {.name = "the menu opens the employee form", .open = press({"alt+s", "m"}), .then = opens(form),
             .backToMain = false},
            {.name = "Tab from the tree goes to the first field", .window = form, .kind = "list", .key = "Tab",
             .then = stays(form), .backToMain = false},
            {.name = "Tab reaches the surname", .window = form, .key = "Tab",
             .then = focusOn("field", "Name Vorn.:"), .backToMain = false},
            {.name = "a new surname typed", .window = form, .kind = "field", .key = "type:Neu",
             .then = stays(form), .backToMain = false},
            {.name = "Ctrl+S saves the employee", .window = form, .kind = "field", .key = "ctrl+s",
             .then = stays(form), .backToMain = false},
            {.name = "the close box closes the form", .window = form, .key = "alt+F4",
             .then = [form](XSession& s) { return s.gone(form, 10s) ? "" : "the form is still open"; },
             .backToMain = false},
            {.name = "Tab reaches Gelesen", .open = [dialog](XSession& s) { s.activate(dialog); },
             .window = dialog, .then = focusOn("button", "Gelesen"), .backToMain = false},
            {.name = "Enter on Gelesen marks it read and closes the dialog", .window = dialog, .kind = "button",
             .control = "Gelesen", .key = "Return",
             .then = all({[dialog](XSession& s) { return s.gone(dialog, 10s) ? "" : "the dialog is still open"; },
                          holds("the message is marked read",
                                [this, supv] { return statusOf(data, supv, "Urlaub bewilligt") == "2"; })})},
        });
}

}  // namespace
}  // namespace pyx::test::keys::ending_table
