// TGA writer: uncompressed, bottom-left origin, with the 2.0 footer. An 8-bit grey ramp is a grey
// image (type 3), other palettes a colour-mapped image (type 1, 1 and 4 bits widened to 8),
// 24-bit pictures true colour (type 2), 32 bits when there is an alpha plane.
#include <cstring>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/tga/KitTgaFormat.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

std::vector<uint8_t> makeHeader(const KitImage& image, uint8_t type, uint32_t mapLength,
                                uint8_t pixelBits, bool alpha) {
    std::vector<uint8_t> out = {0, uint8_t(mapLength > 0 ? 1 : 0), type};
    kitcodec::putLe16(out, 0);
    kitcodec::putLe16(out, mapLength);
    out.push_back(mapLength > 0 ? 24 : 0);
    kitcodec::putLe16(out, 0);
    kitcodec::putLe16(out, 0);
    kitcodec::putLe16(out, image.GetWidth());
    kitcodec::putLe16(out, image.GetHeight());
    out.push_back(pixelBits);
    out.push_back(alpha ? 8 : 0);  // bottom-left origin
    return out;
}

}  // namespace

bool kitEncodeTGA(KitImage& image, KitFile& file) {
    if (image.GetWidth() > 65535 || image.GetHeight() > 65535) {
        return kitcodec::fail(image, "TGA", "the image is too large for a TGA file");
    }
    const bool indexed = image.GetBpp() <= 8;
    const bool grey = kitcodec::isGreyRamp(image);
    const bool alpha = !indexed && image.AlphaIsValid();
    const uint32_t mapLength = indexed && !grey ? 1u << image.GetBpp() : 0;
    const uint8_t type = !indexed ? tga::kTrueColor : grey ? tga::kGrey : tga::kMapped;
    const uint8_t pixelBits = indexed ? 8 : alpha ? 32 : 24;
    std::vector<uint8_t> out = makeHeader(image, type, mapLength, pixelBits, alpha);
    for (uint32_t i = 0; i < mapLength; ++i) {
        const KitRGBQuad c = image.GetPaletteColor(uint8_t(i));
        out.insert(out.end(), {c.blue, c.green, c.red});
    }
    const uint32_t width = image.GetWidth(), height = image.GetHeight();
    const uint32_t channels = indexed ? 1 : pixelBits / 8;
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t r = 0; r < height; ++r) {
        const uint32_t topRow = height - 1 - r;  // bottom row first
        if (indexed) {
            kitcodec::getIndexRow(image, topRow, row.data());
        } else {
            kitcodec::getColorRow(image, topRow, row.data(), channels);
        }
        out.insert(out.end(), row.begin(), row.begin() + size_t(width) * channels);
    }
    kitcodec::putLe32(out, 0);  // no extension area
    kitcodec::putLe32(out, 0);  // no developer directory
    out.insert(out.end(), tga::kSignature, tga::kSignature + sizeof tga::kSignature);
    return kitcodec::writeAll(image, file, out, "TGA");
}
