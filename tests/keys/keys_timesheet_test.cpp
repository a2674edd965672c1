// The timesheet from the keyboard: the list's keys that open the line dialog
// (Insert, Ctrl+N, "+", "-", Enter), the dialog's fields walked with Tab, a
// span typed as "0800" and "1200", Enter, Ctrl+S and Esc in the dialog, the
// "*" generation dialog, and Ctrl+S in the list writing the line as a time
// booking, in German and English.
#include <algorithm>

#include "keytable.h"
#include "models/feiertag.h"
#include "records/zebook.h"
#include "support/booked_days.h"
#include "tables/catalogue.h"

namespace pyx::test::keys::timesheet_table {
namespace {

struct SheetTitles {
    std::string main, sheet, line;
    std::vector<std::string> menu;
    std::string menuKey;
    // The line dialog's labels and buttons.
    std::string employee, date, start, duration, end, subject, ok, cancel;
    // pyxgen names its subjects in German: an English user finds no subject
    // of his default name and types the general one.
    std::string typedSubject;
    std::string saved;  // the box after the save
    std::string remove, leave, picker;  // the delete and the closing question, the employee choice
    std::string save;                   // the timesheet's save button
    std::string generate, from;         // the generation dialog's OK and its date label
    std::string helpPage;               // the help page of the line dialog
    std::string denied;                 // the box that refuses a date outside the period
};

const SheetTitles kGerman = {"Zeiterfassung", "Stundenzettel", "Stundenzettel bearbeiten", {"alt+z"}, "s",
                             "Mitarbeiter", "Datum", "Start", "Dauer", "Ende", "Buchungsbetreff", "Ok", "Abbruch", "", "Statusänderung beendet",
                             "Löschen", "Stundenzettel beenden", "Mitarbeiter auswählen", "Speichern", "Erzeugen", "Datum",
                             "Zeitbuchungen nachträglich bearbeiten", "Zugriff verweigert"};
const SheetTitles kEnglish = {"Time recording", "Timesheet", "Edit timesheet", {"alt+t"}, "t",
                              "Employee", "Date", "Start", "Duration", "End", "Booking subject", "OK", "Cancel", "Allgemein", "Status change finished",
                              "Delete", "Timesheet close", "Choose employees", "Save", "Generate", "Date",
                              "Editing time bookings afterwards", "Access denied"};

// The two working days a table generates lines for, and whether they lie
// ahead of today.
struct SheetDays {
    std::vector<xb::Date> days;
    bool ahead = false;
};

// Runs f on the time bookings of the year, opened in the test process;
// false when they do not open.
template <class F>
bool withBookings(const std::string& data, int year, F f) {
    c_DatP = data;
    int area = 0;
    const bool open = ZE_USE(true, {.cBase = std::to_string(year), .lCreate = false, .nArea = &area}) > 0;
    if (open) f();
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return open;
}

// How many time bookings the year's table holds.
int bookingCount(const std::string& data, int year) {
    int n = 0;
    const bool open = withBookings(data, year, [&] {
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ++n;
    });
    return open ? n : -1;
}

// "start-end" of the live bookings on that day, sorted.
std::vector<std::string> bookingsOn(const std::string& data, xb::Date day) {
    std::vector<std::string> out;
    withBookings(data, xb::dateYear(day), [&] {
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (!dbe::Deleted() && ZBuDatumAn() == day) out.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn());
    });
    std::sort(out.begin(), out.end());
    return out;
}

// Whether the data directory's holiday table holds the day for everybody.
bool holidayIn(const std::string& data, xb::Date day) {
    c_DatP = data;
    int area = 0;
    const bool holiday = FT_USE(true, {.nArea = &area}) > 0 && Feiertag(day, "", area);
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return holiday;
}

// Two working days of the employee's own model in the last week, latest
// first, that he may still generate lines for (a week back at most), and
// their bookings deleted so the model's day shows whole. The calendar alone
// does not tell them: a weekday may be a public holiday of the holiday table
// (skipped by the generation) that still holds the morning of a night shift
// begun the evening before, an appointment, a day off ill, or part of a week
// of night shifts under another model. A day he booked a day shift on, with
// no span from or to midnight, is none of these. In the first days of
// January the current period may hold fewer than two of them: then two
// weekdays of the coming two weeks that are no public holiday serve, under
// the model everybody has outside the generated weeks, with nothing booked.
SheetDays freedWorkingDays(const std::string& data, const std::string& id) {
    const xb::Date today = xb::today();
    const int year = xb::dateYear(today);
    const auto workday = [&](xb::Date d) {
        const int dow = xb::dateDow(d);
        return xb::dateYear(d) == year && dow >= 2 && dow <= 6 && !holidayIn(data, d);
    };
    SheetDays out;
    for (const BookedDay& b : bookedDays(data, id, xb::addDays(today, -7), xb::addDays(today, -1))) {
        if (out.days.size() == 2) break;
        const bool dayShift = std::none_of(b.spans.begin(), b.spans.end(), [](const auto& s) {
            return s.first == "00:00" || s.second == "24:00";
        });
        if (dayShift && workday(b.day)) out.days.push_back(b.day);
    }
    if (out.days.size() < 2) {
        out.days.clear();
        out.ahead = true;
        for (xb::Date d = xb::addDays(today, 1); out.days.size() < 2 && d <= xb::addDays(today, 14);
             d = xb::addDays(d, 1))
            if (workday(d)) out.days.push_back(d);
        return out;
    }
    withBookings(data, year, [&] {
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (std::find(out.days.begin(), out.days.end(), ZBuDatumAn()) != out.days.end() && dbe::RLOCK()) {
                dbe::DBDELETE();
                dbe::DBCOMMIT();
                dbe::DBUNLOCK();
            }
    });
    return out;
}

// The line dialog is gone and the timesheet has the focus again, in its list
// (labelled, as the probe names it, with the timesheet's title).
Check backInTheList(const SheetTitles& t) {
    return all({[line = t.line](XSession& s) -> std::string {
                    return s.gone(line, 5s) ? "" : "the line dialog is still open";
                },
                stays(t.sheet), focusOn("list", t.sheet)});
}

// A second window of the timesheet's title opens above it, once: the
// generation dialog takes the owner's title.
Check opensAbove(std::string title) {
    return [title](XSession& s) -> std::string {
        if (!s.counted(title, 2, 10s)) return "no second window \"" + title + "\" opened";
        s.settle();
        if (const int n = s.count(title); n != 2) return std::to_string(n) + " windows \"" + title + "\"";
        return "";
    };
}

// The generation dialog over the timesheet asks for one day, typed into
// both of its date fields.
std::vector<Row> generationDayRows(const SheetTitles& t, xb::Date day) {
    const std::string sheet = t.sheet;
    return {
        {.name = "\"*\" opens the generation dialog", .window = sheet, .kind = "list", .key = "asterisk",
         .then = opensAbove(sheet), .backToMain = false},
        {.name = "Tab to the from date", .open = tabTo("field", t.from), .window = sheet,
         .then = focusOn("field", t.from), .backToMain = false},
        {.name = "the day is typed", .window = sheet, .kind = "field", .control = t.from,
         .key = "type:" + typedDate(day), .then = openTimes(sheet, 2), .backToMain = false},
        {.name = "Tab moves on to the to date", .window = sheet, .kind = "field", .control = t.from, .key = "Tab",
         .then = focusOn("field", "-"), .backToMain = false},
        {.name = "the day is typed", .window = sheet, .kind = "field", .control = "-",
         .key = "type:" + typedDate(day), .then = openTimes(sheet, 2), .backToMain = false},
    };
}

// The generation dialog is gone, the timesheet has the focus in its list.
Check generatedBack(const std::string& sheet) {
    return all({[sheet](XSession& s) -> std::string {
                    return s.counted(sheet, 1, 10s) ? "" : "the generation dialog is still open";
                },
                stays(sheet), focusOn("list", sheet)});
}

// The day's bookings are the model's day (08:00 to 16:30, lunch 12:00 to 12:30).
Check modelDayBooked(const std::string& data, xb::Date day) {
    return holds("the bookings of " + typedDate(day) + " are 08:00-12:00 and 12:30-16:30", [data, day] {
        return bookingsOn(data, day) == std::vector<std::string>{"08:00-12:00", "12:30-16:30"};
    });
}

std::vector<Row> sheetRows(const SheetTitles& t, const std::string& data, int* before,
                           const std::vector<xb::Date>& days) {
    const std::string sheet = t.sheet, line = t.line;
    const int year = xb::dateYear(xb::today());
    std::vector<Row> rows = {
        {.name = "the menu opens the timesheet", .open = press(t.menu), .key = t.menuKey,
         .then = all({opens(sheet), focusOn("list", sheet)}), .backToMain = false},
        {.name = "Tab leaves the list for the save button", .window = sheet, .kind = "list", .key = "Tab",
         .then = all({focusOn("button", t.save), stays(sheet)}), .backToMain = false},
        {.name = "Shift+Tab comes back to the list", .window = sheet, .kind = "button", .control = t.save,
         .key = "shift+Tab", .then = all({focusOn("list", sheet), stays(sheet)}), .backToMain = false},
        {.name = "Insert opens the line dialog on the employee", .window = sheet, .kind = "list", .key = "Insert",
         .then = all({opens(line), focusOn("field", t.employee)}), .backToMain = false},
    };
    // Tab walks every field and button of the dialog and comes round.
    const std::vector<std::pair<std::string, std::string>> walk = {
        {"field", t.date},  {"field", t.start},   {"field", t.duration}, {"field", t.end},
        {"field", t.start}, {"field", t.duration}, {"field", t.end},     {"combo", t.subject},
        {"button", t.ok},   {"button", t.cancel},  {"field", t.employee}};
    for (const auto& [kind, name] : walk) {
        if (kind == "button" && name == t.ok && !t.typedSubject.empty())
            rows.push_back({.name = "the subject is typed", .window = line, .kind = "combo",
                            .key = "type:" + t.typedSubject, .then = stays(line), .backToMain = false});
        rows.push_back({.name = "Tab moves on to " + kind + " " + name, .window = line, .key = "Tab",
                        .then = focusOn(kind, name), .backToMain = false});
    }
    const std::vector<Row> more = {
        {.name = "F1 shows the help page of the bookings", .window = line, .key = "F1", .then = showsHelp(t.helpPage),
         .backToMain = false},
        {.name = "Esc closes the help, back in the line dialog", .window = "PYX-Hilfe", .key = "Escape",
         .then = all({closes("PYX-Hilfe", line), focusOn("field", t.employee)}), .backToMain = false},
        {.name = "Esc closes the line dialog", .window = line, .key = "Escape", .then = backInTheList(t),
         .backToMain = false},
        {.name = "Ctrl+N opens the line dialog", .window = sheet, .kind = "list", .key = "ctrl+n",
         .then = all({opens(line), focusOn("field", t.employee)}), .backToMain = false},
        {.name = "Ctrl+F in the employee field opens the employee choice", .window = line, .kind = "field",
         .control = t.employee, .key = "ctrl+f", .then = opens(t.picker), .backToMain = false},
        {.name = "Esc closes the choice, the employee field keeps the focus", .window = t.picker, .key = "Escape",
         .then = all({closes(t.picker, line), focusOn("field", t.employee)}), .backToMain = false},
        {.name = "Tab takes the employee and goes to the date", .window = line, .kind = "field",
         .control = t.employee, .key = "Tab", .then = focusOn("field", t.date), .backToMain = false},
        {.name = "Alt+M puts last Monday in and goes to the start", .window = line, .kind = "field",
         .control = t.date, .key = "alt+m", .then = all({focusOn("field", t.start), stays(line)}),
         .backToMain = false},
        {.name = "Shift+Tab goes back to the date", .window = line, .kind = "field", .control = t.start,
         .key = "shift+Tab", .then = focusOn("field", t.date), .backToMain = false},
        {.name = "today is typed over it", .window = line, .kind = "field", .control = t.date,
         .key = "type:" + typedDate(xb::today()), .then = stays(line), .backToMain = false},
        {.name = "Tab takes today and goes to the start", .window = line, .kind = "field", .control = t.date,
         .key = "Tab", .then = focusOn("field", t.start), .backToMain = false},
        {.name = "the start is typed as 0800", .window = line, .kind = "field", .control = t.start,
         .key = "type:0800", .then = stays(line), .backToMain = false},
        {.name = "Tab takes 0800 and goes to the duration", .window = line, .kind = "field", .control = t.start,
         .key = "Tab", .then = focusOn("field", t.duration), .backToMain = false},
        {.name = "Tab leaves the duration empty for the end", .window = line, .kind = "field",
         .control = t.duration, .key = "Tab", .then = focusOn("field", t.end), .backToMain = false},
        {.name = "the end is typed as 1200", .window = line, .kind = "field", .control = t.end,
         .key = "type:1200", .then = stays(line), .backToMain = false},
        {.name = "Enter takes the line and closes the dialog", .window = line, .key = "Return",
         .then = backInTheList(t), .backToMain = false},
        {.name = "Enter on the line opens it in the dialog", .window = sheet, .kind = "list", .key = "Return",
         .then = opens(line), .backToMain = false},
        {.name = "Ctrl+S takes it unchanged and closes the dialog", .window = line, .key = "ctrl+s",
         .then = backInTheList(t), .backToMain = false},
        {.name = "\"+\" opens the dialog to go on from the line, in the duration", .window = sheet, .kind = "list",
         .key = "plus", .then = all({opens(line), focusOn("field", t.duration)}), .backToMain = false},
        {.name = "Esc closes it", .window = line, .key = "Escape", .then = backInTheList(t), .backToMain = false},
        {.name = "\"-\" opens the dialog for a span after a break, in the start", .window = sheet, .kind = "list",
         .key = "minus", .then = all({opens(line), focusOn("field", t.start)}), .backToMain = false},
        {.name = "Tab to Cancel", .open = tabTo("button", t.cancel), .window = line,
         .then = focusOn("button", t.cancel), .backToMain = false},
        // Enter acts as OK from any control; the blank presses the focused button.
        {.name = "the blank on the focused Cancel closes it", .window = line, .kind = "button",
         .control = t.cancel, .key = "space", .then = backInTheList(t), .backToMain = false},
        {.name = "Delete asks before it deletes the line", .window = sheet, .kind = "list", .key = "Delete",
         .then = opens(t.remove), .backToMain = false},
        {.name = "Esc on the question keeps the line", .window = t.remove, .key = "Escape",
         .then = all({closes(t.remove, sheet), focusOn("list", sheet)}), .backToMain = false},
        {.name = "Esc with a pending line asks before the timesheet closes", .window = sheet, .kind = "list",
         .key = "Escape", .then = opens(t.leave), .backToMain = false},
        {.name = "Esc on the question keeps the timesheet open", .window = t.leave, .key = "Escape",
         .then = all({closes(t.leave, sheet), focusOn("list", sheet)}), .backToMain = false},
        {.name = "\"*\" opens the generation dialog", .window = sheet, .kind = "list", .key = "asterisk",
         .then = opensAbove(sheet), .backToMain = false},
        {.name = "Tab moves the focus to a visible control, the date", .window = sheet, .key = "Tab",
         .then = all({focusShown(), focusOn("field", t.from)}), .backToMain = false},
        {.name = "Esc closes the generation dialog", .window = sheet, .key = "Escape",
         .then = all({[sheet](XSession& s) -> std::string {
                          return s.counted(sheet, 1, 5s) ? "" : "the generation dialog is still open";
                      },
                      stays(sheet), focusOn("list", sheet)}),
         .backToMain = false},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    // The model's day generated with Enter in a date field, Ctrl+S there
    // doing nothing; saved with the line typed before.
    const std::vector<Row> byEnter = generationDayRows(t, days[0]);
    rows.insert(rows.end(), byEnter.begin(), byEnter.end());
    const std::vector<Row> saved = {
        {.name = "Ctrl+S in the generation dialog does nothing", .window = sheet, .kind = "field", .control = "-",
         .key = "ctrl+s",
         .then = all({arrived(), openTimes(sheet, 2), focusOn("field", "-")}),
         .backToMain = false},
        {.name = "Enter in the to date generates the day's lines and closes the dialog", .window = sheet,
         .kind = "field", .control = "-", .key = "Return", .then = generatedBack(sheet), .backToMain = false},
        {.name = "Ctrl+S in the list writes the lines as bookings and says so",
         .open = [data, before, year](XSession&) { *before = bookingCount(data, year); }, .window = sheet, .kind = "list",
         .key = "ctrl+s",
         .then = all({opens(t.saved), holds("three bookings more in the table",
                                           [data, before, year] { return bookingCount(data, year) == *before + 3; }),
                      modelDayBooked(data, days[0])}),
         .backToMain = false},
        {.name = "Enter on the box's OK closes it and the timesheet", .window = t.saved, .key = "Return",
         .then = all({closes(t.saved), [sheet](XSession& s) -> std::string {
                          return s.gone(sheet, 5s) ? "" : "the timesheet is still open";
                      }}),
         .backToMain = false},
        {.name = "the menu opens the timesheet again", .open = press(t.menu), .key = t.menuKey,
         .then = all({opens(sheet), focusOn("list", sheet)}), .backToMain = false},
    };
    rows.insert(rows.end(), saved.begin(), saved.end());
    // Another day generated with Enter on the dialog's OK.
    const std::vector<Row> byOk = generationDayRows(t, days[1]);
    rows.insert(rows.end(), byOk.begin(), byOk.end());
    const std::vector<Row> last = {
        {.name = "Tab to " + t.generate, .open = tabTo("button", t.generate), .window = sheet,
         .then = focusOn("button", t.generate), .backToMain = false},
        {.name = "Enter on " + t.generate + " generates the day's lines and closes the dialog", .window = sheet,
         .kind = "button", .control = t.generate, .key = "Return", .then = generatedBack(sheet),
         .backToMain = false},
        {.name = "Ctrl+S in the list writes the generated lines as bookings", .window = sheet, .kind = "list",
         .key = "ctrl+s", .then = all({opens(t.saved), modelDayBooked(data, days[1])}), .backToMain = false},
        {.name = "Enter on the box's OK closes it and the timesheet", .window = t.saved, .key = "Return",
         .then = all({closes(t.saved), [sheet](XSession& s) -> std::string {
                          return s.gone(sheet, 5s) ? "" : "the timesheet is still open";
                      }})},
    };
    rows.insert(rows.end(), last.begin(), last.end());
    // In the first days of January this week's Monday lies in last year's
    // period, which the line may not book into: Alt+M puts it in and the
    // date is refused, the focus stays in the date.
    const xb::Date today = xb::today();
    if (xb::dateYear(xb::addDays(today, -((xb::dateDow(today) + 5) % 7))) != year) {
        auto at = std::find_if(rows.begin(), rows.end(),
                               [](const Row& r) { return r.name.rfind("Alt+M puts last Monday in", 0) == 0; });
        at = rows.erase(at, at + 2);  // the Alt+M row and the Shift+Tab back to the date
        rows.insert(at, {{.name = "Alt+M puts last year's Monday in, which is refused", .window = line,
                          .kind = "field", .control = t.date, .key = "alt+m", .then = opens(t.denied),
                          .backToMain = false},
                         {.name = "Enter closes the refusal, back in the date", .window = t.denied, .key = "Return",
                          .then = all({closes(t.denied, line), focusOn("field", t.date)}), .backToMain = false}});
    }
    if (!t.typedSubject.empty()) {
        auto at = std::find_if(rows.begin(), rows.end(),
                               [](const Row& r) { return r.name.rfind("Enter takes the line", 0) == 0; });
        rows.insert(at, {{.name = "Tab to the subject", .open = tabTo("combo", t.subject), .window = line,
                          .then = focusOn("combo", t.subject), .backToMain = false},
                         {.name = "the subject is typed", .window = line, .kind = "combo",
                          .key = "type:" + t.typedSubject, .then = stays(line), .backToMain = false}});
    }
    return rows;
}

// The working days freed for the employee pyxgen made first; days ahead
// need his right to book ahead in the period (right 11 at level 3).
std::vector<xb::Date> employeeWithFreedDays(const std::string& data, const std::vector<GeneratedEmployee>& staff) {
    const SheetDays d = freedWorkingDays(data, staff.front().id);
    if (d.ahead) {
        Seed seed(data);
        EXPECT_TRUE(seed.userRight(staff.front().id, 10, '3')) << "the right to book ahead was not given";
    }
    return d.days;
}

TEST_F(KeyTables, TimesheetLineDialog) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    const auto days = employeeWithFreedDays(data, staff);
    ASSERT_EQ(days.size(), 2u) << "no two working days to generate lines for";
    loginAs(staff.front().id, staff.front().password);
    int before = 0;
    run("timesheet", sheetRows(kGerman, data, &before, days));
}

TEST_F(KeyTables, TimesheetLineDialogInEnglish) {
    const auto staff = generateOrganisation(data, 3, 1);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    const auto days = employeeWithFreedDays(data, staff);
    ASSERT_EQ(days.size(), 2u) << "no two working days to generate lines for";
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    int before = 0;
    run("timesheet EN", sheetRows(kEnglish, data, &before, days));
}

}  // namespace
}  // namespace pyx::test::keys::timesheet_table
