#include "models/register.h"

namespace pyx::models {

void registerFolder() {
}

}  // namespace pyx::models
