// The checks of one appointment before it is saved, on the values the dialog
// holds, without a window: the refusal each gives (text key and field) and
// when a change needs no write at all.
#include "appointments/appointmentrules.h"

#include <gtest/gtest.h>

#include "support/test_clock.h"

namespace pyx {
namespace {

using test::ymd;

// A change of an appointment of 3 to 7 March 2025 on PROJEKT A.
AppointmentEntry change() {
    AppointmentEntry e;
    e.from = e.fromBefore = ymd(2025, 3, 3);
    e.to = e.toBefore = ymd(2025, 3, 7);
    e.subject = "Projekt A ";
    e.subjectBefore = "PROJEKT A";
    e.typed = " projekt a";
    return e;
}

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
    const Case cases[] = {
        {"as opened", change(), true},
        {"new", changed([](auto& e) { e.isNew = true; }), false},
        {"first day", changed([](auto& e) { e.from = ymd(2025, 3, 4); }), false},
        {"last day", changed([](auto& e) { e.to = ymd(2025, 3, 6); }), false},
        {"subject", changed([](auto& e) { e.subject = "PROJEKT B"; }), false},
        // Refusals of the period do not apply to dates kept as they were.
        {"kept dates though refused when typed", changed([](auto& e) { e.fromAllowed = e.toAllowed = false; }), true},
    };
    for (const Case& c : cases) EXPECT_EQ(appointmentUnchanged(c.e), c.unchanged) << c.what;
}

TEST(AppointmentRules, RefusalsWithTheirTextAndField) {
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
        std::optional<AppointmentRefusal> expected;
    };
    const Case cases[] = {
        {"as opened", change(), year, std::nullopt},
        {"one day", changed([](auto& e) { e.to = e.from; }), year, std::nullopt},
        {"last before first", changed([](auto& e) { e.to = ymd(2025, 3, 2); }), year, order},
        {"no last day", changed([](auto& e) { e.to = {}; }), year, order},
        {"no first day", changed([](auto& e) { e.from = {}; }), year, subject},
        {"no subject", changed([](auto& e) { e.subject = "  "; }), year, subject},
        {"field names another subject", changed([](auto& e) { e.typed = "PROJEKT B"; }), year, subject},
        {"first day refused when typed", changed([](auto& e) {
             e.from = ymd(2025, 3, 1);
             e.fromAllowed = false;
         }),
         year, fromDate},
        {"last day refused when typed", changed([](auto& e) {
             e.to = ymd(2025, 3, 8);
             e.toAllowed = false;
         }),
         year, toDate},
        {"first day before the period", changed([](auto& e) { e.from = ymd(2024, 12, 30); }), year, fromDate},
        {"last day after a closed period", changed([](auto& e) { e.to = ymd(2026, 1, 2); }), year, toDate},
        {"last day after the current period", changed([](auto& e) { e.to = ymd(2026, 1, 2); }), current,
         std::nullopt},
        {"new with both dates in the period", changed([](auto& e) {
             e.isNew = true;
             e.fromBefore = e.toBefore = {};
         }),
         year, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(appointmentRefusal(c.e, c.period), c.expected) << c.what;
}

}  // namespace
}  // namespace pyx
