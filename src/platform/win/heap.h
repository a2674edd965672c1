#pragma once
// How the process keeps the memory it frees.

namespace pyx::win {

// Reports, imports and list fills free and take back large blocks at a high
// rate (a PDF page's streams, record buffers). The C library hands freed memory
// at the top of the heap back to the system at once and maps large blocks
// anew each time; each return costs page-table work and page faults that
// exceed the work itself. This keeps freed memory up to a bound instead and
// serves blocks below 64 MB from the heap. Call once, early in main.
void keepFreedMemory();

}  // namespace pyx::win
