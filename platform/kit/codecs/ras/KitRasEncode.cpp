// Sun raster writer (type 1): a black-and-white image as 1 bit without a map (a set bit is
// black), other palettes as 8 bits with a colour map, 24-bit pictures as B, G, R.
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/ras/KitRasFormat.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

bool kitEncodeRAS(KitImage& image, KitFile& file) {
    const bool mono = kitcodec::isBlackAndWhite(image);
    // Palette images that are not black and white keep a colour map; anything above 8 bits is
    // written at 24.
    const bool mapped = !mono && image.GetBpp() <= 8;
    ras::Header h;
    h.width = image.GetWidth();
    h.height = image.GetHeight();
    h.depth = mono ? 1 : mapped ? 8 : 24;
    h.type = ras::kStandard;
    h.mapType = mapped ? ras::kRgbMap : ras::kNoMap;
    // A 4-bit image gives 16 entries, so 48 map bytes: one byte each for red, green and blue.
    const uint32_t colors = mapped ? 1u << image.GetBpp() : 0;
    h.mapLength = colors * 3;
    // Rows are padded to 16 bits: 10 pixels take 2 bytes at depth 1 and 30 bytes at depth 24.
    h.length = uint32_t(h.rowBytes() * h.height);
    std::vector<uint8_t> out;
    // Eight big-endian words make the 32-byte header.
    for (uint32_t v :
         {ras::kMagic, h.width, h.height, h.depth, h.length, h.type, h.mapType, h.mapLength}) {
        kitcodec::putBe32(out, v);
    }
    for (int channel = 2; channel >= 0; --channel) {  // all reds, then greens, then blues
        for (uint32_t i = 0; i < colors; ++i) {
            const KitRGBQuad c = image.GetPaletteColor(uint8_t(i));
            out.push_back(channel == 2 ? c.red : channel == 1 ? c.green : c.blue);
        }
    }
    // For mono images, entry 0 counts as black when its red is 0, otherwise entry 1; pixels with
    // that index get a set bit.
    const uint8_t black = mono && image.GetPaletteColor(0).red == 0 ? 0 : 1;
    std::vector<uint8_t> pixels(size_t(h.width) * 3), row(h.rowBytes());
    for (uint32_t y = 0; y < h.height; ++y) {
        // Cleared for every row because a mono row only ORs bits in, and the padding bytes must
        // stay zero.
        std::fill(row.begin(), row.end(), 0);
        if (h.depth == 24) {
            kitcodec::getColorRow(image, y, row.data(), 3);
        } else {
            kitcodec::getIndexRow(image, y, pixels.data());
            for (uint32_t x = 0; x < h.width; ++x) {
                if (!mono) {
                    row[x] = pixels[x];
                } else if (pixels[x] == black) {
                    // The leftmost pixel goes in the high bit: x 10 sets 0x20 in byte 1.
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
                }
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return kitcodec::writeAll(image, file, out, "RAS");
}
