#include "platform/kit/RawScanState.h"

#include "platform/files/LargeBlock.h"

namespace {

// Sample buffers take huge pages: measured on the 4000 dpi road (one core, a busy machine), the
// first frame of a process faulted 17 k times instead of 138 k and took 6.3 s of CPU instead of
// 11.1 s; later frames reuse the pool's blocks either way. SUITE_HUGE_PAGES=0 measures without.
constexpr bool kSampleHugePages = true;

RawSampleBuffer own(void* block) {
    if (block == nullptr) {
        return RawSampleBuffer();
    }
    return RawSampleBuffer(static_cast<uint16_t*>(block), LargeBlockDeleter{});
}

}  // namespace

RawSampleBuffer makeRawSampleBuffer(size_t sampleCount) {
    if (sampleCount > SIZE_MAX / sizeof(uint16_t)) {
        return RawSampleBuffer();
    }
    return own(allocateZeroedLargeBlock(sampleCount * sizeof(uint16_t), kSampleHugePages));
}

RawSampleBuffer makeUnfilledRawSampleBuffer(size_t sampleCount) {
    if (sampleCount > SIZE_MAX / sizeof(uint16_t)) {
        return RawSampleBuffer();
    }
    return own(allocateLargeBlock(sampleCount * sizeof(uint16_t), kSampleHugePages));
}
