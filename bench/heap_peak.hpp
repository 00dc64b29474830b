#pragma once

#include <cstddef>
#include <cstdint>

// The heap of this benchmark binary, counted through its replacement of the global
// operator new and delete: how many bytes a piece of code needs at its peak, and how many
// allocations it makes.
namespace omek_bench {

// The allocations made through operator new since the program started; always counted.
std::uint64_t allocation_count();

// Starts counting from zero; only what is allocated from here on counts.
void start_heap_count();

// The most bytes held at once since start_heap_count, less what was freed of older
// allocations; stops counting.
std::size_t stop_heap_count();

}  // namespace omek_bench
