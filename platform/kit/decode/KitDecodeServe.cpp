#include "platform/kit/decode/KitDecodeServe.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/files/ForkSafeMutex.h"
#include "platform/files/LargeBlock.h"
#include "platform/kit/KitDecodeBudget.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeAllocations.h"
#include "platform/kit/decode/KitDecodeConfine.h"
#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeSharedBlocks.h"
#include "platform/kit/decode/KitDecodeWire.h"

namespace {

ForkSafeMutex limitsLock;
std::optional<KitDecodeLimitsInForce> inForce;  // guarded by limitsLock
timer_t cpuTimer;  // sends SIGXCPU once the process has had its CPU time

void writeStatus(const char* line) {
    std::size_t left = std::strlen(line);
    while (left > 0) {
        const ssize_t done = ::write(kKitDecodeStatusFd, line, left);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return;
        }
        line += done;
        left -= std::size_t(done);
    }
}

// Address space and CPU time as the limits in force say; the decoders' own estimates plan for
// as much memory as the hard limit holds. The sanitizers reserve terabytes of address space for
// their shadow memory, so there the caller watches the resident memory instead.
void applyLimits(const KitDecodeLimitsInForce& limits) {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit memory{limits.memoryBytes(), limits.memoryCapBytes()};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    const double seconds = limits.cpuSeconds();
    itimerspec expiry{};
    expiry.it_value.tv_sec = time_t(seconds);
    expiry.it_value.tv_nsec = long((seconds - std::floor(seconds)) * 1e9);
    ::timer_settime(cpuTimer, TIMER_ABSTIME, &expiry, nullptr);
    const rlimit cpu{limits.cpuBackstopSeconds(), limits.cpuHardLimitSeconds()};
    ::setrlimit(RLIMIT_CPU, &cpu);
    kitSetDecodeMemoryBudget(limits.memoryBytes());
}

void onPicture(uint64_t width, uint64_t height, uint32_t bitsPerPixel) {
    std::lock_guard<ForkSafeMutex> guard(limitsLock);
    if (!inForce->notePicture(width, height, bitsPerPixel)) {
        return;
    }
    applyLimits(*inForce);
    char line[96];
    std::snprintf(line, sizeof line, "%s %" PRIu64 " %" PRIu64 " %" PRIu32 "\n", kKitStatusPicture,
                  width, height, bitsPerPixel);
    writeStatus(line);
}

// Sends the image's progress every 50 ms while it changes, until the process ends.
[[noreturn]] void reportProgress(const KitImage& image) {
    int sent = INT_MIN;  // no progress: the first is always sent
    for (;;) {
        const int percent = image.GetProgress();
        if (percent != sent) {
            char line[32];
            std::snprintf(line, sizeof line, "%s %d\n", kKitStatusProgress, percent);
            writeStatus(line);
            sent = percent;
        }
        ::usleep(50'000);
    }
}

// One decode: the request, the image it fills and the file it reads.
struct Decode {
    explicit Decode(const KitDecodeRequest& asked) : request(asked), image(asked.imageType) {}
    KitDecodeRequest request;
    KitImage image;
    std::FILE* stream = nullptr;
};

// Decodes, writes the result and ends the process.
[[noreturn]] void decode(Decode& work) {
    KitImage& image = work.image;
    KitIOFile file(work.stream);
    const bool decoded = image.Decode(&file, work.request.imageType);
    const KitDecodeOutcome outcome = decoded ? KitDecodeOutcome::Decoded
                                     : kitLargestRefusedAllocation() > 0
                                         ? KitDecodeOutcome::OutOfMemory
                                         : KitDecodeOutcome::Refused;
    const int64_t pixelOffset = image.IsValid() ? kitSharedBlockOffset(image.GetBits(0)) : -1;
    if (!kitWriteDecodeResult(kKitDecodeMemoryFd, outcome, image, pixelOffset,
                              kitSharedBlocksEnd())) {
        std::fprintf(stderr, "kit-decode: cannot write the result: %s\n", std::strerror(errno));
        ::_exit(3);
    }
    // The last progress, which the reporting thread may not have sent yet, then the end; a
    // decoder that never gave a fraction leaves 0, as it does in the caller's process.
    const int progress = image.GetProgress();
    char last[64];
    std::snprintf(last, sizeof last, "%s %d\n%s\n", kKitStatusProgress,
                  progress == KitImage::kProgressUnknown ? 0 : progress, kKitStatusDone);
    writeStatus(last);
    ::_exit(0);
}

void* decodeOnThread(void* work) {
    decode(*static_cast<Decode*>(work));
}

// The decoder runs on a thread of its own, with the main thread's stack size, and the main
// thread reports its progress: the caller tells the decoder's CPU time from the reporter's by
// the thread (the main thread's is its process's number), so that a decoder that hangs is seen
// to make no progress however the reporter runs. A decode on the main thread would be seen as
// none: where no thread can be started, the helper ends (exit status 5).
[[noreturn]] void decodeAndReport(Decode& work) {
    rlimit stack{};
    const std::size_t mainStack = ::getrlimit(RLIMIT_STACK, &stack) == 0 &&
                                          stack.rlim_cur != RLIM_INFINITY &&
                                          stack.rlim_cur >= rlim_t(PTHREAD_STACK_MIN)
                                      ? std::size_t(stack.rlim_cur)
                                      : std::size_t{8} << 20;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::min(mainStack, std::size_t{64} << 20));
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, decodeOnThread, &work) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        std::fprintf(stderr, "kit-decode: cannot start the decoder's thread\n");
        ::_exit(5);
    }
    reportProgress(work.image);
}

// What a process under a memory limit keeps from eating it: one malloc arena (each further
// one reserves 64 MB of address space), no pool of freed pixel blocks. No core files: a limit
// reached by a 4 GB process must not leave one. The helper goes when its caller goes. The
// CPU-time timer measures to the nanosecond what the kernel's limit counts in whole seconds.
void prepareProcess() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::mallopt(M_ARENA_MAX, 1);
    setLargeBlockPoolLimit(0);
    sigevent signal{};
    signal.sigev_notify = SIGEV_SIGNAL;
    signal.sigev_signo = SIGXCPU;
    ::timer_create(CLOCK_PROCESS_CPUTIME_ID, &signal, &cpuTimer);
    setLargeBlockFailureListener(
        [](std::size_t bytes) noexcept { kitNoteRefusedAllocation(bytes); });
}

}  // namespace

// The process ends without running destructors: the reporter still reads the image, and
// unmapping the decoder's memory block by block would only delay the end.
void kitDecodeServe() {
    prepareProcess();
    // Before anything of the file is read: a decoder it takes over is left the calls decoding
    // needs, reading where decoding reads, and nothing of its caller's (KitDecodeConfine.h).
    if (!kitConfineDecodeHelper()) {
        std::fprintf(stderr, "kit-decode: cannot confine the decoder: %s\n", std::strerror(errno));
        ::_exit(4);
    }
    KitDecodeRequest request;
    if (!kitReadDecodeRequest(kKitDecodeMemoryFd, request)) {
        std::fprintf(stderr, "kit-decode: no decode request on descriptor %d\n",
                     kKitDecodeMemoryFd);
        ::_exit(2);
    }
    {
        std::lock_guard<ForkSafeMutex> guard(limitsLock);
        inForce.emplace(request.limits, kitDescriptorBytes(kKitDecodeFileFd), request.imageType);
        applyLimits(*inForce);
    }
    kitSetPictureListener(onPicture);
    // Past the request, which fills the shared memory as it comes.
    kitSharePixelBlocks(kKitDecodeMemoryFd, kitDescriptorBytes(kKitDecodeMemoryFd));
    // Lives as long as the process, which ends with _exit.
    Decode& work = *new Decode(request);
    KitImage& image = work.image;
    image.GetInfo() = request.info;
    image.SetEscape(request.keepPartial ? -1 : 0);
    // Unknown until the decoder gives a fraction; one that gives none leaves it so, and the
    // caller shows the time that has passed instead.
    image.SetProgress(KitImage::kProgressUnknown);
    work.stream = ::fdopen(kKitDecodeFileFd, "rb");
    if (work.stream == nullptr) {
        std::fprintf(stderr, "kit-decode: no file on descriptor %d\n", kKitDecodeFileFd);
        ::_exit(2);
    }
    decodeAndReport(work);
}
