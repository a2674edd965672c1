// The dialogs that the windows of the main window open in turn from a
// button, a check box or a key of their own: the employee choices of the
// appointment generation and of the time-account protocol, the preview and
// design buttons of the appointment overview, the project report's
// evaluation, the booking info that the arrival dialog asks for and the
// daily report's calendar; in German and English.
#include "keytable.h"

namespace pyx::test::keys::callers_table {
namespace {

struct CallerTexts {
    std::vector<std::string> generationMenu, protocolMenu, overviewMenu;
    std::string generation, protocol, overview, project, projectFilled;
    std::string everyone, choice, preview, cancel, designer, evaluate, arrival, infoNow, info, daily;
    std::string choiceId, choiceSearch;  // the employee choice's first field and the button after it
    std::string infoOk;                  // the booking info's OK
};

const CallerTexts kGerman = {.generationMenu = {"alt+z", "v"},
                             .protocolMenu = {"alt+b", "i"},
                             .overviewMenu = {"alt+b", "Up", "Up", "Up", "Return"},
                             .generation = "^Terminbuchungen erzeugen$",
                             .protocol = "Individuelles Wertprotokoll",
                             .overview = "Terminübersicht",
                             .project = "bericht",
                             .projectFilled = "bericht",
                             .everyone = "Alle Mitarbeiter",
                             .choice = "Mitarbeiter auswählen",
                             .preview = "Vorschau",
                             .cancel = "Abbruch",
                             .designer = "Bericht gestalten - ",
                             .evaluate = "Auswerten",
                             .arrival = "Buchen in Echtzeit",
                             .infoNow = "Buchungsinfo jetzt eingeben",
                             .info = "Buchungsinfo eingeben",
                             .daily = "Tagesbericht",
                             .choiceId = "Benutzer-ID:",
                             .choiceSearch = "Suchen",
                             .infoOk = "Ok"};
const CallerTexts kEnglish = {.generationMenu = {"alt+t", "g"},
                              .protocolMenu = {"alt+r", "i"},
                              .overviewMenu = {"alt+r", "Up", "Up", "Up", "Return"},
                              .generation = "^Generate appointments$",
                              .protocol = "Individual time-account protocol",
                              .overview = "Appointment overview",
                              .project = "Project report",
                              .projectFilled = "per subject",
                              .everyone = "All employees",
                              .choice = "Choose employees",
                              .preview = "Preview",
                              .cancel = "Cancel",
                              .designer = "Design report - ",
                              .evaluate = "Evaluate",
                              .arrival = "Real-time booking",
                              .infoNow = "Enter booking info now",
                              .info = "booking info",
                              .daily = "Daily report",
                              .choiceId = "User id:",
                              .choiceSearch = "Search",
                              .infoOk = "OK"};

// The caller's control opens the dialog once with a visible focus on its
// first control, Tab moves it visibly to the next, Esc closes it and the
// caller has the focus again on the control that opened it.
void calledRows(std::vector<Row>& rows, const std::string& what, const std::string& caller, const Control& control,
                const std::string& press, const std::string& title, const Control& first, const Control& next) {
    rows.push_back({.name = press + " opens the " + what, .window = caller, .kind = control.kind,
                    .control = control.name, .key = press,
                    .then = all({opens(title), focusVisibleIn(title), focusOn(first)}), .backToMain = false});
    rows.push_back({.name = "Tab moves on in the " + what + ", visibly", .window = title, .key = "Tab",
                    .then = all({focusShown(), focusOn(next), stays(title)}), .backToMain = false});
    rows.push_back({.name = "Esc closes the " + what + ", back on the caller's control", .window = title,
                    .key = "Escape", .then = all({closes(title, caller), focusShown(control)}),
                    .backToMain = false});
}

// ---- The employee choices ---------------------------------------------------------

std::vector<Row> employeeRows(const CallerTexts& t) {
    std::vector<Row> rows = {
        {.name = "the menu opens the appointment generation", .open = press(t.generationMenu),
         .then = opens(t.generation), .backToMain = false},
        // The button stands before the period: Shift+Tab from the from-date.
        {.name = "Shift+Tab reaches the employee button", .window = t.generation, .kind = "field", .key = "shift+Tab",
         .then = focusShown("button", t.everyone), .backToMain = false},
    };
    const Control choiceId{"field", t.choiceId}, choiceSearch{"button", t.choiceSearch};
    calledRows(rows, "employee choice", t.generation, {"button", t.everyone}, "space", t.choice, choiceId,
               choiceSearch);
    rows.push_back({.name = "Esc closes the generation", .window = t.generation, .key = "Escape",
                    .then = closes(t.generation)});
    // The protocol's employee button shows a picture only: it follows the
    // period, whose box has no label either.
    const Control period{"combo", ""}, pictureButton{"button", ""};
    rows.push_back({.name = "the menu opens the time-account protocol in its period", .open = press(t.protocolMenu),
                    .then = all({opens(t.protocol), focusShown(period)}), .backToMain = false});
    rows.push_back({.name = "Tab reaches the employee button", .window = t.protocol, .kind = "combo", .key = "Tab",
                    .then = focusShown(pictureButton), .backToMain = false});
    calledRows(rows, "employee choice", t.protocol, pictureButton, "space", t.choice, choiceId, choiceSearch);
    rows.push_back({.name = "Esc closes the protocol", .window = t.protocol, .key = "Escape",
                    .then = closes(t.protocol)});
    return rows;
}

// The time-account protocol has its menu entry with [IWPLASU] in QVL.INI.
constexpr const char* kWithProtocol = "[IWPLASU]\r\n\r\n";

TEST_F(KeyTables, CalledEmployeeChoices) {
    supervisorWithSubjects();
    prependToStoredText("QVL.INI", kWithProtocol);
    loginAs("SUPV", kSupvPassword);
    run("called employee choices", employeeRows(kGerman));
}

TEST_F(KeyTables, CalledEmployeeChoicesInEnglish) {
    supervisorWithSubjects();
    prependToStoredText("QVL.INI", kWithProtocol);
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("called employee choices EN", employeeRows(kEnglish));
}

// ---- The booking info of the arrival ----------------------------------------------

std::vector<Row> bookingInfoRows(const CallerTexts& t, const std::string& main) {
    std::vector<Row> rows = {
        {.name = "Ctrl+N opens the arrival dialog", .open = press({}), .window = main, .key = "ctrl+n",
         .then = opens(t.arrival), .backToMain = false},
        {.name = "Tab after the subject reaches the booking-info check box",
         .open = [](XSession& s) { s.type("Kundenportal - T"); }, .window = t.arrival, .kind = "field",
         .key = "Tab", .then = focusShown("check", t.infoNow), .backToMain = false},
        {.name = "the blank ticks it, the dialog stays", .window = t.arrival, .kind = "check", .control = t.infoNow,
         .key = "space", .then = all({stays(t.arrival), focusShown("check", t.infoNow)}), .backToMain = false},
        {.name = "Enter books and opens the booking info", .window = t.arrival, .kind = "check",
         .control = t.infoNow, .key = "Return",
         .then = all({noWindow(t.arrival), opens(t.info), focusVisibleIn(t.info)}), .backToMain = false},
        {.name = "Tab moves on in the booking info, visibly", .window = t.info, .key = "Tab",
         .then = all({focusShown(), focusOn("button", t.infoOk), stays(t.info)}), .backToMain = false},
        {.name = "Esc closes the booking info, back in the main window", .window = t.info, .key = "Escape",
         .then = all({closes(t.info, main), noWindow(t.arrival)})},
    };
    return rows;
}

TEST_F(KeyTables, ArrivalBookingInfo) {
    supervisorWithSubjects();
    loginAs("SUPV", kSupvPassword);
    run("arrival booking info", bookingInfoRows(kGerman, mainTitle));
}

TEST_F(KeyTables, ArrivalBookingInfoInEnglish) {
    supervisorWithSubjects();
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("arrival booking info EN", bookingInfoRows(kEnglish, mainTitle));
}

// ---- The report buttons -----------------------------------------------------------

// Without appointments or bookings the button's job says so in a box over
// the dialog; Enter closes the box and the dialog has the focus again.
void noDataRows(std::vector<Row>& rows, const std::string& what, const std::string& dialog,
                const std::string& button, const std::string& press) {
    rows.push_back({.name = press + " on " + what + " says there is nothing", .window = dialog, .kind = "button",
                    .control = button, .key = press,
                    .then = all({openTimes(dialog, 2), focusOn("button", "OK")}), .backToMain = false});
    rows.push_back({.name = "Enter closes the box, the dialog has the focus", .window = dialog, .key = "Return",
                    .then = all({openTimes(dialog, 1), focusVisibleIn(dialog)}), .backToMain = false});
}

std::vector<Row> reportButtonRows(const CallerTexts& t, const std::string& main) {
    std::vector<Row> rows = {
        {.name = "the menu opens the appointment overview", .open = press(t.overviewMenu),
         .then = opens(t.overview), .backToMain = false},
        {.name = "Tab reaches the preview button", .open = tabTo("button", t.preview), .window = t.overview,
         .then = focusShown("button", t.preview), .backToMain = false},
    };
    noDataRows(rows, "the preview", t.overview, t.preview, "space");
    // Enter would print from any control: the blank presses the design
    // button, which shows a picture only.
    const Control designButton{"button", ""};
    rows.push_back({.name = "Tab reaches Cancel, Tab again the design button", .open = tabTo("button", t.cancel),
                    .window = t.overview, .kind = "button", .control = t.cancel, .key = "Tab",
                    .then = focusShown(designButton), .backToMain = false});
    // The designer's controls are named by their object names.
    calledRows(rows, "designer", t.overview, designButton, "space", t.designer, {"list", "llDeclList"},
               {"combo", "llFormat"});
    rows.push_back({.name = "Esc closes the overview", .window = t.overview, .key = "Escape",
                    .then = closes(t.overview)});
    rows.push_back({.name = "F5 opens the project report", .open = press({}), .window = main, .key = "F5",
                    .then = opens(t.project), .backToMain = false});
    rows.push_back({.name = "Tab reaches the evaluation", .open = tabTo("button", t.evaluate),
                    .window = t.projectFilled, .then = focusShown("button", t.evaluate), .backToMain = false});
    noDataRows(rows, "the evaluation", t.projectFilled, t.evaluate, "Return");
    rows.push_back({.name = "Esc closes the project report", .window = t.projectFilled, .key = "Escape",
                    .then = closes(t.projectFilled)});
    return rows;
}

TEST_F(KeyTables, ReportDialogCalls) {
    loginAs("SUPV", kSupvPassword);
    run("report dialog calls", reportButtonRows(kGerman, mainTitle));
}

TEST_F(KeyTables, ReportDialogCallsInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("report dialog calls EN", reportButtonRows(kEnglish, mainTitle));
}

// ---- The calendar of the daily report --------------------------------------------

// The focus is in the calendar, a pop-up without a title over the date
// field, and shows there.
Check focusInCalendar() {
    return [](XSession& s) -> std::string {
        if (XSession::waitFor(
                [&] {
                    const Focus f = s.focus();
                    return f.visible && f.window.empty() && f.name.find("calendar") != std::string::npos;
                },
                3s))
            return "";
        return "the focus is on " + XSession::describe(s.focus()) + ", not in the calendar";
    };
}

std::vector<Row> calendarRows(const CallerTexts& t, const std::string& main) {
    // The list is labelled with the day it shows, today; the date field has no label.
    const Check onTheList = focusOn("list", typedToday()), onTheDateField = focusOnUnnamed("field");
    return {
        {.name = "F2 opens the daily report", .open = press({}), .window = main, .key = "F2", .then = opens(t.daily),
         .backToMain = false},
        {.name = "Ctrl+F puts the cursor into the date field", .window = t.daily, .key = "ctrl+f",
         .then = onTheDateField, .backToMain = false},
        {.name = "F4 opens the calendar with the focus in it", .window = t.daily, .kind = "field", .key = "F4",
         .then = focusInCalendar(), .backToMain = false},
        {.name = "Tab keeps the focus in the calendar, visibly", .key = "Tab", .then = focusInCalendar(),
         .backToMain = false},
        {.name = "Esc closes the calendar, back in the date field", .key = "Escape",
         .then = all({onTheDateField, stays(t.daily)}), .backToMain = false},
        {.name = "Esc closes the daily report", .window = t.daily, .key = "Escape", .then = closes(t.daily)},
        {.name = "F2 opens the daily report again", .open = press({}), .window = main, .key = "F2",
         .then = all({opens(t.daily), onTheList}), .backToMain = false},
        // Tab leaves the list as in the other list windows, so the date
        // field and its calendar are reached by Tab as well.
        {.name = "list: Tab leaves the list for the date field", .window = t.daily, .kind = "list", .key = "Tab",
         .then = all({onTheDateField, stays(t.daily)}), .backToMain = false},
        {.name = "F4 in the date field reached by Tab opens the calendar", .window = t.daily, .kind = "field",
         .key = "F4", .then = focusInCalendar(), .backToMain = false},
        {.name = "Esc closes that calendar, back in the date field", .key = "Escape",
         .then = all({onTheDateField, stays(t.daily)}), .backToMain = false},
        {.name = "date field: Enter shows the day and goes back to the list", .window = t.daily, .kind = "field",
         .key = "Return", .then = all({onTheList, stays(t.daily)}), .backToMain = false},
        {.name = "list: Tab goes to the date field once more", .window = t.daily, .kind = "list", .key = "Tab",
         .then = all({onTheDateField, stays(t.daily)}), .backToMain = false},
        {.name = "date field: Shift+Tab comes back to the list", .window = t.daily, .kind = "field",
         .key = "shift+Tab", .then = all({onTheList, stays(t.daily)}), .backToMain = false},
        {.name = "Esc in the list then closes the daily report", .window = t.daily, .kind = "list", .key = "Escape",
         .then = closes(t.daily)},
    };
}

TEST_F(KeyTables, DailyReportCalendar) {
    loginAs("SUPV", kSupvPassword);
    run("daily report calendar", calendarRows(kGerman, mainTitle));
}

TEST_F(KeyTables, DailyReportCalendarInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("daily report calendar EN", calendarRows(kEnglish, mainTitle));
}

}  // namespace
}  // namespace pyx::test::keys::callers_table
