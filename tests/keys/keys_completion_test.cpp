// The subject field's Tab where the text is not a whole name: a text that
// only one subject begins with is completed and the focus moves on, a
// prefix two subjects share ("Kundenportal - ") keeps the focus in the
// field. In the arrival dialog and in the split dialog's part; and Esc in
// the change dialog's dropped-down subject list closes the list alone. For
// the supervisor, in German and English.
#include <memory>

#include "keytable.h"
#include "support/stored.h"

namespace pyx::test::keys::completion_table {
namespace {

struct CompletionTitles {
    std::vector<std::string> listMenu, arrivalMenu;
    std::string list, split, arrival, nothing;
    std::string partSubject;  // the label of the part's subject field
};

const CompletionTitles kGerman = {.listMenu = {"alt+z", "z"},
                                  .arrivalMenu = {"alt+z", "k"},
                                  .list = "^Zeitbuchungen$",
                                  .split = "Buchung aufteilen",
                                  .arrival = "Buchen in Echtzeit",
                                  .nothing = "Anwendung abgebrochen",
                                  .partSubject = "Betreff"};
const CompletionTitles kEnglish = {.listMenu = {"alt+t", "b"},
                                   .arrivalMenu = {"alt+t", "i"},
                                   .list = "^Time bookings$",
                                   .split = "Split booking",
                                   .arrival = "Real-time booking",
                                   .nothing = "^Cancelled$",
                                   .partSubject = "Subject"};

// Replaces the text of the focused field and keeps which control that is.
Action retype(std::string text, std::shared_ptr<Focus> field) {
    return [text, field](XSession& s) {
        s.key("ctrl+a");
        s.type(text);
        *field = s.focus();
    };
}

bool same(const Focus& a, const Focus& b) { return a.kind == b.kind && a.name == b.name && a.window == b.window; }

// Tab on the prefix two subjects share: the field keeps the focus and no
// other window comes up over the dialog.
Row ambiguousTab(const std::string& title, int windows) {
    auto field = std::make_shared<Focus>();
    return {.name = "an ambiguous prefix: Tab keeps the focus in the subject",
            .open = retype("Kundenportal - ", field), .window = title, .kind = "field", .key = "Tab",
            .then = [title, windows, field](XSession& s) -> std::string {
                if (!s.counted(title, windows, 5s)) return std::to_string(s.count(title)) + " windows \"" + title + "\"";
                s.settle();
                const Focus f = s.focus();
                return same(f, *field) && f.visible ? "" : "the focus moved to " + XSession::describe(f);
            },
            .backToMain = false};
}

// Tab on a text only one subject begins with: the focus moves on to
// another visible control of the dialog.
Row partialTab(const std::string& title, int windows, const std::string& partial) {
    auto field = std::make_shared<Focus>();
    return {.name = "a partial subject: Tab completes it and moves on", .open = retype(partial, field),
            .window = title, .kind = "field", .key = "Tab",
            .then = [title, windows, field](XSession& s) -> std::string {
                const bool moved = XSession::waitFor(
                    [&] {
                        const Focus f = s.focus();
                        return f.visible && !same(f, *field) && f.kind != "none";
                    },
                    5s);
                if (!moved) return "the focus stayed on " + XSession::describe(s.focus());
                s.settle();
                return s.count(title) == windows ? "" : std::to_string(s.count(title)) + " windows \"" + title + "\"";
            },
            .backToMain = false};
}

std::vector<Row> completionRows(const CompletionTitles& t, const Stored& stored) {
    const std::string a = t.arrival;
    auto openStays = [stored] {
        return stored.bookings() == std::vector<std::string>{"00:10-00:50 4711", "01:00-  :   4711"};
    };
    std::vector<Row> rows = {
        {.name = "the menu's entry opens the change dialog", .open = press(t.arrivalMenu),
         .then = all({opens(a), focusOnTimeLabelled("field")}), .backToMain = false},
        {.name = "change, subject: Alt+Down drops the subject list down", .window = a, .kind = "field",
         .key = "alt+Down",
         .then = [](XSession& s) -> std::string {
             if (XSession::waitFor([&] { return s.focus().kind == "list" && s.focus().window.empty(); }, 5s))
                 return "";
             return "no list dropped down: the focus is on " + XSession::describe(s.focus());
         },
         .backToMain = false},
        {.name = "change, dropped-down list: Esc closes the list alone", .window = a, .key = "Escape",
         .then = all({stays(a), noWindow(t.nothing), focusOnTimeLabelled("field"),
                      holds("the open booking stays open", openStays)}),
         .backToMain = false},
    };
    rows.push_back(ambiguousTab(a, 1));
    rows.push_back(partialTab(a, 1, "Kundenportal - E"));
    rows.push_back({.name = "Esc cancels the change: the booking stays open", .window = a, .key = "Escape",
                    .then = all({opens(t.nothing), holds("the open booking stays open", openStays)})});
    // The split dialog's part: its subject field as the booking list's F8
// opens it on the day's closed booking.
    const std::vector<Row> part = {
        // Keys typed at once after the change dialog closed are dropped: the user pauses first.
        {.name = "after a pause the menu opens the booking list",
         .open = [menu = press(t.listMenu)](XSession& s) {
             s.unguarded();
             menu(s);
         },
         .then = all({opens(t.list), focusOn("list", "Supervisor")}), .backToMain = false},
        {.name = "list: Down goes to the closed booking", .window = t.list, .kind = "list", .key = "Down",
         .then = all({stays(t.list), focusOn("list", "Supervisor")}), .backToMain = false},
        {.name = "list: F8 splits it", .window = t.list, .key = "F8", .then = opens(t.split),
         .backToMain = false},
        {.name = "split, parts: Enter opens the part", .window = t.split, .key = "Return",
         .then = all({openTimes(t.split, 2), focusOn("field", t.partSubject)}), .backToMain = false},
    };
    rows.insert(rows.end(), part.begin(), part.end());
    rows.push_back(ambiguousTab(t.split, 2));
    rows.push_back(partialTab(t.split, 2, "Wart"));
    return rows;
}

TEST_F(KeyTables, SubjectCompletion) {
    supervisorWithSubjects();
    {
        Seed seed(data);
        ASSERT_TRUE(seed.bookings(year, {{1, xb::today(), "00:10", "00:50", 4711}, {1, xb::today(), "01:00", "  ", 4711}}));
    }
    loginAs("SUPV", kSupvPassword);
    run("completion", completionRows(kGerman, Stored(data, year)));
}

TEST_F(KeyTables, SubjectCompletionInEnglish) {
    supervisorWithSubjects();
    {
        Seed seed(data);
        ASSERT_TRUE(seed.bookings(year, {{1, xb::today(), "00:10", "00:50", 4711}, {1, xb::today(), "01:00", "  ", 4711}}));
    }
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    run("completion EN", completionRows(kEnglish, Stored(data, year)));
}

}  // namespace
}  // namespace pyx::test::keys::completion_table
