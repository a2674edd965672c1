#include "admin/register.h"

namespace pyx::admin {

void registerFolder() {
}

}  // namespace pyx::admin
