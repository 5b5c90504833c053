#include "RawInpaint.h"

#include <memory>

#include "DTransportFMM.h"
#include "RGBImage.h"
#include "RawScanError.h"
#include "SelectiveValueOp.h"

namespace {

// The 8-bit picture of the high bytes, with every marked pixel exactly (255, 0, 0).
std::unique_ptr<RGBImage> eightBitCopy(const RawScanState& s, int64_t& marked) {
    auto image = std::make_unique<RGBImage>(s.width, s.height);
    unsigned char* out = image->getData();
    const uint16_t* in = s.samples.get();
    const size_t pixels = size_t(s.width) * size_t(s.height);
    marked = 0;
    for (size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
        if (rawScanPixelIsMarked(in)) {
            out[0] = 255;
            out[1] = out[2] = 0;
            ++marked;
        } else {
            out[0] = static_cast<unsigned char>(in[0] >> 8);
            out[1] = static_cast<unsigned char>(in[1] >> 8);
            out[2] = static_cast<unsigned char>(in[2] >> 8);
        }
    }
    return image;
}

}  // namespace

int64_t inpaintRawScan(RawScanState& s) {
    if (s.isInfrared || !s.samples || s.width <= 0 || s.height <= 0) {
        return 0;
    }
    int64_t marked = 0;
    std::unique_ptr<RGBImage> rgb;
    try {
        rgb = eightBitCopy(s, marked);
    } catch (const std::exception&) {
        throw RawScanError(kNbxNoMemoryTurn);
    }
    if (marked == 0) {
        return 0;
    }
    SelectiveValueOp select(255, 0, 0, 255);
    std::unique_ptr<AnImage> mask(select.filter(rgb.get(), nullptr));
    rgb->replace(255, 0, 0, 0, 0, 0);
    std::unique_ptr<DTransportFMM> fmm = std::make_unique<DTransportFMM>(true, true);
    std::unique_ptr<AnImage> result(fmm->selectedFilter(mask.get(), rgb.get(), nullptr));
    if (!mask || !result) {
        throw RawScanError("Inpainting failed");
    }
    uint16_t* p = s.samples.get();
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x, p += 3) {
            if (rawScanPixelIsMarked(p)) {
                p[0] = static_cast<uint16_t>(result->getRed(x, y) * 256);
                p[1] = static_cast<uint16_t>(result->getGreen(x, y) * 256);
                p[2] = static_cast<uint16_t>(result->getBlue(x, y) * 256);
            }
        }
    }
    return marked;
}
