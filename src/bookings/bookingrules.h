#pragma once
// The checks of one time booking, apart from the dialogs that show their
// refusals: each takes the values typed (and the tables where it must look)
// and gives a refusal, or nothing when the booking passes. No window, no box
// and no Qt here; the single-booking save (bookingsave.cpp) and the list show
// what these return.
#include <functional>
#include <optional>
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// The field of the single-booking dialog a refusal is about.
enum class BookingField { date, subject, start, end };

// Which check refused; the dialog picks its box by it.
enum class BookingCheck {
    startTime,       // the start is no time (its message is a fixed text, key empty)
    endBeforeStart,  // the end lies before the start
    overlap,         // another booking of the employee's day covers the span
    future,          // the booking would end after now
    subjectUnknown,  // no subject, or more than one, has the name typed
    subjectLocked,   // the subject named may not be booked by the user
};

struct BookingRefusal {
    BookingCheck check;
    std::string key;  // text key of the message
    BookingField field;
    bool operator==(const BookingRefusal&) const = default;
};

// The time text as the comparisons read it: a valid time normalised, else
// as typed (blank and empty sort before every time).
std::string bookingTimeText(const std::string& t);

// Start and end as typed: the start must be a time; an end that is a time
// must not lie before it (a blank end is an open booking).
std::optional<BookingRefusal> bookingTimesRefusal(const std::string& start, const std::string& end);

// Overlap test in the current work area (ZE, order 1 descending on A, the
// area standing on the booking being changed, or on the list's current
// booking for a new one). cKey: packed user + packed date (7 characters).
// True when the booking does not overlap; the area is left on the record
// that was current at the call.
bool ANFENDZOK(const std::string& cKey, const std::string& cStart, const std::string& cEnd, bool lNeu);
// The same as a refusal.
std::optional<BookingRefusal> bookingOverlapRefusal(const std::string& cKey, const std::string& start,
                                                    const std::string& end, bool lNeu);

// No booking of today may start or end after now ("hh:mm"); none of a later
// day at all.
std::optional<BookingRefusal> bookingFutureRefusal(xb::Date day, const std::string& start, const std::string& end,
                                                   xb::Date today, const std::string& now);

// Now as "hh:mm" by the program's clock.
std::string bookingNow();

// The subject number of the current booking (work area ZE) when the text
// names that very subject; 0 otherwise. A correction that keeps its subject
// keeps it unchecked.
double bookingKeptSubject(const std::string& text, const xb::Value& BZ_);

// May the logged-in user book on the subject on which the area stands; the
// dialogs pass BetrBuchbar of bookings/subjectcheck.h, which reads his
// rights.
using SubjectBookable = std::function<bool(int area)>;

// The subject a booking is saved on: an empty text is no subject (number 0);
// otherwise the text must be the name of exactly one subject, and bookable
// must hold for it. nr receives the subject's number (0 when refused).
// The subject area is put back on its order; the selected area is kept.
std::optional<BookingRefusal> bookingSubjectRefusal(const std::string& text, const xb::Value& BZ_, double& nr,
                                                    const SubjectBookable& bookable);

// The day an employee without bookings gets his first (empty) one on: today
// in the current working period, else the period's last day.
xb::Date firstBookingDay();
// Appends that empty booking for the employee of code cUKz (current work
// area ZE, UD_ on him) and commits it; false when no record could be added.
bool createFirstBooking(const std::string& cUKz, int UD_, xb::Date day);

}  // namespace pyx
