// The week and month report windows from the main window's hot keys, for an
// employee of the generated organisation with bookings in the current week
// and month: the window opens once with the focus in it, F1 shows its help
// page, Esc closes it.
#include "keytable.h"

namespace pyx::test::keys::week_table {
namespace {

struct ReportWindow {
    std::string title, helpPage;
};

std::vector<Row> windowRows(const std::string& main, const ReportWindow& week, const ReportWindow& month) {
    std::vector<Row> rows;
    for (auto [hot, w] : {std::pair{"F3", week}, std::pair{"F4", month}}) {
        const std::string t = w.title;
        rows.push_back({.name = std::string(hot) + " opens the " + t,
                        .open = press({}),
                        .window = main,
                        .key = hot,
                        .then = opens(t),
                        .backToMain = false});
        rows.push_back({.name = "F1 shows the help of the " + t,
                        .window = t,
                        .key = "F1",
                        .then = showsHelp(w.helpPage),
                        .backToMain = false});
        rows.push_back({.name = "Esc closes the help, back in the " + t,
                        .window = "PYX-Hilfe",
                        .key = "Escape",
                        .then = closes("PYX-Hilfe", t),
                        .backToMain = false});
        rows.push_back({.name = "Esc closes the " + t,
                        .window = t,
                        .key = "Escape",
                        .then = closes(t)});
    }
    return rows;
}

TEST_F(KeyTables, WeekAndMonthWindows) {
    const auto staff = generateOrganisation(data, 3, 2);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    loginAs(staff.front().id, staff.front().password);
    run("reports", windowRows(mainTitle, {"Wochenbericht", "Wochenbericht"}, {"Monatsbericht", "Monatsbericht"}));
}

TEST_F(KeyTables, WeekAndMonthWindowsInEnglish) {
    const auto staff = generateOrganisation(data, 3, 2);
    ASSERT_FALSE(staff.empty()) << "pyxgen made no employees";
    ASSERT_TRUE(bookedThisWeekAndMonth(data, staff.front().id));
    switchToEnglish();
    loginAs(staff.front().id, staff.front().password);
    run("reports EN", windowRows(mainTitle, {"Week report", "Weekly report"}, {"Month report", "Month report"}));
}

}  // namespace
}  // namespace pyx::test::keys::week_table
