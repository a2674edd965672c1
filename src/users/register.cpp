#include "users/register.h"

#include "users/groups.h"
#include "users/selection.h"
#include "users/userform.h"
#include "users/userimport.h"

namespace pyx::users {

void registerFolder() {
    registerSelectionFunctions();
    registerGroupFunctions();
    registerUserForm();
    registerUserImportFunctions();
}

}  // namespace pyx::users
