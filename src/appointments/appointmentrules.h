#pragma once
// The checks of one appointment before it is saved, and of the carry-over's
// parameters before a run, apart from their dialogs: they take the values a
// dialog holds and give a refusal, or nothing when the work may go on. No
// window, no box and no Qt here.
#include <functional>
#include <optional>
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// The field of the appointment dialog a refusal is about.
enum class AppointmentField { from, to, subject };

struct AppointmentRefusal {
    std::string key;  // text key of the message
    AppointmentField field;
    bool operator==(const AppointmentRefusal&) const = default;
};

// What the dialog holds at OK.
struct AppointmentEntry {
    bool isNew = false;
    xb::Date from, fromBefore;  // first day, and as the dialog opened
    xb::Date to, toBefore;      // last day, and as the dialog opened
    std::string subject;        // name of the subject the subject table stands on
    std::string subjectBefore;  // the appointment's subject as the dialog opened (upper case, trimmed)
    std::string typed;          // the subject field's text
    bool fromAllowed = true;    // the first day passed its booking-date check when typed
    bool toAllowed = true;      // the same for the last day
};

// Working period the changed dates must lie in: from its first day on, and
// up to its last unless it is the current one.
struct AppointmentPeriod {
    xb::Date first, last;
    bool current = false;
};

// A change that alters nothing needs no write.
bool appointmentUnchanged(const AppointmentEntry& e);

// The dates in order, a subject named and the one the field shows, changed
// dates allowed and inside the period.
std::optional<AppointmentRefusal> appointmentRefusal(const AppointmentEntry& e, const AppointmentPeriod& period);

// The field of the carry-over dialog a refusal is about.
enum class CarryOverField { from, subject };

// Which check refused; the dialog picks its box by it.
enum class CarryOverCheck {
    order,           // the last day lies before the first
    outsidePeriod,   // the first day is empty or outside the working period
    subjectUnknown,  // no subject named, or none of that name
};

struct CarryOverRefusal {
    CarryOverCheck check;
    std::string key;  // text key of the message
    CarryOverField field;
    bool operator==(const CarryOverRefusal&) const = default;
};

// What the carry-over dialog holds at OK.
struct CarryOverEntry {
    xb::Date from, to;
    std::string subject;  // the subject field's text, trimmed
};

// Is there a subject of that name; the dialog passes the subject search,
// which leaves the subject table on it.
using SubjectKnown = std::function<bool(const std::string& name)>;

// The days in order, the first inside the working period first..last, then
// a subject known by its name; known is asked only when the days pass.
std::optional<CarryOverRefusal> carryOverRefusal(const CarryOverEntry& e, xb::Date first, xb::Date last,
                                                 const SubjectKnown& known);

}  // namespace pyx
