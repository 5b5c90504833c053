#include "platform/files/ForkSafeMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/support/ForkedChild.h"

namespace {

// Another thread holds one of them at the moment of fork; one made and gone before it no
// longer takes part.
TEST(ForkSafeMutex, AChildFindsEveryMutexFree) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    ForkSafeMutex idle;
    auto held = std::make_unique<ForkSafeMutex>();
    std::make_unique<ForkSafeMutex>().reset();
    std::atomic<int> step{0};
    std::thread holder([&] {
        std::lock_guard<ForkSafeMutex> lock(*held);
        step = 1;
        while (step != 2) std::this_thread::yield();
    });
    while (step != 1) std::this_thread::yield();
    // fork waits for the holder to let go: let it go shortly after.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        step = 2;
    });
    const int child = runInForkedChild([&] {
        std::lock_guard<ForkSafeMutex> a(idle);
        std::lock_guard<ForkSafeMutex> b(*held);
        return 0;
    });
    EXPECT_EQ(child, 0);
    holder.join();
    release.join();
    // The parent's mutexes work on.
    std::lock_guard<ForkSafeMutex> a(idle);
    std::lock_guard<ForkSafeMutex> b(*held);
}

}  // namespace
