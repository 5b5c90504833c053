// Minor page faults of a benchmark's timed work, reported beside its time. A minor fault is the
// kernel mapping a page on its first touch; their count depends on what the work allocates and
// touches, not on the machine's load, so it shows memory costs that the time hides.
//
//     MinorFaults faults;
//     for (auto _ : state) {
//         faults.pause(state);   // instead of state.PauseTiming()
//         ...                    // preparation, neither timed nor counted
//         faults.resume(state);  // instead of state.ResumeTiming()
//         ...                    // the timed work
//     }
//     faults.report(state);      // counter "minor_faults": per iteration
//
// Counts cover every thread of the process (getrusage RUSAGE_SELF).
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

// Minor faults of the whole process so far.
inline long minorFaultsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Peak resident size of the process so far, in MiB.
inline double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Faults between construction and report(), less those between each pause() and resume().
class MinorFaults {
  public:
    MinorFaults() : start_(minorFaultsSoFar()) {}

    void pause(benchmark::State& state) {
        pausedAt_ = minorFaultsSoFar();
        state.PauseTiming();
    }
    void resume(benchmark::State& state) {
        state.ResumeTiming();
        excluded_ += minorFaultsSoFar() - pausedAt_;
    }

    // Faults counted so far.
    long count() const { return minorFaultsSoFar() - start_ - excluded_; }

    // Sets the counter `name` to the faults per iteration.
    void report(benchmark::State& state, const char* name = "minor_faults") const {
        state.counters[name] =
            benchmark::Counter(double(count()), benchmark::Counter::kAvgIterations);
    }

  private:
    long start_;
    long pausedAt_ = 0;
    long excluded_ = 0;
};
