// Enter, Esc and the access keys where a dialog's keys used to do nothing:
// the two Enters of a booking's info, Enter in the transfer list's dates,
// the booking journal's page keys and the menu entry of the period change,
// in German and English.
#include "keytable.h"
#include "support/stored.h"

namespace pyx::test::keys::confirm_table {
namespace {

// The row builders below take their keys, window titles and field labels from one of these, so
// that German and English run through the same rows. A key list is handed to press() as it stands;
// a title goes to checks such as opens() and closes(), a label to focusOn() or tabTo(). A text
// that differs from what the program shows makes the row that uses it fail.
struct ConfirmTexts {
    std::vector<std::string> reports;  // the reports menu's hot key
    std::string journalKey, journal, transferKey, transfer, preview;
    std::string period, factual, commercial;  // the journal's dates and the first box of each page
    std::string factualKey, commercialKey;
    std::vector<std::string> periodMenu;  // the settings menu and the period change's access key
    std::string periodDialog;
    std::vector<std::string> listMenu;
    std::string list, dialog, subject, start, end, info, ok;
};

// The access keys belong to the language as much as the labels do: the transfer list opens with
// alt+b, k here and with alt+r, c in English. Set both together when a menu text changes.
const ConfirmTexts kGerman = {.reports = {"alt+b"},
                              .journalKey = "b",
                              .journal = "Buchungsprotokoll",
                              .transferKey = "k",
                              .transfer = "Umbuchungsliste",
                              .preview = "Vorschau - ",
                              .period = "Zeitraum",
                              .factual = "Betreffinfo",
                              .commercial = "Kostenstelle",
                              .factualKey = "alt+s",
                              .commercialKey = "alt+k",
                              .periodMenu = {"alt+e", "p"},
                              .periodDialog = "Periode",
                              .listMenu = {"alt+z", "z"},
                              .list = "^Zeitbuchungen$",
                              .dialog = "Zeitbuchung bearbeiten",
                              .subject = "Betreff:",
                              .start = "Start:",
                              .end = "Ende:",
                              .info = "Buchungsinfo:",
                              .ok = "Ok"};
// Filled in the same order as the German texts, as designated initializers must follow the order
// of the fields. Some values are equal in both languages, such as the journal's key b and the
// label "Start:".
const ConfirmTexts kEnglish = {.reports = {"alt+r"},
                               .journalKey = "b",
                               .journal = "Booking journal",
                               .transferKey = "c",
                               .transfer = "transfer list",
                               .preview = "Preview - ",
                               .period = "Period",
                               .factual = "Subject info",
                               .commercial = "Cost centre",
                               .factualKey = "alt+f",
                               .commercialKey = "alt+c",
                               .periodMenu = {"alt+s", "c"},
                               .periodDialog = "eriod",
                               .listMenu = {"alt+t", "b"},
                               .list = "^Time bookings$",
                               .dialog = "Edit time booking",
                               .subject = "Subject:",
                               .start = "Start:",
                               .end = "End:",
                               .info = "Booking info:",
                               .ok = "OK"};

// A picture of the screen in keyshots/, to look at what a row shows.
Check picture(std::string name) {
    // The empty string is the result of a check that passed, so a picture never fails its row. It
    // stands beside real checks in all(), or alone where a row is only to be looked at. The name
    // is captured by value because the check runs long after this function has returned.
    return [name](XSession& s) {
        s.shot(name);
        return std::string();
    };
}

// The menu walk, then the key that opens the entry.
Action menu(std::vector<std::string> keys, std::string last) {
    // keys is a copy, so the hot key list in the texts stays as it is for the next caller. With
    // {"alt+b"} and "b" the walk becomes alt+b, then b.
    keys.push_back(std::move(last));
    return press(keys);
}

// The booking journal's pages turn by their access keys, from the date
// field where the focus starts; the key types nothing there.
std::vector<Row> journalRows(const ConfirmTexts& t) {
    // The rows depend on their order: each goes on in the state the row before it left, which is
    // why they set backToMain to false up to the last. The page keys are pressed from the date
    // field first and then from a check box, so both directions of the turn are covered. After
    // Enter two windows with the journal's title are expected, the journal and its notice; the
    // next Enter brings that back to one.
    const std::string j = t.journal;
    return {
        {.name = "the menu opens the booking journal on its dates", .open = menu(t.reports, t.journalKey),
         .then = all({opens(j), focusOn("field", t.period)}), .backToMain = false},
        {.name = "the commercial page's access key turns to it, the focus on its first box", .window = j,
         .kind = "field", .control = t.period, .key = t.commercialKey,
         .then = all({focusOn("check", t.commercial), stays(j), picture("journal_commercial_" + t.commercialKey)}),
         .backToMain = false},
        {.name = "the factual page's access key turns back, the focus on its first box", .window = j,
         .kind = "check", .control = t.commercial, .key = t.factualKey,
         .then = all({focusOn("check", t.factual), stays(j)}), .backToMain = false},
        {.name = "back on the dates", .open = tabTo("field", t.period), .window = j, .then = focusOn("field", t.period),
         .backToMain = false},
        // Enter confirms: the dates still read as dates (no letter typed
        // into them), and without bookings the journal says so.
        {.name = "Enter confirms with the dates as they were", .window = j, .kind = "field", .control = t.period,
         .key = "Return", .then = openTimes(j, 2), .backToMain = false},
        {.name = "Enter closes the notice", .window = j, .key = "Return", .then = all({openTimes(j, 1), stays(j)}),
         .backToMain = false},
        {.name = "Esc closes the journal", .window = j, .key = "Escape", .then = closes(j)},
    };
}

// Enter in either date field of the transfer list confirms as OK does:
// the date is checked first, and a date that is none is refused with a box.
std::vector<Row> transferRows(const ConfirmTexts& t) {
    // Two rounds of the same steps, one for each date field: type a date that does not exist,
    // press Enter, see the box, close it. The box has to be gone before the second round, since
    // both checks below count the open windows.
    const std::string l = t.transfer;
    auto typedInto = [](std::string label, std::string text) {
        // Ctrl+A selects the date already in the field, so the typed text replaces it and is not
        // added to it. Label and text are captured by value, as the action runs only when its row
        // is reached.
        return [label, text](XSession& s) {
            tabTo("field", label)(s);
            s.key("ctrl+a");
            s.type(text);
        };
    };
    // The box is recognised by number and not by title: main window, transfer list and box make
    // three. The count must be exact, so another window left open would fail this check even with
    // the box there.
    const Check refused = [](XSession& s) -> std::string {
        if (XSession::waitFor([&] { return s.windows().size() == 3; }, 10s)) return "";
        return std::to_string(s.windows().size()) + " windows open, no box over the transfer list";
    };
    // Two steps: first the count falls back to two, main window and transfer list, then the
    // transfer list must be the active one. The count alone would also pass if the main window had
    // come to the front.
    const Check boxClosed = [l](XSession& s) -> std::string {
        if (!XSession::waitFor([&] { return s.windows().size() == 2; }, 10s))
            return std::to_string(s.windows().size()) + " windows open";
        return s.active(l, 5s) ? "" : "\"" + s.activeTitle() + "\" is active";
    };
    // 31.02.26 has the form of a date but February has no 31st day, so it can only be refused by a
    // check of the value. The first field's label is the period text with a colon, "Zeitraum:" in
    // German, while the journal's date field goes by the text without it.
    return {
        {.name = "the menu opens the transfer list", .open = menu(t.reports, t.transferKey), .then = opens(l),
         .backToMain = false},
        {.name = "Enter in the first date checks it as OK does: a box refuses it", .open = typedInto(t.period + ":", "31.02.26"),
         .window = l, .kind = "field", .control = t.period, .key = "Return", .then = refused, .backToMain = false},
        {.name = "Enter closes the box, back in the transfer list", .key = "Return", .then = boxClosed,
         .backToMain = false},
        // The second date is labelled with the dash between the two.
        {.name = "Enter in the second date checks it too", .open = typedInto("-", "31.02.26"), .window = l,
         .kind = "field", .control = "-", .key = "Return", .then = refused, .backToMain = false},
        {.name = "Enter closes that box", .key = "Return", .then = boxClosed, .backToMain = false},
        {.name = "Esc closes the transfer list", .window = l, .key = "Escape", .then = closes(l)},
    };
}

// The period change has an access key in its menu.
std::vector<Row> periodRows(const ConfirmTexts& t) {
    // The first row presses only the front key of periodMenu, alt+e in German, and keeps the menu
    // open for the picture. The second row then presses the back key, p, on that open menu. This
    // needs a list of exactly two keys: one in between would never be pressed. The key is also
    // part of the picture's name, so the German and English pictures do not overwrite each other.
    return {
        {.name = "the settings menu shows the period change's access key",
         .open = press({t.periodMenu.front()}), .then = picture("settings_menu_" + t.periodMenu.back()),
         .backToMain = false},
        {.name = "the access key opens the period change", .key = t.periodMenu.back(),
         .then = all({opens(t.periodDialog), picture("period_change_" + t.periodMenu.back())}), .backToMain = false},
        {.name = "Esc keeps the period", .window = t.periodDialog, .key = "Escape", .then = closes(t.periodDialog)},
    };
}

// A new booking whose info is typed: OK is enabled by the typing (Tab
// goes straight to it), an Enter adds a line, the Enter on the empty line
// after it saves as OK does.
std::vector<Row> infoRows(const ConfirmTexts& t, const Stored& stored) {
    using Lines = std::vector<std::string>;
    // The count is written by one row's open action and read by its check. These are separate
    // closures that run at different times, so they share it through a pointer that lives as long
    // as either of them.
    auto reports = std::make_shared<int>(0);
    auto newBooking = [&t](std::string from, std::string to) {
        // Five rows that lead from the list to the info of a new booking. The times are typed by
        // the check of the row that reached the field, so the Enter of the next row acts on a
        // filled field. "Montage", "0300" and "0400" are later expected in the store as
        // "03:00-04:00 4711".
        return std::vector<Row>{
            {.name = "Insert opens a new booking", .window = t.list, .kind = "list", .key = "Insert",
             .then = opens(t.dialog), .backToMain = false},
            {.name = "the subject is typed", .open = tabTo("field", t.subject), .window = t.dialog, .kind = "field",
             .control = t.subject, .key = "type:Montage", .then = stays(t.dialog), .backToMain = false},
            {.name = "Tab takes it, the start is typed", .window = t.dialog, .key = "Tab",
             .then = all({focusOn("field", t.start), typing(from)}), .backToMain = false},
            {.name = "Enter moves to the end, which is typed", .window = t.dialog, .key = "Return",
             .then = all({focusOn("field", t.end), typing(to)}), .backToMain = false},
            {.name = "Enter moves into the info", .window = t.dialog, .key = "Return",
             .then = focusOn("text", t.info), .backToMain = false},
        };
    };
    // The rows start with the booking list, which stays open to the end; between the bookings only
    // the dialog closes. What is stored adds up from row to row, so a row taken out or moved
    // changes what the later checks must expect.
    std::vector<Row> rows = {{.name = "the menu opens the list", .open = press(t.listMenu), .then = opens(t.list),
                              .backToMain = false}};
    for (Row& r : newBooking("0300", "0400")) rows.push_back(r);
    rows.push_back({.name = "the info is typed, then Tab goes straight to OK",
                    .open = [reports](XSession& s) {
                        // The count of focus reports is taken after the typing has settled and
                        // before the row's Tab, so that only moves caused by Tab are counted from
                        // here on.
                        s.type("Abnahme");
                        s.settle();
                        s.shot("booking_info_typed_" + s.mainTitle.substr(0, 4));
                        *reports = s.focusReports();
                    },
                    .window = t.dialog, .kind = "text", .control = t.info, .key = "Tab",
                    .then = all({focusOn("button", t.ok),
                                 [reports](XSession& s) -> std::string {
                                     // Settling first lets a late second move arrive before the
                                     // count is read.
                                     s.settle();
                                     // Reaching OK is not enough, as the focus could get there by
                                     // a detour. If the count went from 7 to 8, Tab went straight
                                     // to OK; from 7 to 9 it stopped somewhere else first, and the
                                     // row fails with the number of moves.
                                     const int moves = s.focusReports() - *reports;
                                     return moves == 1 ? ""
                                                       : "the focus moved " + std::to_string(moves) +
                                                             " times: OK was not enabled while the info was typed";
                                 }}),
                    .backToMain = false});
    rows.push_back({.name = "Shift+Tab goes back into the info", .window = t.dialog, .kind = "button",
                    .control = t.ok, .key = "shift+Tab", .then = focusOn("text", t.info), .backToMain = false});
    // Ctrl+End puts the cursor behind "Abnahme", so that Enter opens an empty line after it and
    // does not split the word. The next row's Enter depends on standing on that empty line.
    rows.push_back({.name = "Enter at its end adds a line", .open = [](XSession& s) { s.key("ctrl+End"); },
                    .window = t.dialog, .kind = "text", .key = "Return",
                    .then = all({stays(t.dialog), focusOn("text", t.info)}), .backToMain = false});
    rows.push_back({.name = "the second Enter saves the booking, the info without the empty line",
                    .window = t.dialog, .kind = "text", .key = "Return",
                    .then = all({closes(t.dialog, t.list),
                                 holds("the booking is stored",
                                       [stored] {
                                           // The whole list is compared, including the booking
                                           // from before the login, so a booking saved twice or
                                           // one that got lost fails here as well as a wrong time.
                                           return stored.bookings() == Lines{"01:00-02:00 4711", "03:00-04:00 4711"};
                                       }),
                                 holds("the info is stored as one line",
                                       [stored] { return stored.infos("SUPV") == Lines{"Abnahme"}; })}),
                    .backToMain = false});
    // An info left empty: the first Enter stands on the empty line and saves.
    for (Row& r : newBooking("0500", "0600")) rows.push_back(r);
    // Here one Enter is enough where the typed info needed two. The list now has three bookings,
    // and the two earlier ones must be unchanged.
    rows.push_back({.name = "Enter in the empty info saves the booking", .window = t.dialog, .kind = "text",
                    .key = "Return",
                    .then = all({closes(t.dialog, t.list), holds("the second booking is stored", [stored] {
                                     return stored.bookings() ==
                                            Lines{"01:00-02:00 4711", "03:00-04:00 4711", "05:00-06:00 4711"};
                                 })}),
                    .backToMain = false});
    // The booking with the info, its end corrected: the Enter into the info
    // and the Enter after it save as after a typed info, the info kept.
    rows.push_back({.name = "Down goes to the booking with the info", .window = t.list, .kind = "list", .key = "Down",
                    .then = stays(t.list), .backToMain = false});
    // The row before only checks that the list stays open, not which booking Down reached. That
    // shows at the end of this part, when the new end must appear in the booking from 03:00 and in
    // no other.
    rows.push_back({.name = "Enter opens it in its subject", .window = t.list, .kind = "list", .key = "Return",
                    .then = all({opens(t.dialog), focusOn("field", t.subject)}), .backToMain = false});
    rows.push_back({.name = "Tab goes to its start", .window = t.dialog, .kind = "field", .key = "Tab",
                    .then = focusOn("field", t.start), .backToMain = false});
    rows.push_back({.name = "Tab goes to its end, a new end is typed", .window = t.dialog, .kind = "field",
                    .key = "Tab", .then = all({focusOn("field", t.end), typing("0430")}), .backToMain = false});
    rows.push_back({.name = "Enter moves into the info it has", .window = t.dialog, .kind = "field", .key = "Return",
                    .then = focusOn("text", t.info), .backToMain = false});
    // The info already holds "Abnahme", so the first Enter must not save yet. If it did, the
    // dialog would close and stays() would fail.
    rows.push_back({.name = "Enter in the info stays there", .window = t.dialog, .kind = "text", .key = "Return",
                    .then = all({stays(t.dialog), focusOn("text", t.info)}), .backToMain = false});
    rows.push_back({.name = "the next Enter saves the new end, the info as it was",
                    .window = t.dialog, .kind = "text", .key = "Return",
                    .then = all({closes(t.dialog, t.list),
                                 holds("the new end is stored",
                                       [stored] {
                                           // Only the end of the middle booking differs from the
                                           // list before, 04:00 having become 04:30. A booking
                                           // added in place of the changed one would make four
                                           // entries and fail.
                                           return stored.bookings() ==
                                                  Lines{"01:00-02:00 4711", "03:00-04:30 4711", "05:00-06:00 4711"};
                                       }),
                                 holds("the info is kept as it was",
                                       [stored] { return stored.infos("SUPV") == Lines{"Abnahme"}; })}),
                    .backToMain = false});
    // The only one of these rows that leaves backToMain unset, as nothing follows that needs the
    // list.
    rows.push_back({.name = "Esc closes the list", .window = t.list, .key = "Escape", .then = closes(t.list)});
    return rows;
}

// No bookings are set up here, and the journal's Enter row relies on that: it expects the notice
// that comes up when there are none.
TEST_F(KeyTables, JournalPageKeys) {
    loginAs("SUPV", kSupvPassword);
    run("journal pages", journalRows(kGerman));
}

// The language is switched before the login, so that the session is in English from its first
// window on.
TEST_F(KeyTables, JournalPageKeysInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("journal pages EN", journalRows(kEnglish));
}

// The employees are generated before the login, and the assertion ends the test there if none were
// made. Windows that come up by themselves after the login are closed before the rows start,
// because the transfer rows count every open window.
TEST_F(KeyTables, TransferListEnter) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    run("transfer list", transferRows(kGerman));
}

TEST_F(KeyTables, TransferListEnterInEnglish) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    run("transfer list EN", transferRows(kEnglish));
}

TEST_F(KeyTables, PeriodChangeAccessKey) {
    loginAs("SUPV", kSupvPassword);
    run("period change", periodRows(kGerman));
}

TEST_F(KeyTables, PeriodChangeAccessKeyInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("period change EN", periodRows(kEnglish));
}

// Subjects and the first booking are in place before the login. The rows need both: "Montage" must
// be a known subject, and "01:00-02:00 4711" heads each list of bookings they expect. Stored is
// given the test's own data and year, so the checks read what was saved and not what the dialog
// shows.
TEST_F(KeyTables, BookingInfoEnter) {
    supervisorWithSubjects();
    supervisorBookedToday();
    startLateToday();
    loginAs("SUPV", kSupvPassword);
    run("booking info", infoRows(kGerman, Stored(data, year)));
}

// The expected bookings and the info are the same as in German; only the keys, titles and labels
// change with the language.
TEST_F(KeyTables, BookingInfoEnterInEnglish) {
    supervisorWithSubjects();
    supervisorBookedToday();
    switchToEnglish();
    startLateToday();
    loginAs("SUPV", kSupvPassword);
    run("booking info EN", infoRows(kEnglish, Stored(data, year)));
}

}  // namespace
}  // namespace pyx::test::keys::confirm_table
