/*
 * Registers the appointment window, the generation and the reports through one call,
 * registerFolder.
 */
#include "appointments/register.h"

#include "appointments/appointmentlist.h"
#include "appointments/appointmentwin.h"
#include "appointments/carryover.h"

namespace pyx::appointments {

void registerFolder() {
    registerWindow();
    registerGeneration();
    registerReports();
}

}  // namespace pyx::appointments
