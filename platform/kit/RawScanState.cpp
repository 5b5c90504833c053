#include "RawScanState.h"

#include "LargeBlock.h"

namespace {

// Sample buffers are filled once in order (read, turned, reloaded) and walked row after row:
// ordinary pages fault in faster than huge ones, which a busy system must first gather.
constexpr bool kSampleHugePages = false;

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
