// Clocking in and out from the keyboard as a new employee of the generated
// organisation does it (his arrival dialog only confirms his default
// subject), the keys typed after the clock-out window closed by itself, and
// Esc in the windows beside: help, mailbox, attendance list, timesheet.
#include "keytable.h"

namespace pyx::test::keys {
namespace {

// The titles and menu keys of a language.
struct ClockTitles {
    std::string main;
    std::string clock;  // the arrival and the clock-out window
    std::string help, mailbox, attendance, timesheet, line;
    std::vector<std::string> mailboxMenu, timesheetMenu;  // the menu walk, its last key apart
    std::string mailboxKey, timesheetKey;
};

const ClockTitles kGerman = {"Zeiterfassung", "Buchen in Echtzeit", "PYX-Hilfe", "Postfach", "Anwesenheitsliste",
                             "Stundenzettel", "Stundenzettel bearbeiten", {"alt+p"}, {"alt+z"}, "p", "s"};
const ClockTitles kEnglish = {"Time recording", "Real-time booking", "PYX-Hilfe", "Mailbox", "Attendance list",
                              "Timesheet", "Edit timesheet", {"alt+m"}, {"alt+t"}, "m", "t"};

std::vector<Row> clockRows(const ClockTitles& t) {
    const std::string main = t.main;
    const std::string kClock = t.clock;
    return {
        {.name = "Ctrl+N opens the arrival dialog", .open = press({}), .window = main, .key = "ctrl+n",
         .then = opens(kClock), .backToMain = false},
        {.name = "Enter on its OK books and closes it", .window = kClock, .key = "Return", .then = closes(kClock),
         .backToMain = false},
        {.name = "Ctrl+S opens the clock-out window", .window = main, .key = "ctrl+s", .then = opens(kClock),
         .backToMain = false},
        // The window closes on its countdown; the user types his note blind.
        {.name = "a note typed after the countdown starts nothing",
         .open = [kClock](XSession& s) { s.gone(kClock, 10s); },
         .window = main,
         .key = "type:morgen um 9 Uhr ok. Bis dann x",
         .then = stays(main),
         .backToMain = false},
        {.name = "nor does the blank after it", .window = main, .key = "space", .then = stays(main),
         .backToMain = false},
        // Once the user paused, the main window takes keys again.
        {.name = "after a pause F1 opens the help",
         .open = [](XSession&) { XSession::pause(2500); },
         .window = main,
         .key = "F1",
         .then = opens(t.help),
         .backToMain = false},
        {.name = "Esc closes the help", .window = t.help, .key = "Escape", .then = closes(t.help)},
        {.name = "the menu opens the mailbox", .open = press(t.mailboxMenu), .key = t.mailboxKey, .then = opens(t.mailbox),
         .backToMain = false},
        {.name = "Esc closes the mailbox", .window = t.mailbox, .key = "Escape", .then = closes(t.mailbox)},
        {.name = "Ctrl+F2 opens the attendance list", .open = press({}), .window = main, .key = "ctrl+F2",
         .then = opens(t.attendance), .backToMain = false},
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

TEST_F(KeyTables, ClockingAndTheWindowsBeside) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    loginAs(staff.front().id, staff.front().password);
    run("clock", clockRows(kGerman));
}

TEST_F(KeyTables, ClockingAndTheWindowsBesideInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("clock EN", clockRows(kEnglish));
}

}  // namespace
}  // namespace pyx::test::keys
