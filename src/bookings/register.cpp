/*
 * Runs the book-info registration and then the book-helpers registration when called.
 */
#include "bookings/register.h"

#include "bookings/bookhelpers.h"
#include "bookings/bookinfo.h"

namespace pyx::bookings {

void registerFolder() {
    registerBookInfo();
    registerBookHelpers();
}

}  // namespace pyx::bookings
