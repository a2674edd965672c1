#include "records/clocksync.h"

namespace pyx {

bool ZEITINIT(const xb::Value&, bool* novell) {
    if (novell) *novell = false;
    // Setting the date or the time counts as refused: nothing is set.
    return false;
}

}  // namespace pyx
