// The time-booking list (its menu entry) with its new-booking dialog, the
// split dialog and its part dialog; the subject field of the arrival dialog
// (its menu entry). For the supervisor, in German and English.
#include "keytable.h"
#include "support/stored.h"

namespace pyx::test::keys::bookings_table {
namespace {

// The titles, menu walks and captions of one language.
struct BookingTitles {
    // One struct serves two tables: listMenu starts the rows of the booking list, arrivalMenu
    // those of the arrival dialog. A new language has to fill in both.
    std::vector<std::string> listMenu, arrivalMenu;
    std::string list;       // the time-booking list
    std::string dialog;     // its single booking
    // Because the title is shared, the rows tell the two dialogs apart by counting windows: two
    // matches mean that a part is open, one means that only the split dialog is left.
    std::string split;      // the split dialog; its part dialog takes over the title
    std::string next;       // the part dialog's button that saves the part and goes on
    std::string save, cancel;  // the split dialog's buttons
    std::string arrival;    // the arrival dialog
    // The arrival rows use this only to show that the box does not appear when Escape closes the
    // dropped-down list.
    std::string nothing;    // the title of the box that says nothing was booked
    std::string notFound;   // the subject check's box
    // The labels of the single booking's controls and of the part dialog's.
    std::string date, subject, start, end, info, ok;
    // These are separate from the labels above even where the word is the same, because the
    // captions differ in form: the single booking has "Betreff:" with a colon, the part dialog
    // "Betreff" without one.
    std::string partSubject, partDuration, partInfo;
};

// Builds one session whose rows depend on each other. It expects the booking 01:00-02:00 on 4711
// to exist already, adds 03:00-04:00 on 4721 and splits that one. The typed durations of 30, 15
// and 5 minutes give parts ending at 03:30, 03:45 and 03:50, and the last part takes the remaining
// 10 minutes up to 04:00.
std::vector<Row> timeBookingRows(const BookingTitles& t, const Stored& stored) {
    using Lines = std::vector<std::string>;
    // Makes a check from a complete list of bookings. The comparison covers order and number, so
    // the untouched 4711 booking has to be listed each time and an extra booking fails the row.
    auto bookingsAre = [stored](Lines want) {
        // The wanted list goes into the description as well, so a failure names what was expected.
        // The inner lambda copies both values because it is called long after this function has
        // returned.
        return holds("the bookings are " + ::testing::PrintToString(want),
                     [stored, want] { return stored.bookings() == want; });
    };
    // The part dialog opens over the split dialog with the same title.
    const Check partOpen = openTimes(t.split, 2), onPartSubject = focusOn("field", t.partSubject);
    // The list is labelled with the name of the employee whose bookings it shows.
    const Check onTheList = focusOn("list", "Supervisor");
    // The date search beside it has no label.
    const Check onTheDateSearch = focusOnUnnamed("field");
    // Text typed in the checks of one row is the input for the key of the next. The Tab row on the
    // subject, for example, types 0300 into the start field it has just reached, and the Enter of
    // the following row then leaves that field. Removing a typing step therefore breaks the row
    // after it.
    return {
        {.name = "the menu opens the list with the focus in it", .open = press(t.listMenu),
         .then = all({opens(t.list), onTheList}), .backToMain = false},
        {.name = "list: Tab leaves the list for the date search", .window = t.list, .kind = "list", .key = "Tab",
         .then = all({onTheDateSearch, stays(t.list)}), .backToMain = false},
        {.name = "date search: Shift+Tab comes back to the list", .window = t.list, .kind = "field",
         .key = "shift+Tab", .then = all({onTheList, stays(t.list)}), .backToMain = false},
        {.name = "list: Insert opens a new booking", .window = t.list, .kind = "list", .key = "Insert",
         .then = opens(t.dialog), .backToMain = false},
        {.name = "new booking, date: Tab moves to the subject", .window = t.dialog, .kind = "field",
         .control = t.date, .key = "Tab",
         .then = all({focusOn("field", t.subject), typing("Kundenportal - T"), stays(t.dialog)}), .backToMain = false},
        {.name = "new booking, subject: Tab takes the one subject beginning so and moves on", .window = t.dialog,
         .kind = "field", .key = "Tab",
         .then = all({focusOn("field", t.start), typing("0300"), noWindow(t.notFound), stays(t.dialog)}),
         .backToMain = false},
        {.name = "new booking, start: Enter moves to the end", .window = t.dialog, .kind = "field", .key = "Return",
         .then = all({focusOn("field", t.end), typing("0400"), noWindow(t.notFound), stays(t.dialog)}),
         .backToMain = false},
        {.name = "new booking, end: Enter moves into the info", .window = t.dialog, .kind = "field", .key = "Return",
         .then = all({focusOn("text", t.info), typing("Abnahme"), stays(t.dialog)}), .backToMain = false},
        {.name = "new booking, info: Enter adds a line there", .window = t.dialog, .kind = "text", .key = "Return",
         .then = all({stays(t.dialog), focusOn("text", t.info)}), .backToMain = false},
        {.name = "new booking, info: Tab leaves it for OK", .window = t.dialog, .kind = "text", .key = "Tab",
         .then = all({focusOn("button", t.ok), stays(t.dialog)}), .backToMain = false},
        {.name = "new booking, OK: Enter saves the booking, the info without empty lines", .window = t.dialog,
         .kind = "button", .key = "Return",
         .then = all({closes(t.dialog, t.list), bookingsAre({"01:00-02:00 4711", "03:00-04:00 4721"}),
                      holds("the info is stored as one line", [stored] {
                          // Enter was pressed in the info after "Abnahme", which added an empty
                          // line. Equality with the bare word shows that the line was dropped on
                          // saving, and the single element shows that the older booking
                          // contributes no info.
                          return stored.infos("SUPV") == Lines{"Abnahme"};
                      })}),
         .backToMain = false},
        {.name = "list: F8 splits the current booking", .window = t.list, .key = "F8", .then = opens(t.split),
         .backToMain = false},
        {.name = "split, parts: Enter opens the part", .window = t.split, .key = "Return",
         .then = all({partOpen, onPartSubject}), .backToMain = false},
        {.name = "part, subject: Tab moves to the duration", .window = t.split, .kind = "field", .key = "Tab",
         .then = all({focusOn("field", t.partDuration), typing("00:30"), partOpen}), .backToMain = false},
        // The first part 03:00-03:30; the next starts at 03:30 with the
        // focus on the subject.
        {.name = "part, duration: Enter saves the part (Weiter) and the next is prepared", .window = t.split,
         .kind = "field", .key = "Return", .then = all({partOpen, onPartSubject}), .backToMain = false},
        {.name = "part, subject: Tab moves to the duration", .window = t.split, .kind = "field", .key = "Tab",
         .then = all({focusOn("field", t.partDuration), typing("00:15"), partOpen}), .backToMain = false},
        {.name = "part, duration: Tab goes on to the booking info", .window = t.split, .kind = "field", .key = "Tab",
         .then = all({focusOn("text", t.partInfo), typing("Abnahme Teil 2"), partOpen}), .backToMain = false},
        // The second part 03:30-03:45: Enter in the info goes on as the
        // button does, the next part comes with the focus on the subject.
        {.name = "part, booking info: Enter saves the part (Weiter) and the next is prepared", .window = t.split,
         .kind = "text", .key = "Return", .then = all({partOpen, onPartSubject}), .backToMain = false},
        {.name = "part, subject: Tab moves to the duration", .window = t.split, .kind = "field", .key = "Tab",
         .then = all({focusOn("field", t.partDuration), typing("00:05"), partOpen}), .backToMain = false},
        {.name = "part, duration: Tab goes on to the booking info", .window = t.split, .kind = "field", .key = "Tab",
         .then = all({focusOn("text", t.partInfo), typing("Teil 3"), partOpen}), .backToMain = false},
        {.name = "part, booking info: Tab leaves it for Weiter", .window = t.split, .kind = "text", .key = "Tab",
         .then = all({focusOn("button", t.next), partOpen}), .backToMain = false},
        // The third part 03:45-03:50.
        {.name = "part, Weiter: Enter saves the part and the next is prepared", .window = t.split, .kind = "button",
         .control = t.next, .key = "Return", .then = all({partOpen, onPartSubject}), .backToMain = false},
        {.name = "part, subject: Ctrl+S ends the last part at the booking's end", .window = t.split, .kind = "field",
         .key = "ctrl+s", .then = openTimes(t.split, 1), .backToMain = false},
        {.name = "split, parts: Ctrl+S saves the split", .window = t.split, .key = "ctrl+s",
         .then = all({closes(t.split, t.list),
                      bookingsAre({"01:00-02:00 4711", "03:00-03:30 4721", "03:30-03:45 4721", "03:45-03:50 4721",
                                   "03:50-04:00 4721"}),
                      holds("each part keeps its info, in one line", [stored] {
                          Lines i = stored.infos("SUPV");
                          std::sort(i.begin(), i.end());
                          // Each text has to occur exactly once, so an info that was lost or
                          // copied to another part fails. The first and the last part had no info
                          // typed, and what is stored for them is not judged here.
                          return std::count(i.begin(), i.end(), "Abnahme Teil 2") == 1 &&
                                 std::count(i.begin(), i.end(), "Teil 3") == 1;
                      })}),
         .backToMain = false},
        // The split dialog's buttons show the focus when Tab reaches them.
        {.name = "list: F8 splits a booking again", .window = t.list, .key = "F8", .then = opens(t.split),
         .backToMain = false},
        {.name = "split: Tab reaches its save button, which shows the focus", .open = tabTo("button", t.save),
         .window = t.split, .then = all({focusShown("button", t.save), [](XSession& s) {
                                              // The picture is taken after the focus check in the
                                              // list, so that it shows the save button with its
                                              // focus mark.
                                              s.shot("split_save_focused");
                                              // The empty string reports no failure, so the
                                              // picture itself never decides the row.
                                              return std::string();
                                          }}),
         .backToMain = false},
        {.name = "split, save: Tab goes on to cancel, which shows the focus", .window = t.split, .kind = "button",
         .control = t.save, .key = "Tab", .then = focusShown("button", t.cancel), .backToMain = false},
        {.name = "split: Esc closes it, nothing saved", .window = t.split, .key = "Escape",
         .then = closes(t.split, t.list), .backToMain = false},
        {.name = "list: Esc closes the list", .window = t.list, .key = "Escape", .then = closes(t.list)},
    };
}

// Expects a day without bookings: the row that closes the dropped-down list demands an empty
// table, and the last row demands exactly one booking. A test that uses these rows must not book
// anything beforehand.
std::vector<Row> arrivalRows(const BookingTitles& t, const Stored& stored) {
    // The first row has no key of its own, since the menu walk in its open action is the step
    // being tested. The last row ends with the dialog closed and leaves backToMain at its default.
    return {
        {.name = "main window: the menu's entry opens the arrival dialog",
         .open = press(t.arrivalMenu),
         .window = t.arrival, .then = opens(t.arrival), .backToMain = false},
        {.name = "arrival, subject: Alt+Down drops the subject list down", .window = t.arrival, .key = "alt+Down",
         .then = all({openTimes(t.arrival, 1), [](XSession& s) -> std::string {
                          // The list holds the focus, in a pop-up without a title.
                          if (XSession::waitFor([&] { return s.focus().kind == "list" && s.focus().window.empty(); }, 5s))
                              return "";
                          // Reached only when no untitled list has taken the focus within 5
                          // seconds. Naming the control that has it instead shows whether the key
                          // was ignored or went elsewhere.
                          return "no list dropped down: the focus is on " + XSession::describe(s.focus());
                      }}), .backToMain = false},
        {.name = "arrival, dropped-down list: Esc closes the list alone", .window = t.arrival, .key = "Escape",
         .then = all({stays(t.arrival), noWindow(t.nothing),
                      holds("nothing booked", [stored] { return stored.bookings().empty(); })}),
         .backToMain = false},
        {.name = "arrival, subject: Tab takes the one subject beginning so",
         .open = [](XSession& s) {
             // Whatever the field holds is selected first, so that the beginning of the name
             // replaces it. Tab then has to complete it to the one subject that fits, which the
             // next row confirms by finding 4721 in the booking.
             s.key("ctrl+a");
             s.type("Kundenportal - T");
         },
         .window = t.arrival, .key = "Tab", .then = all({stays(t.arrival), noWindow(t.notFound)}),
         .backToMain = false},
        {.name = "arrival, check box after the subject: Enter books the completed subject", .window = t.arrival,
         .key = "Return",
         .then = all({closes(t.arrival), holds("one booking on 4721", [stored] {
                          // The bookings are read once, so the count and the content are judged on
                          // the same state.
                          const auto b = stored.bookings();
                          // The count is tested first, which keeps b[0] from being read in an
                          // empty vector. The blank in front of the number fits entries such as
                          // "03:00-04:00 4721", where it separates time and subject. The times are
                          // left out of the comparison because this dialog books in real time and
                          // they vary from run to run.
                          return b.size() == 1 && b[0].find(" 4721") != std::string::npos;
                      })})},
    };
}

// Captions have to match the interface exactly, including the colons and the spelling "Ok", which
// is "OK" in the English set. The list title is anchored so that only a window with exactly that
// title counts as the list.
const BookingTitles kGerman = {.listMenu = {"alt+z", "z"},
                               .arrivalMenu = {"alt+z", "k"},
                               .list = "^Zeitbuchungen$",
                               .dialog = "Zeitbuchung bearbeiten",
                               .split = "Buchung aufteilen",
                               .next = "Weiter",
                               .save = "Speichern",
                               .cancel = "Abbruch",
                               .arrival = "Buchen in Echtzeit",
                               .nothing = "Anwendung abgebrochen",
                               .notFound = "nicht gefunden",
                               .date = "Datum:",
                               .subject = "Betreff:",
                               .start = "Start:",
                               .end = "Ende:",
                               .info = "Buchungsinfo:",
                               .ok = "Ok",
                               .partSubject = "Betreff",
                               .partDuration = "Dauer",
                               .partInfo = "Buchungsinfo"};
// Every member set in the German table is set here too. One left out would be an empty string
// without any compiler error, and the rows would then look for a control or window by an empty
// name.
const BookingTitles kEnglish = {.listMenu = {"alt+t", "b"},
                                .arrivalMenu = {"alt+t", "i"},
                                .list = "^Time bookings$",
                                .dialog = "Edit time booking",
                                .split = "Split booking",
                                .next = "Next",
                                .save = "Save",
                                .cancel = "Cancel",
                                .arrival = "Real-time booking",
                                .nothing = "^Cancelled$",
                                .notFound = "not found",
                                .date = "Date:",
                                .subject = "Subject:",
                                .start = "Start:",
                                .end = "End:",
                                .info = "Booking info:",
                                .ok = "OK",
                                .partSubject = "Subject",
                                .partDuration = "Duration",
                                .partInfo = "Booking info"};

TEST_F(KeyTables, TimeBookings) {
    supervisorWithSubjects();
    // Provides the booking 01:00-02:00 on 4711 that the rows expect beside the new one from the
    // first save onwards.
    supervisorBookedToday();
    startLateToday();
    loginAs("SUPV", kSupvPassword);
    // The rows copy the Stored object into their lambdas, so they do not depend on the lifetime of
    // this temporary.
    run("timebookings", timeBookingRows(kGerman, Stored(data, year)));
}

TEST_F(KeyTables, TimeBookingsInEnglish) {
    supervisorWithSubjects();
    supervisorBookedToday();
    // Comes before the login, as in the other English tests, so that the session starts with the
    // captions in kEnglish. The bookings and subjects set up above are the same as in the German
    // test, and so are the results expected.
    switchToEnglish();
    startLateToday();
    loginAs("SUPV", kSupvPassword);
    run("timebookings EN", timeBookingRows(kEnglish, Stored(data, year)));
}

TEST_F(KeyTables, ArrivalSubject) {
    // Only subjects are prepared, without a booking for today, because the arrival rows check for
    // an empty table first and for a single booking at the end.
    supervisorWithSubjects();
    loginAs("SUPV", kSupvPassword);
    run("arrival", arrivalRows(kGerman, Stored(data, year)));
}

TEST_F(KeyTables, ArrivalSubjectInEnglish) {
    supervisorWithSubjects();
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    // The run has a name of its own, so its results can be told from those of the German run over
    // the same rows.
    run("arrival EN", arrivalRows(kEnglish, Stored(data, year)));
}

}  // namespace
}  // namespace pyx::test::keys::bookings_table
