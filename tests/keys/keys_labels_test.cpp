// The subject label wizard from the keyboard, opened with Ctrl+P in the
// subject window: every page with Enter, Esc and Tab, the template buttons
// and their naming dialog, the filter rows, the copies and the print that
// asks for the first label, in German and English.
#include "keytable.h"

namespace pyx::test::keys::labels_table {
namespace {

// Drives the label wizard through one long table of keys and clicks and checks the window and
// focus that follow. labelRows builds the table from a LabelTexts, whose captions serve as window
// titles and as names of controls, so the German and the English test share the same steps. The
// rows form one session: a row starts from the page and focus the row before it left, so moving or
// dropping one can break those after it. Three runs follow one another, two ending in the print
// preview and one in a cancelled wizard; the rows that end them leave out backToMain = false.
struct LabelTexts {
    std::vector<std::string> menu;
    std::string subjects, wizard, tplLabel, field, operatorCol, oneLabel, someLabels, firstLabel, deleteBox, preview;
    std::string value, link;                  // the rest of a filter row
    std::string next, back, print, cancel;    // the wizard's buttons
    std::string onScreen;                     // the template page's preview check box
    std::string save, nameCancel;             // the naming dialog's buttons
};

// The strings are matched to the members by position, and nearly all members have the same type,
// so a swapped pair still compiles: the fourth entry is tplLabel, the fifth field. The wizard's
// button says Abbrechen, the naming dialog's Abbruch, hence two members.
const LabelTexts kGerman{{"alt+s", "p"},          "Betreffe", "Betreff-Etiketten drucken", "Etikettenvorlage",
                         "Feld",                  "Operator", "Ein Etikett je Betreff",    "Etiketten je Betreff",
                         "Erstes Etikett",        "Vorlage löschen",           " - PRET",
                         "Wert",                  "Verkn.",   "Weiter >",                  "< Zurück",
                         "Drucken",               "Abbrechen", "Vorschau am Bildschirm",   "Speichern",
                         "Abbruch"};
const LabelTexts kEnglish{{"alt+d", "s"},      "Subjects", "Print subject labels", "Label template",
                          "Field",             "Operator", "One label per subject", "Labels per subject",
                          "First label",       "Delete template",  " - PRET",
                          "Value",             "Link",     "Next >",                "< Back",
                          "Print",             "Cancel",   "Preview on screen",     "Save",
                          "Cancel"};

// A list is dropped down: the focus is in a pop-up without a title.
Check droppedDown() {
    // A check gives back an empty string when it passes and the reason when it fails. The list may
    // come up a moment after the key, so the focus is polled for up to 5 s.
    return [](XSession& s) -> std::string {
        if (XSession::waitFor([&] { return s.focus().kind == "list" && s.focus().window.empty(); }, 5s)) return "";
        return "no list dropped down: the focus is on " + XSession::describe(s.focus());
    };
}

// The dropped-down list closed: the focus is back on a control of the window.
Check listClosedIn(std::string window) {
    return [window](XSession& s) -> std::string {
        if (XSession::waitFor(
                [&] {
                    // One reading serves all three tests, so that they speak of the same moment.
                    const Focus f = s.focus();
                    // The combo box's caption is not looked at, so any one in the window passes;
                    // clickRows therefore tabs back to the one it needs.
                    return f.visible && f.kind == "combo" && f.window.find(window) != std::string::npos;
                },
                3s))
            return "";
        return "the list stays dropped down: the focus is on " + XSession::describe(s.focus());
    };
}

// A click on the wizard's forward button, as a mouse user goes on: it
// stands at the lower right of the window.
Action clickForward(std::string title) {
    return [title](XSession& s) {
        std::map<std::string, int> g;
        // xdotool looks for visible windows by title; %1 takes the first one found, and --shell
        // prints its geometry as lines such as WIDTH=640. The quoting keeps a title with blanks,
        // such as Print subject labels, within one argument.
        std::istringstream lines(commandOutput("DISPLAY=" + shellQuoted(s.display) + " xdotool search --onlyvisible --name " +
                                               shellQuoted(title) + " getwindowgeometry --shell %1 2>/dev/null"));
        // Cuts a line at its equals sign: WIDTH=640 gives g["WIDTH"] = 640. A line without the
        // sign is passed over.
        for (std::string l; std::getline(lines, l);)
            if (const size_t eq = l.find('='); eq != std::string::npos) g[l.substr(0, eq)] = std::atoi(l.c_str() + eq + 1);
        // Counted back from the right and the bottom edge: in a window of 640 by 480 the click
        // lands at 570, 452.
        s.clickIn(title, g["WIDTH"] - 70, g["HEIGHT"] - 28);
    };
}

// Rows run in the order they are appended. The lambdas below write into the same vector, so a call
// to walk, back or clickRows adds its rows at the place where it stands.
std::vector<Row> labelRows(const LabelTexts& t) {
    const std::string w = t.wizard;
    std::vector<Row> rows = {
        {.name = "the menu opens the subject window", .open = press(t.menu), .then = opens(t.subjects),
         .backToMain = false},
        {.name = "Ctrl+P opens the label wizard on its template", .window = t.subjects, .key = "ctrl+p",
         .then = all({opens(w), focusOn("combo", t.tplLabel)}), .backToMain = false},
    };
    // The template's buttons: the first two (new, copy) take the label of
    // the template beside them, the two icon buttons after them have none.
    const Control tplButton{"button", t.tplLabel}, iconButton{"button", ""}, nameField{"field", ""};
    const Control nextButton{"button", t.next}, backButton{"button", t.back};
    // The list holds the control expected after each press; the control the walk starts from is
    // not in it.
    auto walk = [&](const std::string& key, const std::vector<Control>& reached, const std::string& what) {
        tabWalk(rows, w, key, reached, what);
    };
    // Has no key of its own: the open action tabs until the template combo box has the focus. It
    // is put before rows that count Tabs from the template or press Enter on it.
    auto back = [&](const std::string& why) {
        rows.push_back({.name = why, .open = tabTo("combo", t.tplLabel), .window = w,
                        .then = focusOn("combo", t.tplLabel), .backToMain = false});
    };
    walk("Tab",
         {tplButton, tplButton, iconButton, iconButton, {"check", t.onScreen}, nextButton, {"button", t.cancel}},
         "Tab on the template page");
    back("Tab comes round to the template");
    // The new-template button: the first after the template.
    rows.push_back({.name = "Tab goes to the new-template button", .window = w, .kind = "combo",
                    .control = t.tplLabel, .key = "Tab", .then = focusOn(tplButton), .backToMain = false});
    // While the naming dialog is open the rows still name the wizard as their window; opensOver
    // and closesOver are what tells whether the dialog is there.
    rows.push_back({.name = "Enter on it opens the naming dialog", .window = w, .kind = "button", .key = "Return",
                    .then = opensOver(w, nameField), .backToMain = false});
    walk("Tab", {{"button", t.save}, {"button", t.nameCancel}, nameField}, "Tab in the naming dialog");
    rows.push_back({.name = "Esc closes the naming dialog", .window = w, .key = "Escape", .then = closesOver(w),
                    .backToMain = false});
    rows.push_back({.name = "the focus is back on the wizard", .window = w, .then = focusVisibleIn(w),
                    .backToMain = false});
    // The row before accepts any control of the wizard, so a known starting point is needed before
    // Tabs are counted.
    back("Tab to the template");
    // The open action comes before the key: one Tab leads from the template to the first button,
    // and Enter then presses it.
    rows.push_back({.name = "Tab and Enter on the new-template button open the naming dialog again",
                    .open = [](XSession& s) { s.key("Tab"); }, .window = w, .kind = "button", .key = "Return",
                    .then = opensOver(w, nameField), .backToMain = false});
    // Selects what the field may already hold, so that Keylabel replaces it and is not added to
    // it.
    rows.push_back({.name = "a name is typed", .open = [](XSession& s) { s.key("ctrl+a"); }, .window = w,
                    .kind = "field", .key = "type:Keylabel", .then = focusOn(nameField), .backToMain = false});
    rows.push_back({.name = "Enter saves the template and closes the naming dialog", .window = w, .key = "Return",
                    .then = all({closesOver(w), focusVisibleIn(w)}), .backToMain = false});
    back("Tab to the template once more");
    rows.push_back({.name = "Tab twice and Enter on the copy button open the naming dialog",
                    .open = [](XSession& s) { s.key("Tab"); s.key("Tab"); }, .window = w, .kind = "button",
                    .key = "Return", .then = opensOver(w, nameField), .backToMain = false});
    rows.push_back({.name = "Esc closes it", .window = w, .key = "Escape", .then = closesOver(w),
                    .backToMain = false});
    back("Tab to the template before the delete button");
    rows.push_back({.name = "Enter on the delete button asks",
                    .open = [](XSession& s) {
                        // The buttons follow the template as new, copy and two icon buttons, so
                        // the fourth Tab lands on the delete button. A button added before it
                        // changes this count.
                        for (int i = 0; i < 4; ++i) s.key("Tab");
                    },
                    .window = w, .kind = "button", .key = "Return", .then = opens(t.deleteBox), .backToMain = false});
    rows.push_back({.name = "Esc keeps the template", .window = t.deleteBox, .key = "Escape",
                    .then = closes(t.deleteBox, w), .backToMain = false});
    // The next row presses Enter to turn the page, which has to happen on the template and not on
    // a button that Enter would press.
    back("Tab to the template before going on");
    // Page 2: the filter rows.
    rows.push_back({.name = "Enter goes to the filter page", .window = w, .kind = "combo", .control = t.tplLabel,
                    .key = "Return", .then = focusOn("combo", t.field), .backToMain = false});
    // Before a field is chosen the rest of the row is not in the Tab order.
    walk("Tab", {nextButton, backButton, {"combo", t.field}, nextButton}, "Tab on the filter page");
    rows.push_back({.name = "Esc goes back to the template page", .window = w, .key = "Escape",
                    .then = all({stays(w), focusOn("combo", t.tplLabel)}), .backToMain = false});
    rows.push_back({.name = "Enter goes to the filter page again", .window = w, .kind = "combo",
                    .control = t.tplLabel, .key = "Return", .then = focusOn("combo", t.field), .backToMain = false});
    // A click on an entry of a dropped-down list picks it and closes the list.
    auto clickRows = [&](const std::string& combo) {
        rows.push_back({.name = "Alt+Down drops the list of " + combo + " down", .window = w, .kind = "combo",
                        .control = combo, .key = "alt+Down", .then = droppedDown(), .backToMain = false});
        // listClosedIn also shows that the wizard has the focus again: while the list is open the
        // focus is in a pop-up without a title.
        rows.push_back({.name = "a click on its second entry picks it and closes the list", .open = clickInPopUp(30),
                        .then = listClosedIn(w), .backToMain = false});
        // The pick may leave the focus on another combo box, and the key after clickRows is meant
        // for this one.
        rows.push_back({.name = "Tab back to " + combo, .open = tabTo("combo", combo), .window = w,
                        .then = focusOn("combo", combo), .backToMain = false});
    };
    clickRows(t.field);
    rows.push_back({.name = "Down chooses the first field", .window = w, .kind = "combo", .control = t.field,
                    .key = "Down", .then = focusOn("combo", t.field), .backToMain = false});
    // Works because a field is chosen by now; with no field chosen Tab goes to the forward button,
    // as the walk on this page expects.
    rows.push_back({.name = "Tab goes to the operator", .window = w, .key = "Tab",
                    .then = focusOn("combo", t.operatorCol), .backToMain = false});
    clickRows(t.operatorCol);
    rows.push_back({.name = "Down chooses the first operator", .window = w, .kind = "combo",
                    .control = t.operatorCol, .key = "Down", .then = focusOn("combo", t.operatorCol),
                    .backToMain = false});
    rows.push_back({.name = "Tab goes to the value", .window = w, .key = "Tab", .then = focusOn("field", t.value),
                    .backToMain = false});
    rows.push_back({.name = "a number is typed", .window = w, .kind = "field", .key = "type:1",
                    .then = focusOn("field", t.value), .backToMain = false});
    walk("Tab", {{"combo", t.link}, nextButton, backButton}, "Tab after the first filter row");
    // The walk ended on the back button, so the focus is moved to the field's combo box before
    // Enter turns the page.
    rows.push_back({.name = "Enter goes to the copies page", .open = tabTo("combo", t.field), .window = w,
                    .kind = "combo", .control = t.field, .key = "Return", .then = focusOn("radio", t.oneLabel),
                    .backToMain = false});
    // Page 3: the copies.
    walk("Tab", {nextButton, backButton, {"radio", t.oneLabel}}, "Tab on the copies page");
    rows.push_back({.name = "Esc goes back to the filter page", .window = w, .key = "Escape",
                    .then = all({stays(w), focusOn("combo", t.field)}), .backToMain = false});
    rows.push_back({.name = "Enter goes to the copies page again", .window = w, .kind = "combo", .control = t.field,
                    .key = "Return", .then = focusOn("radio", t.oneLabel), .backToMain = false});
    // The arrow key moves between the radio buttons. Tab does not: the walk above goes from the
    // back button to the first choice and leaves the second out.
    rows.push_back({.name = "Down takes several labels a subject", .window = w, .kind = "radio",
                    .control = t.oneLabel, .key = "Down", .then = focusOn("radio", t.someLabels),
                    .backToMain = false});
    // The number of copies has no label of its own: it stands in the radio
    // button's line.
    rows.push_back({.name = "Tab goes to the number of copies", .window = w, .key = "Tab",
                    .then = focusOnUnnamed("field"), .backToMain = false});
    rows.push_back({.name = "a number of copies is typed", .window = w, .kind = "field", .key = "type:2",
                    .then = focusOnUnnamed("field"), .backToMain = false});
    // The summary opens on a button that answers to the forward caption. The walk below then
    // expects back, print and back again, so after one round the print caption is found and the
    // forward one is not.
    rows.push_back({.name = "Enter goes to the summary", .window = w, .key = "Return",
                    .then = focusOn(nextButton), .backToMain = false});
    // Page 4: the summary and the print.
    walk("Tab", {backButton, {"button", t.print}, backButton}, "Tab on the summary page");
    // Which control gets the focus is left open here, so the next row tabs to a known one before
    // Enter.
    rows.push_back({.name = "Esc goes back to the copies page", .window = w, .key = "Escape",
                    .then = all({stays(w), focusVisibleIn(w)}), .backToMain = false});
    rows.push_back({.name = "Enter goes to the summary again", .open = tabTo("radio", t.someLabels), .window = w,
                    .key = "Return", .then = focusOn(nextButton), .backToMain = false});
    // The question for the first label takes the keys.
    rows.push_back({.name = "Enter on Print asks for the first label", .window = w, .kind = "button",
                    .key = "Return", .then = all({opens(t.firstLabel), focusVisibleIn(t.firstLabel)}),
                    .backToMain = false});
    rows.push_back({.name = "Tab in the question moves on within it", .window = t.firstLabel, .key = "Tab",
                    .then = all({stays(t.firstLabel), focusVisibleIn(t.firstLabel)}), .backToMain = false});
    // The answer is not checked: the print goes on from the place shown.
    rows.push_back({.name = "Esc closes the question and the print goes on to the preview", .window = t.firstLabel,
                    .key = "Escape", .then = all({opens(t.preview), noWindow(t.firstLabel)})});
    // With the mouse to the summary: the first Enter on Print asks.
    rows.push_back({.name = "the menu opens the subject window again", .open = press(t.menu), .then = opens(t.subjects),
                    .backToMain = false});
    // A new wizard begins on the template page, so three clicks on the forward button lead to the
    // summary. No field is chosen this time, and the pages still go on.
    rows.push_back({.name = "Ctrl+P opens the label wizard again", .window = t.subjects, .key = "ctrl+p",
                    .then = all({opens(w), focusOn("combo", t.tplLabel)}), .backToMain = false});
    rows.push_back({.name = "a click on the forward button shows the filter page", .open = clickForward(w),
                    .then = all({stays(w), focusVisibleIn(w)}), .backToMain = false});
    rows.push_back({.name = "a click on it shows the copies page", .open = clickForward(w),
                    .then = all({stays(w), focusVisibleIn(w)}), .backToMain = false});
    rows.push_back({.name = "a click on it shows the summary", .open = clickForward(w),
                    .then = all({stays(w), focusOn(nextButton)}), .backToMain = false});
    // No key has been pressed on the wizard's pages in this run, so this shows that the button
    // takes the very first Enter.
    rows.push_back({.name = "the first Enter on Print asks for the first label", .window = w, .kind = "button",
                    .key = "Return", .then = opens(t.firstLabel), .backToMain = false});
    // As the end of a run it leaves out backToMain = false, and the next row starts from the menu
    // again.
    rows.push_back({.name = "Esc closes that question, the print goes on", .window = t.firstLabel, .key = "Escape",
                    .then = all({opens(t.preview), noWindow(t.firstLabel)})});
    // Esc goes back a page, and on the template page it cancels: from the
    // copies page the third Esc closes the wizard.
    rows.push_back({.name = "the menu opens the subject window for the Esc walk", .open = press(t.menu),
                    .then = opens(t.subjects), .backToMain = false});
    rows.push_back({.name = "Ctrl+P opens the label wizard for the Esc walk", .window = t.subjects, .key = "ctrl+p",
                    .then = all({opens(w), focusOn("combo", t.tplLabel)}), .backToMain = false});
    rows.push_back({.name = "a click on the forward button shows the filter page before the Esc walk",
                    .open = clickForward(w), .then = all({stays(w), focusVisibleIn(w)}), .backToMain = false});
    rows.push_back({.name = "a click on it shows the copies page before the Esc walk", .open = clickForward(w),
                    .then = all({stays(w), focusVisibleIn(w)}), .backToMain = false});
    rows.push_back({.name = "the first Esc goes back to the filter page", .window = w, .key = "Escape",
                    .then = all({stays(w), focusOn("combo", t.field)}), .backToMain = false});
    rows.push_back({.name = "the second Esc goes back to the template page", .window = w, .key = "Escape",
                    .then = all({stays(w), focusOn("combo", t.tplLabel)}), .backToMain = false});
    // The wizard gets up to 10 s to go away. The conditional yields a std::string because one of
    // its branches is one, which is what a check returns.
    rows.push_back({.name = "the third Esc cancels the wizard", .window = w, .key = "Escape",
                    .then = all({[w](XSession& s) { return s.gone(w, 10s) ? "" : "\"" + w + "\" is still open"; },
                                 noWindow(w)})});
    return rows;
}

TEST_F(KeyTables, LabelWizard) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    loginAs("SUPV", kSupvPassword);
    // A window that pops up after the login would take the keys meant for the main window, where
    // the table starts.
    closeWhatPopsUp();
    run("labels", labelRows(kGerman));
}

TEST_F(KeyTables, LabelWizardInEnglish) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    // Comes before the login, so that the main window and its menus already carry the captions in
    // kEnglish.
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    run("labels EN", labelRows(kEnglish));
}

}  // namespace
}  // namespace pyx::test::keys::labels_table
