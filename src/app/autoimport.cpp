/*
 * Gives a constant answer without touching any state.
 */
#include "app/autoimport.h"

namespace pyx {

bool AUTOIMPVZNT(const xb::Value&, const xb::Value&) { return false; }

}  // namespace pyx
