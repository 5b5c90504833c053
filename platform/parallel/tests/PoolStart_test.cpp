#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/parallel/RowBands.h"
#include "platform/parallel/RowBandsTesting.h"
#include "tests/support/ForkedChild.h"

namespace {

// Eight threads whatever the machine. Set before main, ahead of the first split, which starts
// the workers.
const bool kEightThreads = setenv("SUITE_THREADS", "8", 1) == 0;

struct Split {
    std::vector<std::uint32_t> rows;
    std::size_t threads = 0;  // threads that ran bands
};

Split split() {
    Split s;
    s.rows.resize(3000);
    std::mutex m;
    std::set<std::thread::id> ids;
    forEachBand(s.rows.size(), 8, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) s.rows[i] = static_cast<std::uint32_t>(i * i + 7);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // lets every worker take bands
        std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
    });
    s.threads = ids.size();
    return s;
}

std::vector<std::uint32_t> expectedRows() {
    std::vector<std::uint32_t> rows(3000);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint32_t>(i * i + 7);
    return rows;
}

// The system refuses the nth worker: the split runs on the n - 1 workers started before it and
// the calling thread, with the same results. This process's first split starts the workers
// (the case seen in the field); a forked child, which starts workers of its own, covers the
// other counts.
TEST(PoolStart, AWorkerThatCannotStartLeavesTheOthersAtWork) {
    ASSERT_TRUE(kEightThreads);
    failWorkerStartForTesting(4);
    const Split first = split();
    EXPECT_EQ(first.rows, expectedRows());
    EXPECT_LE(first.threads, 4u);
    EXPECT_EQ(split().rows, expectedRows());
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    for (unsigned nth : {1u, 2u, 7u}) {
        ASSERT_EQ(runInForkedChild([nth] {
                      failWorkerStartForTesting(nth);
                      const Split s = split();
                      return s.rows == expectedRows() && s.threads <= nth ? 0 : 1;
                  }),
                  0)
            << nth;
    }
}

}  // namespace
