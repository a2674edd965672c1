// The subject master data from the keyboard: paging, new, save, search,
// delete, the two tab pages, and the dialogs of its toolbar (group booking
// rights, structure copy, status change), in German and English.
#include <algorithm>

#include "keytable.h"
#include "platform/xbase/rtl.h"
#include "tables/catalogue.h"

namespace pyx::test::keys::subjects_table {
namespace {

// The texts of one language that the rows look for.
struct SubjectTexts {
    // These key names go straight to press(), so the mnemonics differ by language: alt+s then p in
    // German, alt+d then s in English.
    std::vector<std::string> menu;  // the menu walk from the main window
    // The search dialog carries this same title. A title alone can't tell the two apart, so the
    // search rows use opensOver and closesOver, or count the windows with this title.
    std::string window;             // the subject window (and its search dialog)
    // Window titles: the message at the last subject, the question before deleting, and two of the
    // toolbar's dialogs. The group booking rights have no title here, because that dialog is
    // looked up by the subject's name.
    std::string endBox, deleteBox, statusChange, structureCopy;
    // Labels of single controls. info2 and rate1 are where the focus must land when a key switches
    // to the master-data or the billing page.
    std::string name, info2, rate1, searchText, cancel, productive;
    std::string subjectGroup, newStatus, error;  // the status change's fields and its error box
    std::string copyFrom, selection;              // the structure copy's subject box and its check's box
    // The first Enter in the search must leave the focus on this button, so that a second Enter
    // takes the find.
    std::string searchButton;
    // The Tab orders, each a round from the control that has the focus
    // first: the two pages, the search and the group booking rights.
    std::vector<Control> masterData, billing, search, rights;
    // The structure copy's controls before and after the field labelled
    // with the subject's name (then three fields without a label).
    std::vector<Control> copyBefore;
    // The label of the field that follows the one named after the subject. subjectRows appends
    // both to copyBefore, since the subject's name isn't part of the language texts.
    std::string copyBy;
};

// The values are matched to the members by position, and neighbours of the same type can be
// swapped without a compile error, so keep the order of SubjectTexts. A label listed twice, such
// as "Start am:", stands for two Tab stops in a row. masterData has 13 stops and billing 11; the
// step counts in subjectRows are chosen against these lengths.
const SubjectTexts kGerman{{"alt+s", "p"}, "Betreffe", "Achtung", "Löschen", "Betreffstatus ändern",
                           "Betreffstruktur kopieren", "Name", "Info2", "Satz1", "Was suchen?",
                           "Abbruch", "produktiv", "Betreffgruppe", "Neuer Status", "Fehler", "Von", "Betreffauswahl",
                           "Suchen",
                           {{"field", "Name:"}, {"field", "Info1:"}, {"text", "Info2:"}, {"field", "Start am:"},
                            {"field", "Start am:"}, {"field", "Dauer:"}, {"field", "Dauer:"}, {"field", "per:"},
                            {"field", "Fertig am:"}, {"field", "Fertig am:"}, {"combo", "Info1:"},
                            {"combo", "Lfd. Nr:"}, {"combo", "Start am:"}},
                           {{"field", "Satz1:"}, {"field", "Satz2:"}, {"field", "Satz3:"}, {"field", "Rohertrag:"},
                            {"check", "produktiv"}, {"field", "Projekt-/Kostenträgernr.:"},
                            {"field", "Ausführende Kostenstelle:"}, {"field", "Maschine:"},
                            {"field", "Fehlzeitsymbol:"}, {"field", "Sonderlohnart:"}, {"field", "Zulagenlohnart:"}},
                           {{"field", "Was suchen?"}, {"button", "Suchen"}, {"button", "< Zurück"},
                            {"combo", "Wie suchen?"}},
                           {{"list", "Buchungsberechtigte Gruppen"}, {"list", "Nicht buchungsberechtigte Gruppen"},
                            {"button", "<"}, {"button", ">"}, {"button", "Kopieren"}, {"button", "Abbruch"}},
                           {{"combo", "Von"}, {"field", "nach"}, {"radio", "wie Original"},
                            {"button", "Neuer Leiter"}},
                           "durch"};
// Both languages go through the same rows with the same fixed step counts, so each Tab list here
// needs the same stops in the same order as in kGerman. A control added to the window has to be
// entered in both.
const SubjectTexts kEnglish{{"alt+d", "s"}, "Subjects", "Attention", "Delete", "Change subject status",
                            "Copy subject structure", "Name", "Info2", "Rate1", "What to search?",
                            "Cancel", "productive", "Subject group", "New status", "Error", "From", "Subject selection",
                            "Search",
                            {{"field", "Name:"}, {"field", "Info1:"}, {"text", "Info2:"}, {"field", "Start on:"},
                             {"field", "Start on:"}, {"field", "Duration:"}, {"field", "Duration:"},
                             {"field", "as of:"}, {"field", "Completed on:"}, {"field", "Completed on:"},
                             {"combo", "Info1:"}, {"combo", "No.:"}, {"combo", "Start on:"}},
                            {{"field", "Rate1:"}, {"field", "Rate2:"}, {"field", "Rate3:"}, {"field", "Gross profit:"},
                             {"check", "productive"}, {"field", "Project/cost object no.:"},
                             {"field", "Executing cost centre:"}, {"field", "Machine:"},
                             {"field", "Absence symbol:"}, {"field", "Special wage type:"},
                             {"field", "Bonus wage type:"}},
                            {{"field", "What to search?"}, {"button", "Search"}, {"button", "< Back"},
                             {"combo", "How to search?"}},
                            {{"list", "Groups that may book"}, {"list", "Groups that may not book"},
                             {"button", "<"}, {"button", ">"}, {"button", "Copy"}, {"button", "Cancel"}},
                            {{"combo", "From"}, {"field", "to"}, {"radio", "as the original"},
                             {"button", "New leader"}},
                            "by"};

// The live subjects of this year's table, read in the test process.
std::vector<std::string> subjectNames(const std::string& data) {
    // Stays empty when the table can't be opened, which a caller can't tell from a table without
    // subjects.
    std::vector<std::string> out;
    // c_DatP and exclusiv are globals that the table code reads, so they must be set before
    // BZ_USE. Shared access is asked for because the program under test is working on the same
    // directory during the run.
    c_DatP = data;
    exclusiv = false;
    int area = 0;
    // The table is chosen by the current calendar year. Records marked as deleted remain in an
    // xBase table until it is packed, so the walk has to pass over them; otherwise a subject
    // deleted by the program would still be listed. Names are trimmed because character fields are
    // padded to their full width.
    if (BZ_USE(true, {.cBase = std::to_string(xb::civil(xb::today()).year), .nArea = &area}) > 0)
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
            if (!dbe::Deleted()) out.push_back(xb::alltrim(dbe::fieldGet("BEZ").str()));
    // Closing all work areas and clearing the directory lets the next call start afresh, with
    // nothing kept open in the test process between two checks.
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return out;
}

// Opens and reads the table anew on each call, so a check that runs in the middle of the table
// sees what the program has stored by then. The comparison is exact: a name with one character
// missing doesn't count.
bool hasSubject(const std::string& data, const std::string& name) {
    const auto names = subjectNames(data);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The toolbar buttons, at their place in the subject window.
Action toolbarButton(std::string window, int x) {
    // Captures by value, because the action runs long after toolbarButton has returned. The window
    // is activated first so that the click doesn't meet another one lying in front.
    return [=](XSession& s) {
        s.activate(window);
        s.clickIn(window, x, 13);
    };
}
// Horizontal positions inside the subject window; toolbarButton supplies the common height of 13.
// They follow the toolbar's layout and must be changed along with it.
constexpr int kCopyButton = 40, kStatusButton = 276, kRightsButton = 300;

// Builds one long walk in which nearly every row starts from the state the row before it left: the
// same window, page, subject and focus. Moving or removing a row therefore affects those after it.
// The checks that look into the data take copies of data and added, since they run after this
// function has returned.
std::vector<Row> subjectRows(const SubjectTexts& t, const std::string& data, const std::string& main) {
    const std::string w = t.window;
    // Counted while the rows are being built, so the data must have been generated by then. The
    // new subject is not included, as it is saved later in the walk.
    const int subjects = int(subjectNames(data).size());
    // Must not occur in the generated data, or the check after Ctrl+S would hold without a save.
    // It also has to contain "Keytest", the text that the search types.
    const std::string added = "Keytest Alpha";
    std::vector<Row> rows = {
        {.name = "the menu opens the subject window", .open = press(t.menu), .then = opens(w), .backToMain = false},
        {.name = "it opens with the focus on a visible control", .window = w,
         .then = all({focusVisibleIn(w), focusOn(t.masterData[0])}), .backToMain = false},
    };
    // Eighteen steps over 13 stops make a full round, which shows that Tab wraps from the last
    // control to the first, and then five more. The focus ends on index 5, the first of the two
    // duration fields.
    tabWalk(rows, w, "Tab", roundFrom(t.masterData, 0, 18), "Tab on the master-data page");
    // Starts where the Tab walk stopped: 18 % 13 = 5. Four steps backwards lead from there to
    // index 1, the Info1 field. The remainder keeps the start right if the list changes its
    // length.
    tabWalk(rows, w, "shift+Tab", roundFrom(t.masterData, 18 % t.masterData.size(), 4, true),
            "Shift+Tab on the master-data page");
    // The focus is expected on the first rate, which is index 0 of the billing list, so the next
    // walk can start from there.
    rows.push_back({.name = "Ctrl+Tab shows the billing page", .window = w, .key = "ctrl+Tab",
                    .then = focusOn("field", t.rate1), .backToMain = false});
    // Ten steps from index 0 reach index 10, the last of the 11 stops, so this walk covers the
    // page once without wrapping.
    tabWalk(rows, w, "Tab", roundFrom(t.billing, 0, 10), "Tab on the billing page");
    // Coming back by key puts the focus on Info2, not on the name field that has it when the
    // window opens.
    rows.push_back({.name = "Ctrl+Shift+Tab shows the master-data page again", .window = w, .key = "ctrl+shift+Tab",
                    .then = focusOn("text", t.info2), .backToMain = false});
    // The second pair of keys for changing pages has to land on the same controls as Ctrl+Tab and
    // Ctrl+Shift+Tab.
    rows.push_back({.name = "Ctrl+PageDown shows the billing page", .window = w, .key = "ctrl+Next",
                    .then = focusOn("field", t.rate1), .backToMain = false});
    rows.push_back({.name = "Ctrl+PageUp shows the master-data page", .window = w, .key = "ctrl+Prior",
                    .then = focusOn("text", t.info2), .backToMain = false});
    // Paging: from the first subject, one subject a key.
    rows.push_back({.name = "PageUp on the first subject stays silently",
                    .open = [subjects](XSession& s) {
                        // As many PageUps as there are subjects lead to the first one from
                        // wherever the window stands. The row's own key is then one more, pressed
                        // on the first subject.
                        for (int i = 0; i < subjects; ++i) s.key("Prior");
                    },
                    .window = w, .key = "Prior", .then = stays(w), .backToMain = false});
    // One row fewer than there are subjects: with 5 of them, the rows lead to subjects 2 to 5 and
    // the PageDown after the loop meets the end. If the count differed from what the window pages
    // through, the end message would come too early or not at all.
    for (int i = 1; i < subjects; ++i)
        rows.push_back({.name = "PageDown to subject " + std::to_string(i + 1), .window = w, .key = "Next",
                        .then = stays(w), .backToMain = false});
    rows.push_back({.name = "PageDown on the last subject tells of the end", .window = w, .key = "Next",
                    .then = opens(t.endBox), .backToMain = false});
    rows.push_back({.name = "Enter on its OK closes the message", .window = t.endBox, .key = "Return",
                    .then = closes(t.endBox, w), .backToMain = false});
    // Shows that paging still works after the end message has been answered.
    rows.push_back({.name = "PageUp goes back a subject", .window = w, .key = "Prior", .then = stays(w),
                    .backToMain = false});
    // New and save.
    rows.push_back({.name = "Ctrl+N starts a new subject in the name field", .window = w, .key = "ctrl+n",
                    .then = focusOn("field", t.name), .backToMain = false});
    rows.push_back({.name = "its name is typed", .window = w, .kind = "field", .control = t.name,
                    .key = "type:" + added, .then = stays(w), .backToMain = false});
    // The stored table is asked first, then the window. A window that merely stays open would not
    // prove that the subject was saved.
    rows.push_back({.name = "Ctrl+S saves it",
                    .window = w,
                    .key = "ctrl+s",
                    .then = all({holds("the new subject is stored", [data, added] { return hasSubject(data, added); }),
                                 stays(w)}),
                    .backToMain = false});
    rows.push_back({.name = "Ctrl+O does nothing", .window = w, .key = "ctrl+o", .then = stays(w),
                    .backToMain = false});
    // Search.
    rows.push_back({.name = "Ctrl+F opens the search in its text field", .window = w, .key = "ctrl+f",
                    .then = opensOver(w, "field", t.searchText), .backToMain = false});
    // Five steps over four controls: one full round, then on to the search button. The dialog is
    // closed and opened again afterwards so that the typing starts in the text field.
    tabWalk(rows, w, "Tab", roundFrom(t.search, 0, 5), "Tab in the search");
    rows.push_back({.name = "Esc closes the search", .window = w, .key = "Escape", .then = closesOver(w),
                    .backToMain = false});
    rows.push_back({.name = "Ctrl+F opens the search again", .window = w, .key = "ctrl+f",
                    .then = opensOver(w, "field", t.searchText), .backToMain = false});
    rows.push_back({.name = "a name is typed", .window = w, .kind = "field", .control = t.searchText,
                    .key = "type:Keytest", .then = focusOn("field", t.searchText), .backToMain = false});
    // The first Enter searches and must not close the dialog. Two windows with the title w, the
    // subject window and the search, mean that it is still open.
    rows.push_back({.name = "Enter searches", .window = w, .key = "Return",
                    .then = all({focusOn("button", t.searchButton),
                                 [w](XSession& s) { return s.count(w) == 2 ? "" : std::string("the search closed"); }}),
                    .backToMain = false});
    // Taking the find makes the new subject the current one. The toolbar dialogs and the deletion
    // below depend on that, as they expect its name.
    rows.push_back({.name = "Enter after the find takes it", .window = w, .key = "Return", .then = closesOver(w),
                    .backToMain = false});
    // The dialogs of the toolbar: each opens with a visible focus on its
    // first control, Tab goes round its controls in their order, Esc cancels
    // it and the subject window has the keys again.
    auto dialog = [&](const std::string& what, int button, const std::string& title, bool cancelByTab,
                      const std::vector<Control>& order) {
        // Appends the rows for one dialog. order[0] is the control that must have the focus on
        // opening; cancelByTab says whether Tab can move through the dialog and so reach Cancel.
        rows.push_back({.name = "the toolbar opens the " + what, .open = toolbarButton(w, button),
                        .then = opens(title), .backToMain = false});
        rows.push_back({.name = "the " + what + " opens with a visible focus", .window = title,
                        .then = all({focusVisibleIn(title), focusOn(order[0])}), .backToMain = false});
        if (cancelByTab) {
            // Eight steps for either dialog. The six stops of the booking rights are passed once
            // and the walk ends on index 2; the nine of the structure copy are reached exactly to
            // the last, without wrapping.
            tabWalk(rows, title, "Tab", roundFrom(order, 0, 8), "Tab in the " + what);
        } else {
            // Here the focus must not move: after each of the eight Tabs it is still on the first
            // control and the dialog is still open.
            for (int i = 1; i <= 8; ++i)
                rows.push_back({.name = "Tab in the " + what + " " + std::to_string(i) + " keeps the focus",
                                .window = title, .key = "Tab", .then = all({stays(title), focusOn(order[0])}),
                                .backToMain = false});
        }
        rows.push_back({.name = "Esc closes the " + what, .window = title, .key = "Escape",
                        .then = closes(title, w), .backToMain = false});
        // Where Tab can't leave the first field, tabTo would never arrive at Cancel, so the second
        // opening is left out.
        if (!cancelByTab) return;
        rows.push_back({.name = "the toolbar opens the " + what + " again", .open = toolbarButton(w, button),
                        .then = opens(title), .backToMain = false});
        rows.push_back({.name = "Tab reaches Cancel in the " + what, .open = tabTo("button", t.cancel),
                        .window = title, .then = focusOn("button", t.cancel), .backToMain = false});
        rows.push_back({.name = "Enter on the focused Cancel closes the " + what, .window = title, .kind = "button",
                        .control = t.cancel, .key = "Return", .then = closes(title, w), .backToMain = false});
    };
    // This dialog is recognised by the subject's name in its title, so it opens as expected only
    // while the new subject is the current one.
    dialog("group booking rights", kRightsButton, added, true, t.rights);
    std::vector<Control> copyOrder = t.copyBefore;
    for (const Control& c : std::vector<Control>{
             {"field", added}, {"field", t.copyBy}, {"field", ""}, {"field", ""}, {"field", ""}})
        copyOrder.push_back(c);
    // copyOrder has nine entries and leaves out Cancel. That is enough, because eight Tabs end on
    // the ninth entry, and tabTo finds Cancel by itself in the second opening.
    dialog("structure copy", kCopyButton, t.structureCopy, true, copyOrder);
    // The subject field of the status change holds the focus until it names
    // a subject: Tab does not reach Cancel there.
    dialog("status change", kStatusButton, t.statusChange, false, {{"field", t.subjectGroup}});
    // A lone "*" passes the subject check and enables OK; Enter on the field
    // emptied again shows the error box in front with its OK focused, and
    // Enter or Esc on it gives the subject field the keys again.
    rows.push_back({.name = "the toolbar opens the status change again", .open = toolbarButton(w, kStatusButton),
                    .then = opens(t.statusChange), .backToMain = false});
    // Both keys go through the same steps in the one open dialog. The first pass ends with the
    // focus in the emptied subject field, which is just what the second needs for its "*" to stand
    // alone.
    for (const std::string key : {"Return", "Escape"}) {
        rows.push_back({.name = "a \"*\" is typed into the subject field", .window = t.statusChange,
                        .kind = "field", .control = t.subjectGroup, .key = "type:*",
                        .then = focusOn("field", t.subjectGroup), .backToMain = false});
        // In contrast to the eight Tabs on the untouched field, Tab now leaves it, because the "*"
        // is accepted.
        rows.push_back({.name = "Tab takes it and moves on to the status", .window = t.statusChange, .key = "Tab",
                        .then = focusOn("combo", t.newStatus), .backToMain = false});
        rows.push_back({.name = "Shift+Tab goes back to the subject field", .window = t.statusChange,
                        .key = "shift+Tab", .then = focusOn("field", t.subjectGroup), .backToMain = false});
        // Ctrl+A selects the content, so the single BackSpace that follows clears the field
        // whatever its length.
        rows.push_back({.name = "the subject field is emptied", .open = [](XSession& s) { s.key("ctrl+a"); },
                        .window = t.statusChange, .kind = "field", .control = t.subjectGroup, .key = "BackSpace",
                        .then = focusOn("field", t.subjectGroup), .backToMain = false});
        rows.push_back({.name = "Enter in the empty subject field shows the error box in front",
                        .window = t.statusChange, .key = "Return",
                        .then = all({opens(t.error), focusShown("button", "OK")}), .backToMain = false});
        rows.push_back({.name = key + " on the error box gives the subject field the keys again", .window = t.error,
                        .key = key,
                        .then = all({closes(t.error, t.statusChange), focusOn("field", t.subjectGroup)}),
                        .backToMain = false});
    }
    rows.push_back({.name = "Esc closes the status change after the error", .window = t.statusChange,
                    .key = "Escape", .then = closes(t.statusChange, w), .backToMain = false});
    // Delete, asked first.
    rows.push_back({.name = "Del in the name field deletes a character, not the subject",
                    .open = [w](XSession& s) { s.clickIn(w, 300, 117); }, .window = w,
                    .kind = "field", .control = t.name, .key = "Delete", .then = stays(w), .backToMain = false});
    // The Del before this must not have reached the table: the check after Esc on the question
    // looks for the full stored name.
    rows.push_back({.name = "Ctrl+Tab to the billing page", .window = w, .key = "ctrl+Tab",
                    .then = focusOn("field", t.rate1), .backToMain = false});
    // A check box has no text for Del to edit, so here the key applies to the subject and brings
    // up the question.
    rows.push_back({.name = "Del on a check box asks before deleting", .open = tabTo("check", t.productive),
                    .window = w, .kind = "check", .control = t.productive, .key = "Delete",
                    .then = opens(t.deleteBox), .backToMain = false});
    rows.push_back({.name = "Esc on the question keeps the subject", .window = t.deleteBox, .key = "Escape",
                    .then = all({closes(t.deleteBox, w),
                                 holds("the subject is kept", [data, added] { return hasSubject(data, added); })}),
                    .backToMain = false});
    // No control is clicked first, so Esc on the question must have left the focus where Del again
    // means the subject.
    rows.push_back({.name = "Del asks again", .window = w, .key = "Delete", .then = opens(t.deleteBox),
                    .backToMain = false});
    // Enter is pressed without any Tab, so Yes has to be the button with the focus. The window
    // closing isn't enough; the name must also be gone from the live records.
    rows.push_back({.name = "Enter on its Yes deletes the subject", .window = t.deleteBox, .key = "Return",
                    .then = all({closes(t.deleteBox, w),
                                 holds("the subject is deleted", [data, added] { return !hasSubject(data, added); })}),
                    .backToMain = false});
    // A pattern no subject matches: the check's box comes up in front with
    // its OK focused, and Enter on it gives the subject box the keys again
    // (last, since the check leaves the subject table at its end).
    rows.push_back({.name = "the toolbar opens the structure copy for a pattern", .open = toolbarButton(w, kCopyButton),
                    .then = opens(t.structureCopy), .backToMain = false});
    // Ctrl+A makes the typed pattern replace what the box already holds instead of being added to
    // it.
    rows.push_back({.name = "a pattern no subject matches is typed", .open = [](XSession& s) { s.key("ctrl+a"); },
                    .window = t.structureCopy, .kind = "combo", .control = t.copyFrom, .key = "type:Zzqx*",
                    .then = focusOn("combo", t.copyFrom), .backToMain = false});
    rows.push_back({.name = "Tab shows the not-found box in front", .window = t.structureCopy, .key = "Tab",
                    .then = all({opens(t.selection), focusShown("button", "OK")}), .backToMain = false});
    rows.push_back({.name = "Enter on its OK gives the subject box the keys again", .window = t.selection,
                    .key = "Return",
                    .then = all({closes(t.selection, t.structureCopy), focusOn("combo", t.copyFrom)}),
                    .backToMain = false});
    rows.push_back({.name = "Esc closes the structure copy after the box", .window = t.structureCopy,
                    .key = "Escape", .then = closes(t.structureCopy, w), .backToMain = false});
    // The walk ends here in the main window, so unlike the other rows pushed in this function it
    // leaves backToMain at its default.
    rows.push_back({.name = "Esc closes the subject window", .window = w, .key = "Escape", .then = closes(w, main)});
    return rows;
}

// The data is generated before the login, and the arguments of run are evaluated after it, so
// subjectRows counts the subjects of the finished data. Windows that pop up at login are closed
// first, because the first row sends its menu keys to the main window.
TEST_F(KeyTables, SubjectMasterData) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    run("subjects", subjectRows(kGerman, data, mainTitle));
}

// The language is switched before the login, so the program's windows come up with the texts that
// kEnglish expects.
TEST_F(KeyTables, SubjectMasterDataInEnglish) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    run("subjects EN", subjectRows(kEnglish, data, mainTitle));
}

}  // namespace
}  // namespace pyx::test::keys::subjects_table
