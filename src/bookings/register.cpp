#include "bookings/register.h"

namespace pyx::bookings {

void registerFolder() {
}

}  // namespace pyx::bookings
