#include "RawScanState.h"

#include <new>

RawSampleBuffer makeRawSampleBuffer(size_t sampleCount) {
    uint16_t* raw = new (std::nothrow) uint16_t[sampleCount == 0 ? 1 : sampleCount]();
    return RawSampleBuffer(raw);
}
