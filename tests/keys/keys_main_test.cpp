// The main window's hot keys that the clocking table leaves out, for an
// employee of the generated organisation (every right at level 1: the
// project report is refused), and the two notes behind F10 and F12 with
// their Enter, Esc and Tab, in German and English.
#include <fstream>
#include <iterator>

#include "keytable.h"
#include "platform/xbase/rtl.h"
#include "tables/catalogue.h"

namespace pyx::test::keys::main_table {
namespace {

// Presses the main window's hot keys as a generated employee and checks what opens, stays shut or
// gets stored. mainRows builds one ordered table from the titles in MainTitles: reports and keys
// without effect, then both notes, then the menu entries. What a note stored is read from the data
// directory by the test itself, through noteOf or infoStored, and not from the screen. The rows
// build on one another: a text stored by one row is what later rows replace or expect unchanged.
// The employee who logs in must be the one whose id goes to mainRows, or the checks look at
// someone else's data.
struct MainTitles {
    std::string main, daily, month;
    std::string info, infoOk, infoCancel;  // the booking-info note
    std::string note, noteOk, noteCancel;  // the presence and absence note
    std::vector<std::string> menu;          // the clocking menu
    std::string infoKey, noteKey;           // their entries there
    std::vector<std::string> mail;          // the mail menu
    std::string requestKey, messageKey;     // its new-request and new-message entries
    std::string infoHelp, mainHelp;         // the help pages of the booking info and the main window
};

// Filled by position, with lists and strings mixed. The booking info says Ok and the presence note
// OK, so the captions are kept for each note.
const MainTitles kGerman = {"Zeiterfassung", "Tagesbericht", "Monatsbericht",
                            "Buchungsinfo eingeben", "Ok", "Abbruch",
                            "An- und Abwesenheitsnotiz", "OK", "Abbruch", {"alt+z"}, "i", "a", {"alt+p"}, "a", "n",
                            "Buchungsinfo", "Das Hauptfenster"};
const MainTitles kEnglish = {"Time recording", "Daily report", "Month report",
                             "Enter booking info", "OK", "Cancel",
                             "Presence and absence note", "OK", "Cancel", {"alt+t"}, "f", "p", {"alt+m"}, "r", "n",
                             "Booking info", "The main window"};

// The presence note of the user as his record holds it, trailing blanks cut.
std::string noteOf(const std::string& data, const std::string& id) {
    // Stands for no answer: it stays when the table does not open or the id is not found, and
    // differs from an empty note, which comes back as an empty string.
    std::string note = "?";
    // The data layer takes its directory from this global, so it has to be set before UD_USE; it
    // is cleared again at the end.
    c_DatP = data;
    if (UD_USE(true) > 0) {
        dbe::ordSetFocus(1);
        // A character field is padded with blanks to its full width; without the trim a stored
        // krank would not compare equal to krank.
        if (dbe::DBSEEK(xb::Value(id), false)) note = xb::rtrim(dbe::fieldGet("ABWINFO").str());
    }
    // Also reached after a failed open or search, so that no table stays open in the test process
    // between two calls.
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return note;
}

// A booking-info file of the user (its name begins with his id) holds the text.
bool infoStored(const std::string& data, const std::string& id, const std::string& text) {
    for (const auto& e : std::filesystem::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        // rfind from position 0 tests for a beginning: with the id 17, 17a.dat gives 0 and is
        // read, while a17.dat gives npos and is passed over.
        if (name.rfind(id, 0) != 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos) return true;
    }
    // Also the answer when the user has no such file yet, which the check after Esc accepts as
    // nothing stored.
    return false;
}

// Nothing of the refused window opens and the main window keeps the focus.
Check nothingOpens(std::string main, std::string refused) {
    // The main window is checked first: a reason from stays is passed on as it is, and the refused
    // window is looked for only after that.
    return [main, refused](XSession& s) -> std::string {
        if (std::string why = stays(main)(s); !why.empty()) return why;
        return s.count(refused) == 0 ? "" : "\"" + refused + "\" opened";
    };
}

// The rows are run after this function has returned, so the checks copy data and id into
// themselves.
std::vector<Row> mainRows(const MainTitles& t, const std::string& data, const std::string& id) {
    const std::string main = t.main;
    std::vector<Row> rows = {
        {.name = "F2 opens the daily report", .open = press({}), .window = main, .key = "F2", .then = opens(t.daily),
         .backToMain = false},
        {.name = "Esc closes the daily report", .window = t.daily, .key = "Escape", .then = closes(t.daily)},
        {.name = "F4 opens the month report", .open = press({}), .window = main, .key = "F4", .then = opens(t.month),
         .backToMain = false},
        {.name = "Esc closes the month report", .window = t.month, .key = "Escape", .then = closes(t.month)},
        {.name = "F5 without the right to the project report does nothing", .open = press({}), .window = main,
         .key = "F5", .then = nothingOpens(main, "bericht")},
    };
    for (const char* k : {"F6", "F7", "F11", "ctrl+F3"})
        rows.push_back({.name = std::string(k) + " has no case and does nothing", .open = press({}), .window = main,
                        .key = k, .then = stays(main)});
    // Both notes: the hot key opens the note on its field, Tab walks field,
    // OK and Cancel round, Esc keeps nothing, Enter in the field stores.
    struct Note {
        std::string hot, title, kind, ok, cancel, dropped, kept;
        Check inInput;  // the focus is on the note's input
        std::function<bool(const std::string&)> stored;
        std::string helpPage;
    };
    // The two notes are proved in different ways: the booking info is found as part of a file's
    // bytes, the presence note must equal the whole field. With F12 a remnant in front of ab 10
    // Uhr im Haus would fail the check.
    const std::vector<Note> both = {
        {"F10", t.info, "text", t.infoOk, t.infoCancel, "Kunde angerufen", "Angebot geschickt",
         focusOnTimeLabelled("text"),
         [data, id](const std::string& text) { return infoStored(data, id, text); }, t.infoHelp},
        // The presence note's field has no label of its own.
        {"F12", t.note, "field", t.noteOk, t.noteCancel, "Urlaub bis Freitag", "ab 10 Uhr im Haus",
         focusOnUnnamed("field"),
         [data, id](const std::string& text) { return noteOf(data, id) == text; }, t.mainHelp},
    };
    // Each note is opened twice: once to type, ask for help, walk the Tab order and give up with
    // Esc, and once to type another text and store it. The data is checked together with the
    // closing of the window.
    for (const Note& n : both) {
        // The checks capture n by value, because the vector it comes from is gone when the rows
        // run.
        const std::vector<Row> walk = {
            {.name = n.hot + " opens " + n.title, .open = press({}), .window = main, .key = n.hot,
             .then = all({opens(n.title), n.inInput}), .backToMain = false},
            {.name = "a text is typed", .window = n.title, .kind = n.kind, .key = "type:" + n.dropped,
             .then = all({stays(n.title), n.inInput}), .backToMain = false},
            {.name = "F1 shows the help page " + n.helpPage, .window = n.title, .key = "F1",
             .then = showsHelp(n.helpPage), .backToMain = false},
            {.name = "Esc closes the help, back in " + n.title, .window = "PYX-Hilfe", .key = "Escape",
             .then = all({closes("PYX-Hilfe", n.title), n.inInput}), .backToMain = false},
            {.name = "Tab leaves the text for OK", .window = n.title, .kind = n.kind, .key = "Tab",
             .then = focusOn("button", n.ok), .backToMain = false},
            {.name = "Tab moves on to Cancel", .window = n.title, .kind = "button", .control = n.ok, .key = "Tab",
             .then = focusOn("button", n.cancel), .backToMain = false},
            {.name = "Tab comes round to the text", .window = n.title, .kind = "button", .control = n.cancel,
             .key = "Tab", .then = n.inInput, .backToMain = false},
            {.name = "Esc closes " + n.title + " and keeps nothing", .window = n.title, .key = "Escape",
             .then = all({closes(n.title), holds("the typed text is not stored",
                                                 [n] { return !n.stored(n.dropped); })}),
             .backToMain = false},
            {.name = n.hot + " opens " + n.title + " again", .open = press({}), .window = main, .key = n.hot,
             .then = opens(n.title), .backToMain = false},
            {.name = "another text is typed", .window = n.title, .kind = n.kind, .key = "type:" + n.kept,
             .then = stays(n.title), .backToMain = false},
            {.name = "Enter stores the text and closes " + n.title, .window = n.title, .kind = n.kind,
             .key = "Return",
             .then = all({closes(n.title), holds("the text is stored", [n] { return n.stored(n.kept); })}),
             .backToMain = false},
        };
        rows.insert(rows.end(), walk.begin(), walk.end());
    }
    // The presence note begins with the text the loop stored, ab 10 Uhr im Haus. Ctrl+A selects it
    // so that krank replaces it, and noteOf has to return krank alone. The fourth opening types
    // xyz and cancels; finding krank afterwards shows that Cancel dropped the change.
    const std::vector<Row> notes = {
        {.name = "F12 opens the presence note a third time", .open = press({}), .window = main, .key = "F12",
         .then = opens(t.note), .backToMain = false},
        {.name = "the field is emptied", .window = t.note, .kind = "field", .key = "ctrl+a",
         .then = stays(t.note), .backToMain = false},
        {.name = "and a note typed over it", .window = t.note, .kind = "field", .key = "type:krank",
         .then = stays(t.note), .backToMain = false},
        {.name = "Tab to OK", .open = tabTo("button", t.noteOk), .window = t.note, .then = focusOn("button", t.noteOk),
         .backToMain = false},
        {.name = "Enter on the focused OK stores it once", .window = t.note, .kind = "button", .control = t.noteOk,
         .key = "Return",
         .then = all({closes(t.note), holds("the user's note is the new one",
                                            [data, id] { return noteOf(data, id) == "krank"; })}),
         .backToMain = false},
        {.name = "F12 opens the presence note a fourth time", .open = press({}), .window = main, .key = "F12",
         .then = opens(t.note), .backToMain = false},
        {.name = "something is typed", .window = t.note, .kind = "field", .key = "type:xyz",
         .then = stays(t.note), .backToMain = false},
        {.name = "Tab to Cancel", .open = tabTo("button", t.noteCancel), .window = t.note,
         .then = focusOn("button", t.noteCancel), .backToMain = false},
        // Enter would act as OK from any control; the blank presses the focused button.
        {.name = "the blank on the focused Cancel keeps the note", .window = t.note, .kind = "button",
         .control = t.noteCancel, .key = "space",
         .then = all({closes(t.note), holds("the user's note is unchanged",
                                            [data, id] { return noteOf(data, id) == "krank"; })})},
    };
    rows.insert(rows.end(), notes.begin(), notes.end());
    // The menu entries open the same notes, once.
    const std::vector<Row> menu = {
        {.name = "the menu entry opens the booking-info note", .open = press(t.menu), .key = t.infoKey,
         .then = all({opens(t.info), focusOnTimeLabelled("text")}), .backToMain = false},
        {.name = "Esc closes it", .window = t.info, .key = "Escape", .then = closes(t.info)},
        {.name = "the menu entry opens the presence note", .open = press(t.menu), .key = t.noteKey,
         .then = all({opens(t.note), focusOnUnnamed("field")}), .backToMain = false},
        {.name = "Esc closes it", .window = t.note, .key = "Escape", .then = closes(t.note)},
        // Requests only (right 27 at level 1): the new message is refused.
        {.name = "the mail menu opens the request dialog", .open = press(t.mail), .key = t.requestKey,
         .then = opens("Antrag"), .backToMain = false},
        {.name = "Esc closes the request dialog", .window = "Antrag", .key = "Escape", .then = closes("Antrag")},
        {.name = "the refused new-message entry opens nothing", .open = press(t.mail), .key = t.messageKey,
         .then = nothingOpens(main, "Nachricht")},
    };
    // Put last: these rows leave their windows with Esc and type no text, so they do not disturb
    // the stored notes checked before.
    rows.insert(rows.end(), menu.begin(), menu.end());
    return rows;
}

TEST_F(KeyTables, MainWindowHotKeysAndNotes) {
    const auto staff = generateOrganisation(data, 3, 1);
    // Guards the front() calls below, which an empty list does not allow.
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    // Logs in as an employee and not as SUPV: the refusals in the table depend on this user's
    // rights.
    loginAs(staff.front().id, staff.front().password);
    run("main", mainRows(kGerman, data, staff.front().id));
}

TEST_F(KeyTables, MainWindowHotKeysAndNotesInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    // Changes the program's captions, not the typed texts: the notes stay German in both runs and
    // are compared as typed.
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("main EN", mainRows(kEnglish, data, staff.front().id));
}

}  // namespace
}  // namespace pyx::test::keys::main_table
