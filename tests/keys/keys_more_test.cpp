// The main window's entries that the other tables reach only by another
// caller: the clocking entries that end the program (menu, F8, F9), the
// menu entries of the reports, the appointment overview with its employee
// choice, the help menu with its about box, and the buttons of the main
// toolbar; in German and English.
#include <map>
#include <sstream>

#include "keytable.h"

namespace pyx::test::keys::more_table {
namespace {

struct MoreTexts {
    std::string main, clock, cancelled;  // the arrival/clock-out window and the box of a cancelled booking
    std::string clocking, reports;       // the menus' hot keys
    std::string changeKey, outKey, inQuitKey, bookQuitKey, exitKey;
    std::string dailyKey, weekKey, monthKey, attendanceKey, overviewKey;
    std::string daily, week, month, attendance, journal, request, login;
    std::string overview, period, everyone, choice, noData;
    std::string helpKey, about;
    std::string mainHelp;  // the main window's help page
    std::string password;  // the login's password field
};

// The overview's letter is an umlaut in German, which xdotool cannot be
// relied on to type: the walk up from the first entry reaches it in both
// languages (journal, transfer list, overview).
constexpr const char* kOverviewWalk = "Up Up Up Return";

const MoreTexts kGerman = {.main = "Zeiterfassung", .clock = "Buchen in Echtzeit",
                           .cancelled = "Anwendung abgebrochen", .clocking = "alt+z", .reports = "alt+b",
                           .changeKey = "p", .outKey = "g", .inQuitKey = "b", .bookQuitKey = "u", .exitKey = "e",
                           .dailyKey = "t", .weekKey = "w", .monthKey = "m", .attendanceKey = "a",
                           .overviewKey = kOverviewWalk, .daily = "Tagesbericht", .week = "Wochenbericht",
                           .month = "Monatsbericht", .attendance = "Anwesenheitsliste",
                           .journal = "Buchungsprotokoll", .request = "Antrag", .login = "Login",
                           .overview = "Terminübersicht", .period = "Zeitraum", .everyone = "Alle Mitarbeiter",
                           .choice = "Mitarbeiter auswählen", .noData = "Keine Daten", .helpKey = "h",
                           .about = "Über P:Y:X", .mainHelp = "Das Hauptfenster", .password = "Kennwort"};
const MoreTexts kEnglish = {.main = "Time recording", .clock = "Real-time booking", .cancelled = "Cancelled",
                            .clocking = "alt+t", .reports = "alt+r", .changeKey = "c", .outKey = "o",
                            .inQuitKey = "q", .bookQuitKey = "u", .exitKey = "x", .dailyKey = "d", .weekKey = "w",
                            .monthKey = "m", .attendanceKey = "a", .overviewKey = kOverviewWalk, .daily = "Daily report",
                            .week = "Week report", .month = "Month report", .attendance = "Attendance list",
                            .journal = "Booking journal", .request = "Antrag", .login = "Login",
                            .overview = "Appointment overview", .period = "Period", .everyone = "All employees",
                            .choice = "Choose employees", .noData = "No data", .helpKey = "h",
                            .about = "About P:Y:X", .mainHelp = "The main window", .password = "Password"};

// The program ends by itself (a clocking entry that quits).
Check programEnds() {
    return [](XSession& s) -> std::string { return s.ended(20s) ? "" : "the program is still running"; };
}

// The seconds the clocking windows stay here: longer than any check waits
// for a close by a key, so a key that went elsewhere fails its row.
constexpr int kCountdown = 30;

void countdownOf(const std::string& data, int seconds) {
    Seed seed(data);
    ASSERT_TRUE(seed.systemParameters({{"DisTime", xb::Value(seconds)}})) << "the system parameters did not take it";
}

// The window closes by its countdown, nothing typed, back in the main window.
Check closesOnItsCountdown(std::string title) {
    return [title](XSession& s) -> std::string {
        if (!s.gone(title, std::chrono::seconds(kCountdown + 15))) return "\"" + title + "\" is still open";
        return s.active(s.mainTitle, 5s) ? "" : "\"" + s.activeTitle() + "\" is active";
    };
}

// The attendance list stays when Esc hands the focus back to the main window.
Check focusBackInMain(std::string main, std::string list) {
    return [main, list](XSession& s) -> std::string {
        if (!s.active(main, 5s)) return "\"" + s.activeTitle() + "\" is active";
        return s.count(list) == 1 ? "" : "\"" + list + "\" closed";
    };
}

// The window with that title lies wholly on the screen.
Check wholeOnScreen(std::string title) {
    return [title](XSession& s) -> std::string {
        const std::string prefix = "DISPLAY=" + shellQuoted(s.display) + " xdotool ";
        std::istringstream screen(commandOutput(prefix + "getdisplaygeometry 2>/dev/null"));
        int sw = 0, sh = 0;
        screen >> sw >> sh;
        std::map<std::string, int> g;
        std::istringstream shell(commandOutput(prefix + "search --onlyvisible --name " + shellQuoted(title) +
                                               " getwindowgeometry --shell 2>/dev/null"));
        for (std::string line; std::getline(shell, line);)
            if (const auto eq = line.find('='); eq != std::string::npos && line.substr(0, eq) != "WINDOW")
                g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        if (sw <= 0 || g["WIDTH"] <= 0) return "no geometry of \"" + title + "\"";
        const int x = g["X"], y = g["Y"], w = g["WIDTH"], h = g["HEIGHT"];
        if (x < 0 || y < 0 || x + w > sw || y + h > sh)
            return "\"" + title + "\" at " + std::to_string(x) + "," + std::to_string(y) + " size " + std::to_string(w) +
                   "x" + std::to_string(h) + " does not fit the screen of " + std::to_string(sw) + "x" + std::to_string(sh);
        return "";
    };
}

// ---- The menu entries ---------------------------------------------------------------

std::vector<Row> menuRows(const MoreTexts& t) {
    const std::string main = t.main;
    auto menu = [&](std::string key) { return press({t.clocking, key}); };
    auto report = [&](std::string key) { return press({t.reports, key}); };
    // The help menu has no letter: Left from the first menu goes round to it.
    const Action helpMenu = press({t.clocking, "Left", t.helpKey});
    const Action aboutBox = press({t.clocking, "Left", "Up", "Return"});
    // Keys typed just after a timed window closed, by itself or by a key,
    // are dropped: the user pauses first, until the program reports the
    // guard against them over.
    auto afterAPause = [](Action then) {
        return [then](XSession& s) {
            s.unguarded();
            s.activate(s.mainTitle);
            then(s);
        };
    };
    std::vector<Row> rows = {
        // Clocking: the change of subject clocks in when nothing is open.
        {.name = "the change-of-subject entry opens the arrival dialog", .open = menu(t.changeKey),
         .then = all({opens(t.clock), focusVisibleIn(t.clock)}), .backToMain = false},
        {.name = "Enter books and closes it", .window = t.clock, .key = "Return", .then = closes(t.clock),
         .backToMain = false},
        {.name = "after a pause the clock-out entry opens the clock-out window", .open = afterAPause(menu(t.outKey)),
         .then = opens(t.clock),
         .backToMain = false},
        {.name = "it closes on its countdown, back in the main window", .then = closesOnItsCountdown(t.clock)},
        // Book and quit: nothing open, so it clocks in.
        // Keys typed just after the countdown closed the window are dropped: the user pauses first.
        {.name = "after a pause F9 opens the arrival dialog",
         .open = [](XSession& s) {
             s.unguarded();
             s.activate(s.mainTitle);
         },
         .window = main, .key = "F9", .then = all({opens(t.clock), focusVisibleIn(t.clock)}), .backToMain = false},
        {.name = "Esc cancels: a box says nothing was booked", .window = t.clock, .key = "Escape",
         .then = opens(t.cancelled), .backToMain = false},
        {.name = "Enter closes the box and the dialog, the program goes on", .window = t.cancelled,
         .key = "Return", .then = all({closes(t.cancelled), noWindow(t.clock), stays(main)})},
        {.name = "after a pause F9 opens the arrival dialog again", .open = afterAPause(press({})), .window = main,
         .key = "F9",
         .then = opens(t.clock), .backToMain = false},
        {.name = "Enter books and the program ends", .window = t.clock, .key = "Return", .then = programEnds()},
        // Clock in and quit: a booking is open, so it changes the subject.
        {.name = "F8 opens the arrival dialog", .open = press({}), .window = main, .key = "F8",
         .then = opens(t.clock), .backToMain = false},
        {.name = "Esc cancels it and the program goes on", .window = t.clock, .key = "Escape",
         .then = opens(t.cancelled), .backToMain = false},
        {.name = "Enter closes the box, back in the main window", .window = t.cancelled, .key = "Return",
         .then = all({closes(t.cancelled), noWindow(t.clock), stays(main)})},
        {.name = "after a pause F8 opens the arrival dialog again", .open = afterAPause(press({})), .window = main,
         .key = "F8",
         .then = opens(t.clock), .backToMain = false},
        {.name = "Enter books and the program ends", .window = t.clock, .key = "Return", .then = programEnds()},
        {.name = "the clock-in-and-quit entry opens the arrival dialog", .open = menu(t.inQuitKey),
         .then = opens(t.clock), .backToMain = false},
        {.name = "Enter books and the program ends", .window = t.clock, .key = "Return", .then = programEnds()},
        // An open booking: book and quit clocks out, on the clock-out window.
        {.name = "the book-and-quit entry opens the clock-out window", .open = menu(t.bookQuitKey),
         .then = opens(t.clock), .backToMain = false},
        {.name = "after its countdown the program ends", .then = [](XSession& s) -> std::string {
             return s.ended(std::chrono::seconds(kCountdown + 20)) ? "" : "the program is still running";
         }},
        {.name = "the exit entry ends the program", .open = menu(t.exitKey), .then = programEnds()},
    };
    // The reports by their menu entries.
    for (auto [key, title] : {std::pair{t.dailyKey, t.daily}, std::pair{t.weekKey, t.week},
                              std::pair{t.monthKey, t.month}}) {
        rows.push_back({.name = "the menu opens the " + title, .open = report(key), .then = opens(title),
                        .backToMain = false});
        rows.push_back({.name = "Esc closes the " + title, .window = title, .key = "Escape", .then = closes(title)});
    }
    const std::vector<Row> rest = {
        {.name = "the menu opens the attendance list", .open = report(t.attendanceKey), .then = opens(t.attendance),
         .backToMain = false},
        {.name = "Esc hands the focus to the main window", .window = t.attendance, .key = "Escape",
         .then = focusBackInMain(main, t.attendance), .backToMain = false},
        {.name = "its close box closes it", .window = t.attendance, .key = "alt+F4", .then = closes(t.attendance)},
        // The appointment overview: Enter prints from any control.
        {.name = "the menu opens the appointment overview in its period", .open = report(t.overviewKey),
         .then = all({opens(t.overview), focusOn("field", t.period)}), .backToMain = false},
        {.name = "Tab moves on, visibly", .window = t.overview, .key = "Tab",
         .then = all({focusShown(), stays(t.overview)}), .backToMain = false},
        {.name = "Enter prints: nothing to print, a box says so", .window = t.overview, .key = "Return",
         .then = openTimes(t.overview, 2), .backToMain = false},
        {.name = "Enter closes the box, the overview stays", .window = t.overview, .key = "Return",
         .then = all({openTimes(t.overview, 1), focusVisibleIn(t.overview)}), .backToMain = false},
        {.name = "Tab reaches the employee button", .open = tabTo("button", t.everyone), .window = t.overview,
         .then = focusShown("button", t.everyone), .backToMain = false},
        {.name = "the blank on it opens the employee choice", .window = t.overview, .kind = "button",
         .control = t.everyone, .key = "space", .then = all({opens(t.choice), focusVisibleIn(t.choice)}),
         .backToMain = false},
        {.name = "Esc closes the choice, back in the overview", .window = t.choice, .key = "Escape",
         .then = all({closes(t.choice, t.overview), focusOn("button", t.everyone)}), .backToMain = false},
        {.name = "Esc closes the overview", .window = t.overview, .key = "Escape", .then = closes(t.overview)},
        // The help menu.
        {.name = "the help entry opens the help at the main window's page", .open = helpMenu,
         .then = showsHelp(t.mainHelp), .backToMain = false},
        {.name = "Esc closes the help", .window = "PYX-Hilfe", .key = "Escape", .then = closes("PYX-Hilfe")},
        // A help asked for from a window low on the screen opens wholly on it.
        {.name = "with the main window low on the screen F1 opens the help on the screen",
         .open = [main](XSession& s) {
             s.x("search --onlyvisible --name " + shellQuoted(main) + " windowmove --sync 40 880");
         },
         .window = main, .key = "F1", .then = all({showsHelp(t.mainHelp), wholeOnScreen("PYX-Hilfe")}),
         .backToMain = false},
        {.name = "Esc closes that help", .window = "PYX-Hilfe", .key = "Escape", .then = closes("PYX-Hilfe")},
        {.name = "the about entry opens the about box on its OK", .open = aboutBox,
         .then = all({opens(t.about), focusOn("button", "OK")}), .backToMain = false},
        {.name = "Enter closes it", .window = t.about, .key = "Return", .then = closes(t.about)},
        {.name = "the about box again", .open = aboutBox, .then = opens(t.about), .backToMain = false},
        {.name = "Esc closes it", .window = t.about, .key = "Escape", .then = closes(t.about)},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

TEST_F(KeyTables, MainMenuEntries) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    countdownOf(data, kCountdown);
    loginAs(staff.front().id, staff.front().password);
    run("main menu", menuRows(kGerman));
}

TEST_F(KeyTables, MainMenuEntriesInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    countdownOf(data, kCountdown);
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("main menu EN", menuRows(kEnglish));
}

// ---- The toolbar --------------------------------------------------------------------

// A click on a button of the main window's toolbar, by its place in the bar.
Action toolbar(int x) {
    return [x](XSession& s) {
        s.activate(s.mainTitle);
        s.clickIn(s.mainTitle, x, 46);
    };
}

// The buttons' places for an employee with every right at level 1: the
// project report and the new message are left out without a gap.
struct Bar {
    int tasks = 27, daily = 82, week = 131, month = 179, journal = 227, attendance = 282, request = 337,
        monitors = 385, login = 439;
};

std::vector<Row> toolbarRows(const MoreTexts& t) {
    const Bar b;
    const std::string main = t.main;
    const std::string monitors = "Anzahl Monitore";
    std::vector<Row> rows = {
        {.name = "the first button does nothing", .open = toolbar(b.tasks), .then = stays(main)},
    };
    // The report windows take the focus themselves; their keys go to the window.
    for (auto [x, title] : {std::pair{b.daily, t.daily}, std::pair{b.week, t.week}, std::pair{b.month, t.month}}) {
        rows.push_back({.name = "the button opens the " + title, .open = toolbar(x), .then = opens(title),
                        .backToMain = false});
        rows.push_back({.name = "Esc closes the " + title, .window = title, .key = "Escape", .then = closes(title)});
    }
    const std::vector<Row> rest = {
        {.name = "the button opens the booking journal of the user", .open = toolbar(b.journal),
         .then = all({opens(t.journal), focusVisibleIn(t.journal)}), .backToMain = false},
        {.name = "Tab moves on, visibly", .window = t.journal, .key = "Tab",
         .then = all({focusShown(), stays(t.journal)}), .backToMain = false},
        {.name = "Esc closes the journal", .window = t.journal, .key = "Escape", .then = closes(t.journal)},
        {.name = "the button opens the attendance list", .open = toolbar(b.attendance), .then = opens(t.attendance),
         .backToMain = false},
        {.name = "Esc hands the focus to the main window", .window = t.attendance, .key = "Escape",
         .then = focusBackInMain(main, t.attendance), .backToMain = false},
        {.name = "its close box closes it", .window = t.attendance, .key = "alt+F4", .then = closes(t.attendance)},
        {.name = "the button opens the new request", .open = toolbar(b.request),
         .then = all({opens(t.request), focusVisibleIn(t.request)}), .backToMain = false},
        {.name = "Tab moves on, visibly", .window = t.request, .key = "Tab",
         .then = all({focusShown(), stays(t.request)}), .backToMain = false},
        {.name = "Esc closes the request", .window = t.request, .key = "Escape", .then = closes(t.request)},
        {.name = "the button shows the monitors on its OK", .open = toolbar(b.monitors),
         .then = all({opens(monitors), focusOn("button", "OK")}), .backToMain = false},
        {.name = "Enter closes the box", .window = monitors, .key = "Return", .then = closes(monitors)},
        {.name = "the padlock opens the login in the password", .open = toolbar(b.login),
         .then = all({opens(t.login), focusOn("field", t.password)}), .backToMain = false},
        {.name = "Esc cancels the change of user", .window = t.login, .key = "Escape", .then = closes(t.login)},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

TEST_F(KeyTables, MainToolbar) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    loginAs(staff.front().id, staff.front().password);
    run("toolbar", toolbarRows(kGerman));
}

TEST_F(KeyTables, MainToolbarInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("toolbar EN", toolbarRows(kEnglish));
}

// ---- The supervisor's buttons -------------------------------------------------------

struct ChoiceTexts {
    std::string reports;  // the reports menu's hot key
    std::string project, projectFilled, journalKey, journal, transferKey, transfer, monthlyKey, monthly;
    std::string message, everyone, choice;
};

const ChoiceTexts kGermanChoice = {"alt+b", "bericht", "bericht", "b", "Buchungsprotokoll", "k",
                                   "Umbuchungsliste", "o", "Monatsanwesenheitsliste", "Nachricht",
                                   "Alle Mitarbeiter", "Mitarbeiter auswählen"};
const ChoiceTexts kEnglishChoice = {"alt+r", "Project report", "per subject", "b", "Booking journal", "c",
                                    "transfer list", "l", "Monthly attendance list", "Nachricht",
                                    "All employees", "Choose employees"};

// The supervisor has every button: the project report and the new message
// stand in the bar as well.
constexpr int kProjectButton = 281, kMessageButton = 433;

// A report dialog's button for the employees opens the employee choice; Esc
// there goes back to the dialog (the common parameter dialog moves on to its
// date), Esc in the dialog back to the main window.
void choiceRows(std::vector<Row>& rows, const std::string& what, Action open, const std::string& opened,
                const std::string& title, const ChoiceTexts& t) {
    rows.push_back({.name = "the " + what + " opens", .open = open, .then = opens(opened), .backToMain = false});
    rows.push_back({.name = "Tab reaches its employee button", .open = tabTo("button", t.everyone), .window = title,
                    .then = focusShown("button", t.everyone), .backToMain = false});
    rows.push_back({.name = "the blank on it opens the employee choice", .window = title, .kind = "button",
                    .control = t.everyone, .key = "space", .then = all({opens(t.choice), focusVisibleIn(t.choice)}),
                    .backToMain = false});
    rows.push_back({.name = "Esc closes the choice, back in the " + what, .window = t.choice, .key = "Escape",
                    .then = all({closes(t.choice, title), focusVisibleIn(title)}), .backToMain = false});
    rows.push_back({.name = "Esc closes the " + what, .window = title, .key = "Escape", .then = closes(title)});
}

std::vector<Row> supervisorRows(const std::string& main, const ChoiceTexts& t) {
    std::vector<Row> rows = {
        {.name = "the toolbar's button opens the new message", .open = toolbar(kMessageButton),
         .then = all({opens(t.message), focusVisibleIn(t.message)}), .backToMain = false},
        {.name = "Tab moves on, visibly", .window = t.message, .key = "Tab",
         .then = all({focusShown(), stays(t.message)}), .backToMain = false},
        {.name = "Esc closes the new message", .window = t.message, .key = "Escape", .then = closes(t.message, main)},
    };
    choiceRows(rows, "project report from the toolbar", toolbar(kProjectButton), t.project, t.projectFilled, t);
    rows.push_back({.name = "the menu opens the project report", .open = press({t.reports, "p"}),
                    .then = all({opens(t.project), focusShown()}), .backToMain = false});
    rows.push_back({.name = "Esc closes the project report", .window = t.project, .key = "Escape",
                    .then = closes(t.project, main)});
    choiceRows(rows, "booking journal", press({t.reports, t.journalKey}), t.journal, t.journal, t);
    choiceRows(rows, "transfer list", press({t.reports, t.transferKey}), t.transfer, t.transfer, t);
    choiceRows(rows, "monthly attendance list", press({t.reports, t.monthlyKey}), t.monthly, t.monthly, t);
    return rows;
}

TEST_F(KeyTables, SupervisorButtons) {
    loginAs("SUPV", kSupvPassword);
    run("supervisor buttons", supervisorRows(mainTitle, kGermanChoice));
}

TEST_F(KeyTables, SupervisorButtonsInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("supervisor buttons EN", supervisorRows(mainTitle, kEnglishChoice));
}

// ---- The report windows' own keys to further dialogs ------------------------------

struct ReportTexts {
    std::string daily, week, month, journal, choice;
};

const ReportTexts kGermanReports = {"Tagesbericht", "Wochenbericht", "Monatsbericht", "Buchungsprotokoll",
                                    "Mitarbeiter auswählen"};
const ReportTexts kEnglishReports = {"Daily report", "Week report", "Month report", "Booking journal",
                                     "Choose employees"};

// The hot key opens the report; the notice that the supervisor has no
// bookings there (a fresh data directory holds none) is put away with Enter.
Action openReport(std::string hot, std::string title) {
    return [hot, title](XSession& s) {
        s.activate(s.mainTitle);
        s.key(hot);
        if (!s.counted(title, 2, 10s)) return;  // the row's check tells what is open
        s.key("Return");
        s.counted(title, 1, 5s);
    };
}

std::vector<Row> reportWindowRows(const ReportTexts& t) {
    std::vector<Row> rows;
    for (auto [hot, title] : {std::pair{"F2", t.daily}, std::pair{"F3", t.week}, std::pair{"F4", t.month}}) {
        rows.push_back({.name = std::string(hot) + " opens the " + title, .open = openReport(hot, title),
                        .then = stays(title), .backToMain = false});
        rows.push_back({.name = "Ctrl+O opens the employee choice", .window = title, .key = "ctrl+o",
                        .then = all({opens(t.choice), focusVisibleIn(t.choice)}), .backToMain = false});
        rows.push_back({.name = "Esc closes the choice, back in the " + title, .window = t.choice, .key = "Escape",
                        .then = closes(t.choice, title), .backToMain = false});
        if (title == t.daily) {
            rows.push_back({.name = "Ctrl+P opens the booking journal of the day", .window = title, .key = "ctrl+p",
                            .then = all({opens(t.journal), focusVisibleIn(t.journal)}), .backToMain = false});
            rows.push_back({.name = "Esc closes the journal, back in the " + title, .window = t.journal,
                            .key = "Escape", .then = closes(t.journal, title), .backToMain = false});
        }
        rows.push_back({.name = "Esc closes the " + title, .window = title, .key = "Escape", .then = closes(title)});
    }
    return rows;
}

TEST_F(KeyTables, ReportWindowDialogs) {
    loginAs("SUPV", kSupvPassword);
    run("report window dialogs", reportWindowRows(kGermanReports));
}

TEST_F(KeyTables, ReportWindowDialogsInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("report window dialogs EN", reportWindowRows(kEnglishReports));
}

// ---- The list windows' Ctrl keys ----------------------------------------------------

struct ListTexts {
    std::vector<std::string> bookingsMenu, appointmentsMenu;
    std::string bookings, booking, appointments, choice, list;
};

const ListTexts kGermanLists = {{"alt+z", "z"}, {"alt+z", "t"}, "^Zeitbuchungen$", "Zeitbuchung bearbeiten",
                                "^Terminbuchungen$", "Mitarbeiter auswählen", "Terminliste"};
const ListTexts kEnglishLists = {{"alt+t", "b"}, {"alt+t", "a"}, "^Time bookings$", "Edit time booking",
                                 "^Appointment bookings$", "Choose employees", "Appointment list"};

// A Ctrl key pressed in the list opens the dialog once: when it is closed
// the list has the focus again, and no second copy follows.
void onceRows(std::vector<Row>& rows, const std::string& list, const std::string& what, const std::string& key,
              const std::string& title) {
    rows.push_back({.name = key + " in the list opens the " + what, .window = list, .key = key,
                    .then = all({opens(title), focusVisibleIn(title)}), .backToMain = false});
    rows.push_back({.name = "Esc closes the " + what + ", no second one follows", .window = title,
                    .key = "Escape", .then = all({closes(title, list), stays(list), noWindow(title)}),
                    .backToMain = false});
}

std::vector<Row> listRows(const ListTexts& t) {
    std::vector<Row> rows = {{.name = "the menu opens the time bookings", .open = press(t.bookingsMenu),
                              .then = opens(t.bookings), .backToMain = false}};
    onceRows(rows, t.bookings, "new booking", "ctrl+n", t.booking);
    onceRows(rows, t.bookings, "employee choice", "ctrl+o", t.choice);
    rows.push_back({.name = "Esc closes the time bookings", .window = t.bookings, .key = "Escape",
                    .then = closes(t.bookings)});
    rows.push_back({.name = "the menu opens the appointments", .open = press(t.appointmentsMenu),
                    .then = opens(t.appointments), .backToMain = false});
    onceRows(rows, t.appointments, "employee choice", "ctrl+o", t.choice);
    onceRows(rows, t.appointments, "appointment list", "ctrl+p", t.list);
    rows.push_back({.name = "Esc closes the appointments", .window = t.appointments, .key = "Escape",
                    .then = closes(t.appointments)});
    return rows;
}

TEST_F(KeyTables, ListWindowCtrlKeys) {
    supervisorWithSubjects();
    supervisorBookedToday();
    startLateToday();
    loginAs("SUPV", kSupvPassword);
    run("list windows", listRows(kGermanLists));
}

TEST_F(KeyTables, ListWindowCtrlKeysInEnglish) {
    supervisorWithSubjects();
    supervisorBookedToday();
    switchToEnglish();
    startLateToday();
    loginAs("SUPV", kSupvPassword);
    run("list windows EN", listRows(kEnglishLists));
}

}  // namespace
}  // namespace pyx::test::keys::more_table
