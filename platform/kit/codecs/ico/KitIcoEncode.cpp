// Icon writer: one bitmap-style entry up to 256 × 256. 1, 4, 8 and 24-bit images keep their depth
// with the AND mask from the transparent index; an image with an alpha plane becomes 32 bits
// (its alpha below 128 also sets the mask).
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/ico/KitIcoFormat.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

// A pixel is transparent below alpha 128 when the image has an alpha plane. Without one, only
// images of at most 8 bits with a transparent index set can be transparent, where the pixel's
// index equals that index. A 24-bit image without alpha never sets the mask.
bool transparentAt(const KitImage& image, int32_t x, int32_t y) {
    if (image.AlphaIsValid())
        return image.AlphaGet(x, y) < 128;
    return image.GetBpp() <= 8 && image.GetTransIndex() >= 0 &&
           image.GetPixelIndex(x, y) == image.GetTransIndex();
}

// Writes the 40-byte info header. The height counts the colour rows and the AND mask rows
// together, so a 32-high icon writes 64. Compression and resolution are written as 0.
void putInfoHeader(std::vector<uint8_t>& out, const KitImage& image, uint32_t bits, uint32_t colors,
                   uint32_t imageBytes) {
    kitcodec::putLe32(out, ico::kInfoHeaderSize);
    kitcodec::putLe32(out, image.GetWidth());
    kitcodec::putLe32(out, image.GetHeight() * 2);
    kitcodec::putLe16(out, 1);
    kitcodec::putLe16(out, bits);
    kitcodec::putLe32(out, 0);
    kitcodec::putLe32(out, imageBytes);
    kitcodec::putLe32(out, 0);
    kitcodec::putLe32(out, 0);
    kitcodec::putLe32(out, colors);
    kitcodec::putLe32(out, 0);
}

}  // namespace

// Writes, in order, the 6-byte header, one directory entry, the info header, the palette, the
// colour rows and the AND mask rows. The entry's byte count and offset must agree with what
// follows.
bool kitEncodeICO(KitImage& image, KitFile& file) {
    const uint32_t width = image.GetWidth(), height = image.GetHeight();
    if (width > ico::kMaxSide || height > ico::kMaxSide) {
        return kitcodec::fail(image, "ICO",
                              "the image is larger than 256 × 256; an icon cannot hold it");
    }
    const uint32_t bits = image.AlphaIsValid() ? 32 : image.GetBpp();
    // Palette images carry 2^bits entries, so 4 bits gives 16 and 8 bits gives 256; 24 and 32 bits
    // carry none.
    const uint32_t colors = bits <= 8 ? 1u << bits : 0;
    // Rows are padded to 4 bytes. For example, width 20 at 4 bits gives (80+31)/32*4 = 12 bytes,
    // the mask gives 4, and a height of 20 gives (12+4)*20 = 320 image bytes.
    const uint64_t xorStride = ico::stride(width, bits), andStride = ico::stride(width, 1);
    const auto imageBytes = uint32_t((xorStride + andStride) * height);
    const uint32_t entryBytes = ico::kInfoHeaderSize + colors * 4 + imageBytes;
    std::vector<uint8_t> out;
    // Header: reserved 0, resource type icon, one entry.
    for (uint32_t v : {0u, uint32_t(ico::kIcon), 1u})
        kitcodec::putLe16(out, v);
    // A side of 256 is stored as 0 by the modulo, and so is a count of 256 colours.
    out.insert(out.end(), {uint8_t(width % 256), uint8_t(height % 256),
                           uint8_t(colors < 256 ? colors : 0), 0});
    kitcodec::putLe16(out, 1);
    kitcodec::putLe16(out, bits);
    kitcodec::putLe32(out, entryBytes);
    // The single entry's data starts right after the header and that entry, at byte 22.
    kitcodec::putLe32(out, ico::kHeaderSize + ico::kEntrySize);
    putInfoHeader(out, image, bits, colors, imageBytes);
    for (uint32_t i = 0; i < colors; ++i) {
        const KitRGBQuad c = image.GetPaletteColor(uint8_t(i));
        // Palette entries go out as blue, green, red and a zero byte.
        out.insert(out.end(), {c.blue, c.green, c.red, 0});
    }
    for (uint32_t y = 0; y < height; ++y) {  // bottom-up, as the bitmap
        const uint8_t* row = image.GetBits(y);
        // Pixels are read as 3 bytes each and gain the alpha byte. A row of 4*width bytes needs no
        // padding.
        if (bits == 32) {
            for (uint32_t x = 0; x < width; ++x)
                out.insert(out.end(), {row[3 * x], row[3 * x + 1], row[3 * x + 2],
                                       image.AlphaGet(int32_t(x), int32_t(y))});
        } else {
            out.insert(out.end(), row, row + xorStride);
        }
    }
    for (uint32_t y = 0; y < height; ++y) {
        // Each mask row starts zeroed, so padding bits stay opaque. Bit 0x80 of the first byte is
        // x = 0; for example, x = 10 sets 0x20 in byte 1.
        std::vector<uint8_t> mask(andStride, 0);
        for (uint32_t x = 0; x < width; ++x)
            if (transparentAt(image, int32_t(x), int32_t(y)))
                mask[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return kitcodec::writeAll(image, file, out, "ICO");
}
