// Clocking in and out from the keyboard as a new employee of the generated
// organisation does it (his arrival dialog only confirms his default
// subject), the countdown windows' hold on a key or click and the keys typed
// after one closed by itself, and Esc in the windows beside: help, mailbox,
// attendance list, timesheet.
#include "keytable.h"
#include "support/stored.h"

namespace pyx::test::keys::clock_table {
namespace {

// The titles and menu keys of a language.
struct ClockTitles {
    std::string main;
    std::string clock;  // the arrival and the clock-out window
    std::string help, mailbox, attendance, timesheet, line;
    std::vector<std::string> mailboxMenu, timesheetMenu;  // the menu walk, its last key apart
    std::string mailboxKey, timesheetKey;
    std::string ok, close, cancelled;  // the arrival's OK, the clock-out window's close, the box of a cancel
    // The attendance list's whole title: the German sets its parts apart by
    // two blanks, the English reads with one.
    std::string attendanceTitle;
};

const ClockTitles kGerman = {"Zeiterfassung", "Buchen in Echtzeit", "PYX-Hilfe", "Postfach", "Anwesenheitsliste",
                             "Stundenzettel", "Stundenzettel bearbeiten", {"alt+p"}, {"alt+z"}, "p", "s",
                             "Ok", "Schließen", "Anwendung abgebrochen",
                             "Anwesenheitsliste  [[:alpha:]]+  [0-9]{2}\\.[0-9]{2}\\.[0-9]{2}$"};
const ClockTitles kEnglish = {"Time recording", "Real-time booking", "PYX-Hilfe", "Mailbox", "Attendance list",
                              "Timesheet", "Edit timesheet", {"alt+m"}, {"alt+t"}, "m", "t",
                              "OK", "Close", "Cancelled",
                              "Attendance list [[:alpha:]]+ [0-9]{2}\\.[0-9]{2}\\.[0-9]{2}$"};

// The seconds a timed window stays (the options' "Dauer bei zeitgesteuerten
// Anzeigen"): long where a row must tell a close by its key from one by the
// countdown (every check waits less), short where the countdown is the point.
constexpr int kLongCountdown = 30;
constexpr int kShortCountdown = 3;

void countdownOf(const std::string& data, int seconds) {
    Seed seed(data);
    ASSERT_TRUE(seed.systemParameters({{"DisTime", xb::Value(seconds)}})) << "the system parameters did not take it";
}

// The window is still open well after its countdown would have closed it,
// with the focus on a visible control of it: the key or click held it.
Check heldPastCountdown(std::string title) {
    return [title](XSession& s) -> std::string {
        XSession::pause((kShortCountdown + 3) * 1000);
        if (s.count(title) != 1) return "\"" + title + "\" closed on its countdown";
        return focusVisibleIn(title)(s);
    };
}

// Keys typed just after a timed window closed are dropped: the user pauses
// first, until the program reports the guard against them over.
Action afterAPause() {
    return [](XSession& s) {
        s.unguarded();
        s.activate(s.mainTitle);
    };
}

// The countdown closes the window by itself (nothing typed), back in the main window.
Check closesOnItsCountdown(std::string title) {
    return [title](XSession& s) -> std::string {
        if (!s.gone(title, std::chrono::seconds(kShortCountdown + 15))) return "\"" + title + "\" is still open";
        return s.active(s.mainTitle, 5s) ? "" : "\"" + s.activeTitle() + "\" is active";
    };
}

std::vector<Row> clockRows(const ClockTitles& t) {
    const std::string main = t.main;
    const std::string kClock = t.clock;
    return {
        {.name = "Ctrl+N opens the arrival dialog", .open = press({}), .window = main, .key = "ctrl+n",
         .then = opens(kClock), .backToMain = false},
        {.name = "Enter on its OK books and closes it", .window = kClock, .kind = "button", .control = t.ok,
         .key = "Return", .then = closes(kClock),
         .backToMain = false},
        // The user meant the dialog: a key typed right after it closed by a
        // key starts nothing either.
        {.name = "a Ctrl+S typed at once opens nothing", .window = main, .key = "ctrl+s",
         .then = all({droppedByGuard(), stays(main), noWindow(kClock)}), .backToMain = false},
        {.name = "after a pause Ctrl+S opens the clock-out window", .open = afterAPause(), .window = main,
         .key = "ctrl+s", .then = opens(kClock), .backToMain = false},
        {.name = "Enter on its close button closes it", .window = kClock, .kind = "button", .control = t.close,
         .key = "Return", .then = closes(kClock), .backToMain = false},
        // A blank typed at once would press the focused "Kommen", and the
        // next letter land in the arrival's subject.
        {.name = "a blank typed at once presses nothing", .window = main, .key = "space",
         .then = all({droppedByGuard(), stays(main), noWindow(kClock)}), .backToMain = false},
        {.name = "nor does the letter after it", .window = main, .key = "type:x",
         .then = all({droppedByGuard(), stays(main), noWindow(kClock)}), .backToMain = false},
        {.name = "after a pause F1 opens the help", .open = afterAPause(), .window = main, .key = "F1",
         .then = opens(t.help), .backToMain = false},
        {.name = "Esc closes the help", .window = t.help, .key = "Escape", .then = closes(t.help)},
        {.name = "the menu opens the mailbox", .open = press(t.mailboxMenu), .key = t.mailboxKey, .then = opens(t.mailbox),
         .backToMain = false},
        {.name = "Esc closes the mailbox", .window = t.mailbox, .key = "Escape", .then = closes(t.mailbox)},
        {.name = "Ctrl+F2 opens the attendance list, titled with the day", .open = press({}), .window = main,
         .key = "ctrl+F2",
         .then = all({opens(t.attendance),
                      [title = t.attendanceTitle](XSession& s) -> std::string {
                          if (s.window(title, 5s)) return "";
                          std::string open;
                          for (const auto& w : s.windows()) open += " \"" + w + "\"";
                          return "no window titled like " + title + ";" + open;
                      }}),
         .backToMain = false},
        {.name = "Esc hands the focus to the main window, the list stays",
         .window = t.attendance,
         .key = "Escape",
         .then = all({[main](XSession& s) -> std::string {
                          return s.active(main, 5s) ? "" : "\"" + s.activeTitle() + "\" is active";
                      },
                      [a = t.attendance](XSession& s) -> std::string {
                          return s.count(a) == 1 ? "" : "the attendance list closed";
                      }}),
         .backToMain = false},
        {.name = "its close box closes it", .window = t.attendance, .key = "alt+F4",
         .then = closes(t.attendance)},
        {.name = "the menu opens the timesheet", .open = press(t.timesheetMenu), .key = t.timesheetKey, .then = opens(t.timesheet),
         .backToMain = false},
        {.name = "Ctrl+N in the list opens one line dialog", .window = t.timesheet, .key = "ctrl+n",
         .then = opens(t.line), .backToMain = false},
        {.name = "Esc closes the line dialog", .window = t.line, .key = "Escape",
         .then = all({[line = t.line](XSession& s) -> std::string {
                          return s.gone(line, 5s) ? "" : "the line dialog is still open";
                      },
                      stays(t.timesheet)}),
         .backToMain = false},
        {.name = "Esc closes the timesheet", .window = t.timesheet, .key = "Escape",
         .then = closes(t.timesheet)},
    };
}

// The countdown windows at their short countdown: a click or key into the
// confirm-only arrival dialog holds it, and so do Esc and Tab in the
// clock-out window; what the user types right after one of them closed by
// itself starts nothing in the main window.
std::vector<Row> countdownRows(const ClockTitles& t) {
    const std::string main = t.main;
    const std::string kClock = t.clock;
    return {
        {.name = "Ctrl+N opens the arrival dialog", .open = press({}), .window = main, .key = "ctrl+n",
         .then = all({opens(kClock), focusOn("button", t.ok)}), .backToMain = false},
        {.name = "a click into it holds it",
         .open = [kClock](XSession& s) { s.clickIn(kClock, 30, 30); },
         .then = heldPastCountdown(kClock), .backToMain = false},
        {.name = "Esc cancels the held dialog: a box says nothing was booked", .window = kClock, .key = "Escape",
         .then = opens(t.cancelled), .backToMain = false},
        {.name = "Enter closes the box and the dialog", .window = t.cancelled, .key = "Return",
         .then = all({closes(t.cancelled), noWindow(kClock)}), .backToMain = false},
        {.name = "Ctrl+N opens the arrival dialog again", .open = afterAPause(), .window = main, .key = "ctrl+n",
         .then = all({opens(kClock), focusOn("button", t.ok)}), .backToMain = false},
        {.name = "Tab holds it, the focus moves on visibly", .window = kClock, .kind = "button", .control = t.ok,
         .key = "Tab", .then = heldPastCountdown(kClock), .backToMain = false},
        {.name = "Shift+Tab goes back to OK", .window = kClock, .key = "shift+Tab",
         .then = focusOn("button", t.ok), .backToMain = false},
        {.name = "Enter on OK books and closes the held dialog", .window = kClock, .kind = "button",
         .control = t.ok, .key = "Return", .then = closes(kClock), .backToMain = false},
        {.name = "after a pause Ctrl+S opens the clock-out window", .open = afterAPause(), .window = main,
         .key = "ctrl+s",
         .then = all({opens(kClock), focusOn("button", t.close)}), .backToMain = false},
        {.name = "Esc holds it, the focus stays on its close button", .window = kClock, .kind = "button",
         .control = t.close, .key = "Escape",
         .then = all({heldPastCountdown(kClock), focusOn("button", t.close)}), .backToMain = false},
        {.name = "Enter on the close button closes the held window", .window = kClock, .kind = "button",
         .control = t.close, .key = "Return", .then = closes(kClock), .backToMain = false},
        {.name = "after a pause Ctrl+N opens the arrival dialog once more", .open = afterAPause(), .window = main,
         .key = "ctrl+n",
         .then = opens(kClock), .backToMain = false},
        {.name = "left alone it books and closes on its countdown", .then = closesOnItsCountdown(kClock),
         .backToMain = false},
        // The user meant to confirm: his Ctrl+N comes just after the dialog went.
        {.name = "a Ctrl+N typed just after the countdown opens nothing", .window = main, .key = "ctrl+n",
         .then = all({droppedByGuard(), stays(main), noWindow(kClock)}), .backToMain = false},
        {.name = "after a pause Ctrl+S opens the clock-out window", .open = afterAPause(), .window = main,
         .key = "ctrl+s", .then = opens(kClock), .backToMain = false},
        {.name = "Tab holds it, the focus moves on visibly", .window = kClock, .kind = "button",
         .control = t.close, .key = "Tab", .then = heldPastCountdown(kClock), .backToMain = false},
        {.name = "Esc closes nothing once it is held", .window = kClock, .key = "Escape", .then = stays(kClock),
         .backToMain = false},
        {.name = "the close button closes it", .open = tabTo("button", t.close, 6), .window = kClock,
         .kind = "button", .control = t.close, .key = "Return", .then = closes(kClock), .backToMain = false},
        {.name = "after a pause Ctrl+N opens the arrival dialog", .open = afterAPause(), .window = main,
         .key = "ctrl+n", .then = opens(kClock), .backToMain = false},
        {.name = "Enter on OK books and closes it", .window = kClock, .kind = "button", .control = t.ok,
         .key = "Return", .then = closes(kClock), .backToMain = false},
        {.name = "after a pause Ctrl+S opens the clock-out window", .open = afterAPause(), .window = main,
         .key = "ctrl+s", .then = opens(kClock), .backToMain = false},
        // The window closes on its countdown; the user types his note blind.
        {.name = "a note typed after the countdown starts nothing",
         .open = [kClock](XSession& s) { s.gone(kClock, std::chrono::seconds(kShortCountdown + 15)); },
         .window = main,
         .key = "type:morgen um 9 Uhr ok. Bis dann x",
         .then = all({droppedByGuard(), stays(main)}),
         .backToMain = false},
        {.name = "nor does the blank after it", .window = main, .key = "space",
         .then = all({droppedByGuard(), stays(main)}), .backToMain = false},
        // Once the user paused, the main window takes keys again.
        {.name = "after a pause F1 opens the help", .open = afterAPause(), .window = main, .key = "F1",
         .then = opens(t.help), .backToMain = false},
        {.name = "Esc closes the help", .window = t.help, .key = "Escape", .then = closes(t.help)},
    };
}

// The arrival dialog of an employee who chooses his subject closes by the
// Enter in the subject: what he types on at once ("Montage", Enter, " x ")
// lands in the main window, whose focused button a blank would press.
std::vector<Row> chosenSubjectRows(const ClockTitles& t, const Stored& stored) {
    const std::string main = t.main;
    const std::string kClock = t.clock;
    auto openOn4711 = [stored] {
        const auto b = stored.bookings();
        return b.size() == 1 && b[0].find("-  :   4711") != std::string::npos;
    };
    std::vector<Row> rows = {
        {.name = "Ctrl+N opens the arrival dialog in its subject", .open = press({}), .window = main,
         .key = "ctrl+n", .then = all({opens(kClock), focusOnTimeLabelled("field")}), .backToMain = false},
        {.name = "the subject is typed", .window = kClock, .kind = "field", .key = "type:Montage",
         .then = stays(kClock), .backToMain = false},
        {.name = "Enter in the subject books and closes it", .window = kClock, .kind = "field", .key = "Return",
         .then = all({closes(kClock), holds("an open booking on 4711 is stored", openOn4711)}),
         .backToMain = false},
    };
    for (const std::string& k : {std::string("space"), std::string("type:x"), std::string("space")})
        rows.push_back({.name = "\"" + k + "\" typed at once starts nothing", .window = main, .key = k,
                        .then = all({droppedByGuard(), stays(main), noWindow(kClock)}), .backToMain = false});
    rows.push_back({.name = "after a pause F1 opens the help", .open = afterAPause(), .window = main, .key = "F1",
                    .then = all({opens(t.help), holds("the booking stays as it was", openOn4711)}),
                    .backToMain = false});
    rows.push_back({.name = "Esc closes the help", .window = t.help, .key = "Escape", .then = closes(t.help)});
    return rows;
}

TEST_F(KeyTables, ArrivalWithAChosenSubject) {
    supervisorWithSubjects();
    loginAs("SUPV", kSupvPassword);
    run("chosen subject", chosenSubjectRows(kGerman, Stored(data, year)));
}

TEST_F(KeyTables, ArrivalWithAChosenSubjectInEnglish) {
    supervisorWithSubjects();
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("chosen subject EN", chosenSubjectRows(kEnglish, Stored(data, year)));
}

TEST_F(KeyTables, CountdownWindows) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    countdownOf(data, kShortCountdown);
    loginAs(staff.front().id, staff.front().password);
    run("countdown", countdownRows(kGerman));
}

TEST_F(KeyTables, CountdownWindowsInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    countdownOf(data, kShortCountdown);
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("countdown EN", countdownRows(kEnglish));
}

TEST_F(KeyTables, ClockingAndTheWindowsBeside) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    countdownOf(data, kLongCountdown);
    loginAs(staff.front().id, staff.front().password);
    run("clock", clockRows(kGerman));
}

TEST_F(KeyTables, ClockingAndTheWindowsBesideInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    countdownOf(data, kLongCountdown);
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("clock EN", clockRows(kEnglish));
}

}  // namespace
}  // namespace pyx::test::keys::clock_table
