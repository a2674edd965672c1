// The keys of the windows and dialogs of the reports, master-data, settings
// and data-exchange menus that other tables leave out, in German and English.
#include <sys/wait.h>

#include "keytable.h"

namespace pyx::test::keys::rest_table {
namespace {

// The focus has left the entry fields: the typed date was taken.
Check leftTheField(std::string window) {
    return [window](XSession& s) -> std::string {
        if (XSession::waitFor([&] { return s.focus().kind != "field"; }, 3s)) return stays(window)(s);
        return "the focus stays in " + XSession::describe(s.focus());
    };
}

struct ReportTitles {
    std::string main, daily, week, month;
};

// The rows of the three report windows' date fields, for the titles of a
// language, with a day the logged-in user booked.
std::vector<Row> dateFieldRows(const ReportTitles& t, const std::string& day) {
    // The date fields have no label; the daily report's list is labelled with the day it shows.
    const Check onTheDateField = focusOnUnnamed("field");
    std::vector<Row> rows = {
        {.name = "F2 opens the daily report", .open = press({}), .window = t.main, .key = "F2",
         .then = opens(t.daily), .backToMain = false},
        {.name = "Ctrl+F puts the cursor into the date field", .window = t.daily, .key = "ctrl+f",
         .then = onTheDateField, .backToMain = false},
        {.name = "a date is typed", .window = t.daily, .kind = "field", .key = "type:" + day,
         .then = onTheDateField, .backToMain = false},
        {.name = "Enter shows the day and goes back to the list", .window = t.daily, .kind = "field",
         .key = "Return", .then = all({focusOn("list", day), stays(t.daily)}), .backToMain = false},
        {.name = "Esc closes the daily report", .window = t.daily, .key = "Escape", .then = closes(t.daily)},
    };
    for (auto [hot, title] : {std::pair{"F3", t.week}, std::pair{"F4", t.month}}) {
        for (const char* confirm : {"Return", "Tab"}) {
            rows.push_back({.name = std::string(hot) + " opens the " + title, .open = press({}), .window = t.main,
                            .key = hot, .then = opens(title), .backToMain = false});
            rows.push_back({.name = "Ctrl+F puts the cursor into the date field", .window = title, .key = "ctrl+f",
                            .then = onTheDateField, .backToMain = false});
            rows.push_back({.name = "a date is typed", .window = title, .kind = "field", .key = "type:" + day,
                            .then = onTheDateField, .backToMain = false});
            rows.push_back({.name = std::string(confirm) + " takes the date", .window = title, .kind = "field",
                            .key = confirm, .then = leftTheField(title), .backToMain = false});
            rows.push_back({.name = "Esc closes the " + title, .window = title, .key = "Escape",
                            .then = closes(title)});
        }
    }
    return rows;
}

TEST_F(KeyTables, ReportDateFields) {
    const auto staff = generateOrganisation(data, 3, 2);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    const std::string day = lastWorkingDay(data, staff.front().id);
    ASSERT_FALSE(day.empty()) << "pyxgen booked nothing for " << staff.front().id;
    loginAs(staff.front().id, staff.front().password);
    run("report date fields", dateFieldRows({mainTitle, "Tagesbericht", "Wochenbericht", "Monatsbericht"}, day));
}

// The same for a user of an English installation (the language of the
// settings text PYX.INI).
TEST_F(KeyTables, ReportDateFieldsInEnglish) {
    const auto staff = generateOrganisation(data, 3, 2);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    const std::string day = lastWorkingDay(data, staff.front().id);
    ASSERT_FALSE(day.empty()) << "pyxgen booked nothing for " << staff.front().id;
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("report date fields EN", dateFieldRows({mainTitle, "Daily report", "Week report", "Month report"}, day));
}

// The supervisor of a fresh data directory (no waiting request at login).
struct DialogTexts {
    // The project report's title, and a part of it once the report is
    // filled: then it names the report kind.
    std::string reportsMenu, transferKey, transfer, cancel, project, projectFilled, quit;
    // The label of the from-date and the title of the box that refuses a date.
    std::string period, refusal;
};

// The box that says why a date was refused stands over the dialog and has
// the keys: its Ok has the focus, visibly.
Check refusalOver(std::string title) {
    return [title](XSession& s) -> std::string {
        if (XSession::waitFor(
                [&] {
                    const Focus f = s.focus();
                    return f.visible && f.kind == "button" && f.name == "Ok" && f.window.find(title) != std::string::npos;
                },
                3s))
            return "";
        return "the focus is on " + XSession::describe(s.focus()) + ", not on the Ok of the box \"" + title + "\"";
    };
}

std::vector<Row> reportButtonRows(const std::string& main, const DialogTexts& t) {
    return {
        {.name = "the transfer list opens from the reports menu", .open = press({t.reportsMenu, t.transferKey}),
         .then = opens(t.transfer), .backToMain = false},
        {.name = "Tab reaches Cancel", .open = tabTo("button", t.cancel), .window = t.transfer,
         .then = focusOn("button", t.cancel), .backToMain = false},
        {.name = "Enter on the focused Cancel closes the transfer list", .window = t.transfer,
         .kind = "button", .control = t.cancel, .key = "Return", .then = closes(t.transfer)},
        {.name = "F5 opens the project report", .open = press({}), .window = main, .key = "F5",
         .then = opens(t.project), .backToMain = false},
        {.name = "Tab reaches Quit", .open = tabTo("button", t.quit), .window = t.projectFilled,
         .then = focusOn("button", t.quit), .backToMain = false},
        {.name = "Enter on the focused Quit closes the project report", .window = t.projectFilled,
         .kind = "button", .control = t.quit, .key = "Return", .then = closes(t.projectFilled)},
        {.name = "F5 opens the project report again", .open = press({}), .window = main, .key = "F5",
         .then = opens(t.project), .backToMain = false},
        {.name = "Esc closes the project report", .window = t.project, .key = "Escape", .then = closes(t.project)},
        {.name = "F5 opens the project report once more", .open = press({}), .window = main, .key = "F5",
         .then = opens(t.project), .backToMain = false},
        // A from-date after the period is refused with a box over the
        // report (a modal dialog): the user reads it and answers it.
        {.name = "Tab reaches the from-date", .open = tabTo("field", t.period), .window = t.projectFilled,
         .then = focusOn("field", t.period), .backToMain = false},
        {.name = "a from-date after the period is typed", .window = t.projectFilled, .kind = "field", .control = t.period,
         .key = "type:" + typedDate(xb::addDays(xb::today(), 800)), .then = focusOn("field", t.period),
         .backToMain = false},
        {.name = "Tab: the refusal comes over the report with the keys", .key = "Tab",
         .then = refusalOver(t.refusal), .backToMain = false},
        {.name = "Enter on its Ok closes it, back in the report", .key = "Return",
         .then = all({answeredWith(t.refusal, "Ok"), focusVisibleIn(t.projectFilled), stays(t.projectFilled)}),
         .backToMain = false},
        {.name = "Esc then closes the project report", .window = t.projectFilled, .key = "Escape",
         .then = closes(t.projectFilled)},
    };
}

TEST_F(KeyTables, ButtonsOfTheReportDialogs) {
    loginAs("SUPV", kSupvPassword);
    run("report dialog buttons",
        reportButtonRows(mainTitle, {"alt+b", "k", "Umbuchungsliste", "Abbruch", "bericht", "bericht", "Beenden",
                                     "Zeitraum", "Projektbericht"}));
}

TEST_F(KeyTables, ButtonsOfTheReportDialogsInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("report dialog buttons EN",
        reportButtonRows(mainTitle, {"alt+r", "c", "transfer list", "Cancel", "Project report", "per subject", "Quit",
                                     "Period", "Project report"}));
}

// The definition-text editor of the options' technical page has no buttons:
// Esc closes it as its close box does (the text unchanged: no question).
std::vector<Row> editorRows(const std::vector<std::string>& menu, const std::string& options,
                            const std::string& editor, const std::string& main) {
    return {
        {.name = "the options open from the settings menu", .open = press(menu), .then = opens(options),
         .backToMain = false},
        {.name = "the button of the user export text opens the editor",
         .open = [](XSession& s) {
             s.clickAt(679, 262);  // the tab of the technical page
             s.clickAt(831, 360);  // the user export text
         },
         .then = opens(editor), .backToMain = false},
        {.name = "Esc closes the editor", .window = editor, .kind = "text", .key = "Escape",
         .then = closes(editor, options), .backToMain = false},
        {.name = "Esc closes the options", .window = options, .key = "Escape", .then = closes(options, main)},
    };
}

TEST_F(KeyTables, DefinitionTextEditor) {
    loginAs("SUPV", kSupvPassword);
    run("definition-text editor", editorRows({"alt+e", "o"}, "Optionen", "Mitarbeiter Export", mainTitle));
}

TEST_F(KeyTables, DefinitionTextEditorInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("definition-text editor EN", editorRows({"alt+s", "o"}, "Options", "Employees Export", mainTitle));
}

// The maintenance run ends the program; once the run is over Esc ends it as
// the close box does (exit code 98). Esc is pressed until the run is over.
std::vector<Row> reorganisationRows(const std::string& menu, const std::string& title, const std::string& help) {
    return {
        {.name = "the reorganisation opens from the data-exchange menu", .open = press({menu, "r"}),
         .then = opens(title), .backToMain = false},
        {.name = "F1 shows the reorganisation's help page", .window = title, .key = "F1", .then = showsHelp(help),
         .backToMain = false},
        {.name = "Esc closes the help, back in the reorganisation", .window = "PYX-Hilfe", .key = "Escape",
         .then = closes("PYX-Hilfe", title), .backToMain = false},
        {.name = "Esc after the run ends the program with 98", .window = title,
         .then = [title](XSession& s) -> std::string {
             for (int i = 0; i < 40 && !s.ended(std::chrono::milliseconds(500)); ++i) {
                 s.activate(title);
                 s.key("Escape");
             }
             if (s.status < 0) return "the program did not end";
             if (!WIFEXITED(s.status) || WEXITSTATUS(s.status) != 98)
                 return "the program ended with status " + std::to_string(s.status);
             return "";
         },
         .backToMain = false},
    };
}

TEST_F(KeyTables, ReorganisationEnds) {
    loginAs("SUPV", kSupvPassword);
    run("reorganisation", reorganisationRows("alt+d", "reorganisieren", "Tabellen reorganisieren"));
}

TEST_F(KeyTables, ReorganisationEndsInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("reorganisation EN", reorganisationRows("alt+x", "Reorganise", "Reorganise tables"));
}

}  // namespace
}  // namespace pyx::test::keys::rest_table
