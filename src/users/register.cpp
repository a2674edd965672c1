#include "users/register.h"

#include "users/groups.h"
#include "users/selection.h"
#include "users/userform.h"

namespace pyx::users {

void registerFolder() {
    registerSelectionFunctions();
    registerGroupFunctions();
    registerUserForm();
}

}  // namespace pyx::users
