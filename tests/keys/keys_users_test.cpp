// The login and the user administration from the keyboard: the login at the
// start and as a change of user, the employee form with the dialogs it opens,
// the user groups, the password change and the period change, in German and
// English.
#include <memory>

#include "app/permissions.h"
#include "keytable.h"
#include "platform/xbase/rtl.h"
#include "support/seed.h"
#include "system/errorlog.h"
#include "tables/catalogue.h"
#include "tables/groups.h"

namespace pyx::test::keys::users_table {
namespace {

// The titles and captions of a language.
struct Words {
    std::string login, idField, pwField, ok, cancel;
    std::string form, search, searchBox, copyButton, copyRights, copyGroups, exportTitle, importTitle, deleteTitle;
    std::string changed, groups, deleteQuestion, yes, ownPassword, period;
    std::string yesKey, groupsSaveAsked;  // the access key of Yes; the user groups' question whether to save
    // The password change's fields and its OK.
    std::string pwNew, pwRepeat, pwOk;
    // The search dialog's buttons, its pick list, the copies' searches and questions, the tree button.
    std::string next, back, pick, pickTitle, copyGroupsTo, copyRightsTo, copyGroupsAsked, copyRightsAsked, hierarchy;
    std::vector<std::string> formMenu, groupsMenu, passwordMenu, periodMenu, changeUserMenu;
    std::string periodHelp;  // the period change's help page
    // The form's first field (the id, named by the label that stands beside
    // it) and its surname, and the searches' id field.
    std::string formFirst, surname, userId;
    std::string periodDate;  // the period change's date field
};

const Words kDE = {
    .login = "Login", .idField = "Benutzername", .pwField = "Kennwort", .ok = "Ok", .cancel = "Abbruch",
    .form = "Mitarbeiter", .search = "Mitarbeiter suchen", .searchBox = "Suchen", .copyButton = "Kopieren",
    .copyRights = "Rechte kopieren", .copyGroups = "Gruppenzugehörigkeit kopieren",
    .exportTitle = "Mitarbeiter exportieren", .importTitle = "Import", .deleteTitle = "Löschen", .changed = "Daten geändert",
    .groups = "Benutzergruppen", .deleteQuestion = "Löschen", .yes = "Ja", .ownPassword = "Eigenes Kennwort ändern", .period = "Periode",
    .yesKey = "alt+j", .groupsSaveAsked = "^Beenden$",
    .pwNew = "Neues Kennwort", .pwRepeat = "Wiederholung", .pwOk = "Ok",
    .next = "Weiter >", .back = "< Zurück", .pick = "Auswahl", .pickTitle = "Mitarbeiter auswählen",
    .copyGroupsTo = "Gruppenzugehörigkeit kopieren auf", .copyRightsTo = "Rechte kopieren auf",
    .copyGroupsAsked = "^Gruppenzugehörigkeit kopieren$", .copyRightsAsked = "^Rechte kopieren$", .hierarchy = "hierarch.",
    .formMenu = {"alt+s", "m"}, .groupsMenu = {"alt+s", "g"}, .passwordMenu = {"alt+e", "k"},
    .periodMenu = {"alt+e", "Down", "Return"}, .changeUserMenu = {"alt+z", "w"},
    .periodHelp = "Periode wechseln",
    .formFirst = "Anrede:", .surname = "Name Vorn.:", .userId = "Benutzer-ID:",
    .periodDate = "Datum:",
};

const Words kEN = {
    .login = "Login", .idField = "User name", .pwField = "Password", .ok = "Ok", .cancel = "Cancel",
    .form = "Employees", .search = "Find employees", .searchBox = "Search", .copyButton = "Copy",
    .copyRights = "Copy rights", .copyGroups = "Copy group membership",
    .exportTitle = "Export employees", .importTitle = "Import", .deleteTitle = "Delete", .changed = "Data changed",
    .groups = "User groups", .deleteQuestion = "Delete", .yes = "Yes", .ownPassword = "Change own password", .period = "eriod",
    .yesKey = "alt+y", .groupsSaveAsked = "^Quit$",
    .pwNew = "New password", .pwRepeat = "Repeat", .pwOk = "OK",
    .next = "Next >", .back = "< Back", .pick = "Pick", .pickTitle = "Choose employees",
    .copyGroupsTo = "Copy group membership to", .copyRightsTo = "Copy rights to",
    .copyGroupsAsked = "^Copy group membership$", .copyRightsAsked = "^Copy rights$", .hierarchy = "hierarch.",
    .formMenu = {"alt+d", "e"}, .groupsMenu = {"alt+d", "g"}, .passwordMenu = {"alt+s", "p"},
    .periodMenu = {"alt+s", "Down", "Return"}, .changeUserMenu = {"alt+t", "s"},
    .periodHelp = "Change period",
    .formFirst = "Salutation:", .surname = "Name, first:", .userId = "User id:",
    .periodDate = "Date:",
};

// The focus is on some control that shows it.
Check onAVisibleControl(std::string window) {
    return [window](XSession& s) -> std::string {
        const bool ok = XSession::waitFor(
            [&] {
                const Focus f = s.focus();
                return f.visible && f.kind != "none" && !f.kind.empty() && f.window.find(window) != std::string::npos;
            },
            3s);
        return ok ? "" : "the focus is on " + XSession::describe(s.focus());
    };
}

// The program ended by itself.
Check ends() {
    return [](XSession& s) -> std::string { return s.ended(10s) ? "" : "the program is still running"; };
}

// One field of a user's record as the table holds it, read beside the program.
std::string userField(const std::string& data, const std::string& id, const char* field) {
    Seed seed(data);
    if (UD_USE(true) <= 0) return "?";
    dbe::ordSetFocus(1);
    if (!dbe::DBSEEK(xb::Value(id), false)) return "";
    const xb::Value v = dbe::fieldGet(field);
    return v.isText() ? xb::alltrim(v.str()) : std::string();
}

// A user's membership in the 128 groups as the table holds it.
std::string groupsOf(const std::string& data, const std::string& id) {
    Seed seed(data);
    if (UD_USE(true) <= 0) return "?";
    dbe::ordSetFocus(1);
    if (!dbe::DBSEEK(xb::Value(id), false)) return "";
    std::string bits;
    for (const char* f : {"A", "UDH", "UDI", "UDJ"}) bits += std::to_string(int64_t(dbe::fieldGet(f).num())) + " ";
    return bits;
}

// A user's decoded rights without his id (the first four characters).
std::string rightsOf(const std::string& data, const std::string& id) {
    Seed seed(data);
    if (UD_USE(true) <= 0) return "?";
    dbe::ordSetFocus(1);
    if (!dbe::DBSEEK(xb::Value(id), false)) return "";
    const std::string rights = app::EUSRZR(0);
    return rights.size() > 4 ? rights.substr(4) : std::string();
}

// How many refused logins the error log holds: the program writes one once
// it has checked (and hashed) the password it refused.
int refusalsLogged(const std::string& data) {
    Seed seed(data);
    int area = 0;
    if (EL_USE(true, {.lCreate = false, .nArea = &area}) <= 0) return 0;
    int n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
        n += dbe::fieldGet("Meldung").str().find("Anmeldung abgelehnt") != std::string::npos;
    EL_USE(false, {.nArea = area});
    return n;
}

// The ids of the users whose surname holds the text.
std::vector<std::string> usersNamed(const std::string& data, const std::string& text) {
    std::vector<std::string> ids;
    Seed seed(data);
    if (UD_USE(true) <= 0) return ids;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
        if (!dbe::DELETED() && dbe::fieldGet("NAME").str().find(text) != std::string::npos)
            ids.push_back(xb::alltrim(dbe::fieldGet("ID").str()));
    return ids;
}

// The number of users that are not deleted.
int userCount(const std::string& data) {
    Seed seed(data);
    if (UD_USE(true) <= 0) return -1;
    int n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) n += !dbe::DELETED();
    return n;
}

// Whether a group of that name is stored.
bool groupStored(const std::string& data, const std::string& name) {
    Seed seed(data);
    const xb::Value display = xb::Value::array({}), names = xb::Value::array({});
    LADEGRPN8(display, names, kMaxGroups, xb::Value(true));
    for (const xb::Value& v : *names.arr())
        if (v.isText() && xb::alltrim(v.str()) == name) return true;
    return false;
}

// Today as the user types it.
std::string todayTyped() {
    const auto c = xb::civil(xb::today());
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", int(c.day), int(c.month), int(c.year) % 100);
    return buf;
}

// The active window has exactly that title (a message box titled with a word
// of the window below it).
Check activeIs(std::string title) {
    return [title](XSession& s) -> std::string {
        if (XSession::waitFor([&] { return s.activeTitle() == title; }, 5s)) return "";
        return "\"" + s.activeTitle() + "\" is active, not \"" + title + "\"";
    };
}

// No window of that title is open.
Check noWindow(std::string title) {
    return [title](XSession& s) -> std::string {
        s.settle();
        return s.count(title) == 0 ? "" : "a window \"" + title + "\" opened";
    };
}


// The message check after the login may bring up a request of the generated
// organisation; it is closed with Esc before the rows start, once the
// program reports the check through.
void closeWaitingRequests(XSession& s) {
    EXPECT_TRUE(s.closeWhatTheLoginBrings("Escape")) << "the message check after the login did not end";
}

// ---- The login --------------------------------------------------------------------

// At the start: the id moves on by itself after four characters, a wrong
// password keeps the dialog, Tab walks the fields and buttons. Enter is the
// login's own key wherever it is typed (the check); Space presses the
// focused Cancel, which ends the program.
std::vector<Row> startLoginRows(const Words& w, const std::string& data) {
    return {
        {.name = "the id field has the focus at the start", .window = w.login, .kind = "field",
         .control = w.idField, .key = "type:SUP", .then = focusOn("field", w.idField), .backToMain = false},
        {.name = "the fourth character moves on to the password", .window = w.login, .kind = "field",
         .control = w.idField, .key = "type:V", .then = focusOn("field", w.pwField), .backToMain = false},
        {.name = "a wrong password typed", .window = w.login, .kind = "field", .control = w.pwField,
         .key = "type:falsch", .then = focusOn("field", w.pwField), .backToMain = false},
        {.name = "Enter on a wrong password keeps the dialog", .window = w.login, .kind = "field",
         .control = w.pwField, .key = "Return",
         .then = all({holds("the refusal is logged", [data] { return refusalsLogged(data) == 1; }, 60s),
                      stays(w.login), focusOn("field", w.pwField)}),
         .backToMain = false},
        {.name = "Tab reaches Ok", .open = tabTo("button", w.ok, 4), .window = w.login, .key = "",
         .then = focusOn("button", w.ok), .backToMain = false},
        {.name = "Tab from Ok reaches Cancel", .window = w.login, .kind = "button", .control = w.ok, .key = "Tab",
         .then = focusOn("button", w.cancel), .backToMain = false},
        {.name = "Tab from Cancel goes round to the id", .window = w.login, .kind = "button", .control = w.cancel,
         .key = "Tab", .then = focusOn("field", w.idField), .backToMain = false},
        {.name = "Space on the focused Cancel ends the program", .open = tabTo("button", w.cancel, 4),
         .window = w.login, .kind = "button", .control = w.cancel, .key = "space", .then = ends(),
         .backToMain = false},
    };
}

std::vector<Row> escAtStartRows(const Words& w) {
    return {
        {.name = "Esc at the start ends the program", .window = w.login, .kind = "field", .control = w.idField,
         .key = "Escape", .then = ends(), .backToMain = false},
    };
}

// The change of user from the main menu: Esc keeps the user logged in so
// far; the other user's id and password with Enter log him in.
std::vector<Row> changeOfUserRows(const Words& w, const std::string& main, const GeneratedEmployee& other) {
    return {
        {.name = "the menu opens the login", .open = press(w.changeUserMenu), .then = opens(w.login),
         .backToMain = false},
        {.name = "Esc cancels the change of user", .window = w.login, .kind = "field", .control = w.pwField,
         .key = "Escape", .then = closes(w.login, main), .backToMain = false},
        {.name = "the menu opens the login again", .open = press(w.changeUserMenu), .then = opens(w.login),
         .backToMain = false},
        {.name = "Shift+Tab goes back to the id", .window = w.login, .kind = "field", .control = w.pwField,
         .key = "shift+Tab", .then = focusOn("field", w.idField), .backToMain = false},
        {.name = "the other user's id moves on to the password", .window = w.login, .kind = "field",
         .control = w.idField, .key = "type:" + other.id, .then = focusOn("field", w.pwField), .backToMain = false},
        {.name = "his password typed", .window = w.login, .kind = "field", .control = w.pwField,
         .key = "type:" + other.password, .then = focusOn("field", w.pwField), .backToMain = false},
        {.name = "Enter logs him in", .window = w.login, .kind = "field", .control = w.pwField, .key = "Return",
         .then = closes(w.login, main), .backToMain = false},
        {.name = "the change of user once more, Tab to Cancel", .open = press(w.changeUserMenu),
         .then = all({opens(w.login), [w](XSession& s) {
                          tabTo("button", w.cancel, 4)(s);
                          return focusOn("button", w.cancel)(s);
                      }}),
         .backToMain = false},
        {.name = "Space on the focused Cancel keeps him logged in", .window = w.login, .kind = "button",
         .control = w.cancel, .key = "space", .then = closes(w.login, main), .backToMain = false},
    };
}

// A later start shows the id of the last user with the cursor in the
// password: another user goes back to the id with Shift+Tab, as the README
// and the login's help page say, and his own id replaces the marked one.
std::vector<Row> laterStartRows(const Words& w, const std::string& main) {
    return {
        {.name = "a later start: Shift+Tab from the password goes back to the shown id", .window = w.login,
         .kind = "field", .control = w.pwField, .key = "shift+Tab", .then = focusOn("field", w.idField),
         .backToMain = false},
        {.name = "another id typed over it moves on to the password", .window = w.login, .kind = "field",
         .control = w.idField, .key = "type:SUPV", .then = focusOn("field", w.pwField), .backToMain = false},
        {.name = "his password typed", .window = w.login, .kind = "field", .control = w.pwField,
         .key = std::string("type:") + kSupvPassword, .then = focusOn("field", w.pwField), .backToMain = false},
        {.name = "Enter logs him in", .window = w.login, .kind = "field", .control = w.pwField, .key = "Return",
         .then = [w, main](XSession& s) -> std::string {
             if (!s.gone(w.login, 30s)) return "the login is still open: he was refused";
             return s.window(main) ? "" : "no main window came up";
         },
         .backToMain = false},
    };
}

void loginTable(XSession& s, const Words& w, const std::vector<GeneratedEmployee>& staff,
                const std::function<void(const std::vector<Row>&)>& run, const std::function<void()>& login) {
    s.start();
    run(startLoginRows(w, s.data));
    s.start();
    run(escAtStartRows(w));
    login();
    run(changeOfUserRows(w, s.mainTitle, staff.front()));
    s.stop();
    s.start();
    run(laterStartRows(w, s.mainTitle));
}

TEST_F(KeyTables, Login) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    loginTable(*this, kDE, staff, [this](const std::vector<Row>& r) { run("login", r); },
               [this] {
                   loginAs("SUPV", kSupvPassword);
                   closeWaitingRequests(*this);
               });
}

TEST_F(KeyTables, LoginInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    switchToEnglish();
    loginTable(*this, kEN, staff, [this](const std::vector<Row>& r) { run("login EN", r); },
               [this] {
                   loginAs("SUPV", kSupvPassword);
                   closeWaitingRequests(*this);
               });
}

// ---- The employee form ------------------------------------------------------------

// Points of the screen: the form opens where it was placed the first time.
constexpr int kToolbarY = 309, kDeleteX = 475, kImportX = 530, kExportX = 554, kPasswordX = 577;
constexpr int kTabsY = 369, kGroupsTabX = 767, kRightsTabX = 853;

Action click(int x, int y) {
    return [x, y](XSession& s) { s.clickAt(x, y); };
}

std::vector<Row> formRows(const Words& w, const std::string& data, const std::vector<GeneratedEmployee>& staff) {
    const std::string f = w.form;
    auto named = [data](std::string text, bool supv) {
        return holds("a user named " + text + (supv ? " is SUPV" : " is not SUPV"), [data, text, supv] {
            const auto ids = usersNamed(data, text);
            return ids.size() == 1 && (ids[0] == "SUPV") == supv;
        });
    };
    const int users = userCount(data);
    auto usersKept = holds("no user was deleted", [data, users] { return userCount(data) == users; });
    return {
        {.name = "the menu opens the form", .open = press(w.formMenu), .then = opens(f), .backToMain = false},
        // The tree of employees has no label.
        {.name = "Page Down in the tree is left to the tree", .window = f, .kind = "list", .key = "Next",
         .then = all({stays(f), focusOnUnnamed("list")}), .backToMain = false},
        {.name = "Tab from the tree goes to the first field", .window = f, .kind = "list", .key = "Tab",
         .then = onAVisibleControl(f), .backToMain = false},
        {.name = "Tab reaches the surname", .window = f, .key = "Tab", .then = focusOn("field", w.surname),
         .backToMain = false},
        {.name = "a new surname typed", .window = f, .kind = "field", .key = "type:Neuname",
         .then = stays(f), .backToMain = false},
        {.name = "Ctrl+S in the field saves", .window = f, .kind = "field", .key = "ctrl+s",
         .then = all({stays(f), named("Neuname", true)}), .backToMain = false},
        {.name = "Page Up in the field shows the user before", .window = f, .kind = "field", .key = "Prior",
         .then = all({stays(f), focusOn("field", w.surname)}), .backToMain = false},
        {.name = "End goes to the end of his surname", .window = f, .kind = "field", .key = "End",
         .then = stays(f), .backToMain = false},
        {.name = "more of his surname typed", .window = f, .kind = "field", .key = "type:Zweit", .then = stays(f),
         .backToMain = false},
        {.name = "Ctrl+S saves him, not the supervisor", .window = f, .kind = "field", .key = "ctrl+s",
         .then = all({stays(f), named("Zweit", false), named("Neuname", true)}), .backToMain = false},
        {.name = "the toolbar's delete answers for the employee with bookings", .open = click(kDeleteX, kToolbarY), .window = "",
         .then = opens(w.deleteTitle), .backToMain = false},
        {.name = "Tab in its box lands on a control", .window = w.deleteTitle, .key = "Tab",
         .then = onAVisibleControl(w.deleteTitle), .backToMain = false},
        {.name = "Esc closes the box, the employee stays", .window = w.deleteTitle, .key = "Escape",
         .then = all({closes(w.deleteTitle, f), usersKept}), .backToMain = false},
        {.name = "Page Down goes back to the supervisor", .window = f, .kind = "field", .key = "Next",
         .then = all({stays(f), focusOn("field", w.surname)}), .backToMain = false},
        {.name = "End again", .window = f, .kind = "field", .key = "End", .then = stays(f), .backToMain = false},
        {.name = "more of the supervisor's surname typed", .window = f, .kind = "field", .key = "type:Dritt",
         .then = stays(f), .backToMain = false},
        {.name = "Ctrl+S then saves what was typed", .window = f, .kind = "field", .key = "ctrl+s",
         .then = all({stays(f), named("NeunameDritt", true)}), .backToMain = false},
        {.name = "Delete in the field is the field's", .window = f, .kind = "field", .key = "Delete",
         .then = all({stays(f), noWindow(w.deleteTitle), usersKept}), .backToMain = false},
        {.name = "Ctrl+O in the field does nothing", .window = f, .kind = "field", .key = "ctrl+o",
         .then = stays(f), .backToMain = false},
        {.name = "Ctrl+P in the field does nothing", .window = f, .kind = "field", .key = "ctrl+p",
         .then = stays(f), .backToMain = false},
        {.name = "Ctrl+F after the change asks first", .window = f, .kind = "field", .key = "ctrl+f",
         .then = opens(w.changed), .backToMain = false},
        {.name = "Enter on its Yes saves and opens the search", .window = w.changed, .kind = "button",
         .control = w.yes, .key = "Return",
         .then = all({opens(w.search), holds("the character went", [data] {
                          const std::string n = userField(data, "SUPV", "NAME");
                          return n != "NeunameDritt" && n.find("Dritt") != std::string::npos;
                      })}),
         .backToMain = false},
        {.name = "Tab in the search lands on a control", .window = w.search, .key = "Tab",
         .then = onAVisibleControl(w.search), .backToMain = false},
        {.name = "Esc closes the search", .window = w.search, .key = "Escape", .then = closes(w.search, f),
         .backToMain = false},
        {.name = "Ctrl+F opens it again", .window = f, .key = "ctrl+f", .then = opens(w.search),
         .backToMain = false},
        {.name = "Enter without a search term says so", .window = w.search, .key = "Return",
         .then = activeIs(w.searchBox), .backToMain = false},
        {.name = "Enter on its OK goes back to the search", .key = "Return",
         .then = all({activeIs(w.search), [w](XSession& s) -> std::string {
                          return s.count(w.search) == 1 ? "" : "the search is not open once";
                      }}),
         .backToMain = false},
        {.name = "Esc then closes the search", .window = w.search, .key = "Escape", .then = closes(w.search, f),
         .backToMain = false},
        {.name = "the toolbar's export opens the export", .open = click(kExportX, kToolbarY),
         .then = opens(w.exportTitle), .backToMain = false},
        {.name = "Tab in the export lands on a control", .window = w.exportTitle, .key = "Tab",
         .then = onAVisibleControl(w.exportTitle), .backToMain = false},
        {.name = "Esc closes the export", .window = w.exportTitle, .key = "Escape",
         .then = closes(w.exportTitle, f), .backToMain = false},
        {.name = "the toolbar's import opens the import", .open = click(kImportX, kToolbarY),
         .then = opens(w.importTitle), .backToMain = false},
        {.name = "Esc closes the import", .window = w.importTitle, .key = "Escape",
         .then = closes(w.importTitle, f), .backToMain = false},
        {.name = "the toolbar's password opens the password change", .open = click(kPasswordX, kToolbarY),
         .then = opens(w.ownPassword), .backToMain = false},
        {.name = "Esc closes the password change", .window = w.ownPassword, .key = "Escape",
         .then = closes(w.ownPassword, f), .backToMain = false},
        {.name = "Ctrl+N opens a new user in the id field", .window = f, .key = "ctrl+n",
         .then = all({stays(f), focusOn("field", w.formFirst)}), .backToMain = false},
        // Esc closes the form from a field as its close box does: a new
        // user left empty goes without a question, a change is asked for.
        {.name = "Esc in the new user's field closes the form", .window = f, .kind = "field", .key = "Escape",
         .then = all({closes(f), noWindow(w.changed), usersKept})},
        {.name = "the menu opens the form again", .open = press(w.formMenu), .then = opens(f), .backToMain = false},
        {.name = "Tab from the tree to the first field", .window = f, .kind = "list", .key = "Tab",
         .then = onAVisibleControl(f), .backToMain = false},
        {.name = "Tab reaches the surname again", .window = f, .key = "Tab", .then = focusOn("field", w.surname),
         .backToMain = false},
        {.name = "End goes to the end of the surname", .window = f, .kind = "field", .key = "End", .then = stays(f),
         .backToMain = false},
        {.name = "a change typed before Esc", .window = f, .kind = "field", .key = "type:Viert", .then = stays(f),
         .backToMain = false},
        {.name = "Esc in the field asks first, as the close box does", .window = f, .kind = "field",
         .key = "Escape", .then = opens(w.changed), .backToMain = false},
        {.name = "Enter on its Yes saves the change and the form closes", .window = w.changed, .kind = "button",
         .control = w.yes, .key = "Return",
         .then = all({closes(f), holds("the change typed before Esc is stored", [data] {
                          return userField(data, "SUPV", "NAME").find("Viert") != std::string::npos;
                      })})},
        {.name = "the menu opens the form once more", .open = press(w.formMenu), .then = opens(f),
         .backToMain = false},
        {.name = "Alt+F4 closes the form", .window = f, .key = "alt+F4", .then = closes(f)},
    };
}

// Reads a user's surname as stored into *into, as part of what follows a key.
Check remember(std::shared_ptr<std::string> into, const std::string& data, const std::string& id) {
    return [into, data, id](XSession&) -> std::string {
        *into = userField(data, id, "NAME");
        return "";
    };
}

// His surname as stored is the one remembered with the mark at its end.
Check surnameMarked(std::shared_ptr<std::string> before, const std::string& data, const std::string& id,
                    const std::string& mark) {
    return holds(id + "'s surname has the mark at its end",
                 [before, data, id, mark] { return userField(data, id, "NAME") == xb::left(*before + mark, 20); });
}

// The search of the form finds an employee and the form shows him: the mark
// typed at the end of the surname field is stored with his surname. Enter on
// the search's other buttons presses them.
std::vector<Row> searchRows(const Words& w, const std::string& data, const std::vector<GeneratedEmployee>& staff) {
    const std::string f = w.form, s = w.search;
    std::vector<Row> rows = {
        {.name = "the menu opens the form", .open = press(w.formMenu), .then = opens(f), .backToMain = false},
        {.name = "Tab from the tree goes to the first field", .window = f, .kind = "list", .key = "Tab",
         .then = onAVisibleControl(f), .backToMain = false},
        {.name = "Tab reaches the surname", .window = f, .key = "Tab", .then = focusOn("field", w.surname),
         .backToMain = false},
    };
    // The first is taken with Enter on Next >, the second with Enter in the field.
    for (int i = 0; i < 2; ++i) {
        const GeneratedEmployee& e = staff[size_t(i)];
        auto surname = std::make_shared<std::string>();
        std::vector<Row> one = {
            {.name = "Ctrl+F opens the search", .window = f, .kind = "field", .key = "ctrl+f", .then = opens(s),
             .backToMain = false},
            {.name = "the id of " + e.id + " typed", .window = s, .kind = "field", .key = "type:" + e.id,
             .then = focusOn("field", w.userId), .backToMain = false},
            {.name = "Enter finds him", .window = s, .kind = "field", .key = "Return",
             .then = all({stays(s), focusOn("field", w.userId)}), .backToMain = false},
            i == 0 ? Row{.name = "Enter on Next >, which the find enabled, shows him in the form",
                         .open = tabTo("button", w.next, 4), .window = s, .kind = "button", .control = w.next,
                         .key = "Return", .then = closes(s, f), .backToMain = false}
                   : Row{.name = "Enter again in the field shows him in the form", .window = s, .kind = "field",
                         .key = "Return", .then = closes(s, f), .backToMain = false},
            {.name = "End in his surname", .window = f, .kind = "field", .key = "End",
             .then = all({stays(f), remember(surname, data, e.id)}), .backToMain = false},
            {.name = "a mark typed", .window = f, .kind = "field", .key = "type:Gef", .then = stays(f),
             .backToMain = false},
            {.name = "Ctrl+S stores it with his surname", .window = f, .kind = "field", .key = "ctrl+s",
             .then = all({stays(f), surnameMarked(surname, data, e.id, "Gef")}), .backToMain = false},
        };
        rows.insert(rows.end(), one.begin(), one.end());
    }
    // The search opens with the last id in its field: Enter there would find him.
    std::vector<Row> buttons = {
        {.name = "Ctrl+F opens the search once more", .window = f, .kind = "field", .key = "ctrl+f",
         .then = opens(s), .backToMain = false},
        {.name = "Enter on Back closes the search", .open = tabTo("button", w.back, 6), .window = s,
         .kind = "button", .control = w.back, .key = "Return", .then = closes(s, f), .backToMain = false},
        {.name = "Ctrl+F opens it again", .window = f, .kind = "field", .key = "ctrl+f", .then = opens(s),
         .backToMain = false},
        {.name = "Enter on Pick opens the pick list", .open = tabTo("button", w.pick, 6), .window = s,
         .kind = "button", .control = w.pick, .key = "Return", .then = opens(w.pickTitle), .backToMain = false},
        {.name = "Enter on the pick list's Cancel closes it", .open = tabTo("button", w.cancel, 8),
         .window = w.pickTitle, .kind = "button", .control = w.cancel, .key = "Return",
         .then = closes(w.pickTitle, s), .backToMain = false},
        {.name = "Esc closes the search", .window = s, .key = "Escape", .then = closes(s, f), .backToMain = false},
        {.name = "Alt+F4 closes the form", .window = f, .key = "alt+F4", .then = closes(f)},
    };
    rows.insert(rows.end(), buttons.begin(), buttons.end());
    return rows;
}

// Clicks a page's header, then Tab until the button of that caption has the focus.
Action pageButton(int headerX, std::string caption) {
    return [headerX, caption](XSession& s) {
        s.clickAt(headerX, kTabsY);
        tabTo("button", caption)(s);
    };
}

// The group and rights pages of an employee and their copy dialogs.
// Enter on the pages' buttons: the copies of the groups and the rights from
// the employee searched for (src) onto another (dst), a level button, a tree
// button.
std::vector<Row> pageRows(const Words& w, const std::string& data, const GeneratedEmployee& src,
                          const GeneratedEmployee& dst) {
    const std::string f = w.form;
    auto search = [&](const std::string& title, const GeneratedEmployee& e) {
        return std::vector<Row>{
            {.name = "the id of " + e.id + " typed", .window = title, .kind = "field", .key = "type:" + e.id,
             .then = focusOn("field", w.userId), .backToMain = false},
            {.name = "Enter finds him", .window = title, .kind = "field", .key = "Return", .then = stays(title),
             .backToMain = false},
        };
    };
    // Enter on the question's Yes: the question closes and dst has what src has.
    auto yesCopies = [&](const Words& w, const std::string& asked, const std::string& what,
                         std::function<std::string(const std::string&)> of) {
        return Row{.name = "Enter on Yes copies the " + what, .window = asked, .kind = "button", .control = w.yes,
                   .key = "Return",
                   .then = all({closes(asked, f), holds("he has the " + what + " of " + src.id,
                                                        [of, src, dst] { return of(dst.id) == of(src.id); })}),
                   .backToMain = false};
    };
    std::vector<Row> rows = {
        {.name = "the menu opens the form", .open = press(w.formMenu), .then = opens(f), .backToMain = false},
        {.name = "Tab from the tree goes to the first field", .window = f, .kind = "list", .key = "Tab",
         .then = focusOn("field", w.formFirst), .backToMain = false},
        {.name = "Page Up shows an employee", .window = f, .kind = "field", .key = "Prior",
         .then = all({stays(f), focusOn("field", w.formFirst)}), .backToMain = false},
        {.name = "the group page: Tab reaches Copy",
         .open = pageButton(kGroupsTabX, w.copyButton), .window = f, .then = focusOn("button", w.copyButton),
         .backToMain = false},
        {.name = "Space on Copy opens the copy of the groups", .window = f, .kind = "button",
         .control = w.copyButton, .key = "space", .then = opens(w.copyGroups), .backToMain = false},
        {.name = "Tab in it lands on a control", .window = w.copyGroups, .key = "Tab",
         .then = onAVisibleControl(w.copyGroups), .backToMain = false},
        {.name = "Esc closes it", .window = w.copyGroups, .key = "Escape", .then = closes(w.copyGroups, f),
         .backToMain = false},
        {.name = "the rights page: Tab reaches the copy of rights",
         .open = pageButton(kRightsTabX, w.copyRights), .window = f, .then = focusOn("button", w.copyRights),
         .backToMain = false},
        {.name = "Space on it opens the copy of rights", .window = f, .kind = "button", .control = w.copyRights,
         .key = "space", .then = opens(w.copyRights), .backToMain = false},
        {.name = "Tab in it lands on a control", .window = w.copyRights, .key = "Tab",
         .then = onAVisibleControl(w.copyRights), .backToMain = false},
        {.name = "Esc closes the copy of rights", .window = w.copyRights, .key = "Escape",
         .then = closes(w.copyRights, f), .backToMain = false},
    };
    auto add = [&rows](std::vector<Row> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    // The employee to copy from, through the search.
    add({{.name = "Ctrl+F opens the search", .window = f, .key = "ctrl+f", .then = opens(w.search),
          .backToMain = false}});
    add(search(w.search, src));
    // A page's copy button, pressed with Enter, opens the search of the
    // employee to copy to, which finds dst.
    auto copyOnto = [&](const std::string& page, int header, const std::string& button, const std::string& title) {
        std::vector<Row> r = {
            {.name = "the " + page + " page: Tab reaches " + button + " again", .open = pageButton(header, button),
             .window = f, .then = focusOn("button", button), .backToMain = false},
            {.name = "Enter on " + button + " opens the search of the employee to copy to", .window = f,
             .kind = "button", .control = button, .key = "Return", .then = opens(title), .backToMain = false}};
        const std::vector<Row> found = search(title, dst);
        r.insert(r.end(), found.begin(), found.end());
        return r;
    };
    add({{.name = "Enter again shows him in the form", .window = w.search, .kind = "field", .key = "Return",
          .then = closes(w.search, f), .backToMain = false}});
    add(copyOnto("group", kGroupsTabX, w.copyButton, w.copyGroupsTo));
    add({{.name = "Enter on Next > asks", .open = tabTo("button", w.next, 4), .window = w.copyGroupsTo,
          .kind = "button", .control = w.next, .key = "Return", .then = opens(w.copyGroupsAsked),
          .backToMain = false},
         yesCopies(w, w.copyGroupsAsked, "groups", [data](const std::string& id) { return groupsOf(data, id); })});
    add(copyOnto("rights", kRightsTabX, w.copyRights, w.copyRightsTo));
    add({{.name = "Enter again asks", .window = w.copyRightsTo, .kind = "field", .key = "Return",
          .then = opens(w.copyRightsAsked), .backToMain = false},
         yesCopies(w, w.copyRightsAsked, "rights", [data](const std::string& id) { return rightsOf(data, id); }),
         {.name = "Shift+Tab from the level button 0 goes back into the rights list", .open = tabTo("button", "0", 30),
          .window = f, .kind = "button", .control = "0", .key = "shift+Tab", .then = focusOnUnnamed("list"),
          .backToMain = false},
         {.name = "Tab from the rights list goes on to the level button 0", .window = f, .kind = "list", .key = "Tab",
          .then = focusOn("button", "0"), .backToMain = false},
         // The first row of the rights list is the program's use (position 100).
         {.name = "Enter on the level button 2 sets the right of the row", .open = tabTo("button", "2"), .window = f,
          .kind = "button", .control = "2", .key = "Return", .then = all({stays(f), focusOn("button", "2")}),
          .backToMain = false},
         {.name = "Ctrl+S stores the level", .window = f, .kind = "button", .key = "ctrl+s",
          .then = all({stays(f), holds("his program right is at level 2",
                                       [data, src] { return rightsOf(data, src.id).substr(95, 1) == "2"; })}),
          .backToMain = false},
         {.name = "Enter on hierarch. builds the tree by supervisor and gives it the focus",
          .open = tabTo("button", w.hierarchy, 30), .window = f, .kind = "button", .control = w.hierarchy,
          .key = "Return", .then = all({stays(f), focusOnUnnamed("list")}), .backToMain = false},
         {.name = "Alt+F4 closes the form", .window = f, .key = "alt+F4", .then = closes(f)}});
    return rows;
}

// The employee the pages copy from and the one they copy onto differ in
// their groups, in one right and in the program's use, which the level
// button sets.
void differentGroupsAndRights(const std::string& data, const GeneratedEmployee& src, const GeneratedEmployee& dst) {
    Seed seed(data);
    // The first two groups, and none.
    ASSERT_TRUE(seed.user(src.id, {{"A", xb::Value(3221225472.0)}, {"UDH", xb::Value(0)}, {"UDI", xb::Value(0)},
                                   {"UDJ", xb::Value(0)}}));
    ASSERT_TRUE(seed.user(dst.id, {{"A", xb::Value(0)}, {"UDH", xb::Value(0)}, {"UDI", xb::Value(0)},
                                   {"UDJ", xb::Value(0)}}));
    ASSERT_TRUE(seed.userRight(src.id, 6, '3'));
    ASSERT_TRUE(seed.userRight(dst.id, 6, '0'));
    ASSERT_TRUE(seed.userRight(src.id, 99, '1'));
}

TEST_F(KeyTables, EmployeePages) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_GE(staff.size(), 2u) << "pyxgen made too few employees";
    differentGroupsAndRights(data, staff[0], staff[1]);
    loginAs("SUPV", kSupvPassword);
    closeWaitingRequests(*this);
    run("employee pages", pageRows(kDE, data, staff[0], staff[1]));
}

TEST_F(KeyTables, EmployeePagesInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_GE(staff.size(), 2u) << "pyxgen made too few employees";
    differentGroupsAndRights(data, staff[0], staff[1]);
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    closeWaitingRequests(*this);
    run("employee pages EN", pageRows(kEN, data, staff[0], staff[1]));
}

TEST_F(KeyTables, EmployeeForm) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_GE(staff.size(), 2u) << "pyxgen made too few employees";
    loginAs("SUPV", kSupvPassword);
    closeWaitingRequests(*this);
    run("employee form", formRows(kDE, data, staff));
    run("employee search", searchRows(kDE, data, staff));
}

TEST_F(KeyTables, EmployeeFormInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_GE(staff.size(), 2u) << "pyxgen made too few employees";
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    closeWaitingRequests(*this);
    run("employee form EN", formRows(kEN, data, staff));
    run("employee search EN", searchRows(kEN, data, staff));
}

// ---- Groups, password, period -------------------------------------------------------

std::vector<Row> groupRows(const Words& w, const std::string& data) {
    const std::string g = w.groups;
    return {
        {.name = "the menu opens the user groups", .open = press(w.groupsMenu), .then = opens(g),
         .backToMain = false},
        {.name = "Tab from the list lands on a control", .window = g, .kind = "list", .key = "Tab",
         .then = onAVisibleControl(g), .backToMain = false},
        // Neither the name field nor the list of groups has a label.
        {.name = "Ctrl+N puts the cursor into the name", .window = g, .key = "ctrl+n",
         .then = focusOnUnnamed("field"), .backToMain = false},
        {.name = "a name typed", .window = g, .kind = "field", .key = "type:Testgruppe",
         .then = focusOnUnnamed("field"), .backToMain = false},
        {.name = "Tab takes the name", .window = g, .kind = "field", .key = "Tab", .then = stays(g),
         .backToMain = false},
        {.name = "Ctrl+S saves it", .window = g, .key = "ctrl+s",
         .then = all({stays(g), holds("the group is stored", [data] { return groupStored(data, "Testgruppe"); })}),
         .backToMain = false},
        {.name = "Esc closes the user groups", .window = g, .key = "Escape", .then = closes(g)},
        {.name = "the menu opens them again", .open = press(w.groupsMenu), .then = opens(g), .backToMain = false},
        {.name = "its first letter finds the group", .window = g, .kind = "list", .key = "T",
         .then = all({stays(g), focusOnUnnamed("list")}), .backToMain = false},
        {.name = "Delete in the list asks", .window = g, .kind = "list", .key = "Delete",
         .then = opens(w.deleteQuestion), .backToMain = false},
        {.name = "Esc on the question keeps the group", .window = w.deleteQuestion, .key = "Escape",
         .then = all({closes(w.deleteQuestion, g),
                      holds("the group is kept", [data] { return groupStored(data, "Testgruppe"); })}),
         .backToMain = false},
        {.name = "Delete in the list asks again", .window = g, .kind = "list", .key = "Delete",
         .then = opens(w.deleteQuestion), .backToMain = false},
        {.name = "Enter on its Yes takes the group out", .window = w.deleteQuestion, .kind = "button",
         .control = w.yes, .key = "Return", .then = closes(w.deleteQuestion, g), .backToMain = false},
        {.name = "Ctrl+S saves the names without it", .window = g, .key = "ctrl+s",
         .then = all({stays(g), holds("the group is gone", [data] { return !groupStored(data, "Testgruppe"); })}),
         .backToMain = false},
        {.name = "Esc closes the user groups after the save", .window = g, .key = "Escape", .then = closes(g)},
        // A name typed and not saved: Esc asks, its Yes by the access key saves.
        {.name = "the menu opens them once more", .open = press(w.groupsMenu), .then = opens(g), .backToMain = false},
        {.name = "Ctrl+N puts the cursor into the name again", .window = g, .key = "ctrl+n",
         .then = focusOnUnnamed("field"), .backToMain = false},
        {.name = "another name typed", .window = g, .kind = "field", .key = "type:Neugruppe",
         .then = focusOnUnnamed("field"), .backToMain = false},
        {.name = "Tab takes it", .window = g, .kind = "field", .key = "Tab", .then = stays(g), .backToMain = false},
        {.name = "Esc asks whether to save the names", .window = g, .key = "Escape", .then = opens(w.groupsSaveAsked),
         .backToMain = false},
        {.name = "the access key of its Yes saves them and the groups close", .window = w.groupsSaveAsked,
         .kind = "button", .control = w.yes, .key = w.yesKey,
         .then = all({closes(w.groupsSaveAsked, ""), noWindow(g),
                      holds("the group is stored", [data] { return groupStored(data, "Neugruppe"); })})},
    };
}

std::vector<Row> passwordRows(const Words& w, const std::string& data) {
    const std::string p = w.ownPassword;
    const std::string before = userField(data, "SUPV", "C");
    return {
        {.name = "the menu opens the password change", .open = press(w.passwordMenu), .then = opens(p),
         .backToMain = false},
        {.name = "the first field has the focus; Tab goes on", .window = p, .kind = "field", .key = "Tab",
         .then = onAVisibleControl(p), .backToMain = false},
        {.name = "Esc closes the password change", .window = p, .key = "Escape", .then = closes(p)},
        {.name = "the menu opens it again", .open = press(w.passwordMenu), .then = opens(p), .backToMain = false},
        // The old password's field is labelled with the user's name.
        {.name = "the old password typed", .window = p, .kind = "field", .key = std::string("type:") + kSupvPassword,
         .then = focusOn("field", "Supervisor"), .backToMain = false},
        {.name = "Tab goes to the new password", .window = p, .kind = "field", .key = "Tab",
         .then = focusOn("field", w.pwNew), .backToMain = false},
        {.name = "the new password typed", .window = p, .kind = "field", .control = w.pwNew,
         .key = "type:Anders-Geheim-77", .then = focusOn("field", w.pwNew), .backToMain = false},
        {.name = "Enter goes to the repetition", .window = p, .kind = "field", .control = w.pwNew, .key = "Return",
         .then = all({stays(p), focusOn("field", w.pwRepeat)}), .backToMain = false},
        {.name = "the repetition typed", .window = p, .kind = "field", .control = w.pwRepeat,
         .key = "type:Anders-Geheim-77", .then = focusOn("field", w.pwRepeat), .backToMain = false},
        // OK is enabled once the old password was checked (its hashing takes
        // a while on a loaded machine); a Tab before that skips it to Cancel.
        {.name = "Tab reaches OK", .window = p, .kind = "field", .control = w.pwRepeat, .key = "Tab",
         .then = focusOn("button", w.pwOk), .backToMain = false},
        {.name = "Enter on OK stores the password and tells so", .window = p, .kind = "button", .control = w.pwOk,
         .key = "Return",
         .then = all({holds("the password changed",
                            [data, before] { return userField(data, "SUPV", "C") != before; }, 60s),
                      [p](XSession& s) -> std::string {
                          const bool message = XSession::waitFor(
                              [&] {
                                  const std::string t = s.activeTitle();
                                  return !t.empty() && t.find(p) == std::string::npos && t != s.mainTitle;
                              },
                              10s);
                          return message ? "" : "no message came up";
                      }}),
         .backToMain = false},
        {.name = "Enter closes the message and the dialog", .key = "Return",
         .then = [p](XSession& s) -> std::string {
             if (!s.gone(p, 5s)) return "the password change is still open";
             return s.active(s.mainTitle, 5s) ? "" : "\"" + s.activeTitle() + "\" is active";
         }},
    };
}

std::vector<Row> periodRows(const Words& w) {
    const std::string p = w.period;
    const std::string today = todayTyped();
    return {
        {.name = "the menu opens the period change", .open = press(w.periodMenu), .then = opens(p),
         .backToMain = false},
        {.name = "the date field has the focus; Esc keeps the period", .window = p, .kind = "field",
         .key = "Escape", .then = closes(p)},
        {.name = "the menu opens it again", .open = press(w.periodMenu), .then = opens(p), .backToMain = false},
        {.name = "F1 shows the period change's help page", .window = p, .key = "F1", .then = showsHelp(w.periodHelp),
         .backToMain = false},
        {.name = "Esc closes the help, back in the period change", .window = "PYX-Hilfe", .key = "Escape",
         .then = all({closes("PYX-Hilfe", p), focusOn("field", w.periodDate)}), .backToMain = false},
        {.name = "a date typed", .window = p, .kind = "field", .key = "type:" + today,
         .then = focusOn("field", w.periodDate), .backToMain = false},
        {.name = "Enter opens its period", .window = p, .kind = "field", .key = "Return", .then = closes(p)},
        {.name = "the menu opens it once more", .open = press(w.periodMenu), .then = opens(p),
         .backToMain = false},
        {.name = "Tab lands on a control", .window = p, .key = "Tab", .then = onAVisibleControl(p),
         .backToMain = false},
        {.name = "Enter on the focused Cancel keeps the period", .open = tabTo("button", w.cancel), .window = p,
         .kind = "button", .control = w.cancel, .key = "Return", .then = closes(p)},
    };
}

TEST_F(KeyTables, GroupsPasswordPeriod) {
    loginAs("SUPV", kSupvPassword);
    run("groups", groupRows(kDE, data));
    run("period", periodRows(kDE));
    run("password", passwordRows(kDE, data));
}

TEST_F(KeyTables, GroupsPasswordPeriodInEnglish) {
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("groups EN", groupRows(kEN, data));
    run("period EN", periodRows(kEN));
    run("password EN", passwordRows(kEN, data));
}

}  // namespace
}  // namespace pyx::test::keys::users_table
