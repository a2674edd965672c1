/*
 * Gives the start-up its list of registration functions by passing one function pointer per folder
 * to app::addRegistration; none of them is called here, and a folder without a line in this list
 * is not handed over.
 */
#include "main/program.h"

#include "admin/register.h"
#include "app/registerall.h"
#include "appointments/register.h"
#include "attendance/register.h"
#include "bookings/register.h"
#include "clock/register.h"
#include "print/register.h"
#include "reports/register.h"
#include "subjects/register.h"
#include "timesheets/timesheetwin.h"
#include "users/register.h"
#include "workflow/register.h"

namespace pyx {

void registerProgram() {
    // One line a folder, in the folders' build order.
    app::addRegistration(&print::registerFolder);
    app::addRegistration(&users::registerFolder);
    app::addRegistration(&bookings::registerFolder);
    app::addRegistration(&clock::registerFolder);
    app::addRegistration(&subjects::registerFolder);
    app::addRegistration(&appointments::registerFolder);
    // Declared through timesheets/timesheetwin.h, where the other folders bring a register.h of
    // their own.
    app::addRegistration(&timesheets::registerFolder);
    app::addRegistration(&reports::registerFolder);
    app::addRegistration(&attendance::registerFolder);
    app::addRegistration(&workflow::registerFolder);
    app::addRegistration(&admin::registerFolder);
}

}  // namespace pyx
