#include "users/register.h"

#include "users/selection.h"

namespace pyx::users {

void registerFolder() {
    registerSelectionFunctions();
}

}  // namespace pyx::users
