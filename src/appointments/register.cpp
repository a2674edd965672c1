#include "appointments/register.h"

#include "appointments/tbuvortrag.h"
#include "appointments/terminliste.h"
#include "appointments/termbu.h"

namespace pyx::appointments {

void registerFolder() {
    registerWindow();
    registerGeneration();
    registerReports();
}

}  // namespace pyx::appointments
