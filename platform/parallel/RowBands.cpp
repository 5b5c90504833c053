#include "platform/parallel/RowBands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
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

class Pool {
  public:
    explicit Pool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(&job);
        }
        // The calling thread takes bands too: wake only as many workers as there are other
        // bands, as waking one costs more than a short band's work.
        const std::size_t helpers = std::min<std::size_t>(job.bands - 1, threads_.size());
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

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable left_;
    std::deque<Job*> jobs_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

Pool& pool() {
    static Pool instance(workerCount() - 1);
    return instance;
}

}  // namespace

unsigned workerCount() noexcept {
    static const unsigned count = affinityCount();
    return count;
}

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
