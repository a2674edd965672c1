#include "users/register.h"

namespace pyx::users {

void registerFolder() {
}

}  // namespace pyx::users
