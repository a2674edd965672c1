// The appointment window (its menu entry), its single appointment dialog,
// the generation dialog (its menu entry) and its result box, for the
// supervisor, in German and English.
#include "keytable.h"
#include "support/stored.h"

namespace pyx::test::keys::appointments_table {
namespace {

// The titles and menu walks of one language.
struct AppointmentTitles {
    // Each element is one key event, sent in this order. The letter picks the entry only once the
    // Alt combination before it has opened the menu, so {"alt+z", "t"} is two steps and not one
    // chord.
    std::vector<std::string> windowMenu, generationMenu;
    std::string window;      // the appointment window
    std::string dialog;      // the single appointment
    std::string generation;  // the generation dialog and its messages
    std::string result;      // the result box of a run
    std::string notFound;    // the subject check's box
    std::string fromDate;    // the label of the single appointment's first date
};

// The text is captured by value because the action runs later, when its row's turn comes, and by
// then the parameter is gone.
Action typed(std::string text) {
    return [text](XSession& s) { s.type(text); };
}

// The list has the focus and shows that many rows.
Check listShows(int n) {
    // A check answers with an empty string when it is satisfied and otherwise with the message for
    // the failure, so the condition and its explanation stay together.
    return [n](XSession& s) -> std::string {
        // Both conditions are tested on fresh readings for up to 3 seconds, since the list may
        // fill or regain the focus a little after the dialog has closed. Rows counted while
        // another control has the focus would mean nothing, hence the test of the kind first.
        if (XSession::waitFor([&] { return s.focus().kind == "list" && s.focus().rows == n; }, 3s)) return "";
        // The focus is read again for the message, so the text describes the state after the wait
        // has run out.
        return "the list shows " + std::to_string(s.focus().rows) + " rows, not " + std::to_string(n) + " (focus on " +
               XSession::describe(s.focus()) + ")";
    };
}

// Builds one continuous session, not independent cases: a row without an open action starts from
// whatever the row before it left behind. Insert leaves the dialog open, for example, and the next
// row presses Escape in it. Moving or removing a row therefore changes the start of those after
// it, and the stored appointments they expect.
std::vector<Row> appointmentRows(const AppointmentTitles& t, const Stored& stored, const std::string& main) {
    const std::string today = xb::dtos(xb::today());
    // An entry reads as subject number, then first and last date. Only the first date is typed in
    // the dialog, so expecting today twice also checks that the last date comes out equal to the
    // first.
    const std::vector<std::string> one = {"4721 " + today + "-" + today};
    // The lambdas hold their own copy of stored and query it at each call, so a row sees the
    // appointments as they are when it runs, not as they were when the table was built.
    auto none = [stored] { return stored.appointments().empty(); };
    // The whole vector is compared, so a second appointment left by a double save fails as surely
    // as a missing one.
    auto justOne = [stored, one] { return stored.appointments() == one; };
    // 4712 is the number expected once "Wartung" has replaced the first subject. The dates stay
    // the same, so only the subject may differ between the two states, and a save that added an
    // appointment instead of changing it would not match.
    const std::vector<std::string> other = {"4712 " + today + "-" + today};
    auto changed = [stored, other] { return stored.appointments() == other; };
    // The list is labelled with the employee's name; the date search beside
    // it has no label.
    const Check onTheList = focusOn("list", "Supervisor"), onTheDateSearch = focusOnUnnamed("field");
    // The window from its menu entry, unless it is open.
    Action openWindow = [t, main](XSession& s) {
        // Several rows share this action. Returning early keeps a window that is already open,
        // with its focus, instead of walking the menu a second time.
        if (s.count(t.window) > 0) return;
        // The menu belongs to the main window, so that one must be active before the keys are
        // sent; otherwise they would go to whichever window was active before.
        s.activate(main);
        for (const auto& k : t.windowMenu) s.key(k);
        s.window(t.window);
    };
    // Rows keep backToMain false so that the next one finds the windows as they are. Only the last
    // row leaves it at its default, because nothing follows it that needs the generation dialog.
    return {
        {.name = "window, list: Esc closes the window", .open = openWindow, .window = t.window, .key = "Escape",
         .then = closes(t.window), .backToMain = false},
        {.name = "window, list: Insert opens a new appointment", .open = openWindow, .window = t.window,
         .key = "Insert", .then = opens(t.dialog), .backToMain = false},
        {.name = "dialog, subject: Esc cancels", .window = t.dialog, .key = "Escape",
         .then = all({closes(t.dialog, t.window), holds("no appointment stored", none), openTimes(t.window, 1)}),
         .backToMain = false},
        {.name = "window, list: Ctrl+N opens a new appointment", .window = t.window, .key = "ctrl+n",
         .then = opens(t.dialog), .backToMain = false},
        // The start date has the focus after Tab: the date typed lands
        // there, not in the subject.
        {.name = "dialog, subject: Tab takes the one subject beginning so and moves on",
         .open = typed("Kundenportal - T"), .window = t.dialog, .kind = "field", .key = "Tab",
         .then = all({focusOn("field", t.fromDate), noWindow(t.notFound), typing(typedToday()), stays(t.dialog)}),
         .backToMain = false},
        {.name = "dialog, date: Enter saves the appointment", .window = t.dialog, .kind = "field", .key = "Return",
         .then = all({closes(t.dialog, t.window), noWindow(t.notFound), holds("the one appointment stored", justOne)}),
         .backToMain = false},
        {.name = "window, list: Enter opens the appointment", .window = t.window, .key = "Return",
         .then = opens(t.dialog), .backToMain = false},
        // Another subject, so that a save shows in the table.
        {.name = "dialog, subject: Ctrl+S saves the changed subject",
         .open = [](XSession& s) {
             // The dialog opens with the saved subject in the field. Selecting it all first lets
             // the typed name replace it; otherwise the two texts would be joined and name no
             // subject.
             s.key("ctrl+a");
             s.type("Wartung");
         },
         .window = t.dialog, .kind = "field", .key = "ctrl+s",
         .then = all({closes(t.dialog, t.window), noWindow(t.notFound), holds("the appointment on 4712", changed)}),
         .backToMain = false},
        {.name = "window, list: Tab leaves the list for the date search", .window = t.window, .kind = "list",
         .key = "Tab", .then = all({onTheDateSearch, stays(t.window)}), .backToMain = false},
        {.name = "window, date search: Shift+Tab comes back to the list", .window = t.window, .kind = "field",
         .key = "shift+Tab", .then = all({onTheList, stays(t.window)}), .backToMain = false},
        // Typing there changes no appointment and opens nothing.
        {.name = "window, list: Ctrl+F goes to the date search", .window = t.window, .key = "ctrl+f",
         .then = all({typing("0101"), noWindow(t.dialog), stays(t.window)}), .backToMain = false},
        {.name = "window, list: Esc closes the window", .open = [](XSession& s) { s.key("ctrl+f"); },
         .window = t.window, .key = "Escape",
         .then = all({closes(t.window), holds("the changed appointment kept", changed)}), .backToMain = false},
        // Each new appointment comes into the list with the ones before it
        // still in view.
        {.name = "window, list: Ctrl+N opens a second appointment", .open = openWindow, .window = t.window,
         .key = "ctrl+n", .then = opens(t.dialog), .backToMain = false},
        {.name = "second: Tab takes the subject", .open = typed("Montage"), .window = t.dialog, .kind = "field",
         .key = "Tab", .then = all({focusOn("field", t.fromDate), typing(typedToday())}), .backToMain = false},
        {.name = "second: Enter saves it, both shown", .window = t.dialog, .kind = "field", .key = "Return",
         .then = all({closes(t.dialog, t.window), listShows(2)}), .backToMain = false},
        {.name = "window, list: Ctrl+N opens a third appointment", .window = t.window, .key = "ctrl+n",
         .then = opens(t.dialog), .backToMain = false},
        {.name = "third: Tab takes the subject", .open = typed("Wartung"), .window = t.dialog, .kind = "field",
         .key = "Tab", .then = all({focusOn("field", t.fromDate), typing(typedToday())}), .backToMain = false},
        {.name = "third: Enter saves it, all three shown", .window = t.dialog, .kind = "field", .key = "Return",
         .then = all({closes(t.dialog, t.window), listShows(3),
                      holds("three appointments stored", [stored] { return stored.appointments().size() == 3; })}),
         .backToMain = false},
        {.name = "window, list: Esc closes the window again", .window = t.window, .key = "Escape",
         .then = closes(t.window), .backToMain = false},
        {.name = "generation, from-date: Enter checks and says why no run starts", .open = press(t.generationMenu),
         .window = t.generation, .key = "Return", .then = all({openTimes(t.generation, 2), noWindow(t.result)}),
         .backToMain = false},
        {.name = "generation, message: Enter closes the message", .window = t.generation, .key = "Return",
         .then = all({openTimes(t.generation, 1), noWindow(t.result)}), .backToMain = false},
        // A full date moves on by itself: from-date, to-date.
        {.name = "generation, from-date: Enter without a subject says so",
         .open = [](XSession& s) {
             // The first date fills the from-date and moves the focus on, so the second one lands
             // in the to-date without a Tab between them. With both dates present, the message
             // that Enter brings up is about the missing subject. The row sees it as a second
             // window matching the generation title.
             s.type(typedToday());
             s.type(typedToday());
         },
         .window = t.generation, .key = "Return", .then = all({openTimes(t.generation, 2), noWindow(t.result)}),
         .backToMain = false},
        {.name = "generation, message: Enter closes it, the subject has the focus", .window = t.generation,
         .key = "Return",
         // The subject box: the probe names it by the dash that stands beside it.
         .then = all({openTimes(t.generation, 1), focusOn("combo", "-"),
                      [](XSession& s) -> std::string {
                          // This step prepares the next row rather than checking anything: it
                          // fills in the subject with which Enter then starts the run. It stands
                          // after the focus check because the keys go to the control that has the
                          // focus.
                          s.key("ctrl+a");
                          s.type("Montage");
                          // The empty result means no complaint. Had the text not arrived, the
                          // next row would show it, since it expects the result box.
                          return "";
                      },
                      noWindow(t.result)}),
         .backToMain = false},
        {.name = "generation, subject: Enter starts a run", .window = t.generation, .key = "Return",
         .then = opens(t.result), .backToMain = false},
        {.name = "result box, OK: Enter closes it", .window = t.result, .key = "Return",
         .then = all({closes(t.result, t.generation), openTimes(t.generation, 1)}), .backToMain = false},
        {.name = "generation: Ctrl+S starts a run", .window = t.generation, .key = "ctrl+s", .then = opens(t.result),
         .backToMain = false},
        {.name = "result box, OK: Esc closes it", .window = t.result, .key = "Escape",
         .then = all({closes(t.result, t.generation), openTimes(t.generation, 1)}), .backToMain = false},
        {.name = "generation: Esc closes the dialog", .window = t.generation, .key = "Escape",
         .then = closes(t.generation)},
    };
}

TEST_F(KeyTables, Appointments) {
    // The subjects must exist before the table runs, because its rows type their names and expect
    // their numbers, such as 4721 and 4712.
    supervisorWithSubjects();
    loginAs("SUPV", kSupvPassword);
    // The anchors matter here: "Terminbuchungen" is also the beginning of "Terminbuchungen
    // erzeugen" and of "Terminbuchungen werden erzeugt", so without ^ and $ the appointment window
    // could be confused with the generation dialog or its result box.
    const AppointmentTitles t = {.windowMenu = {"alt+z", "t"},
                                 .generationMenu = {"alt+z", "v"},
                                 .window = "^Terminbuchungen$",
                                 .dialog = "Terminbuchung bearbeiten",
                                 .generation = "^Terminbuchungen erzeugen$",
                                 .result = "Terminbuchungen werden erzeugt",
                                 .notFound = "nicht gefunden",
                                 .fromDate = "von Datum:"};
    run("appointments", appointmentRows(t, Stored(data, year), mainTitle));
}

// The same for a user of an English installation.
TEST_F(KeyTables, AppointmentsInEnglish) {
    supervisorWithSubjects();
    // The language is switched before the login, so that the session the table drives already has
    // the English titles and menu letters.
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    // Only texts of the user interface differ from the German set. The subject names typed by the
    // rows are stored data and stay the same in both languages.
    const AppointmentTitles t = {.windowMenu = {"alt+t", "a"},
                                 .generationMenu = {"alt+t", "g"},
                                 .window = "^Appointment bookings$",
                                 .dialog = "Edit appointment",
                                 .generation = "^Generate appointments$",
                                 .result = "Generating appointment bookings",
                                 .notFound = "not found",
                                 .fromDate = "From date:"};
    run("appointments EN", appointmentRows(t, Stored(data, year), mainTitle));
}

}  // namespace
}  // namespace pyx::test::keys::appointments_table
