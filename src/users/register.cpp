#include "users/register.h"

#include "users/groups.h"
#include "users/selection.h"

namespace pyx::users {

void registerFolder() {
    registerSelectionFunctions();
    registerGroupFunctions();
}

}  // namespace pyx::users
