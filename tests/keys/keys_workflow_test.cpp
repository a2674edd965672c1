// The workflow from the keyboard, as the supervisor of the generated
// organisation meets it: two new messages at the login open the new-messages
// list, Enter there and in the mailbox opens the receive dialog, and the send
// dialogs of a request and a message with the recipient choice behind "An";
// Enter, Esc and Tab in each, in German and English.
#include <map>
#include <memory>
#include <sstream>

#include "keytable.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"
#include "tables/catalogue.h"

namespace pyx::test::keys::workflow_table {
namespace {

// The texts a run waits for and the keys it presses, one set per language, so that flowRows can
// walk the same path in both. The sets are filled by position and nearly all fields are strings,
// so an entry put in the wrong place still compiles; a new field needs its value at the same place
// in both sets.
struct FlowTitles {
    std::string main, list, request, message, mailbox, sendRequest, sendMessage, picker;
    std::vector<std::string> menu;
    std::string mailboxKey, requestKey, messageKey, to, approve, send, read, reject, search;
    std::string helpPage;  // the workflow's help page
    std::string date;      // the mailbox's search date
    // Kept per language because the same key can mean different buttons: alt+a is Reject in the
    // German request dialog and Approve in the English one, while Answer is alt+a in both.
    std::string approveKey, rejectKey, answerKey;  // the receive dialog's access keys
};

const FlowTitles kGerman = {"Zeiterfassung", "Neue Nachrichten", "Antrag empfangen", "Nachricht empfangen",
                            "Postfach", "Antrag", "Nachricht", "Mitarbeiter auswählen", {"alt+p"}, "p", "a", "n",
                            "An", "Bewilligen", "Senden", "Gelesen", "Ablehnen", "Suchen", "Anträge und Nachrichten",
                            "Datum", "alt+b", "alt+a", "alt+a"};
// "Antrag", "Nachricht", "An" and "Senden" stay German here because the send dialogs do.
// Translating them would make the rows wait for windows and buttons that do not appear.
const FlowTitles kEnglish = {"Time recording", "New messages", "Request received", "Message received",
                             "Mailbox", "Antrag", "Nachricht", "Choose employees", {"alt+m"}, "m", "r", "n", "An",
                             "Approve", "Senden", "Read", "Reject", "Search", "Requests and messages",
                             "Date", "alt+a", "alt+r", "alt+a"};

// Beside the leave request pyxgen leaves for the supervisor, a message of
// the second employee to him that he has not read yet.
bool secondNewMessage(const std::string& data, const std::string& from) {
    // The directory reaches the table calls through this global, not through a parameter, so it
    // has to be set before the first table is opened.
    c_DatP = data;
    bool done = false;
    // Zero stands for "not found": a table that does not open or a seek that misses leaves it at
    // zero, and the message is then not written.
    double sender = 0, supv = 0;
    if (UD_USE(true) > 0) {
        // A seek runs on the active index order, so the order is chosen before the first one. The
        // false in the seeks asks for a real match instead of the next higher key.
        dbe::ordSetFocus(1);
        // Read straight after its own seek, because fieldGet takes the current record and the seek
        // for the supervisor moves on to another one.
        if (dbe::DBSEEK(xb::Value(from), false)) sender = dbe::fieldGet("B").num();
        if (dbe::DBSEEK(xb::Value("SUPV"), false)) supv = dbe::fieldGet("B").num();
    }
    int area = 0;
    // The order of the conditions matters: the message table is opened once both numbers are
    // known, and a record is added once the table is open. The fieldPut calls below write to the
    // record that ADD_REC leaves current, so they must not run when it fails.
    if (sender > 0 && supv > 0 && NA_USE(true, {.lCreate = false, .nArea = &area}) > 0 && ADD_REC(1)) {
        dbe::fieldPut("MsgO", xb::Value(supv));
        // "R" marks the row as a received one. statusOf looks for this value together with the
        // title, so a row without it would be reported as "?".
        dbe::fieldPut("MsgD", xb::Value("R"));
        // A blank is the status of a new message, which the list at the login needs. The row that
        // presses Read later expects "2" in its place.
        dbe::fieldPut("MsgStatus", xb::Value(" "));
        // dtos gives the date as eight digits, year first, so 5 March 2024 becomes "20240305". It
        // is today's date, the same day that the mailbox search types later.
        dbe::fieldPut("MsgDate", xb::Value(xb::dtos(xb::today())));
        dbe::fieldPut("MsgTime", xb::Value("070000"));
        dbe::fieldPut("MsgP", xb::Value(sender));
        dbe::fieldPut("MsgType", xb::Value(0));
        // The Read row finds this message again by its title, so the text here and the one given
        // to statusOf in flowRows must stay the same.
        dbe::fieldPut("MsgTitle", xb::Value("Dienstplan"));
        dbe::fieldPut("MsgText", xb::Value("Bitte den Plan der Woche ansehen."));
        DBCU();
        done = true;
    }
    // Reached on success and on failure alike, as nothing above returns early. The tables are
    // released before the program is driven through its windows, and the cleared path keeps later
    // table calls in this process from landing in this test's data by accident.
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return done;
}

// How many mailbox rows carry the title.
int rowsTitled(const std::string& data, const std::string& title) {
    // -1 means the table could not be opened, which keeps it apart from 0, an open table without a
    // match.
    int n = -1;
    c_DatP = data;
    int area = 0;
    if (NA_USE(true, {.lCreate = false, .nArea = &area}) > 0) {
        n = 0;
        // Goes through the whole table and adds one for each match, whether sent or received. The
        // stored title is padded with blanks to the field's width, so it is trimmed before it is
        // compared. One message sent to one recipient gives 2: the sender's copy and the
        // recipient's row.
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            n += xb::rtrim(dbe::fieldGet("MsgTitle").str()) == title;
    }
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return n;
}

// The status of the supervisor's received row with the title (" " new).
std::string statusOf(const std::string& data, const std::string& title) {
    // Returned when the table does not open or no row matches. It differs from " " and "2", so a
    // missing row cannot pass for a new or a read one. With several matches the last one in the
    // table wins, since the loop does not stop at the first.
    std::string st = "?";
    c_DatP = data;
    int area = 0;
    if (NA_USE(true, {.lCreate = false, .nArea = &area}) > 0)
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::rtrim(dbe::fieldGet("MsgTitle").str()) == title && dbe::fieldGet("MsgD").str() == "R")
                st = dbe::fieldGet("MsgStatus").str();
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return st;
}

// A window is up once (shown by the program, not by a key).
Check shown(std::string title) {
    // The title is captured by value because the check runs long after this function has returned.
    // An empty result means passed, other text is the failure message; two windows of the same
    // title give 2 windows "Neue Nachrichten", for instance.
    return [title](XSession& s) -> std::string {
        if (!s.window(title, 15s)) return "no window \"" + title + "\"";
        s.settle();
        return s.count(title) == 1 ? "" : std::to_string(s.count(title)) + " windows \"" + title + "\"";
    };
}

// The most frequent colour of each pixel line of the window, top to
// bottom: a list's highlighted row is a band of lines in its colour.
std::vector<std::string> lineColours(const XSession& s, const std::string& title) {
    // Put in front of both commands so that they look at the session's own display and not at the
    // one the tests were started from.
    const std::string on = "DISPLAY=" + shellQuoted(s.display) + " ";
    std::string id = commandOutput(on + "xdotool search --onlyvisible --name " + shellQuoted(title) + " 2>/dev/null");
    // xdotool prints one id per line, and the first is taken. Without a line break find returns
    // npos and the whole text is kept. No window leaves the id empty, and the empty result makes
    // highlightStays fail.
    id = id.substr(0, id.find('\n'));
    if (id.empty()) return {};
    // ImageMagick's txt format writes one text line per pixel, such as "12,5: (255,255,255)
    // #FFFFFF white", after a header line that starts with '#'. The loop skips that header and
    // whatever lacks a comma, colon or colour.
    std::istringstream in(commandOutput(on + "import -window " + id + " -depth 8 txt:- 2>/dev/null"));
    std::vector<std::map<std::string, int>> counts;
    for (std::string l; std::getline(in, l);) {
        const size_t comma = l.find(','), colon = l.find(':'), hash = l.find('#', colon);
        if (l.empty() || l[0] == '#' || comma == std::string::npos || colon == std::string::npos ||
            hash == std::string::npos)
            continue;
        // The row number stands between comma and colon. In "12,5: ..." the comma is at 2 and the
        // colon at 4, so one character from position 3 is read and y is 5.
        const size_t y = std::stoul(l.substr(comma + 1, colon - comma - 1));
        if (y >= counts.size()) counts.resize(y + 1);
        // Seven characters are the '#' and six hex digits; an alpha part behind them is dropped,
        // so it does not split one colour into two.
        ++counts[y][l.substr(hash, 7)];
    }
    std::vector<std::string> lines;
    for (const auto& c : counts) {
        // Text covers fewer pixels than its background: a line with 240 blue and 60 white pixels
        // counts as blue. On a tie max_element keeps the first, and the map is sorted by colour,
        // so equal pictures give equal results. A line without pixels becomes an empty string,
        // which keeps the index equal to the pixel row.
        auto top = std::max_element(c.begin(), c.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        lines.push_back(top == c.end() ? std::string() : top->first);
    }
    return lines;
}

// Takes the window's picture before the key, for highlightStays.
Action pictureBefore(std::string title, std::shared_ptr<std::vector<std::string>> before) {
    // Meant for a row's open step, which comes before its key. The pointer is copied but the
    // vector behind it is shared, and so the check sees the picture stored here.
    return [title, before](XSession& s) {
        s.activate(title);
        s.settle();
        *before = lineColours(s, title);
    };
}

// The list's highlighted row is where it was before the key.
Check highlightStays(std::string title, std::shared_ptr<std::vector<std::string>> before) {
    return [title, before](XSession& s) -> std::string {
        s.settle();
        const auto now = lineColours(s, title);
        // Two failed pictures would be equal and pass as "not moved", so an empty one on either
        // side is reported first.
        if (before->empty() || now.empty()) return "no picture of \"" + title + "\"";
        return now == *before ? "" : "the highlighted row of \"" + title + "\" moved";
    };
}

// The rows form one session and build on each other: with backToMain false the windows stay open
// for the next row, so a row moved, added or removed changes where the following ones start. The
// Down keys rely on the order of the entries: in the new-messages list the request comes first and
// the message second, in the mailbox it is the other way round. The recipient is the id typed into
// the choice of employees.
std::vector<Row> flowRows(const FlowTitles& t, const std::string& data, const std::string& recipient) {
    // One vector serves both picture rows. Each takes a fresh picture in its open step before its
    // key, so the Tab row compares with its own picture and not with that of Shift+Tab.
    auto before = std::make_shared<std::vector<std::string>>();
    // The lists have no label. The send dialogs speak German in both
    // installations, as their titles do: their subject line and text are
    // labelled "Betreff:", the request's period "für den Zeitraum:".
    const Check onTheList = focusOnUnnamed("list");
    // Subject line and text share the label "Betreff:", so the label alone does not tell them
    // apart; the rows also name the kind, "field" for the line and "text" for the text. In the
    // request dialog the same label belongs to a "combo".
    const std::string subject = "Betreff:", period = "für den Zeitraum:";
    // Titles, keys and today's date are fixed while this list is built. The lambdas given to holds
    // read the tables when their row is checked, after the key, and copy data because they outlive
    // this call.
    return {
        {.name = "two new messages at the login show the new-messages list", .window = "", .then = shown(t.list),
         .backToMain = false},
        // The list is the window's only control.
        {.name = "Shift+Tab keeps the focus in the list, on its highlighted row",
         .open = pictureBefore(t.list, before), .window = t.list, .kind = "list", .key = "shift+Tab",
         .then = all({onTheList, stays(t.list), highlightStays(t.list, before)}), .backToMain = false},
        {.name = "Tab keeps the focus in the list, on its highlighted row", .open = pictureBefore(t.list, before),
         .window = t.list, .kind = "list", .key = "Tab",
         .then = all({onTheList, stays(t.list), highlightStays(t.list, before)}), .backToMain = false},
        {.name = "Enter on the first row opens the request", .open = [l = t.list](XSession& s) { s.activate(l); },
         .window = t.list, .key = "Return", .then = all({opens(t.request), focusOn("button", t.approve)}),
         .backToMain = false},
        {.name = "Tab moves the focus in the receive dialog", .window = t.request, .key = "Tab",
         .then = all({focusShown(), stays(t.request)}), .backToMain = false},
        {.name = "Esc closes the receive dialog", .window = t.request, .key = "Escape",
         .then = closes(t.request, t.list), .backToMain = false},
        {.name = "Down and Enter open the message", .open = [](XSession& s) { s.key("Down"); }, .window = t.list,
         .key = "Return", .then = opens(t.message), .backToMain = false},
        {.name = "Esc closes the message", .window = t.message, .key = "Escape", .then = closes(t.message, t.list),
         .backToMain = false},
        {.name = "Enter opens the message again", .window = t.list, .key = "Return", .then = opens(t.message),
         .backToMain = false},
        {.name = "Tab reaches Read", .open = tabTo("button", t.read), .window = t.message,
         .then = focusOn("button", t.read), .backToMain = false},
        {.name = "Enter on the focused Read marks it read and closes it", .window = t.message, .kind = "button",
         .control = t.read, .key = "Return",
         .then = all({closes(t.message, t.list),
                      holds("the message is marked read", [data] { return statusOf(data, "Dienstplan") == "2"; })}),
         .backToMain = false},
        {.name = "Esc closes the new-messages list", .window = t.list, .key = "Escape", .then = closes(t.list)},
        {.name = "the menu opens the mailbox", .open = press(t.menu), .key = t.mailboxKey, .then = opens(t.mailbox),
         .backToMain = false},
        {.name = "Enter on its first row opens the receive dialog", .window = t.mailbox, .key = "Return",
         .then = opens(t.message), .backToMain = false},
        // The reply's title is a part of the received message's.
        {.name = "Answer's access key opens the reply once", .window = t.message, .key = t.answerKey,
         .then = opens("^" + t.sendMessage + "$"), .backToMain = false},
        {.name = "Esc closes the reply, the message stays open", .window = "^" + t.sendMessage + "$", .key = "Escape",
         .then = closes("^" + t.sendMessage + "$", t.message), .backToMain = false},
        {.name = "Esc closes the receive dialog over the mailbox", .window = t.message, .key = "Escape",
         .then = closes(t.message, t.mailbox), .backToMain = false},
        {.name = "Down and Enter open the request", .open = [](XSession& s) { s.key("Down"); },
         .window = t.mailbox, .key = "Return", .then = all({opens(t.request), focusOn("button", t.approve)}),
         .backToMain = false},
        {.name = "Tab moves on to Reject", .window = t.request, .kind = "button", .control = t.approve,
         .key = "Tab", .then = focusOn("button", t.reject), .backToMain = false},
        {.name = "Enter on the focused Reject opens the reply once", .window = t.request, .kind = "button",
         .control = t.reject, .key = "Return", .then = opens(t.sendMessage), .backToMain = false},
        {.name = "Esc closes the reply, the request stays open", .window = t.sendMessage, .key = "Escape",
         .then = closes(t.sendMessage, t.request), .backToMain = false},
        {.name = "Reject's access key opens the reply once",
         .open = [](XSession& s) { s.shot("receive_request_" + s.mainTitle.substr(0, 4)); }, .window = t.request,
         .key = t.rejectKey, .then = opens(t.sendMessage), .backToMain = false},
        {.name = "Esc closes that reply, the request stays open", .window = t.sendMessage, .key = "Escape",
         .then = closes(t.sendMessage, t.request), .backToMain = false},
        {.name = "Approve's access key opens the approval's notice once", .window = t.request, .key = t.approveKey,
         .then = opens(t.sendMessage), .backToMain = false},
        {.name = "Esc closes the notice, the request stays open", .window = t.sendMessage, .key = "Escape",
         .then = closes(t.sendMessage, t.request), .backToMain = false},
        {.name = "Esc closes the request", .window = t.request, .key = "Escape",
         .then = closes(t.request, t.mailbox), .backToMain = false},
        {.name = "Tab moves the focus in the mailbox, to the search date", .window = t.mailbox, .key = "Tab",
         .then = all({focusShown(), focusOn("field", t.date), stays(t.mailbox)}), .backToMain = false},
        {.name = "Tab reaches the search date", .open = tabTo("field", t.date), .window = t.mailbox,
         .then = focusOn("field", t.date), .backToMain = false},
        {.name = "today is typed", .window = t.mailbox, .kind = "field", .key = "type:" + typedDate(xb::today()),
         .then = stays(t.mailbox), .backToMain = false},
        {.name = "Tab reaches Search", .open = tabTo("button", t.search), .window = t.mailbox,
         .then = focusOn("button", t.search), .backToMain = false},
        {.name = "Enter on the focused Search finds the day and goes to the list", .window = t.mailbox,
         .kind = "button", .control = t.search, .key = "Return",
         .then = all({onTheList, stays(t.mailbox)}), .backToMain = false},
        {.name = "F1 shows the workflow's help page", .window = t.mailbox, .key = "F1", .then = showsHelp(t.helpPage),
         .backToMain = false},
        {.name = "Esc closes the help, back in the mailbox", .window = "PYX-Hilfe", .key = "Escape",
         .then = all({closes("PYX-Hilfe", t.mailbox), focusShown()}), .backToMain = false},
        {.name = "Esc closes the mailbox", .window = t.mailbox, .key = "Escape", .then = closes(t.mailbox)},
        {.name = "the menu opens the request dialog on its subjects", .open = press(t.menu), .key = t.requestKey,
         .then = all({opens(t.sendRequest), focusOn("combo", subject)}), .backToMain = false},
        {.name = "Tab moves the focus in the request dialog, to the period", .window = t.sendRequest, .key = "Tab",
         .then = all({focusShown(), focusOn("field", period), stays(t.sendRequest)}), .backToMain = false},
        {.name = "F1 shows the workflow's help page", .window = t.sendRequest, .key = "F1", .then = showsHelp(t.helpPage),
         .backToMain = false},
        {.name = "Esc closes the help, back in the request dialog", .window = "PYX-Hilfe", .key = "Escape",
         .then = all({closes("PYX-Hilfe", t.sendRequest), focusShown()}), .backToMain = false},
        {.name = "Esc closes the request dialog", .window = t.sendRequest, .key = "Escape",
         .then = closes(t.sendRequest)},
        {.name = "the menu opens the message dialog on its recipient button", .open = press(t.menu),
         .key = t.messageKey, .then = all({opens(t.sendMessage), focusOn("button", t.to)}), .backToMain = false},
        {.name = "Enter on the recipient button opens the choice", .window = t.sendMessage, .kind = "button",
         .control = t.to, .key = "Return", .then = opens(t.picker), .backToMain = false},
        {.name = "Esc closes the choice", .window = t.picker, .key = "Escape",
         .then = closes(t.picker, t.sendMessage), .backToMain = false},
        {.name = "Tab moves on from the recipient button to the subject line", .window = t.sendMessage,
         .key = "Tab", .then = all({focusOn("field", subject), stays(t.sendMessage)}), .backToMain = false},
        {.name = "Esc closes the message dialog", .window = t.sendMessage, .key = "Escape",
         .then = closes(t.sendMessage)},
        {.name = "the menu opens the message dialog again", .open = press(t.menu), .key = t.messageKey,
         .then = all({opens(t.sendMessage), focusOn("button", t.to)}), .backToMain = false},
        {.name = "Enter on the recipient button opens the choice again", .window = t.sendMessage,
         .kind = "button", .control = t.to, .key = "Return", .then = opens(t.picker), .backToMain = false},
        {.name = "the recipient's id is typed", .window = t.picker, .key = "type:" + recipient,
         .then = stays(t.picker), .backToMain = false},
        {.name = "Enter finds him", .window = t.picker, .key = "Return", .then = stays(t.picker),
         .backToMain = false},
        {.name = "Enter again takes him, the focus goes to the subject line", .window = t.picker, .key = "Return",
         .then = all({closes(t.picker, t.sendMessage), focusOn("field", subject)}), .backToMain = false},
        {.name = "a subject is typed", .window = t.sendMessage, .kind = "field", .key = "type:Besprechung",
         .then = stays(t.sendMessage), .backToMain = false},
        {.name = "Tab moves on to the text", .window = t.sendMessage, .key = "Tab", .then = focusOn("text", subject),
         .backToMain = false},
        {.name = "a text is typed", .window = t.sendMessage, .kind = "text", .key = "type:Morgen um neun.",
         .then = stays(t.sendMessage), .backToMain = false},
        {.name = "Tab moves on to Senden", .window = t.sendMessage, .key = "Tab", .then = focusOn("button", t.send),
         .backToMain = false},
        {.name = "Enter on Senden sends the message once", .window = t.sendMessage, .kind = "button",
         .control = t.send, .key = "Return",
         .then = all({opens("Senden"), holds("the sent copy and the received row are stored",
                                             [data] { return rowsTitled(data, "Besprechung") == 2; })}),
         .backToMain = false},
        {.name = "Enter on the box's OK closes it and the dialog", .window = "Senden", .key = "Return",
         .then = all({closes("Senden"), [m = t.sendMessage](XSession& s) -> std::string {
                          // OK closes two windows, the box and the dialog behind it. closes covers
                          // the box; this waits up to five seconds for the dialog to go too.
                          return s.gone(m, 5s) ? "" : "the message dialog is still open";
                      }})},
    };
}

TEST_F(KeyTables, WorkflowDialogs) {
    const auto staff = generateOrganisation(data, 3, 1);
    // The second employee is used by index below, so fewer than two must end the test here.
    ASSERT_GE(staff.size(), 2u) << "pyxgen made too few employees";
    // Has to come before the login, because the new-messages list appears at the login with what
    // is stored by then. The same employee sends this message and later receives the one typed in
    // the send dialog.
    ASSERT_TRUE(secondNewMessage(data, staff[1].id));
    loginAs("SUPV", kSupvPassword);
    run("workflow", flowRows(kGerman, data, staff[1].id));
}

TEST_F(KeyTables, WorkflowDialogsInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_GE(staff.size(), 2u) << "pyxgen made too few employees";
    ASSERT_TRUE(secondNewMessage(data, staff[1].id));
    // Comes before the login, so that the windows are already English when the first row looks for
    // "New messages".
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("workflow EN", flowRows(kEnglish, data, staff[1].id));
}

}  // namespace
}  // namespace pyx::test::keys::workflow_table
