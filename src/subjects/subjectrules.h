#pragma once
// The checks of one subject save, apart from the form that shows their
// refusals: each takes the values typed (and the table where it must look)
// and gives a refusal, or nothing when the save may go on. No window and
// no box here; the subject form shows what these return.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/xbase/value.h"

namespace pyx::subjects {

// The field of the subject form a refusal is about.
enum class SubjectField { name };

// Which check refused.
enum class SubjectCheck {
    nameMissing,  // the name is blank
    nameTaken,    // another subject has the name
    noNumber,     // the counter gave a new subject no number
};

struct SubjectRefusal {
    SubjectCheck check;
    std::string key;  // text key of the message
    SubjectField field;
    bool operator==(const SubjectRefusal&) const = default;
};

// True when a subject other than record selfRec carries the name (trimmed,
// case ignored) in work area area. Order and record are put back; the
// selected area is not touched.
bool nameTaken(int area, const std::string& name, int64_t selfRec);

// The name as typed: it must not be blank, and no other subject than record
// selfRec of the subject table in area may carry it. Every name is tested,
// a rename as well as a new subject: bookings find their subject by name.
std::optional<SubjectRefusal> subjectNameRefusal(int area, const std::string& typed, int64_t selfRec);

// The number the counter gave a new subject: a number above 0.
std::optional<SubjectRefusal> subjectNumberRefusal(const xb::Value& nr);

}  // namespace pyx::subjects
