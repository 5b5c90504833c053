#include "platform/parallel/RowBands.h"
#include "platform/parallel/RowBandsTesting.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

unsigned affinityCount() noexcept {
    if (const char* text = std::getenv("SUITE_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n > 0) return static_cast<unsigned>(std::min(n, 1024L));
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? hw : 1;
}

std::atomic<unsigned> g_limit{0};  // 0: no limit set

// True on a thread while it runs a band: splits made there run inline.
thread_local bool t_inBand = false;

struct Job {
    const std::function<void(std::size_t)>* band;
    std::size_t bands;
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0;  // guarded by mutex
    unsigned users = 0;        // workers inside work(); guarded by the pool's mutex
    std::exception_ptr error;  // guarded by mutex
    std::mutex mutex;
    std::condition_variable allDone;

    // Runs bands until none is left to claim.
    void work() {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= bands) return;
            std::exception_ptr failed;
            t_inBand = true;
            try {
                (*band)(i);
            } catch (...) {
                failed = std::current_exception();
            }
            t_inBand = false;
            std::lock_guard<std::mutex> lock(mutex);
            if (failed && !error) error = failed;
            if (++finished == bands) allDone.notify_all();
        }
    }
};

// The nth worker start to fail (counted from 1) at the next start of the workers; 0: none.
std::atomic<unsigned> g_failStart{0};
// Worker starts tried in this process (a forked child counts on from its parent's count).
std::atomic<unsigned> g_startsTried{0};

// The workers start at the first split. A thread the system refuses leaves the pool with the
// workers started before it; the splits run on those and the calling thread, with the same
// bands and so the same results. The C library refuses a thread whose stack it cannot map
// (an address-space limit) with the same error as one over the process limit; either way the
// process has no room for more threads, and its forked children, which inherit its address
// space and its user's thread count, have none either: no start is tried again.
//
// A forked child holds only the thread that called fork: the parent's workers do not exist
// there, and waits on them would never end. So the pool's lock is held across fork (no other
// thread stands half-way through changing the pool), and the child re-creates the lock, the
// condition variables and the pool as one that has started no workers; the parent's worker
// handles are left behind unjoined. The child starts its own workers at its next split,
// unless a start was refused before the fork.
class Pool {
  public:
    Pool() {
        instance_ = this;
        pthread_atfork(&Pool::beforeFork, &Pool::afterForkInParent, &Pool::afterForkInChild);
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    void run(Job& job) {
        std::size_t workers = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!started_) start();
            jobs_.push_back(&job);
            workers = threads_.size();
        }
        // The calling thread takes bands too: wake only as many workers as there are other
        // bands, as waking one costs more than a short band's work.
        const std::size_t helpers = std::min<std::size_t>(job.bands - 1, workers);
        for (std::size_t i = 0; i < helpers; ++i) wake_.notify_one();
        job.work();
        {
            std::unique_lock<std::mutex> lock(job.mutex);
            job.allDone.wait(lock, [&] { return job.finished == job.bands; });
        }
        // Every band is finished. Once the job is off the queue no worker can pick it up; wait
        // for those that still stand inside work() (finding nothing left to claim).
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
        left_.wait(lock, [&] { return job.users == 0; });
    }

  private:
    // Starts the workers; called with the lock held, once per process.
    void start() {
        started_ = true;
        if (refused_) return;
        const unsigned wanted = workerCount() - 1;
        const unsigned failing = g_failStart.exchange(0);
        try {
            threads_.reserve(wanted);
            for (unsigned i = 0; i < wanted; ++i) {
                g_startsTried.fetch_add(1);
                if (i + 1 == failing)
                    throw std::system_error(
                        std::make_error_code(std::errc::resource_unavailable_try_again));
                threads_.emplace_back([this] { loop(); });
            }
        } catch (const std::exception&) {
            // No more threads: the ones started serve.
            refused_ = true;
        }
    }

    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            Job* job = jobs_.front();
            if (job->next.load() >= job->bands) {
                // Nothing left to claim: take it off the queue so the next job is seen.
                jobs_.pop_front();
                continue;
            }
            ++job->users;
            lock.unlock();
            job->work();
            lock.lock();
            if (--job->users == 0) left_.notify_all();
        }
    }

    static void beforeFork() { instance_->mutex_.lock(); }
    static void afterForkInParent() { instance_->mutex_.unlock(); }
    static void afterForkInChild() {
        Pool& p = *instance_;
        // The old objects record the parent's threads as holders and waiters: made anew, not
        // destroyed (destroying a condition variable with waiters blocks).
        new (&p.mutex_) std::mutex;
        new (&p.wake_) std::condition_variable;
        new (&p.left_) std::condition_variable;
        // Handles of threads that do not exist here: kept aside (reachable, so no leak is
        // reported), never joined nor destroyed. Moving a handle makes no system call.
        try {
            static std::vector<std::thread>* const leftBehind = new std::vector<std::thread>;
            leftBehind->insert(leftBehind->end(), std::make_move_iterator(p.threads_.begin()),
                               std::make_move_iterator(p.threads_.end()));
            p.threads_.clear();
        } catch (...) {
            new (&p.threads_) std::vector<std::thread>;  // no memory: the handles leak
        }
        // Splits of the parent's other threads, which do not go on here.
        p.jobs_.clear();
        p.started_ = false;
    }

    static Pool* instance_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable left_;
    std::deque<Job*> jobs_;
    bool stop_ = false;
    bool started_ = false;
    bool refused_ = false;  // a start failed: none is tried again, in a forked child neither
    std::vector<std::thread> threads_;
};

Pool* Pool::instance_ = nullptr;

Pool& pool() {
    static Pool instance;
    return instance;
}

}  // namespace

unsigned workerCount() noexcept {
    static const unsigned count = affinityCount();
    return count;
}

unsigned workerCountOfANewProcess() noexcept { return affinityCount(); }

void forEachBand(std::size_t count, std::size_t minBand,
                 const std::function<void(std::size_t, std::size_t)>& work) {
    if (count == 0) return;
    minBand = std::max<std::size_t>(minBand, 1);
    unsigned threads = workerCount();
    if (const unsigned limit = g_limit.load(); limit > 0) threads = std::min(threads, limit);
    // A few bands per thread even out rows that cost more than others.
    std::size_t bands = std::min<std::size_t>((count + minBand - 1) / minBand,
                                              static_cast<std::size_t>(threads) * 4);
    if (threads <= 1 || bands <= 1 || t_inBand) {
        work(0, count);
        return;
    }
    const std::size_t rows = (count + bands - 1) / bands;
    bands = (count + rows - 1) / rows;
    const std::function<void(std::size_t)> band = [&](std::size_t i) {
        const std::size_t begin = i * rows;
        work(begin, std::min(count, begin + rows));
    };
    Job job;
    job.band = &band;
    job.bands = bands;
    pool().run(job);
    if (job.error) std::rethrow_exception(job.error);
}

WorkerLimit::WorkerLimit(unsigned threads) noexcept : previous_(g_limit.exchange(std::max(threads, 1u))) {}

WorkerLimit::~WorkerLimit() { g_limit.store(previous_); }

void failWorkerStartForTesting(unsigned nth) noexcept { g_failStart.store(nth); }

unsigned workerStartsTriedForTesting() noexcept { return g_startsTried.load(); }
