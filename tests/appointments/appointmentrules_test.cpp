// The checks of one appointment before it is saved, and of the carry-over's
// parameters before a run, on the values the dialogs hold, without a window:
// the refusal each gives (text key and field) and when a change needs no
// write at all.
#include "appointments/appointmentrules.h"

#include <gtest/gtest.h>

#include <set>

#include "support/test_clock.h"

namespace pyx {
namespace {

using test::ymd;

// A change of an appointment of 3 to 7 March 2025 on PROJEKT A.
AppointmentEntry change() {
    // The three spellings of the subject differ in case and outer blanks on purpose. The entry
    // must still count as unchanged and acceptable, so the rules have to compare subjects without
    // regard to either.
    AppointmentEntry e;
    e.from = e.fromBefore = ymd(2025, 3, 3);
    e.to = e.toBefore = ymd(2025, 3, 7);
    e.subject = "Projekt A ";
    e.subjectBefore = "PROJEKT A";
    e.typed = " projekt a";
    return e;
}

// Applies f to a fresh copy of the valid entry. A table row then names only what differs from it,
// and no row can affect another.
template <class F>
AppointmentEntry changed(F f) {
    AppointmentEntry e = change();
    f(e);
    return e;
}

TEST(AppointmentRules, AChangeThatAltersNothingNeedsNoWrite) {
    struct Case {
        const char* what;
        AppointmentEntry e;
        bool unchanged;
    };
    // The rows change one thing at a time. The last row clears both permission flags but keeps the
    // days, and still counts as unchanged, since the flags concern newly typed days.
    const Case cases[] = {
        {"as opened", change(), true},
        {"new", changed([](auto& e) { e.isNew = true; }), false},
        {"first day", changed([](auto& e) { e.from = ymd(2025, 3, 4); }), false},
        {"last day", changed([](auto& e) { e.to = ymd(2025, 3, 6); }), false},
        {"subject", changed([](auto& e) { e.subject = "PROJEKT B"; }), false},
        // Refusals of the period do not apply to dates kept as they were.
        {"kept dates though refused when typed", changed([](auto& e) { e.fromAllowed = e.toAllowed = false; }), true},
    };
    // The row's name is printed on failure, as the line number is the same for all rows.
    for (const Case& c : cases) EXPECT_EQ(appointmentUnchanged(c.e), c.unchanged) << c.what;
}

TEST(AppointmentRules, RefusalsWithTheirTextAndField) {
    // Both periods cover the same days and differ only in the last member, false for a closed one
    // and true for the current one. The row ending on 2 January 2026 is refused in the first and
    // accepted in the second.
    const AppointmentPeriod year{ymd(2025, 1, 1), ymd(2025, 12, 31), false};
    const AppointmentPeriod current{ymd(2025, 1, 1), ymd(2025, 12, 31), true};
    const AppointmentRefusal order{"TBUENDDAT_I", AppointmentField::to};
    const AppointmentRefusal subject{"TBUBETRLE_I", AppointmentField::subject};
    const AppointmentRefusal fromDate{"TBUDATUNG_I", AppointmentField::from};
    const AppointmentRefusal toDate{"TBUDATUNG_I", AppointmentField::to};
    struct Case {
        const char* what;
        AppointmentEntry e;
        AppointmentPeriod period;
        // No value means that the entry is accepted.
        std::optional<AppointmentRefusal> expected;
    };
    // An empty day compares as earlier than a real one. Without a last day the order is therefore
    // refused at the field "to". Without a first day the order holds, and the expected refusal is
    // the one for the subject, not one for a date.
    const Case cases[] = {
        {"as opened", change(), year, std::nullopt},
        {"one day", changed([](auto& e) { e.to = e.from; }), year, std::nullopt},
        {"last before first", changed([](auto& e) { e.to = ymd(2025, 3, 2); }), year, order},
        {"no last day", changed([](auto& e) { e.to = {}; }), year, order},
        {"no first day", changed([](auto& e) { e.from = {}; }), year, subject},
        {"no subject", changed([](auto& e) { e.subject = "  "; }), year, subject},
        {"field names another subject", changed([](auto& e) { e.typed = "PROJEKT B"; }), year, subject},
        {"first day refused when typed", changed([](auto& e) {
             // 1 March 2025 lies inside the period and before the last day, so the refusal can
             // come only from the cleared flag.
             e.from = ymd(2025, 3, 1);
             e.fromAllowed = false;
         }),
         year, fromDate},
        {"last day refused when typed", changed([](auto& e) {
             // 8 March 2025 is likewise inside the period and after the first day, which leaves
             // the flag as the sole reason.
             e.to = ymd(2025, 3, 8);
             e.toAllowed = false;
         }),
         year, toDate},
        {"first day before the period", changed([](auto& e) { e.from = ymd(2024, 12, 30); }), year, fromDate},
        {"last day after a closed period", changed([](auto& e) { e.to = ymd(2026, 1, 2); }), year, toDate},
        {"last day after the current period", changed([](auto& e) { e.to = ymd(2026, 1, 2); }), current,
         std::nullopt},
        {"new with both dates in the period", changed([](auto& e) {
             // A new appointment has no earlier days to compare with, so the former days are
             // emptied. The days 3 and 7 March themselves stay valid.
             e.isNew = true;
             e.fromBefore = e.toBefore = {};
         }),
         year, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(appointmentRefusal(c.e, c.period), c.expected) << c.what;
}

// The checks run in a fixed order: first the order of the days, then the first day against the
// period, and last the subject. The table shows this with rows that break two rules and with a
// record of whether the search was used.
TEST(CarryOverRules, RefusalsWithTheirTextAndFieldAndTheSubjectAskedLast) {
    const xb::Date first = ymd(2025, 1, 1), last = ymd(2025, 12, 31);
    // The wrong order is reported at the field "from" here, whereas the single appointment reports
    // the same text at "to".
    const std::optional<CarryOverRefusal> order{{CarryOverCheck::order, "TBUENDDAT_I", CarryOverField::from}};
    const std::optional<CarryOverRefusal> outside{
        {CarryOverCheck::outsidePeriod, "NUAKTPER_I", CarryOverField::from}};
    const std::optional<CarryOverRefusal> unknown{
        {CarryOverCheck::subjectUnknown, "TBUBETRFEHL", CarryOverField::subject}};
    struct Case {
        const char* what;
        CarryOverEntry e;
        std::optional<CarryOverRefusal> expected;
        bool asked;  // the subject search ran
    };
    // With an empty first day the order holds, because empty is not later than 3 March 2025, and
    // the period check refuses it. Two empty days are equal and end the same way. An empty subject
    // is refused as unknown without a search.
    const Case cases[] = {
        {"inside the period", {ymd(2025, 3, 3), ymd(2025, 3, 7), "URLAUB"}, std::nullopt, true},
        {"one day", {ymd(2025, 3, 3), ymd(2025, 3, 3), "URLAUB"}, std::nullopt, true},
        {"the period's bounds", {first, last, "URLAUB"}, std::nullopt, true},
        {"the period's last day", {last, last, "URLAUB"}, std::nullopt, true},
        // Only the first day must lie in the period.
        {"last day after the period", {ymd(2025, 12, 1), ymd(2026, 1, 9), "URLAUB"}, std::nullopt, true},
        {"last before first", {ymd(2025, 3, 7), ymd(2025, 3, 3), "URLAUB"}, order, false},
        {"last before first, unknown subject", {ymd(2025, 3, 7), ymd(2025, 3, 3), "NIX"}, order, false},
        {"no first day", {{}, ymd(2025, 3, 3), "URLAUB"}, outside, false},
        {"no days", {{}, {}, "URLAUB"}, outside, false},
        {"first day before the period", {ymd(2024, 12, 31), ymd(2025, 3, 3), "URLAUB"}, outside, false},
        {"first day after the period", {ymd(2026, 1, 1), ymd(2026, 1, 2), "URLAUB"}, outside, false},
        {"unknown subject", {ymd(2025, 3, 3), ymd(2025, 3, 7), "NIX"}, unknown, true},
        {"no subject", {ymd(2025, 3, 3), ymd(2025, 3, 7), ""}, unknown, false},
    };
    for (const Case& c : cases) {
        // The record is new for each row, so a search made for one row cannot count for the next.
        std::set<std::string> asked;
        // Stands in for the lookup of a subject: it notes each name it is asked for and knows only
        // URLAUB.
        const SubjectKnown known = [&](const std::string& name) {
            asked.insert(name);
            return name == "URLAUB";
        };
        EXPECT_EQ(carryOverRefusal(c.e, first, last, known), c.expected) << c.what;
        // Comparing whole sets shows that the search got exactly the entered subject, or was not
        // called. Repeated searches for one name would not show, since a set keeps it once.
        EXPECT_EQ(asked, c.asked ? std::set<std::string>{c.e.subject} : std::set<std::string>{}) << c.what;
    }
}

}  // namespace
}  // namespace pyx
