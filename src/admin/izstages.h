#pragma once
// The stages a terminal line goes through: read and checked against the
// definition, staged into the import's table, and what its booking is, so
// that a line an earlier run booked is found and not booked twice.
#include <functional>
#include <string>

#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/value.h"

namespace pyx::admin::iz {

// An expression of the definition, or the built-in default done directly.
struct FieldExpr {
    std::string text;
    xb::ExprPtr expr;
    bool isDefault = false;
    void prepare(const xb::Value& v, const char* def);
    xb::Value eval() const { return xb::eval(expr); }
};

// The default expressions of the definition's fields.
extern const char* const kDefDatum;
extern const char* const kDefStartZ;
extern const char* const kDefSatzArt;
extern const char* const kDefUserID;
extern const char* const kEmpty;

// The definition as the lines are read by it.
struct LineRules {
    FieldExpr date, start, kind, end, user, subject;
    xb::ExprPtr condition;      // none: every line
    bool skipAll = false;       // ix_Bedingung .F.
    long headerLines = 0;       // ix_KennZeilen
    int satzArt = 2;            // 1 start and end, 2 come and go by kind, 3 alternating events
    std::string kindCome, kindAbsent, kindDuty;
    double subjCome = 10, subjAbsent = 13, subjDuty = 14;
    int fieldsArea = 0;         // the area the field expressions are evaluated in (UD), 0 the current
};

// The employee an id names (number 0: none) and his own subject.
struct Employee {
    int nr = 0;
    double subject = 0;
};

// A line that passed its checks, as it is staged.
struct StagedLine {
    int user = 0;
    xb::Date day;
    std::string start;
    std::string endOrKind;  // the end time (kind 1) or the kind of the event
    double subject = 0;
};

enum class LineVerdict { Skipped, Fault, OutsidePeriod, UserNotFound, Staged };

// Reads line lineNo (1-based) of a terminal file by the rules: its date
// inside the current period (DATIARZR), its fields, the employee of its id
// (asked of employee), its subject. datensatz is the definition's variable
// the expressions read the line from. Fills out when Staged.
LineVerdict readLine(const LineRules& rules, xb::Value& datensatz, long lineNo, const std::string& line,
                     const std::function<Employee(const std::string& id)>& employee, StagedLine& out);

// What DOS programs and terminals leave after the last line: a Ctrl-Z, NUL
// padding, blanks (or nothing). No text of a line.
bool isEndMark(const std::string& text);
// A UTF-8 byte-order mark at the start of the text is dropped.
void dropByteOrderMark(std::string& text);

// Evaluates expr on an empty line, else on a line of blanks (datensatz is
// the line's variable, left empty): the value of the first that works. An
// expression that fails on both fails on every line: thrown with what, the
// first failure's description after it.
xb::Value failsOnEveryLine(const xb::ExprPtr& expr, xb::Value& datensatz, const std::string& what);

// Appends the line to the staging table in the current area; false when
// the append failed and retried (asked when given) said not to go on.
bool stageLine(const StagedLine& row, const std::string& line, const std::function<bool()>& retried = {});

// The booking a staged row makes, by the codes it leaves in A and B.
struct Booked {
    bool opens = false;   // a booking that starts at the row's time
    bool closes = false;  // a booking that ends at the row's time
    bool either = false;  // one that starts or ends there (alternating events)
    std::string start, end, subject;
};
Booked bookedBy(int satzArt, const std::string& time, const std::string& endOrKind, double subject, bool isGo);

// Whether the user's bookings of the day (current area, the bookings'
// order 1) hold the booking the row makes: a run that read the same line
// has booked it already.
bool bookedAlready(const std::string& userDay, const Booked& what);

// "hh:mm" from 00:00 to 24:00.
bool validTime(const std::string& t);

}  // namespace pyx::admin::iz
