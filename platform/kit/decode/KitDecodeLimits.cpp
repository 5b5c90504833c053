/*
 * Keeps the process-wide decode limits behind a lock and works out from them the memory cap, how
 * many helpers may run at once, and the limits of one decode, which grow as pictures are
 * announced. KitDecodeLimitsInForce starts from the file's size and format. notePicture raises the
 * largest picture seen, and memoryBytes, cpuSeconds and wallSeconds recompute from it on each
 * call. The refusal texts built here begin with the prefixes that kitDecodeEndedAtLimit tests, so
 * a change to one wording needs the same change in the other.
 */
#include "platform/kit/decode/KitDecodeLimits.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/files/ForkSafeMutex.h"
#include "platform/kit/KitImage.h"
#include "platform/parallel/RowBands.h"

namespace {

// Every read and write of currentLimits takes this lock, so kitDecodeLimits always returns a whole
// copy even while another thread sets new limits.
ForkSafeMutex limitsLock;
KitDecodeLimits currentLimits;  // guarded by limitsLock

// What the sanitizers cost in CPU time: the sanitizer build's helper took 1.6 to 3.4 times the
// release build's on the same ordinary files (the figures are beside the memory watch in
// KitDecodeSpawn.cpp).
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizerCost = 4.0;
#else
constexpr double kSanitizerCost = 1.0;
#endif

// The ceiling of the memory cap when memoryCapBytes is 0.
constexpr uint64_t kFixedCap = uint64_t{4} << 30;

// The helper's threads besides the kit's workers: its main thread, which reports progress, its
// decoder's, and room for the few a decoder or the sanitizers' runtime starts.
constexpr int kFewThreads = 8;

uint64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        // When sysconf cannot tell, memory counts as 8 GiB, so half of it is exactly kFixedCap.
        return kFixedCap * 2;
    }
    return uint64_t(pages) * uint64_t(pageSize);
}

// Seconds rounded: whole from 10 on, else to a tenth, at least 0.1 ("0.2", "1.5", "3", "12").
std::string secondsText(double seconds) {
    // Example: 0.04 rounds to 0.0 and is raised to 0.1, 1.46 becomes 1.5, and 12.4 becomes 12.
    const double shown =
        seconds >= 10 ? std::round(seconds) : std::max(0.1, std::round(seconds * 10) / 10);
    char text[32];
    // A whole value prints without a decimal point: 3.0 as "3", 1.5 as "1.5".
    std::snprintf(text, sizeof text, shown == std::floor(shown) ? "%.0f" : "%.1f", shown);
    return text;
}

}  // namespace

KitDecodeLimits kitDecodeLimits() {
    std::lock_guard<ForkSafeMutex> guard(limitsLock);
    return currentLimits;
}

void kitSetDecodeLimits(const KitDecodeLimits& limits) {
    std::lock_guard<ForkSafeMutex> guard(limitsLock);
    currentLimits = limits;
}

uint64_t kitDecodeMemoryCap(const KitDecodeLimits& limits) {
    if (limits.memoryCapBytes != 0) {
        return limits.memoryCapBytes;
    }
    // Example: with no cap set on a 6 GiB machine, min(4 GiB, 3 GiB) gives 3 GiB.
    return std::min(kFixedCap, physicalMemory() / 2);
}

bool kitDecodeReaderHoldsFile(uint32_t imageType) {
    switch (imageType) {
        case KIT_FORMAT_UNKNOWN:
        case KIT_FORMAT_WMF:
        case KIT_FORMAT_ICO:
        case KIT_FORMAT_PGX:
            return true;
        default:
            return false;
    }
}

int kitDecodesAtOnce() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // If the affinity cannot be read, one core is counted.
    const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
    // Example: on a 16 GiB machine with a 4 GiB cap, 4 fit; with 8 usable cores, 4 run at once.
    // The clamp keeps at least one even when memory holds less than one cap.
    const uint64_t fit = physicalMemory() / std::max<uint64_t>(kitDecodeMemoryCap(kitDecodeLimits()), 1);
    return int(std::clamp<uint64_t>(fit, 1, uint64_t(std::max(usable, 1))));
}

KitDecodeLimitsInForce::KitDecodeLimitsInForce(const KitDecodeLimits& limits, uint64_t fileBytes,
                                               uint32_t imageType)
    : limits_(limits),
      cap_(kitDecodeMemoryCap(limits)),
      fileSeconds_(limits.cpuNanosPerFileByte * 1e-9 * double(fileBytes)),
      heldFileBytes_(kitDecodeReaderHoldsFile(imageType) ? fileBytes : 0) {}

bool KitDecodeLimitsInForce::notePicture(uint64_t width, uint64_t height, uint32_t bitsPerPixel) {
    // A picture beyond the kit's limits is refused before it is made: it counts as the largest
    // the kit allows. Below 8 bits a pixel still costs decoders about a byte.
    const uint64_t pixels = width != 0 && height > KitImage::kMaxPixels / width
                                ? KitImage::kMaxPixels
                                : std::min(width * height, KitImage::kMaxPixels);
    // Bits are held to 8..64 before dividing, so a 1-bit picture costs 1 byte a pixel, 24-bit
    // costs 3, and anything above 64 costs 8.
    const uint64_t bytes = pixels * (std::max<uint32_t>(std::min<uint32_t>(bitsPerPixel, 64), 8) / 8);
    // A repeated or smaller picture leaves the limits alone and reports no change.
    if (pixels <= picturePixels_ && bytes <= pictureBytes_) {
        return false;
    }
    // Pixels and bytes are each kept at their own maximum, which may come from different pictures.
    picturePixels_ = std::max(picturePixels_, pixels);
    pictureBytes_ = std::max(pictureBytes_, bytes);
    return true;
}

uint64_t KitDecodeLimitsInForce::memoryBytes() const {
    if (pictureBytes_ == 0) {
        return cap_;
    }
    // Worked in double so that large products cannot overflow. Example: a 1000 x 1000 RGB picture
    // of 3 MB times 8, plus the 256 MiB base, comes to about 280 MB, clipped at the cap.
    const double wanted = limits_.memoryFactor * double(pictureBytes_) +
                          double(limits_.memoryBaseBytes) + double(heldFileBytes_);
    return wanted >= double(cap_) ? cap_ : uint64_t(wanted);
}

double KitDecodeLimitsInForce::cpuSeconds() const {
    // Defaults with a 1-megapixel picture and an empty file: 4 s + 0.25 s = 4.25 s.
    return kSanitizerCost * (limits_.cpuBaseSeconds + fileSeconds_ +
                             limits_.cpuNanosPerPixel * 1e-9 * double(picturePixels_));
}

uint64_t KitDecodeLimitsInForce::cpuBackstopSeconds() const {
    // Example: 4.25 s rounds up to 5, and one more second gives 6.
    return uint64_t(std::ceil(cpuSeconds())) + 1;
}

uint64_t KitDecodeLimitsInForce::cpuHardLimitSeconds() const {
    const double most = kSanitizerCost * (limits_.cpuBaseSeconds + fileSeconds_ +
                                          limits_.cpuNanosPerPixel * 1e-9 *
                                              double(KitImage::kMaxPixels));
    // The max keeps the hard limit no lower than the soft one.
    return std::max<uint64_t>(cpuBackstopSeconds(), uint64_t(std::ceil(most)) + 1);
}

double KitDecodeLimitsInForce::wallSeconds() const {
    // Example: 4.25 s of CPU time times 10 is 42.5 s, under the 60 s floor, so 60 s.
    return std::max(limits_.wallFloorSeconds, limits_.wallFactor * cpuSeconds());
}

std::string kitDecodeMemoryWords(uint64_t limitBytes) {
    // The shift truncates to whole MiB.
    return "decoding needs more than " + std::to_string(limitBytes >> 20) +
           " MB, the most one picture may take here";
}

std::string kitDecodeTimeWords(double seconds) {
    return "decoding took longer than " + secondsText(seconds) + " s";
}

std::string kitDecodeWallWords(double seconds) {
    return "decoding ran past its wall-clock limit of " + secondsText(seconds) + " s";
}

std::string kitDecodeStallWords(double seconds) {
    return "decoding made no progress for " + secondsText(seconds) + " s of wall-clock time";
}

bool kitDecodeEndedAtLimit(const std::string& error) {
    for (const char* start : {"decoding needs more than ", "decoding took longer than ",
                              "decoding ran past its wall-clock limit", "decoding made no progress",
                              "the decoder failed"}) {
        // rfind at position 0 is a prefix test; "the decoder failed" covers the signal and thread
        // texts below.
        if (error.rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

std::string kitDecodeSignalWords(int signal) {
    return "the decoder failed (signal " + std::to_string(signal) + ")";
}

std::string kitDecodeThreadWords(int most) {
    return "the decoder failed (more than " + std::to_string(most) + " threads)";
}

int kitDecodeMostThreads() {
    return kFewThreads + int(workerCountOfANewProcess());
}

int kitDecodeCallerThreadBound() {
    return kitDecodeMostThreads() + kKitDecodeThreadMargin;
}
