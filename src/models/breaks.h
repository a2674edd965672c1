#pragma once
// Break time of a working-time model day, from the current rule row (MP) of
// a work area. Callable by name from stored expressions: names, argument
// order and results ("hh:mm", zero-padded to five places) are fixed.
//
// Times of the next day carry 24 more hours (02:00 is 26:00). A window
// applies when its start is not blank and, with clipping, earlier than the end
// of the day; it then counts up to the earlier of its end and the day's end.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// Break time of the model day, or of its part up to `until` (blank: no
// limit; a limit inside the day switches clipping on). clip: a logical, else
// false. area 0: the area of alias "MP". worked: a duration text for the
// periodic rule instead of the model's span; any other value uses the span.
std::string PASOLLD(const xb::Value& clip = {}, int area = 0, const xb::Value& worked = {},
                    const std::string& until = "");
// Break time of the model day before midnight.
std::string PASOLLDVM(bool clip, int area);
// The rule engine: applies the break type to the three windows.
std::string PASODBER(bool clip, const xb::Value& worked, const std::string& start, const std::string& end,
                     const std::string& frame, const std::string& p1Von, const std::string& p1Bis,
                     const std::string& p2Von, const std::string& p2Bis, const std::string& p3Von,
                     const std::string& p3Bis, int breakType, bool p1bez, bool p2bez, bool p3bez);

namespace models {
void registerBreakFunctions();
}

}  // namespace pyx
