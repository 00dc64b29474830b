#include "omek_base/heap.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace omek_base {

bool release_free_heap(std::size_t threshold_bytes) {
#if defined(__GLIBC__)
    // The free blocks of all arenas, whether or not their pages are still resident.
    const struct mallinfo2 info = mallinfo2();
    if (info.fordblks < threshold_bytes) return false;
    return malloc_trim(0) != 0;
#else
    (void)threshold_bytes;
    return false;
#endif
}

}  // namespace omek_base
