/*
 * Tests CThreadJob with a job whose Run blocks at a gate between steps, so each test decides when
 * the thread may finish: release opens the gate, and stopWhenWaiting stops the job while Run waits
 * there. RecordingTarget captures what Notify posts to the owner. The tests compare those posts
 * and Result with what Run returns.
 */
#include "scanner/ThreadJob.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// Records posted messages in order.
class RecordingTarget : public MessageTarget {
  public:
    void post(unsigned message, MessageWParam w, MessageLParam l) override {
        // post is called from the job's thread while posts() is read from the test's thread, so
        // both take mutex_.
        std::lock_guard lock(mutex_);
        posts_.emplace_back(message, w, l);
    }
    std::vector<std::tuple<unsigned, MessageWParam, MessageLParam>> posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::tuple<unsigned, MessageWParam, MessageLParam>> posts_;
};

// Posts progress codes until stopped or the gate releases it; returns the steps done.
class GatedJob : public CThreadJob {
  public:
    // Opens the gate, then stops and joins, while mutex_ and cv_ still exist; the derived members
    // are destroyed before the base destructor runs.
    ~GatedJob() override {
        release();
        StopAndJoin();
    }
    // With the gate opened after the first post, Notify(1, 0) posts, steps becomes 1 and the wait
    // ends on open_; then 99 is posted and 1 + 100 = 101 is returned.
    int Run() override {
        int steps = 0;
        while (Notify(1, steps)) {
            ++steps;
            std::unique_lock lock(mutex_);
            entered_ = true;
            cv_.notify_all();
            // After a stop with the gate still shut, the loop goes round again and Notify returns
            // false, so Run also ends at 101.
            cv_.wait(lock, [&] { return open_ || StopRequested(); });
            if (open_)
                break;
        }
        Notify(99, 0);
        return steps + 100;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // Requests a stop once Run waits at its gate, and wakes it.
    void stopWhenWaiting() {
        std::unique_lock lock(mutex_);
        // Run keeps mutex_ from setting entered_ until it waits, so Stop and the notify come while
        // Run is waiting and the wake-up is not lost.
        cv_.wait(lock, [&] { return entered_; });
        Stop(true);
        cv_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
    bool entered_ = false;
};

TEST(ThreadJob, RunsPostsAndRecordsResult) {
    RecordingTarget target;
    GatedJob job;
    ASSERT_TRUE(job.Start(&target, 0x400));
    EXPECT_TRUE(job.IsRunning());
    EXPECT_FALSE(job.Start(&target, 0x400));  // refused while running
    job.release();
    job.Join();
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.Result(), 101);
    auto posts = target.posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0], std::make_tuple(0x400u, MessageWParam{1}, MessageLParam{0}));
    EXPECT_EQ(posts[1], std::make_tuple(0x400u, MessageWParam{99}, MessageLParam{0}));
}

TEST(ThreadJob, StopEndsRunAndStartClearsEarlierStop) {
    RecordingTarget target;
    GatedJob job;
    job.Stop(true);
    ASSERT_TRUE(job.Start(&target, 7));
    EXPECT_FALSE(job.StopRequested());  // cleared by Start
    job.stopWhenWaiting();
    job.Join();
    EXPECT_EQ(job.Result(), 101);
    EXPECT_EQ(std::get<1>(target.posts().back()), 99u);
    // Restartable once the thread has ended.
    ASSERT_TRUE(job.Start(nullptr, 7));
    job.release();
    job.Join();
    EXPECT_EQ(job.Result(), 101);
}

TEST(ThreadJob, NotifyWithoutOwnerMessageOrJob) {
    RecordingTarget target;
    GatedJob job;
    ASSERT_TRUE(job.Start(&target, 0));  // owner set, message 0: nothing is posted
    job.release();
    job.Join();
    EXPECT_TRUE(target.posts().empty());
    // Once the thread has ended, Notify reports true until a stop is requested; the static form
    // treats a null job as not stopped.
    EXPECT_TRUE(job.Notify(5, 6));
    job.Stop(true);
    EXPECT_FALSE(job.Notify(5, 6));
    EXPECT_FALSE(CThreadJob::Notify(&job, 5, 6));
    EXPECT_TRUE(CThreadJob::Notify(nullptr, 5, 6));
}

TEST(ThreadJob, DestructorStopsAndJoinsRunningThread) {
    RecordingTarget target;
    {
        GatedJob job;
        ASSERT_TRUE(job.Start(&target, 9));
    }
    EXPECT_EQ(std::get<1>(target.posts().back()), 99u);
}

}  // namespace
