/*
 * Checks forEachBand against the promises in its header: every row covered exactly once across a
 * grid of counts and smallest bands, a one-thread WorkerLimit keeping every band on the caller,
 * nested splits from several threads finishing with the right total, and a band's exception
 * reaching the caller only after every band ran. Counts are kept in atomics because bands run on
 * several threads at once.
 */
#include "platform/parallel/RowBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every row is covered exactly once, whatever the count and the smallest band.
TEST(RowBands, CoversEveryRowOnce) {
    // A count of 0 must call work for no row at all, and the hits check then has nothing to test.
    for (std::size_t count : {0u, 1u, 7u, 100u, 4001u}) {
        // A minBand of 0 must still split, and 10000 is more than any count, so it gives one band.
        for (std::size_t minBand : {0u, 1u, 3u, 64u, 10000u}) {
            std::vector<std::atomic<int>> hits(count);
            forEachBand(count, minBand, [&](std::size_t begin, std::size_t end) {
                ASSERT_LE(begin, end);
                ASSERT_LE(end, count);
                for (std::size_t i = begin; i < end; ++i) hits[i]++;
            });
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(hits[i], 1) << count << " " << minBand;
        }
    }
}

TEST(RowBands, OneThreadLimitRunsOnTheCaller) {
    // With a limit of 1, every band must run on the calling thread, whatever the worker count.
    WorkerLimit one(1);
    const auto caller = std::this_thread::get_id();
    forEachBand(1000, 1, [&](std::size_t, std::size_t) { EXPECT_EQ(std::this_thread::get_id(), caller); });
}

TEST(RowBands, NestedSplitsAndConcurrentCallersFinish) {
    std::atomic<long> sum{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                forEachBand(64, 1, [&](std::size_t b, std::size_t e) {
                    // This inner split is made from inside a band, so it runs on that band's
                    // thread alone and covers e - b rows. Four callers times 50 outer splits of 64
                    // rows give 12800.
                    forEachBand(e - b, 1, [&](std::size_t b2, std::size_t e2) { sum += long(e2 - b2); });
                });
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(sum, 4L * 50 * 64);
}

TEST(RowBands, AnExceptionReachesTheCallerAfterEveryBand) {
    std::atomic<std::size_t> rows{0};
    EXPECT_THROW(forEachBand(1000, 1,
                             [&](std::size_t b, std::size_t e) {
                                 rows += e - b;
                                 // Only the band that starts at row 0 throws, so a total of 1000
                                 // shows that every other band finished before the rethrow.
                                 if (b == 0) throw std::runtime_error("band");
                             }),
                 std::runtime_error);
    EXPECT_EQ(rows, 1000u);
    EXPECT_GE(workerCount(), 1u);
}

}  // namespace
