// Clocking in and out from the keyboard as a new employee of the generated
// organisation does it (his arrival dialog only confirms his default
// subject), the keys typed after the clock-out window closed by itself, and
// Esc in the windows beside: help, mailbox, attendance list, timesheet.
#include "keytable.h"

namespace pyx::test::keys {
namespace {

const std::string kClock = "Buchen in Echtzeit";  // the arrival and the clock-out window

TEST_F(KeyTables, ClockingAndTheWindowsBeside) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    loginAs(staff.front().id, staff.front().password);
    const std::string main = mainTitle;
    const std::vector<Row> rows = {
        {.name = "Ctrl+N opens the arrival dialog", .open = press({}), .window = main, .key = "ctrl+n",
         .then = opens(kClock), .backToMain = false},
        {.name = "Enter on its OK books and closes it", .window = kClock, .key = "Return", .then = closes(kClock),
         .backToMain = false},
        {.name = "Ctrl+S opens the clock-out window", .window = main, .key = "ctrl+s", .then = opens(kClock),
         .backToMain = false},
        // The window closes on its countdown; the user types his note blind.
        {.name = "a note typed after the countdown starts nothing",
         .open = [](XSession& s) { s.gone(kClock, 10s); },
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
         .then = opens("PYX-Hilfe"),
         .backToMain = false},
        {.name = "Esc closes the help", .window = "PYX-Hilfe", .key = "Escape", .then = closes("PYX-Hilfe")},
        {.name = "the menu opens the mailbox", .open = press({"alt+p"}), .key = "p", .then = opens("Postfach"),
         .backToMain = false},
        {.name = "Esc closes the mailbox", .window = "Postfach", .key = "Escape", .then = closes("Postfach")},
        {.name = "Ctrl+F2 opens the attendance list", .open = press({}), .window = main, .key = "ctrl+F2",
         .then = opens("Anwesenheitsliste"), .backToMain = false},
        {.name = "Esc hands the focus to the main window, the list stays",
         .window = "Anwesenheitsliste",
         .key = "Escape",
         .then = all({[main](XSession& s) -> std::string {
                          return s.active(main, 5s) ? "" : "\"" + s.activeTitle() + "\" is active";
                      },
                      [](XSession& s) -> std::string {
                          return s.count("Anwesenheitsliste") == 1 ? "" : "the attendance list closed";
                      }}),
         .backToMain = false},
        {.name = "its close box closes it", .window = "Anwesenheitsliste", .key = "alt+F4",
         .then = closes("Anwesenheitsliste")},
        {.name = "the menu opens the timesheet", .open = press({"alt+z"}), .key = "s", .then = opens("Stundenzettel"),
         .backToMain = false},
        {.name = "Ctrl+N in the list opens one line dialog", .window = "Stundenzettel", .key = "ctrl+n",
         .then = opens("Stundenzettel bearbeiten"), .backToMain = false},
        {.name = "Esc closes the line dialog", .window = "Stundenzettel bearbeiten", .key = "Escape",
         .then = all({[](XSession& s) -> std::string {
                          return s.gone("Stundenzettel bearbeiten", 5s) ? "" : "the line dialog is still open";
                      },
                      stays("Stundenzettel")}),
         .backToMain = false},
        {.name = "Esc closes the timesheet", .window = "Stundenzettel", .key = "Escape",
         .then = closes("Stundenzettel")},
    };
    run("clock", rows);
}

}  // namespace
}  // namespace pyx::test::keys
