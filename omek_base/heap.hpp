#pragma once

#include <cstddef>

namespace omek_base {

// Hands the heap's free pages back to the system when at least `threshold_bytes` of the
// heap are free: after a large temporary structure has been released, the allocator keeps
// its pages mapped (a later block pins the top of the heap), and the process's resident
// size would stay at its peak. True when pages were handed back. Costs a walk over the
// heap's free blocks: call it once after such a release, never on a periodic path. Does
// nothing (false) where the C library offers no such call.
bool release_free_heap(std::size_t threshold_bytes);

}  // namespace omek_base
