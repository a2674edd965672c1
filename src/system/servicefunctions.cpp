/*
 * Adapts the serial-port and control-sequence functions to calls by name. Each wrapper reads its
 * argument vector by position through arg, num and text, which supply a default for a missing or
 * wrongly typed value, and returns the result as a Value. registerServiceFunctions has to run
 * before these names can be called.
 */
#include "system/servicefunctions.h"

#include <mutex>
#include <vector>

#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "system/ctrlseq.h"
#include "system/serial.h"

namespace pyx::system {

namespace {
using xb::Value;

// Optional arguments are tested by type: one of another type counts as omitted.
const Value& arg(const std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }
// A fraction is cut off, so 2.9 becomes 2.
long num(const std::vector<Value>& a, size_t i, long def) {
    const Value& v = arg(a, i);
    return v.isNum() ? long(v.num()) : def;
}
std::string text(const std::vector<Value>& a, size_t i, const char* def = "") {
    const Value& v = arg(a, i);
    return v.isText() ? v.str() : std::string(def);
}

Value fnTRINIT(std::vector<Value>& a) {
    // A speed or parity left out takes the port's defaults, 300 and "N".
    return Value(TRINIT(int(num(a, 0, 0)), num(a, 1, 0), num(a, 2, 300), text(a, 3, "N")));
}
Value fnTRSEND(std::vector<Value>& a) {
    TRSEND(int(num(a, 0, 0)), text(a, 1));
    return Value();
}
// An omitted port becomes 0, which COM_OPEN never opens, so the result is false.
Value fnTRRESET(std::vector<Value>& a) { return Value(TRRESET(int(num(a, 0, 0)))); }

Value fnSEQSTRING(std::vector<Value>& a) { return Value(SEQSTRING(text(a, 0))); }
Value fnMSEQ(std::vector<Value>& a) { return Value(MSEQ(text(a, 0))); }
Value fnGSEQ(std::vector<Value>& a) {
    if (a.empty() || !a[0].isText()) return Value("");
    std::vector<double> values;
    // GSEQ gets ten values whatever the caller passed: one number 5 arrives as 5 and nine zeros,
    // and arguments after the tenth value are ignored.
    for (size_t i = 1; i <= 10; ++i) values.push_back(arg(a, i).isNum() ? arg(a, i).num() : 0.0);
    return Value(GSEQ(a[0].str(), values));
}
}  // namespace

void registerServiceFunctions() {
    static std::once_flag once;
    std::call_once(once, [] {
        xb::registerFunction("TRINIT", fnTRINIT);
        xb::registerFunction("TRSEND", fnTRSEND);
        xb::registerFunction("TRRESET", fnTRRESET);
        xb::registerFunction("SEQSTRING", fnSEQSTRING);
        xb::registerFunction("MSEQ", fnMSEQ);
        xb::registerFunction("GSEQ", fnGSEQ);
    });
}

}  // namespace pyx::system
