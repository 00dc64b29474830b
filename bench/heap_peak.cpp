/*
 * Replaces the global operator new and delete with wrappers around malloc and free that keep
 * atomic tallies. Allocations are counted at all times, held bytes and their peak only between
 * start_heap_count and stop_heap_count. Both share one set of counters, so measurements cannot
 * nest.
 */
#include "bench/heap_peak.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace omek_bench {
namespace {

std::atomic<bool> counting{false};
std::atomic<long long> held{0};
std::atomic<long long> peak{0};
std::atomic<std::uint64_t> allocations{0};

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the next line would take for exhausted memory.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed)) {
        const long long now =
            held.fetch_add(static_cast<long long>(malloc_usable_size(block))) +
            static_cast<long long>(malloc_usable_size(block));
        long long seen = peak.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once this peak or a higher one is
        // stored.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    return block;
}

void release(void* block) {
    if (block == nullptr) return;
    if (counting.load(std::memory_order_relaxed)) {
        // Blocks from before the count are subtracted too: freeing 100 such usable bytes, then
        // allocating 60, leaves held at -40 and peak at 0.
        held.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
    }
    std::free(block);
}

}  // namespace

std::uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }

void start_heap_count() {
    held = 0;
    peak = 0;
    counting = true;
}

std::size_t stop_heap_count() {
    counting = false;
    return static_cast<std::size_t>(std::max(peak.load(), 0LL));
}

}  // namespace omek_bench

void* operator new(std::size_t size) {
    return omek_bench::allocate(size);
}
void* operator new[](std::size_t size) {
    return omek_bench::allocate(size);
}
void operator delete(void* block) noexcept {
    omek_bench::release(block);
}
void operator delete[](void* block) noexcept {
    omek_bench::release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    omek_bench::release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    omek_bench::release(block);
}
