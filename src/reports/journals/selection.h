#pragma once
// The booking journal's selection layer: the journal's own work areas on the
// user, subject and booking tables, the search for an employee's first
// booking in a period on a matching subject, and the two tests the print
// loop runs on every booking it passes.
#include <string>

#include "platform/xbase/expr.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::reports {

// A logical expression over one table's record (an employee criterion over
// UD, a subject condition over BZ), compiled once and evaluated with that
// table's area selected. A text that does not compile or an evaluation that
// fails counts as false and shows one error box for the whole run.
class Condition {
public:
    Condition(const std::string& text, gui::XbpWindow* owner = nullptr);
    // The value for the current record of the area (selected for the test,
    // the previous selection restored).
    bool holds(int area);
    bool failed() const { return failed_; }

private:
    void fail(const std::string& why);
    xb::ExprPtr expr_;
    gui::XbpWindow* owner_;
    bool failed_ = false;
    bool all_ = false;
};

// Opens (lOpen) UD, BZ and ZE of the current period in new areas of their
// own, puts UD on cUserID (the logged-in user, after a message, when no user
// has that id), BZ in its BZI order and ZE related to BZ on substr(B,1,4).
// True when all three are open; a failure closes what was opened. lOpen
// false closes them; true.
bool BuPt_use(bool lOpen, const std::string& cUserID, int& nUD, int& nBZ, int& nZE);

// True when the employee of the current UD record has a booking in range
// (cUsrCode, cFromCode to cToCode) whose subject satisfies the condition;
// ZE then stands on the earliest such booking, related to BZ and, when the
// employee's booking-info table of the period exists, to it (its area in
// nBI; the previous one is closed first, 0 when none is open).
bool ZBuGefu(int nUD, int nZE, int nBZ, int& nBI, const std::string& cUsrCode, const std::string& cFromCode,
             const std::string& cToCode, Condition& cSubjCond);
// The current booking of the selected area belongs to the user and lies in
// the range of date codes.
bool USRZBUIMZR(const std::string& cUsrCode, const std::string& cFromCode, const std::string& cToCode);
// The subject condition on the subject area's current record.
bool ZBUBETROK(int nBZ, Condition& cSubjCond);

}  // namespace pyx::reports
