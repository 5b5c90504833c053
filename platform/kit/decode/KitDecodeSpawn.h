// The caller's side of one run of the helper: starting it on the open file and the shared
// memory, following its status lines, killing it when asked to stop or when it takes too
// long, and reaping it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeLimits.h"

struct KitHelperRun {
    enum class End {
        NotStarted,      // `startError` says why
        Exited,          // `status` is the exit status
        Signalled,       // `status` is the signal
        Cancelled,       // killed: the image's escape value went above 0
        TimedOut,        // killed: the wall-clock backstop passed
        Stalled,         // killed: its decoder's CPU time stood still for the stall limit
        OverMemory,      // killed: its memory with the shared memory's passed the limit
        OverCpu,         // killed: its CPU time, all its threads', passed the limit
        TooManyThreads,  // killed: it had more than `mostThreads` threads
    };
    End end = End::NotStarted;
    int status = 0;
    bool done = false;  // the helper said its result is in the shared memory
    std::string startError;
    KitDecodeLimitsInForce limits;             // as the pictures it announced left them
    double cpuSeconds = 0;                     // CPU time the helper used
    int mostThreads = kitDecodeCallerThreadBound();  // for the helper started on this thread

    KitHelperRun(const KitDecodeLimits& given, uint64_t fileBytes, uint32_t imageType)
        : limits(given, fileBytes, imageType) {}
};

// The environment a helper gets, whatever it is started for: only the variables of this
// process's that decoding reads (KitDecodeSpawn.cpp lists them; never LD_PRELOAD or the like),
// and in sanitizer builds the sanitizers' options the helper runs with.
class KitHelperEnvironment {
  public:
    KitHelperEnvironment();
    KitHelperEnvironment(const KitHelperEnvironment&) = delete;
    KitHelperEnvironment& operator=(const KitHelperEnvironment&) = delete;
    // For posix_spawn: the entries, then a null.
    char** envp() { return pointers_.data(); }

  private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// Runs `helper` with the file `fileFd` and the shared memory `memoryFd` (which holds the
// request) under `limits`, for a file read as `imageType`. The helper's progress goes into
// `image`; an escape value above 0 kills it (checked every 50 ms), so do the wall clock's
// backstop, a decoder whose CPU time stands still, the memory limit, which counts the pages of
// the shared memory with the helper's own, and, whatever the helper did with its own limits,
// the CPU limit across all its threads and the bound on its threads. The helper and anything
// it started are gone when this returns.
KitHelperRun kitRunDecodeHelper(const std::string& helper, int fileFd, int memoryFd,
                                const KitDecodeLimits& limits, uint32_t imageType, KitImage& image);

// Whether a thread of process `pid` is running, waiting for a core, or in an uninterruptible
// wait (on a disk): the machine, not the process, decides when it goes on. False for a process
// whose threads all sleep or are stopped, and for one that is gone.
bool kitProcessHeldByMachine(pid_t pid);
