/*
 * Holds the decode memory budget and the picture listener in process-wide atomics, so any thread
 * may read or swap them, and each setter returns the value it replaced.
 */
#include "platform/kit/KitDecodeBudget.h"

#include <atomic>

namespace {

constexpr std::size_t kDefaultBudget = std::size_t{1} << 30;
std::atomic<std::size_t> budget{kDefaultBudget};
std::atomic<KitPictureListener> listener{nullptr};

}  // namespace

std::size_t kitDecodeMemoryBudget() noexcept {
    return budget.load();
}

std::size_t kitSetDecodeMemoryBudget(std::size_t bytes) noexcept {
    // A budget of 0 restores the 1 GiB default.
    return budget.exchange(bytes == 0 ? kDefaultBudget : bytes);
}

KitPictureListener kitSetPictureListener(KitPictureListener newListener) noexcept {
    return listener.exchange(newListener);
}

void kitAnnouncePicture(uint64_t width, uint64_t height, uint32_t bitsPerPixel) noexcept {
    // The listener is loaded once, so one that is swapped out between the test and the call is
    // never called as null.
    if (KitPictureListener call = listener.load())
        call(width, height, bitsPerPixel);
}
