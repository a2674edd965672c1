// The keys of the report windows' print choice and preview, the parameter
// dialogs of the reports menu, the attendance list and the windows of the
// data-exchange menu, in German and English.
#include "keytable.h"

namespace pyx::test::keys::reports_table {
namespace {

// The texts a table needs, in the language of the installation.
struct Texts {
    // Window titles and button labels. The row builders take them from here, so each table is
    // written once and run with german() or english().
    std::string week, month, print, cancel;
    std::string preview;  // the preview's title begins so; the print run's progress is titled without the dash
    std::string reports, data;  // the menus' hot keys
    // Each key goes with the title after it, and is sent after the hot key of its menu. The same
    // letter can therefore stand in two menus: "i" is the protocol under reports and the booking
    // import under data.
    std::string monthlyKey, monthly, transferKey, transfer, journalKey, journal, protocolKey, protocol;
    std::string openKey, open, importKey, import, appointmentsKey, appointments, attendance;
    // cancel and abort are two texts because the German dialogs differ, "Abbruch" in the report
    // dialogs and "Abbrechen" in the export; in English both are "Cancel".
    std::string ok, abort, previewButton, presentOnly, restriction, everyone;
    std::string exchangeHelp;  // the data exchange's help page
    std::string openHelp;      // the open-bookings check's help page
};

// The initialisers have to keep the order in which Texts declares its fields. One that is left out
// compiles and is simply empty, so a new field needs its text in both functions.
Texts german() {
    return {.week = "Wochenbericht", .month = "Monatsbericht", .print = "Drucken", .cancel = "Abbruch",
            .preview = "Vorschau - ", .reports = "alt+b", .data = "alt+d", .monthlyKey = "o",
            .monthly = "Monatsanwesenheitsliste", .transferKey = "k", .transfer = "Umbuchungsliste",
            .journalKey = "b", .journal = "Buchungsprotokoll", .protocolKey = "i",
            .protocol = "Individuelles Wertprotokoll", .openKey = "o", .open = "Offene Buchungen",
            .importKey = "i", .import = "Zeitbuchungen importieren", .appointmentsKey = "t",
            .appointments = "Terminbuchungen importieren", .attendance = "Anwesenheitsliste", .ok = "OK",
            .abort = "Abbrechen", .previewButton = "Vorschau", .presentOnly = "Nur Anwesende",
            .restriction = "Einschränkung", .everyone = "Alle Mitarbeiter",
            .exchangeHelp = "Datenaustausch: Import und Export", .openHelp = "Offene Buchungen prüfen"};
}
// The hot keys are not those of german(): alt+d opens the data exchange there, but the master data
// in English, where the data exchange has alt+x.
Texts english() {
    return {.week = "Week report", .month = "Month report", .print = "Print", .cancel = "Cancel",
            .preview = "Preview - ", .reports = "alt+r", .data = "alt+x", .monthlyKey = "l",
            .monthly = "Monthly attendance list", .transferKey = "c", .transfer = "transfer list",
            .journalKey = "b", .journal = "Booking journal", .protocolKey = "i",
            .protocol = "Individual time-account protocol", .openKey = "o", .open = "open bookings",
            .importKey = "i", .import = "Import time bookings", .appointmentsKey = "a",
            .appointments = "Import appointment bookings", .attendance = "Attendance list", .ok = "OK",
            .abort = "Cancel", .previewButton = "Preview", .presentOnly = "Present only",
            .restriction = "Restriction", .everyone = "All employees",
            .exchangeHelp = "Data exchange: import and export", .openHelp = "Check open bookings"};
}

// Exactly n windows with that title are open (a report window and the
// question or notice over it share the report's name).
Check windowsOpen(std::string title, int n) {
    return [title, n](XSession& s) -> std::string {
        // Waits up to ten seconds for the count to be right; a timeout reports how many windows
        // there are instead.
        if (!s.counted(title, n, 10s)) return std::to_string(s.count(title)) + " windows \"" + title + "\" open";
        s.settle();
        // Counted a second time after things have settled, because the first match may be passing.
        // With n = 1, a notice that opens a moment later makes it 2 and fails the check.
        if (const int now = s.count(title); now != n) return std::to_string(now) + " windows \"" + title + "\" open";
        return "";
    };
}

// The focus is on some control of the active window that shows it.
Check focusOnAControl() {
    return [](XSession& s) -> std::string {
        // An empty kind and "none" both mean that no control has the focus. The condition is
        // polled for three seconds, since the focus may arrive after the window does.
        if (XSession::waitFor([&] { const auto f = s.focus(); return f.drawn && !f.kind.empty() && f.kind != "none"; },
                              3s))
            return "";
        return "the focus is on " + XSession::describe(s.focus());
    };
}

// ---- The week and month windows of a user without bookings ------------------------

std::vector<Row> noBookingRows(const std::string& main, const Texts& t) {
    // Both reports go through the same three steps: open with the notice, close the notice, close
    // the window. Each pass ends with its report closed, so the next hot key starts from the main
    // window.
    std::vector<Row> rows;
    for (auto [hot, title] : {std::pair{"F3", t.week}, std::pair{"F4", t.month}}) {
        // Two windows are expected because the notice bears the report's title as well.
        rows.push_back({.name = std::string(hot) + " opens the " + title + " with its notice", .open = press({}),
                        .window = main, .key = hot, .then = windowsOpen(title, 2), .backToMain = false});
        // The count has to fall from 2 to exactly 1. If the one Enter reached both windows, the
        // report would close too and the count would be 0.
        rows.push_back({.name = "Enter closes the notice once, the window stays",
                        .window = title,
                        .key = "Return",
                        .then = all({windowsOpen(title, 1), stays(title)}),
                        .backToMain = false});
        rows.push_back({.name = "Esc closes the " + title, .window = title, .key = "Escape", .then = closes(title)});
    }
    return rows;
}

TEST_F(KeyTables, ReportsWithoutBookings) {
    // This user has no bookings here, which is what brings up the notice that the rows count on.
    loginAs("SUPV", kSupvPassword);
    run("reports without bookings", noBookingRows(mainTitle, german()));
}

TEST_F(KeyTables, ReportsWithoutBookingsInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("reports without bookings EN", noBookingRows(mainTitle, english()));
}

// ---- The print choice and the preview ---------------------------------------------

std::vector<Row> printChoiceRows(const std::string& main, const Texts& t) {
    // The rows need a user with bookings in this week and month. Otherwise a notice lies over the
    // report, and the window counts below are off by one.
    std::vector<Row> rows;
    for (auto [hot, title] : {std::pair{"F3", t.week}, std::pair{"F4", t.month}}) {
        // Builds a row for a key sent to the report's title, which the print choice shares. title
        // is captured by value, the rest by reference, which is enough because the lambda is used
        // only inside this pass of the loop.
        auto choice = [&, title](const std::string& what, const std::string& key, Check then) {
            return Row{.name = what, .window = title, .key = key, .then = then, .backToMain = false};
        };
        rows.push_back({.name = std::string(hot) + " opens the " + title, .open = press({}), .window = main,
                        .key = hot, .then = opens(title), .backToMain = false});
        // The print choice has the report's title, so it shows as a second window of that name,
        // and the focused button tells that it is ready for keys.
        rows.push_back(choice("Ctrl+P opens the print choice with the focus on " + t.print, "ctrl+p",
                              all({windowsOpen(title, 2), focusShown("button", t.print)})));
        // The choice window's buttons go by the arrows; any other key keeps the focus where it is.
        rows.push_back(choice("Tab keeps the focus on " + t.print, "Tab",
                              all({focusOn("button", t.print), windowsOpen(title, 2)})));
        rows.push_back(choice("Right moves to " + t.cancel, "Right", focusOn("button", t.cancel)));
        // The count going from 2 to 1 shows that the choice has closed, and stays that the report
        // under it has not.
        rows.push_back(choice("Enter on " + t.cancel + " closes the choice", "Return",
                              all({windowsOpen(title, 1), stays(title)})));
        // The choice was left with the focus on the cancel button; opened again it has to start on
        // the print button, not where it was left.
        rows.push_back(choice("Ctrl+P opens the choice again", "ctrl+p",
                              all({windowsOpen(title, 2), focusShown("button", t.print)})));
        rows.push_back(choice("Esc cancels the choice", "Escape", all({windowsOpen(title, 1), stays(title)})));
        // Opened once more because the row before closed it; from here the choice is confirmed
        // instead of cancelled.
        rows.push_back(choice("Ctrl+P opens the choice a third time", "ctrl+p",
                              all({windowsOpen(title, 2), focusShown("button", t.print)})));
        // Enter acts on the button with the focus. It prints only because the choice has just been
        // opened and no arrow key was sent.
        rows.push_back(choice("Enter on " + t.print + " shows the preview", "Return", opens(t.preview)));
        rows.push_back({.name = "Tab in the preview lands on a visible control", .window = t.preview, .key = "Tab",
                        .then = focusOnAControl(), .backToMain = false});
        // The window manager may hand the focus to the report window under
        // the preview (it does so when the print run's box closes late): the
        // keys still reach the preview.
        rows.push_back({.name = "Esc closes the preview after the " + title + " under it was activated",
                        .open =
                            [title, t](XSession& s) {
                                // Without --sync: the program hands the focus on at once. The
                                // report window's activation reaches the program as a focus
                                // report; the focus is back in the preview once it says so.
                                const int before = s.focusReports();
                                // The title is quoted because it becomes part of a command line:
                                // "Week report" would otherwise fall apart into two arguments.
                                s.x("search --onlyvisible --name " + shellQuoted(title) + " windowactivate");
                                // The count of reports was taken before the activation. Taken
                                // afterwards, it could already include the report awaited here,
                                // and the wait would miss it.
                                s.focusReported(before);
                                // rfind with position 0 tests whether the title begins with the
                                // preview's text. This wait only sets the pace; whether Esc
                                // reached the preview is decided by the row's closing check.
                                XSession::waitFor([&] { return s.focus().window.rfind(t.preview, 0) == 0; }, 10s);
                            },
                        .key = "Escape",
                        .then = closes(t.preview, title),
                        .backToMain = false});
        // The preview was closed back to the report, so the report is still open and has to go
        // before the next pass starts from the main window.
        rows.push_back({.name = "Esc closes the " + title, .window = title, .key = "Escape", .then = closes(title)});
    }
    return rows;
}

TEST_F(KeyTables, PrintChoiceAndPreview) {
    const auto staff = generateOrganisation(data, 3, 2);
    // front() on an empty list is undefined, so the test ends here if no employees were made.
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    // Bookings for the current week and month let F3 and F4 open the reports without the notice
    // that noBookingRows deals with.
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    // The login has to be that of the employee who was given the bookings, not just of anyone on
    // the staff.
    loginAs(staff.front().id, staff.front().password);
    run("print choice", printChoiceRows(mainTitle, german()));
}

// The same preparation as in the German test, with the language switched before the login so that
// the titles match english().
TEST_F(KeyTables, PrintChoiceAndPreviewInEnglish) {
    const auto staff = generateOrganisation(data, 3, 2);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("print choice EN", printChoiceRows(mainTitle, english()));
}

// ---- The dialogs of the reports menu ----------------------------------------------

// A dialog from a menu entry: it opens with the focus on a visible control,
// Tab moves it to another visible one, Esc cancels; opened again, Space on
// its cancel button closes it; opened a third time, Enter confirms it and
// the rows after follow.
void dialogRows(std::vector<Row>& rows, const std::string& what, std::vector<std::string> menu,
                const std::string& title, const std::string& cancel, const std::string& under,
                Check afterEnter, std::vector<Row> after = {}) {
    // The dialog is opened three times, since each way of leaving it, Esc, the cancel button and
    // Enter, closes it or changes its state. The caller has to start from the window under, where
    // the menu keys work.
    rows.push_back({.name = "the menu opens the " + what, .open = press(menu), .then = opens(title),
                    .backToMain = false});
    rows.push_back({.name = "the focus is on a visible control", .window = title,
                    .then = focusOnAControl(),
                    .backToMain = false});
    rows.push_back({.name = "Tab moves the focus, visibly", .window = title, .key = "Tab",
                    .then = all({focusOnAControl(), stays(title)}),
                    .backToMain = false});
    // The second argument names the window that is to be in front afterwards, so a dialog that
    // closes into the wrong window fails as well.
    rows.push_back({.name = "Esc closes the " + what, .window = title, .key = "Escape",
                    .then = closes(title, under)});
    rows.push_back({.name = "the menu opens the " + what + " again", .open = press(menu), .then = opens(title),
                    .backToMain = false});
    // The button is reached with Tab rather than clicked, which also proves that it is part of the
    // dialog's Tab order.
    rows.push_back({.name = "Tab reaches " + cancel, .open = tabTo("button", cancel), .window = title,
                    .then = focusOn("button", cancel), .backToMain = false});
    rows.push_back({.name = "Space on the focused " + cancel + " closes the " + what, .window = title,
                    .kind = "button", .control = cancel, .key = "space", .then = closes(title, under)});
    rows.push_back({.name = "the menu opens the " + what + " a third time", .open = press(menu),
                    .then = opens(title), .backToMain = false});
    // Rows in after carry on from what Enter left open, so going back to the main window is held
    // off for them. The monthly list has two such rows and gives false; the transfer list has none
    // and gives true.
    rows.push_back({.name = "Enter confirms the " + what, .window = title, .key = "Return", .then = afterEnter,
                    .backToMain = after.empty()});
    // The last row of after ends the group. It should leave backToMain at its default or close the
    // dialog, because the next group starts with menu keys again.
    rows.insert(rows.end(), after.begin(), after.end());
}

std::vector<Row> reportDialogRows(const std::string& main, const Texts& t) {
    // In the monthly list the count cannot tell the print choice from the dialog, as it is 1 for
    // either. The focused button does: the preview button in the choice, the button for all
    // employees in the dialog. The journal differs, with its notice lying over the dialog and
    // making the count 2.
    std::vector<Row> rows;
    // Enter in the parameter dialog is its OK: the print choice follows, on its first button.
    dialogRows(rows, "monthly attendance list", {t.reports, t.monthlyKey}, t.monthly, t.cancel, main,
               all({windowsOpen(t.monthly, 1), focusShown("button", t.previewButton)}),
               {{.name = "Esc closes the print choice, the dialog asks again", .window = t.monthly,
                 .key = "Escape", .then = all({windowsOpen(t.monthly, 1), focusShown("button", t.everyone)}),
                 .backToMain = false},
                {.name = "Esc closes the dialog", .window = t.monthly, .key = "Escape",
                 .then = closes(t.monthly, main)}});
    // Without bookings the journal tells so; the dialog stays for other criteria.
    dialogRows(rows, "booking journal", {t.reports, t.journalKey}, t.journal, t.cancel, main,
               all({windowsOpen(t.journal, 2), focusOn("button", t.ok)}),
               {{.name = "Enter closes the notice, the journal dialog stays", .window = t.journal, .key = "Return",
                 .then = all({windowsOpen(t.journal, 1), stays(t.journal)})}});
    // The focus starts in the subject field, where Enter has no meaning.
    dialogRows(rows, "transfer list", {t.reports, t.transferKey}, t.transfer, t.cancel, main,
               all({windowsOpen(t.transfer, 1), stays(t.transfer)}));
    // Without an evaluated month OK is disabled, so Enter does nothing.
    dialogRows(rows, "time-account protocol", {t.reports, t.protocolKey}, t.protocol, t.cancel, main,
               all({windowsOpen(t.protocol, 1), stays(t.protocol)}));
    return rows;
}

// The time-account protocol has its menu entry with [IWPLASU] in the
// settings text QVL.INI.
constexpr const char* kWithProtocol = "[IWPLASU]\r\n\r\n";

TEST_F(KeyTables, ReportsMenuDialogs) {
    // Without this section the protocol has no menu entry, and the last group of rows could not
    // open its dialog. It is written before the login.
    prependToStoredText("QVL.INI", kWithProtocol);
    loginAs("SUPV", kSupvPassword);
    run("reports menu dialogs", reportDialogRows(mainTitle, german()));
}

TEST_F(KeyTables, ReportsMenuDialogsInEnglish) {
    // The stored text is the same in both languages; only the titles and keys of the rows change.
    prependToStoredText("QVL.INI", kWithProtocol);
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("reports menu dialogs EN", reportDialogRows(mainTitle, english()));
}

// ---- The attendance list ----------------------------------------------------------

std::vector<Row> attendanceRows(const std::string& main, const Texts& t) {
    const std::string list = t.attendance;
    // A short form for rows that send a key to the list and leave it open. It captures by
    // reference and must not outlive this function; the rows it returns hold their own copies.
    auto in = [&](const std::string& what, const std::string& key, Check then) {
        return Row{.name = what, .window = list, .key = key, .then = then, .backToMain = false};
    };
    // The order matters, because the list keeps its state between rows: F8 opens the restriction
    // at first, does nothing once F3 has narrowed the list, and Ctrl+N then builds it anew before
    // the search.
    return {
        {.name = "Ctrl+F2 opens the attendance list", .open = press({}), .window = main, .key = "ctrl+F2",
         .then = opens(list), .backToMain = false},
        in("F8 opens the restriction", "F8", opens(t.restriction)),
        {.name = "Esc closes the restriction, the list stays", .window = t.restriction, .key = "Escape",
         .then = closes(t.restriction, list), .backToMain = false},
        // Nobody has come in: the list says so.
        in("F2 shows the present only", "F2", opens(t.presentOnly)),
        {.name = "Enter closes the notice, back in the list", .window = t.presentOnly, .key = "Return",
         .then = closes(t.presentOnly, list), .backToMain = false},
        in("F3 shows the absent only, the list keeps the focus", "F3", stays(list)),
        // Narrowed to the absent, the list offers no further narrowing.
        in("F8 after the narrowing does nothing", "F8", stays(list)),
        in("Ctrl+N builds the list anew", "ctrl+n", stays(list)),
        // The search field has no label.
        in("Ctrl+F puts the cursor into the search field", "ctrl+f", focusOnUnnamed("field")),
        in("a name is typed into the search field", "type:m", all({focusOnUnnamed("field"), stays(list)})),
        in("Enter searches on, the focus stays", "Return", all({focusOnUnnamed("field"), stays(list)})),
        {.name = "Esc in the list hands the focus to the main window", .window = list, .key = "Escape",
         .then = [main, list](XSession& s) -> std::string {
             // closes would be the wrong check here: Esc moves the focus to the main window while
             // the list stays open. The active window is tested first, then the list is counted.
             if (!s.active(main, 5s)) return "\"" + s.activeTitle() + "\" is active";
             return s.count(list) == 1 ? "" : "the attendance list closed";
         },
         .backToMain = false},
        {.name = "its close box closes it", .window = list, .key = "alt+F4", .then = closes(list)},
    };
}

TEST_F(KeyTables, AttendanceListKeys) {
    // Gives the list employees to show. No bookings are made for them, so nobody is present, and
    // F2 brings up the notice that the rows expect.
    const auto staff = generateOrganisation(data, 3, 2);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    loginAs("SUPV", kSupvPassword);
    // Windows that open by themselves after the login are closed first, because the first row
    // sends Ctrl+F2 to the main window.
    closeWhatPopsUp();
    run("attendance list", attendanceRows(mainTitle, german()));
}

TEST_F(KeyTables, AttendanceListKeysInEnglish) {
    // The employees are made before the language is switched and before the login, so they are
    // there when the list is opened.
    const auto staff = generateOrganisation(data, 3, 2);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    run("attendance list EN", attendanceRows(mainTitle, english()));
}

// ---- The data-exchange menu -------------------------------------------------------

// The export's parameter dialog bears the main window's title: two windows of that name.
Check twoMainWindows(const std::string& main) { return windowsOpen(main, 2); }

// Counts all windows instead of looking for a title. The export is titled like the main window, so
// a search by title could not tell whether it has closed.
Check backInMain(const std::string& main) {
    return [main](XSession& s) -> std::string {
        if (!XSession::waitFor([&] { return s.windows().size() == 1; }, 8s))
            return std::to_string(s.windows().size()) + " windows open";
        // A single window left may not have the focus yet, so it gets up to five more seconds to
        // become active.
        return s.active(main, 5s) ? "" : "\"" + s.activeTitle() + "\" is active";
    };
}

std::vector<Row> dataExchangeRows(const std::string& main, const Texts& t) {
    // Three parts follow one another: the open-bookings check, the export, and the two imports.
    // Each ends in the main window, from which the next one opens its menu.
    std::vector<Row> rows;
    // Enter is the dialog's OK; without open bookings a notice says so.
    dialogRows(rows, "open-bookings check", {t.data, t.openKey}, t.open, t.cancel, main,
               all({windowsOpen(t.open, 1), focusOn("button", t.ok)}),
               {{.name = "Enter closes the notice, the check asks again", .window = t.open, .key = "Return",
                 .then = all({windowsOpen(t.open, 1), focusShown("button", t.everyone)}), .backToMain = false},
                {.name = "F1 shows the open-bookings check's help page", .window = t.open, .key = "F1",
                 .then = showsHelp(t.openHelp), .backToMain = false},
                {.name = "Esc closes the help, back in the check", .window = "PYX-Hilfe", .key = "Escape",
                 .then = closes("PYX-Hilfe", t.open), .backToMain = false},
                {.name = "Esc closes the check", .window = t.open, .key = "Escape", .then = closes(t.open)}});
    // The export is picked by its place in the menu, not by a letter. An entry added or moved
    // above it would make these keys open something else.
    const std::vector<std::string> exportMenu = {t.data, "Down", "Return"};
    // The main window already counts as one, so the second window of that title is the export.
    rows.push_back({.name = "the menu opens the booking export", .open = press(exportMenu),
                    .then = all({twoMainWindows(main), focusOnAControl()}), .backToMain = false});
    // No window is named in this row, since the export's title would fit the main window just as
    // well; the key goes to the dialog opened before.
    rows.push_back({.name = "Tab moves the focus, visibly", .key = "Tab", .then = focusOnAControl(),
                    .backToMain = false});
    rows.push_back({.name = "F1 shows the data exchange's help page", .key = "F1", .then = showsHelp(t.exchangeHelp),
                    .backToMain = false});
    // closes with a title could not say whether the export or the main window came back. So the
    // help has to be gone, both windows have to be there, and a control has to have the focus.
    rows.push_back({.name = "Esc closes the help, back in the export", .window = "PYX-Hilfe", .key = "Escape",
                    .then = all({[](XSession& s) { return s.gone("PYX-Hilfe", 10s) ? "" : std::string("the help is still open"); },
                                 twoMainWindows(main), focusOnAControl()}),
                    .backToMain = false});
    // Here backInMain stands for closing: one window left in all means that the export is gone.
    rows.push_back({.name = "Esc cancels the export", .key = "Escape", .then = backInMain(main)});
    // The export is opened a second time to leave it by its button, as Esc has already closed the
    // first one.
    rows.push_back({.name = "the menu opens the booking export again", .open = press(exportMenu),
                    .then = twoMainWindows(main), .backToMain = false});
    rows.push_back({.name = "Tab reaches " + t.abort, .open = tabTo("button", t.abort),
                    .then = focusOn("button", t.abort), .backToMain = false});
    // Space presses the button that the row before brought the focus to; on another control it
    // would not cancel the export.
    rows.push_back({.name = "Space on the focused " + t.abort + " cancels the export", .kind = "button",
                    .control = t.abort, .key = "space", .then = backInMain(main)});
    // Without an import file each import tells so in a message.
    const Check aMessageOpens = [](XSession& s) -> std::string {
        // The title of the message is not looked at: any second window beside the main one is
        // enough, within ten seconds.
        return XSession::waitFor([&] { return s.windows().size() >= 2; }, 10s) ? "" : "no window opened";
    };
    rows.push_back({.name = "the menu starts the booking import", .open = press({t.data, t.importKey}),
                    .then = aMessageOpens, .backToMain = false});
    // Back to one window, which the appointment import needs: with this message still open, its
    // own check for two windows would pass at once.
    rows.push_back({.name = "Enter confirms its message, back in the main window", .key = "Return",
                    .then = backInMain(main)});
    rows.push_back({.name = "the menu starts the appointment import", .open = press({t.data, t.appointmentsKey}),
                    .then = aMessageOpens, .backToMain = false});
    // The first import's message was closed with Enter and this one with Esc, so both keys are
    // covered between the two.
    rows.push_back({.name = "Esc closes its message, back in the main window", .key = "Escape",
                    .then = backInMain(main)});
    return rows;
}

// The subject import is a button of the subjects' toolbar (no key reaches it).
std::vector<Row> subjectImportRows(const std::string& main, std::vector<std::string> menu, const std::string& title) {
    // The toolbar button is clicked at a fixed point, 636 by 282. A change to the window's place
    // or to its toolbar moves the button away from there, and the row then fails with no message
    // opened.
    return {
        {.name = "the master-data menu opens the subjects", .open = press(menu), .then = opens(title),
         .backToMain = false},
        {.name = "the import button tells that there is no import file",
         .open = [](XSession& s) { s.clickAt(636, 282); },
         .then = [title](XSession& s) -> std::string {
             // Three windows are the main window, the subjects and the message.
             if (!XSession::waitFor([&] { return s.windows().size() >= 3; }, 8s)) return "no message opened";
             // The message may have a title of its own or that of the subjects. In the first case
             // the active title does not contain the subjects' title; in the second, two windows
             // bear it. Only a single subjects window that is still active means that the message
             // did not get the focus.
             return s.activeTitle().find(title) == std::string::npos || s.count(title) > 1
                        ? ""
                        : "the subjects window kept the focus";
         },
         .backToMain = false},
        {.name = "Enter closes the message, back in the subjects", .key = "Return",
         .then = [title](XSession& s) -> std::string {
             // Two windows are left once the message is gone. Reaching 1 would mean that Enter had
             // closed the subjects as well.
             if (!XSession::waitFor([&] { return s.windows().size() == 2; }, 8s))
                 return std::to_string(s.windows().size()) + " windows open";
             // With the count right, this makes sure that the window left beside the main one is
             // the subjects.
             return stays(title)(s);
         },
         .backToMain = false},
        {.name = "Esc closes the subjects", .window = title, .key = "Escape", .then = closes(title, main)},
    };
}

TEST_F(KeyTables, SubjectImport) {
    loginAs("SUPV", kSupvPassword);
    // Menu keys and title are passed directly, as Texts has no fields for the subjects.
    run("subject import", subjectImportRows(mainTitle, {"alt+s", "p"}, "Betreffe"));
}

TEST_F(KeyTables, SubjectImportInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    // In English alt+d opens the master data and "s" the subjects, where the German test sends
    // alt+s and "p".
    run("subject import EN", subjectImportRows(mainTitle, {"alt+d", "s"}, "Subjects"));
}

TEST_F(KeyTables, DataExchangeMenu) {
    loginAs("SUPV", kSupvPassword);
    // No bookings and no import file are prepared for this test; the rows rely on that for the
    // notice of the open-bookings check and for the messages of both imports.
    run("data exchange", dataExchangeRows(mainTitle, german()));
}

TEST_F(KeyTables, DataExchangeMenuInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    // The same rows and the same bare data as in the German test, with the titles and hot keys of
    // english().
    run("data exchange EN", dataExchangeRows(mainTitle, english()));
}

}  // namespace
}  // namespace pyx::test::keys::reports_table
