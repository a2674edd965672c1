#include "bookings/register.h"

#include "bookings/bookhelpers.h"
#include "bookings/bookinfo.h"
#include "bookings/bookinfodlg.h"
#include "bookings/bookinglist.h"
#include "bookings/openbookings.h"
#include "bookings/split.h"
#include "bookings/subjectcheck.h"

namespace pyx::bookings {

void registerFolder() {
    registerBookInfo();
    registerBookInfoDialog();
    registerBookHelpers();
    registerSubjectCheck();
    registerSplitFunctions();
    registerOpenBookings();
    registerBookingList();
}

}  // namespace pyx::bookings
