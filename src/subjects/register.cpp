#include "subjects/register.h"

namespace pyx::subjects {

void registerFolder() {
}

}  // namespace pyx::subjects
