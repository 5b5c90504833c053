#include "platform/files/IdleMemory.h"

#include <malloc.h>

#include <array>
#include <atomic>

#include "platform/files/LargeBlock.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<Clock::rep> lastUse{0};  // Clock ticks
std::atomic<bool> usedSinceRelease{false};
// Set while this thread releases: the caches' own frees then are no use.
thread_local bool releasing = false;

// Few caches exist (one a layer); a fixed table needs no lock and no allocation.
constexpr std::size_t kMostReleases = 8;
std::array<std::atomic<KeptMemoryRelease>, kMostReleases> releases{};

}  // namespace

void noteKeptMemoryUse() noexcept {
    if (releasing) {
        return;
    }
    lastUse.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    usedSinceRelease.store(true, std::memory_order_relaxed);
}

void addKeptMemoryRelease(KeptMemoryRelease release) noexcept {
    for (auto& slot : releases) {
        KeptMemoryRelease empty = nullptr;
        if (slot.load() == release || slot.compare_exchange_strong(empty, release)) {
            return;
        }
    }
}

bool releaseIdleMemory(std::chrono::milliseconds idle, std::size_t reserve) noexcept {
    const Clock::time_point used{Clock::duration{lastUse.load(std::memory_order_relaxed)}};
    if (!usedSinceRelease.load(std::memory_order_relaxed) || Clock::now() - used < idle) {
        return false;
    }
    usedSinceRelease.store(false, std::memory_order_relaxed);
    releasing = true;
    for (auto& slot : releases) {
        if (const KeptMemoryRelease release = slot.load()) {
            release();
        }
    }
    releaseKeptLargeBlocks(reserve);
    releasing = false;
    ::malloc_trim(0);
    return true;
}
