// Holds the allocator steady for a benchmark whose sizes differ tenfold. By
// default glibc hands freed memory back to the system and maps it afresh on
// the next call; on a shared virtual machine the page faults that follow
// cost more than the work measured and fall unevenly on the sizes. With
// this the figures are the code's own.
#pragma once

#include <malloc.h>

namespace benchalloc {

inline void hold_steady()
{
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
}

} // namespace benchalloc
