/*
 * Fixes three glibc malloc limits, which also ends their automatic adjustment.
 */
#include "platform/win/heap.h"

#include <malloc.h>

namespace pyx::win {

void keepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 32 << 20);
}

}  // namespace pyx::win
