/*
 * Hands KitPixelBlock a supplier whose blocks are new whole-page stretches of the shared memory
 * file, each past the previous end. kitSharePixelBlocks must run first: it sets the descriptor and
 * where blocks begin. take grows the file, maps the new stretch and records its offset; give
 * unmaps a block and punches its pages out of the file. The offsets map is how
 * kitSharedBlockOffset reports where a picture lies for the result.
 */
#include "platform/kit/decode/KitDecodeSharedBlocks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/files/ForkSafeMutex.h"
#include "platform/kit/KitPixelBlock.h"
#include "platform/kit/decode/KitDecodeAllocations.h"

namespace {

ForkSafeMutex lock;  // guards what follows
int memoryFd = -1;
uint64_t end = 0;
std::map<const uint8_t*, uint64_t> offsets;  // the live blocks

// Rounds up to whole pages, as mmap offsets need; with 4096-byte pages, 5000 bytes become 8192.
uint64_t pages(uint64_t bytes) {
    static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// A refusal counts as the memory limit reached (KitDecodeAllocations.h).
uint8_t* refused(std::size_t size) noexcept {
    kitNoteRefusedAllocation(size);
    return nullptr;
}

uint8_t* take(std::size_t size) noexcept {
    std::lock_guard<ForkSafeMutex> guard(lock);
    const uint64_t length = pages(size);
    // The file grows first: touching a shared mapping past the file's end would fault.
    if (::ftruncate(memoryFd, off_t(end + length)) != 0) {
        return refused(size);
    }
    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                         memoryFd, off_t(end));
    if (block == MAP_FAILED) {
        return refused(size);
    }
    // A throw cannot leave this noexcept function, so a failed record is a refusal.
    try {
        offsets.emplace(static_cast<uint8_t*>(block), end);
    } catch (...) {
        ::munmap(block, length);
        return refused(size);
    }
    // end only grows: freed ranges are never reused, so each offset stays unique.
    end += length;
    return static_cast<uint8_t*>(block);
}

void give(uint8_t* block, std::size_t size) noexcept {
    std::lock_guard<ForkSafeMutex> guard(lock);
    const auto it = offsets.find(block);
    if (it == offsets.end()) {
        return;
    }
    // Must round as take did, or part of the block would stay mapped.
    const uint64_t length = pages(size);
    ::munmap(block, length);
    ::fallocate(memoryFd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(it->second),
                off_t(length));
    offsets.erase(it);
}

const KitPixelBlock::Supplier supplier{take, give};

}  // namespace

void kitSharePixelBlocks(int fd, uint64_t start) {
    std::lock_guard<ForkSafeMutex> guard(lock);
    memoryFd = fd;
    // Rounded up so the first block's offset is page-aligned.
    end = pages(start);
    KitPixelBlock::setSupplier(&supplier);
}

int64_t kitSharedBlockOffset(const uint8_t* block) {
    std::lock_guard<ForkSafeMutex> guard(lock);
    const auto it = offsets.find(block);
    return it == offsets.end() ? -1 : int64_t(it->second);
}

uint64_t kitSharedBlocksEnd() {
    std::lock_guard<ForkSafeMutex> guard(lock);
    return end;
}
