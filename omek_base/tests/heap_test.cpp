#include "omek_base/heap.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// The process's resident size from /proc/self/statm, in bytes.
std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total_pages = 0;
    std::size_t resident_pages = 0;
    statm >> total_pages >> resident_pages;
    return resident_pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// 64 MiB of written small blocks of which only every 64th stays: the rest is free, but the
// blocks that stay keep it inside the heap, so the allocator does not hand it back itself.
class FragmentedHeap {
public:
    FragmentedHeap() {
        constexpr std::size_t kBlock = 512;
        constexpr std::size_t kCount = 64 * kMiB / kBlock;
        std::vector<std::unique_ptr<char[]>> blocks;
        blocks.reserve(kCount);
        for (std::size_t i = 0; i < kCount; ++i) {
            blocks.emplace_back(new char[kBlock]);
            std::memset(blocks.back().get(), static_cast<int>(i), kBlock);
        }
        for (std::size_t i = 0; i < kCount; i += 64) kept_.push_back(std::move(blocks[i]));
    }

private:
    std::vector<std::unique_ptr<char[]>> kept_;
};

TEST(ReleaseFreeHeap, HandsBackTheFreePagesAboveTheThreshold) {
    const FragmentedHeap heap;
    const std::size_t before = resident_bytes();
    EXPECT_TRUE(omek_base::release_free_heap(16 * kMiB));
    // Nearly all of the 63 MiB freed lies in whole pages between the blocks that stay.
    EXPECT_LT(resident_bytes() + 32 * kMiB, before);
}

TEST(ReleaseFreeHeap, KeepsThePagesWhenLessThanTheThresholdIsFree) {
    const FragmentedHeap heap;
    const std::size_t before = resident_bytes();
    EXPECT_FALSE(omek_base::release_free_heap(std::numeric_limits<std::size_t>::max()));
    EXPECT_GT(resident_bytes() + 8 * kMiB, before);
}

}  // namespace
