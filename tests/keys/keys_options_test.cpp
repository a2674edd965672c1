// The options dialog from the keyboard: its four tab pages turned with
// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp, Tab through the
// controls of the page shown, Enter, Ctrl+S and Esc; in German and English.
#include <memory>

#include "keytable.h"
#include "tables/catalogue.h"

namespace pyx::test::keys::options_table {
namespace {

// The texts and Tab orders of the dialog in one language. optionRows takes titles and labels from
// here and walks the lists in pages, so one row table serves both languages as long as both
// instances have the same shape.
struct OptionTexts {
    std::vector<std::string> menu;
    std::string window, interval, cancel, editor;
    // A leading part of the label that pages gives in full: "Dauer bei zeitgesteuerten" here,
    // "Dauer bei zeitgesteuerten Anzeigen" there.
    std::string duration;  // the technical page's seconds of a timed window
    // The Tab order of each page, from the control the page shows the focus
    // on: a round, as far as the rows walk it (OK is disabled until a change).
    std::vector<std::vector<Control>> pages;
};

// Four pages of 2, 13, 13 and 10 controls; the third is the technical page. Each inner list is in
// the order Tab has to visit, so a control added to the dialog belongs at its exact place here, or
// the steps after it expect the wrong one.
const OptionTexts kGerman{
    {"alt+e", "o"},
    "Optionen",
    "Intervall",
    "Abbruch",
    "Mitarbeiter Export",
    "Dauer bei zeitgesteuerten",
    {{{"field", "Intervall um auf neue Nachrichten"}, {"button", "Abbruch"}},
     {{"check", "neuem Mitarbeiter alle Zugriffsrechte"},
      {"combo", "Betrefftyp"},
      {"check", "Betreffzugriff für alle Mitarbeiter"},
      {"field", "1."}, {"field", "1."}, {"field", "2."}, {"field", "2."},
      {"field", "3."}, {"field", "3."}, {"field", "4."}, {"field", "4."},
      {"list", "Lohnart"},
      {"button", ""}},
     {{"check", "Kennung bei Login vorgeben"},
      {"check", "Zugriff auf nicht registriertem Gerät"},
      {"check", "Datenpufferschreiben (COMMIT)"},
      {"check", "Startparameter 'Serverzeit nicht lesen'"},
      {"field", "Dauer bei zeitgesteuerten Anzeigen"},
      {"check", "Groß- / Kleinschreibung ignorieren"},
      {"field", "Gültigkeit in Tagen"},
      {"field", "Mindestlänge"},
      {"check", "auf Nachtarbeit prüfen zwischen"},
      {"field", ""},
      {"field", "und"},
      {"button", "Systemweite Initialwerte bearbeiten"},
      {"button", "Mitarbeiter Export"}},
     {{"check", "An den Vorgesetzen"},
      {"radio", "Zur Bearbeitung"},
      {"check", "An bestimmte Empfänger senden"},
      {"field", "welche Anträge eines Mitarbeiters erhalten"},
      {"check", "Nur zur Info"},
      {"field", "welche Antworten zu Anträgen auch erhalten"},
      {"check", "Empfängerantworten auch den Bearbeiter"},
      {"check", "Antragsstatus an den Vorgesetzten"},
      {"field", "Nach"},
      {"button", "Abbruch"}}}};
// Entry for entry the same kinds in the same order as kGerman; only the labels and the menu's hot
// key differ. A control added to one list has to be added to the other.
const OptionTexts kEnglish{
    {"alt+s", "o"},
    "Options",
    "Interval",
    "Cancel",
    "Employees Export",
    "Seconds that timed windows",
    {{{"field", "Interval for checking for new messages"}, {"button", "Cancel"}},
     {{"check", "give a new employee all access rights"},
      {"combo", "Subject type"},
      {"check", "allow all employees access to subjects"},
      {"field", "1."}, {"field", "1."}, {"field", "2."}, {"field", "2."},
      {"field", "3."}, {"field", "3."}, {"field", "4."}, {"field", "4."},
      {"list", "Wage type"},
      {"button", ""}},
     {{"check", "Propose the user id at login"},
      {"check", "Allow work on an unregistered workstation"},
      {"check", "Force writing the data buffers (COMMIT)"},
      {"check", "Allow the start parameter 'do not read the server time'"},
      {"field", "Seconds that timed windows stay open"},
      {"check", "Ignore upper and lower case"},
      {"field", "Valid for days"},
      {"field", "Minimum length"},
      {"check", "check for night work between"},
      {"field", ""},
      {"field", "and"},
      {"button", "Edit the system-wide settings"},
      {"button", "Employees Export"}},
     {{"check", "To the superior"},
      {"radio", "For processing"},
      {"check", "To fixed recipients"},
      {"field", "persons who receive an employee's requests"},
      {"check", "For information only"},
      {"field", "persons who also receive the answers to requests"},
      {"check", "Answers of recipients also to the processing person"},
      {"check", "Status of a request to the superior"},
      {"field", "To"},
      {"button", "Cancel"}}}};

// The seconds of a timed window as the system parameters hold them.
int storedDuration(const std::string& data) {
    Seed seed(data);
    int area = 0;
    // A table that cannot be opened gives -1. That equals neither of the numbers the rows type, so
    // the comparison fails rather than passing by chance.
    if (NV_USE(true, {.lCreate = false, .nArea = &area}) <= 0) return -1;
    dbe::DBGOTOP();
    // With no records the table is at its end straight after going to the top, and a default value
    // stands in for the field that cannot be read.
    const xb::Value v = dbe::Eof() ? xb::Value() : dbe::fieldGet("DisTime");
    return v.isNum() ? int(v.num()) : -1;
}

// The kinds that count as a control when a page is turned. A focus of another kind is not accepted
// as having arrived.
const std::vector<std::string> kControls = {"button", "field", "text", "combo", "list", "check", "radio", "tab"};

// The window is matched by a part of its title, so a title with more text around it still counts.
bool visibleControl(const Focus& f, const std::string& window) {
    return f.visible && f.window.find(window) != std::string::npos &&
           std::find(kControls.begin(), kControls.end(), f.kind) != kControls.end();
}

// Another page is in front: the focus went from the control it had before
// the key (kept by remember) to a visible control of the new page.
Action remember(std::shared_ptr<Focus> before) {
    // The focus is read when the row runs, not when the table is built. The pointer is captured by
    // value, so the remembered focus outlives optionRows and is shared with turned.
    return [before](XSession& s) { *before = s.focus(); };
}
// The counterpart of remember: both must be given the same pointer, and remember has to run before
// the key is sent.
Check turned(std::string window, std::shared_ptr<Focus> before) {
    return [=](XSession& s) -> std::string {
        const bool ok = XSession::waitFor(
            [&] {
                // One snapshot serves both conditions; reading the focus twice could mix the old
                // control with the new one.
                const Focus f = s.focus();
                return visibleControl(f, window) && (f.kind != before->kind || f.name != before->name);
            },
            3s);
        // The new focus alone is not enough: the dialog also has to remain, so the result of stays
        // is passed on as this check's own.
        if (ok) return stays(window)(s);
        return "the focus is on " + XSession::describe(s.focus()) + ", as before the key or not visible";
    };
}

// The rows run on one dialog and depend on their order. Those with backToMain false leave it open
// for the next row, so removing or moving one shifts the page and focus that the rest expect.
std::vector<Row> optionRows(const OptionTexts& t, const std::string& main, const std::string& data) {
    const std::string w = t.window;
    // One store for all the turning rows: each overwrites it in its own open step, so no row
    // compares with an older focus.
    auto before = std::make_shared<Focus>();
    std::vector<Row> rows = {
        {.name = "the settings menu opens the options", .open = press(t.menu), .then = opens(w), .backToMain = false},
        {.name = "they open in the interval field", .window = w, .then = focusOn("field", t.interval),
         .backToMain = false},
    };
    // Four steps on a page of two controls go round twice and end on the interval field again.
    tabWalk(rows, w, "Tab", roundFrom(t.pages[0], 0, 4), "Tab on the own page");
    // Four pages: each key turns one page, and Tab stays on the page shown.
    for (int page = 2; page <= 5; ++page) {
        // Page 5 is the first page again: for page 2, 3, 4 and 5 the index is 1, 2, 3 and 0.
        const std::vector<Control>& order = t.pages[size_t(page - 1) % t.pages.size()];
        rows.push_back({.name = "Ctrl+Tab turns to page " + std::to_string(page % 4 == 1 ? 1 : page),
                        .open = remember(before), .window = w, .key = "ctrl+Tab", .then = turned(w, before),
                        .backToMain = false});
        rows.push_back({.name = "page " + std::to_string(page) + " shows the focus on its first control", .window = w,
                        .then = focusOn(order[0]), .backToMain = false});
        tabWalk(rows, w, "Tab", roundFrom(order, 0, 12), "Tab on page " + std::to_string(page));
        // The way back starts where twelve Tabs ended: index 12 on a page of 13 controls, index 2
        // on the page of 10, and index 0 on the page of 2.
        tabWalk(rows, w, "shift+Tab", roundFrom(order, 12 % order.size(), 3, true),
                "Shift+Tab on page " + std::to_string(page));
    }
    // Four turns on four pages come back to the page they started from, so each of these three
    // loops leaves the first page in front for the next.
    for (int i = 1; i <= 4; ++i)
        rows.push_back({.name = "Ctrl+Shift+Tab turns back " + std::to_string(i), .open = remember(before),
                        .window = w, .key = "ctrl+shift+Tab", .then = turned(w, before), .backToMain = false});
    // Next and Prior are the X names of the Page Down and Page Up keys.
    for (int i = 1; i <= 4; ++i)
        rows.push_back({.name = "Ctrl+PageDown turns on " + std::to_string(i), .open = remember(before),
                        .window = w, .key = "ctrl+Next", .then = turned(w, before), .backToMain = false});
    for (int i = 1; i <= 4; ++i)
        rows.push_back({.name = "Ctrl+PageUp turns back " + std::to_string(i), .open = remember(before),
                        .window = w, .key = "ctrl+Prior", .then = turned(w, before), .backToMain = false});
    // The turned check only asks for a different control; this row confirms that the twelve turns
    // really ended on the first page.
    rows.push_back({.name = "the own page is in front again", .window = w, .then = focusOn("field", t.interval),
                    .backToMain = false});
    // This holds only while no earlier row has edited a field. A change would enable OK, and Enter
    // would then close the dialog.
    rows.push_back({.name = "Enter with nothing changed does not press the disabled OK", .window = w,
                    .key = "Return", .then = stays(w), .backToMain = false});
    rows.push_back({.name = "Esc closes the options", .window = w, .key = "Escape", .then = closes(w, main)});
    // A change, then Enter or Ctrl+S presses OK: the technical page's
    // seconds are stored (read back from the table), each time another.
    for (auto [confirm, seconds] : {std::pair{"Return", 9}, std::pair{"ctrl+s", 8}}) {
        // The two passes store 9 and then 8. If Ctrl+S stored nothing, the table would still hold
        // 9 and the second comparison would fail.
        const std::string typed = std::to_string(seconds);
        rows.push_back({.name = "the options open again", .open = press(t.menu), .then = opens(w),
                        .backToMain = false});
        rows.push_back({.name = "an interval is typed", .window = w, .kind = "field", .control = t.interval,
                        .key = "type:7", .then = focusOn("field", t.interval), .backToMain = false});
        // Two turns from the first page, one in the open step and one as the row's key, lead to
        // index 2 of pages.
        rows.push_back({.name = "Ctrl+Tab twice turns to the technical page",
                        .open = [](XSession& s) { s.key("ctrl+Tab"); }, .window = w, .key = "ctrl+Tab",
                        .then = focusVisibleIn(w), .backToMain = false});
        rows.push_back({.name = "Tab reaches the seconds of timed windows", .open = tabTo("field", t.duration),
                        .window = w, .then = focusOn("field", t.duration), .backToMain = false});
        // Ctrl+A comes first so that the digit replaces the old content. In the second pass the
        // field holds 9, and an 8 merely added to it would give 98 or 89.
        rows.push_back({.name = "other seconds are typed", .open = [](XSession& s) { s.key("ctrl+a"); },
                        .window = w, .kind = "field", .control = t.duration, .key = "type:" + typed,
                        .then = focusOn("field", t.duration), .backToMain = false});
        // Closing alone would not prove that anything was stored, so the number is also read from
        // the table. The lambda holds its own copies of data and seconds, since it runs after
        // optionRows has returned.
        rows.push_back({.name = std::string(confirm) + " after the change presses OK and stores it", .window = w,
                        .key = confirm,
                        .then = all({closes(w, main),
                                     holds("the seconds stored are " + typed,
                                           [data, seconds] { return storedDuration(data) == seconds; })})});
    }
    rows.push_back({.name = "the options open once more", .open = press(t.menu), .then = opens(w),
                    .backToMain = false});
    rows.push_back({.name = "Tab reaches Cancel", .open = tabTo("button", t.cancel), .window = w,
                    .then = focusOn("button", t.cancel), .backToMain = false});
    // The counterpart to the passes above: with the focus on Cancel, Enter belongs to that button.
    rows.push_back({.name = "Enter on the focused Cancel closes the options", .window = w, .kind = "button",
                    .control = t.cancel, .key = "Return", .then = closes(w, main)});
    return rows;
}

TEST_F(KeyTables, OptionsDialog) {
    loginAs("SUPV", kSupvPassword);
    run("options", optionRows(kGerman, mainTitle, data));
}

TEST_F(KeyTables, OptionsDialogInEnglish) {
    // The rows look for the texts of kEnglish, so the language is switched before the login and
    // before the first row runs.
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("options EN", optionRows(kEnglish, mainTitle, data));
}

}  // namespace
}  // namespace pyx::test::keys::options_table
