/*
 * Makes the rule-row positioning callable by name through the function registry, unpacking its
 * positional argument list, and registers the break functions in the same call.
 */
#include "models/register.h"

#include <vector>

#include "models/breaks.h"
#include "models/models.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx::models {

namespace {

using Args = std::vector<xb::Value>;

const xb::Value& arg(const Args& a, size_t i) { return xb::argOrNil(a, i); }
int areaArg(const Args& a, size_t i) { return int(arg(a, i).num()); }

// MPPWAHL(date, rule key, @new-cycle flag, model area, rule area)
xb::Value fnMPPWAHL(Args& a) {
    bool flag = false;
    const bool found = MPPWAHL(arg(a, 0).date(), arg(a, 1).str(), &flag, areaArg(a, 3), areaArg(a, 4));
    // The flag returns through the third argument's own slot, which exists only when the caller
    // passed that many.
    if (a.size() > 2) a[2] = xb::Value(flag);
    return xb::Value(found);
}

}  // namespace

void registerFolder() {
    xb::registerFunction("MPPWAHL", fnMPPWAHL);
    registerBreakFunctions();
}

}  // namespace pyx::models
