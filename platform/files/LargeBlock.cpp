#include "LargeBlock.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = std::size_t{4} << 20;  // smaller blocks keep 4 KiB pages
constexpr std::size_t kLineAlignment = 64;

}  // namespace

void* allocateLargeBlock(std::size_t bytes) noexcept {
    if (bytes == 0) {
        bytes = 1;
    }
    const bool huge = bytes >= kHugeFrom;
    const std::size_t alignment = huge ? kHugePage : kLineAlignment;
    if (bytes > SIZE_MAX - alignment) {
        return nullptr;
    }
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc(alignment, rounded);
    if (block != nullptr && huge) {
        ::madvise(block, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
    }
    return block;
}

void* allocateZeroedLargeBlock(std::size_t bytes) noexcept {
    void* block = allocateLargeBlock(bytes);
    if (block != nullptr) {
        std::memset(block, 0, bytes == 0 ? 1 : bytes);
    }
    return block;
}

void freeLargeBlock(void* block) noexcept {
    std::free(block);
}
