#include "print/register.h"

namespace pyx::print {

void registerFolder() {
}

}  // namespace pyx::print
