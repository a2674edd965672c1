/*
 * Registers the users folder by calling registerGroupFunctions, its only step.
 */
#include "users/register.h"

#include "users/groups.h"

namespace pyx::users {

void registerFolder() {
    registerGroupFunctions();
}

}  // namespace pyx::users
