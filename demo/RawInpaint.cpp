#include "RawInpaint.h"

#include <memory>

#include "ByteImage.h"
#include "DTransportFMM.h"
#include "RGBImage.h"
#include "RawScanError.h"

namespace {

// The 8-bit picture of the high bytes with every marked pixel black, and the mask of the marked
// pixels (255): what SelectiveValueOp(255, 0, 0, 255) and replace(255, 0, 0, 0, 0, 0) make of
// the high bytes, since a pixel is marked exactly when its high bytes are (255, 0, 0).
struct EightBitCopy {
    std::unique_ptr<RGBImage> rgb;
    std::unique_ptr<ByteImage> mask;
    int64_t marked = 0;
};

EightBitCopy eightBitCopy(const RawScanState& s) {
    EightBitCopy copy;
    copy.rgb = std::make_unique<RGBImage>(s.width, s.height);
    copy.mask = std::make_unique<ByteImage>(s.width, s.height);
    unsigned char* out = copy.rgb->getData();
    unsigned char* mask = copy.mask->getData();
    const uint16_t* in = s.samples.get();
    const size_t pixels = size_t(s.width) * size_t(s.height);
    for (size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
        out[0] = static_cast<unsigned char>(in[0] >> 8);
        out[1] = static_cast<unsigned char>(in[1] >> 8);
        out[2] = static_cast<unsigned char>(in[2] >> 8);
        if (rawScanPixelIsMarked(in)) {
            out[0] = 0;
            mask[i] = 255;
            ++copy.marked;
        }
    }
    return copy;
}

}  // namespace

int64_t inpaintRawScan(RawScanState& s) {
    if (s.isInfrared || !s.samples || s.width <= 0 || s.height <= 0) {
        return 0;
    }
    EightBitCopy copy;
    try {
        copy = eightBitCopy(s);
    } catch (const std::exception&) {
        throw RawScanError(kNbxNoMemoryTurn);
    }
    if (copy.marked == 0) {
        return 0;
    }
    // Filled in place: the fill reads its colours from its destination only.
    DTransportFMM fmm(true, true);
    if (fmm.selectedFilter(copy.mask.get(), copy.rgb.get(), copy.rgb.get()) != copy.rgb.get()) {
        throw RawScanError("Inpainting failed");
    }
    const unsigned char* filled = copy.rgb->getData();
    const unsigned char* mask = copy.mask->getData();
    uint16_t* p = s.samples.get();
    const size_t pixels = size_t(s.width) * size_t(s.height);
    for (size_t i = 0; i < pixels; ++i) {
        if (mask[i] != 0) {
            const unsigned char* c = filled + 3 * i;
            p[3 * i] = static_cast<uint16_t>(c[0] * 256);
            p[3 * i + 1] = static_cast<uint16_t>(c[1] * 256);
            p[3 * i + 2] = static_cast<uint16_t>(c[2] * 256);
        }
    }
    return copy.marked;
}
