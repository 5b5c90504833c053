#include "platform/kit/decode/KitDecodeOutside.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/files/ForkSafeMutex.h"
#include "platform/files/HelperProcess.h"
#include "platform/files/RegularFile.h"
#include "platform/kit/decode/KitDecodeConfine.h"
#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeSpawn.h"
#include "platform/kit/decode/KitDecodeTurn.h"
#include "platform/kit/decode/KitDecodeUnreadable.h"
#include "platform/kit/decode/KitDecodeWire.h"
#include "platform/files/OwnedFd.h"

namespace {

// The helper this build made, if any.
#ifdef KIT_DECODE_BUILT_HELPER
constexpr const char* kBuiltHelper = KIT_DECODE_BUILT_HELPER;
#else
constexpr const char* kBuiltHelper = nullptr;
#endif

// The helper set by kitSetDecodeHelper, else the one this build made, else kit-decode beside
// this program.
HelperProgramChoice helperChoice(kBuiltHelper, "kit-decode");

bool fail(KitImage& image, std::string text) {
    image.SetLastError(std::move(text));
    return false;
}

// What the helper is asked: the format, the image's record (codec options, frame) without
// the raw-scan record, an escape of -1 (keep what was read), the limits in force.
KitDecodeRequest requestFor(const KitImage& image, uint32_t imageType) {
    KitDecodeRequest request;
    request.imageType = imageType;
    request.keepPartial = image.GetEscape() == -1;
    request.limits = kitDecodeLimits();
    request.info = image.GetInfo();
    request.info.rawScan = RawScanState();
    return request;
}

// The words for a helper that ended without a result.
std::string endWords(const KitHelperRun& run) {
    switch (run.end) {
        case KitHelperRun::End::TimedOut:
            return kitDecodeWallWords(run.limits.wallSeconds());
        case KitHelperRun::End::Stalled:
            return kitDecodeStallWords(run.limits.stallSeconds());
        case KitHelperRun::End::OverMemory:
            return kitDecodeMemoryWords(run.limits.memoryBytes());
        case KitHelperRun::End::OverCpu:
            return kitDecodeTimeWords(run.limits.cpuSeconds());
        case KitHelperRun::End::TooManyThreads:
            return kitDecodeThreadWords(run.mostThreads);
        case KitHelperRun::End::Signalled:
            // The CPU-time timer and the soft limit send SIGXCPU; the hard limit, SIGKILL.
            if (run.status == SIGXCPU ||
                (run.status == SIGKILL && run.cpuSeconds >= run.limits.cpuSeconds())) {
                return kitDecodeTimeWords(run.limits.cpuSeconds());
            }
            return kitDecodeSignalWords(run.status);
        default:
            return "the decoder failed (exit status " + std::to_string(run.status) + ")";
    }
}

// Takes the helper's result into `image`, as an in-process decode would: on success the
// picture and its record (the raw-scan record stays), on a refusal the frame count and the text.
bool takeResult(KitImage& image, int memoryFd, const KitHelperRun& run) {
    KitImage picture;
    KitDecodeOutcome outcome = KitDecodeOutcome::Refused;
    std::string error;
    if (!kitReadDecodeResult(memoryFd, outcome, picture, error)) {
        return fail(image, error);
    }
    if (outcome == KitDecodeOutcome::OutOfMemory) {
        return fail(image, kitDecodeMemoryWords(run.limits.memoryBytes()));
    }
    if (outcome == KitDecodeOutcome::Refused) {
        image.SetNumFrames(picture.GetNumFrames());
        const std::string& text = picture.GetInfo().lastError;
        return fail(image, text.empty() ? "cannot decode image" : text);
    }
    picture.GetInfo().rawScan = std::move(image.GetRawScan());
    image.Transfer(picture);
    return true;
}

// At the first decode of the process (a child forked from it is a process of its own), on
// standard error, what the system offers no confinement for (KitDecodeConfine.h), as kit-decode
// itself finds: never a stand-in set in its place, which need not know how to try. The line is
// this program's own, begun with its name: the helper's words relayed begin "kit-decode[helper]: "
// and the relay's own "kit-decode: ".
void sayOnceWhatIsNotConfined() {
    static std::atomic<pid_t> saidIn{0};
    const pid_t self = ::getpid();
    pid_t before = saidIn.load();
    if (before == self || !saidIn.compare_exchange_strong(before, self)) {
        return;
    }
    const std::string words =
        kitDecodeUnconfinedWords(helperProgramPath(kBuiltHelper, "kit-decode"));
    if (!words.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, words.c_str());
    }
}

}  // namespace

void kitSetDecodeHelper(const std::string& path) {
    helperChoice.set(path);
}

bool kitDecodeOutside(KitImage& image, const std::string& path, uint32_t imageType) {
    image.GetRawScan().fileName = path;
    if (image.GetEscape() > 0) {
        return fail(image, "Cancelled");
    }
    const OwnedFd file(openRegularFile(path.c_str(), O_RDONLY));
    if (file.get() < 0) {
        return fail(image, regularFileErrorText(errno));
    }
    const KitDecodeTurn turn(image);
    if (!turn.taken()) {
        return fail(image, "Cancelled");
    }
    const OwnedFd memory(::memfd_create("kit-decode", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (memory.get() < 0) {
        return fail(image, std::string("cannot make memory for the decoder: ") + std::strerror(errno));
    }
    const KitDecodeRequest request = requestFor(image, imageType);
    if (!kitWriteDecodeRequest(memory.get(), request)) {
        return fail(image, std::string("cannot write the decoder's request: ") + std::strerror(errno));
    }
    const std::string helper = helperChoice.path();
    sayOnceWhatIsNotConfined();
    const KitHelperRun run = [&] {
        const KitUnreadableWhileDecoding unreadable;
        return kitRunDecodeHelper(helper, file.get(), memory.get(), request.limits,
                                  request.imageType, image);
    }();
    switch (run.end) {
        case KitHelperRun::End::NotStarted:
            return fail(image, "cannot start the decoder " + helper + ": " + run.startError);
        case KitHelperRun::End::Cancelled:
            return fail(image, "Cancelled");
        case KitHelperRun::End::Exited:
            if (run.status == 0 && run.done) {
                return takeResult(image, memory.get(), run);
            }
            [[fallthrough]];
        default:
            return fail(image, endWords(run));
    }
}
