/*
 * Fills the defect pixels that are marked pure red in a visible scan. eightBitCopy takes the high
 * bytes into an 8-bit RGB image and a mask while counting marked pixels. DTransportFMM then fills
 * the masked pixels of that image in place, and only those pixels are written back into the 16-bit
 * samples, scaled by 256. Unmarked pixels keep their full 16-bit values, low bytes included.
 */
#include "demo/rawscan/RawInpaint.h"

#include <atomic>
#include <memory>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/fmm/DTransportFMM.h"
#include "inpaint/model/images/RGBImage.h"
#include "demo/rawscan/RawScanError.h"
#include "platform/parallel/RowBands.h"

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
    const size_t width = size_t(s.width);
    // Bands may run at the same time, so each band counts into its own local total and adds it to
    // the atomic once.
    std::atomic<int64_t> marked{0};
    forEachBand(size_t(s.height), 16, [&](size_t begin, size_t end) {
        unsigned char* out = copy.rgb->getData() + begin * width * 3;
        // Not offset by band: the mask is indexed with the global pixel index i.
        unsigned char* mask = copy.mask->getData();
        const uint16_t* in = s.samples.get() + begin * width * 3;
        int64_t found = 0;
        for (size_t i = begin * width; i < end * width; ++i, in += 3, out += 3) {
            out[0] = static_cast<unsigned char>(in[0] >> 8);
            out[1] = static_cast<unsigned char>(in[1] >> 8);
            out[2] = static_cast<unsigned char>(in[2] >> 8);
            if (rawScanPixelIsMarked(in)) {
                // The green and blue high bytes of a marked pixel are already 0, so zeroing red
                // makes it black.
                out[0] = 0;
                mask[i] = 255;
                ++found;
            }
        }
        marked += found;
    });
    copy.marked = marked;
    return copy;
}

}  // namespace

int64_t inpaintRawScan(RawScanState& s) {
    // Infrared and empty records are left alone and report 0 filled pixels.
    if (s.isInfrared || !s.samples || s.width <= 0 || s.height <= 0) {
        return 0;
    }
    EightBitCopy copy;
    try {
        copy = eightBitCopy(s);
    } catch (const std::exception&) {
        throw RawScanError(kNbxNoMemoryTurn);
    }
    // With nothing marked the fill does not run.
    if (copy.marked == 0) {
        return 0;
    }
    // Filled in place: the fill reads its colours from its destination only.
    DTransportFMM fmm(true, true);
    // The filter is expected to return the destination image; any other result is treated as a
    // failure.
    if (fmm.selectedFilter(copy.mask.get(), copy.rgb.get(), copy.rgb.get()) != copy.rgb.get()) {
        throw RawScanError("Inpainting failed");
    }
    const unsigned char* filled = copy.rgb->getData();
    const unsigned char* mask = copy.mask->getData();
    uint16_t* p = s.samples.get();
    const size_t width = size_t(s.width);
    forEachBand(size_t(s.height), 16, [&](size_t begin, size_t end) {
        for (size_t i = begin * width; i < end * width; ++i) {
            if (mask[i] != 0) {
                const unsigned char* c = filled + 3 * i;
                // An 8-bit result of 200 becomes 51200, so a filled channel is at most 255 * 256 =
                // 65280.
                p[3 * i] = static_cast<uint16_t>(c[0] * 256);
                p[3 * i + 1] = static_cast<uint16_t>(c[1] * 256);
                p[3 * i + 2] = static_cast<uint16_t>(c[2] * 256);
            }
        }
    });
    return copy.marked;
}
