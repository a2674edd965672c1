#include "appointments/register.h"

#include "appointments/carryover.h"
#include "appointments/appointmentlist.h"
#include "appointments/appointmentwin.h"

namespace pyx::appointments {

void registerFolder() {
    registerWindow();
    registerGeneration();
    registerReports();
}

}  // namespace pyx::appointments
