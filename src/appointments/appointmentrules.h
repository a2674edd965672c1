#pragma once
// The checks of one appointment before it is saved, apart from the dialog:
// they take the values the dialog holds and give a refusal, or nothing when
// the appointment may be written. No window and no box here.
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

}  // namespace pyx
