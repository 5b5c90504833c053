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
// the calling thread, with the same results. Forked children, which start workers of their own
// as long as their parent has not been refused one, cover counts 1, 2 and 7; then this
// process's first split starts the workers (the case seen in the field) and is refused the
// fourth.
TEST(PoolStart, AWorkerThatCannotStartLeavesTheOthersAtWork) {
    ASSERT_TRUE(kEightThreads);
#if !defined(__SANITIZE_ADDRESS__)
    for (unsigned nth : {1u, 2u, 7u}) {
        ASSERT_EQ(runInForkedChild([nth] {
                      failWorkerStartForTesting(nth);
                      const Split s = split();
                      return s.rows == expectedRows() && s.threads <= nth ? 0 : 1;
                  }),
                  0)
            << nth;
    }
#endif
    failWorkerStartForTesting(4);
    const Split first = split();
    EXPECT_EQ(first.rows, expectedRows());
    EXPECT_LE(first.threads, 4u);
    EXPECT_EQ(split().rows, expectedRows());
}

// A start refused (for want of memory, as the C library reports a stack it cannot map) is the
// last one tried: later splits and a forked child's splits run on the workers there are.
TEST(PoolStart, NoStartIsTriedAfterARefusal) {
    ASSERT_TRUE(kEightThreads);
    failWorkerStartForTesting(4);  // this process's first start, if the test above did not run
    EXPECT_EQ(split().rows, expectedRows());
    failWorkerStartForTesting(0);
    const unsigned tried = workerStartsTriedForTesting();
    EXPECT_EQ(tried, 4u) << "three started, the fourth refused";
    EXPECT_EQ(split().rows, expectedRows());
    EXPECT_EQ(workerStartsTriedForTesting(), tried);
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    ASSERT_EQ(runInForkedChild([tried] {
                  const Split s = split();
                  if (s.rows != expectedRows())
                      return 1;
                  return workerStartsTriedForTesting() == tried ? 0 : 2;
              }),
              0);
}

}  // namespace
