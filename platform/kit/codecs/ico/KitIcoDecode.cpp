// Icon and cursor reader: every directory entry is a frame. Bitmap-style entries of 1, 4, 8, 24
// and 32 bits get their alpha plane from the AND mask (32 bits: from their own alpha, unless it
// is empty); PNG entries go through the PNG codec. A cursor reads like an icon (no hotspot).
// Writers are loose about the AND mask: a directory may give an entry's size without the mask
// rows' padding (which matters most for narrow entries), or the mask may be left out (the entry
// is then opaque). The colour bitmap must be whole, and a mask that is cut is refused.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/ico/KitIcoFormat.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

using kitcodec::Cursor;
constexpr const char* kFormat = "ICO";

struct Dib {
    uint32_t headerSize = 0, width = 0, height = 0, bits = 0, colors = 0;
};

bool parseDib(KitImage& image, Cursor& in, Dib& d) {
    const uint8_t* b = nullptr;
    if (!in.take(ico::kInfoHeaderSize, b))
        return kitcodec::fail(image, kFormat, "entry is truncated");
    d.headerSize = kitcodec::le32(b);
    const auto width = int32_t(kitcodec::le32(b + 4)), height = int32_t(kitcodec::le32(b + 8));
    d.bits = kitcodec::le16(b + 14);
    const uint32_t compression = kitcodec::le32(b + 16);
    d.colors = kitcodec::le32(b + 32);
    if (d.headerSize < ico::kInfoHeaderSize || d.headerSize > 124 ||
        !in.skip(d.headerSize - ico::kInfoHeaderSize)) {
        return kitcodec::fail(image, kFormat, "bad entry header");
    }
    const uint32_t b0 = d.bits;
    if ((b0 != 1 && b0 != 4 && b0 != 8 && b0 != 24 && b0 != 32) || compression != 0) {
        return kitcodec::fail(image, kFormat,
                              "unsupported entry of " + std::to_string(b0) + " bits");
    }
    if (width <= 0 || height <= 1 ||
        !KitImage::SizeIsSane(uint32_t(width), uint32_t(height) / 2, 32)) {
        return kitcodec::fail(image, kFormat, "bad entry size");
    }
    d.width = uint32_t(width);
    d.height = uint32_t(height) / 2;  // the colour bitmap and the AND mask
    if (d.bits <= 8 && d.colors == 0)
        d.colors = 1u << d.bits;
    if (d.bits > 8)
        d.colors = 0;
    if (d.colors > (d.bits <= 8 ? 1u << d.bits : 0)) {
        return kitcodec::fail(image, kFormat, "bad palette count");
    }
    return true;
}

// Alpha from the AND mask (a set bit is transparent); kept only when something is transparent.
void maskAlpha(KitImage& image, const uint8_t* mask, uint64_t maskStride) {
    const uint32_t width = image.GetWidth(), height = image.GetHeight();
    bool any = false;
    for (uint32_t y = 0; y < height && !any; ++y)
        for (uint32_t x = 0; x < width && !any; ++x)
            any = (mask[y * maskStride + x / 8] >> (7 - x % 8)) & 1;
    if (!any || !image.AlphaCreate())
        return;
    for (uint32_t y = 0; y < height; ++y) {  // bottom-up like the bitmap
        uint8_t* alpha = image.AlphaGetPointer(0, int32_t(y));
        for (uint32_t x = 0; x < width; ++x)
            alpha[x] = ((mask[y * maskStride + x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
    }
}

// A 32-bit entry's own alpha; false when it is all zero (older icons use the mask instead).
bool ownAlpha(KitImage& image, const uint8_t* pixels, uint64_t pixelStride) {
    const uint32_t width = image.GetWidth(), height = image.GetHeight();
    bool any = false;
    for (uint32_t y = 0; y < height && !any; ++y)
        for (uint32_t x = 0; x < width && !any; ++x)
            any = pixels[y * pixelStride + 4 * x + 3] != 0;
    if (!any || !image.AlphaCreate())
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* alpha = image.AlphaGetPointer(0, int32_t(y));
        for (uint32_t x = 0; x < width; ++x)
            alpha[x] = pixels[y * pixelStride + 4 * x + 3];
    }
    return true;
}

// The AND mask after the colour bitmap; `beyond` bytes of the file follow the entry's stated
// end. False when what follows the bitmap is a cut mask.
bool findMask(Cursor& in, size_t beyond, const Dib& d, const uint8_t*& mask) {
    const uint64_t bytes = ico::stride(d.width, 1) * d.height;
    const uint64_t left = in.left();
    mask = nullptr;
    if (left >= bytes || (left > 0 && left + beyond >= bytes)) {
        // Whole in the entry, or begun in it and going on past the size the directory gives
        // (a size counted without the rows' padding).
        mask = in.here();
    }
    // No mask at all leaves the entry opaque; some 32-bit entries leave it out (or cut it).
    return mask != nullptr || left == 0 || d.bits == 32;
}

bool decodeDibEntry(KitImage& image, Cursor in, size_t beyond) {
    Dib d;
    if (!parseDib(image, in, d))
        return false;
    const uint64_t xorStride = ico::stride(d.width, d.bits), andStride = ico::stride(d.width, 1);
    const uint8_t *table = nullptr, *pixels = nullptr, *mask = nullptr;
    if (!in.take(size_t(d.colors) * 4, table) || !in.take(size_t(xorStride * d.height), pixels) ||
        !findMask(in, beyond, d, mask)) {
        return kitcodec::fail(image, kFormat, "entry is truncated");
    }
    if (d.bits <= 8) {
        std::vector<KitRGBQuad> palette(d.colors);
        for (uint32_t i = 0; i < d.colors; ++i)
            palette[i] = KitRGBQuad{table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
        if (!kitcodec::createIndexed(image, d.width, d.height, d.bits, palette.data(), d.colors,
                                     KIT_FORMAT_ICO))
            return false;
    } else if (image.Create(d.width, d.height, 24, KIT_FORMAT_ICO) == nullptr) {
        return false;
    }
    for (uint32_t y = 0; y < d.height; ++y) {  // both are bottom-up
        const uint8_t* src = pixels + y * xorStride;
        uint8_t* dst = image.GetBits(y);
        if (d.bits == 32) {
            for (uint32_t x = 0; x < d.width; ++x)
                std::memcpy(dst + 3 * x, src + 4 * x, 3);
        } else {
            std::memcpy(dst, src, size_t(std::min<uint64_t>(xorStride, image.GetEffWidth())));
        }
    }
    if (!(d.bits == 32 && ownAlpha(image, pixels, xorStride)) && mask != nullptr) {
        maskAlpha(image, mask, andStride);
    }
    return true;
}

bool decodePngEntry(KitImage& image, const uint8_t* data, size_t size) {
    KitMemFile png(data, size);
    KitImage entry(KIT_FORMAT_PNG);
    if (!kitDecodePNG(entry, png)) {
        return kitcodec::fail(image, kFormat, std::string("PNG entry: ") + entry.GetLastError());
    }
    // Keep this image's record (frame, frame count, options); take the entry's bitmap.
    const KitImageInfo info = image.GetInfo();
    const int32_t transIndex = entry.GetTransIndex();
    image.Transfer(entry);
    image.GetInfo() = info;
    image.SetTransIndex(transIndex);
    return true;
}

}  // namespace

bool kitDecodeICO(KitImage& image, KitFile& file) {
    uint8_t head[ico::kHeaderSize];
    if (!file.ReadExact(head, sizeof head) || kitcodec::le16(head) != 0 ||
        (kitcodec::le16(head + 2) != ico::kIcon && kitcodec::le16(head + 2) != ico::kCursor) ||
        kitcodec::le16(head + 4) == 0) {
        return kitcodec::fail(image, kFormat, "not an icon or cursor file");
    }
    const uint32_t listed = kitcodec::le16(head + 4);
    const uint32_t count = std::min(listed, ico::kMaxEntries);
    std::vector<uint8_t> bytes(head, head + sizeof head), rest;
    if (!kitcodec::readRest(file, rest))
        return kitcodec::fail(image, kFormat, "cannot read the file");
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    const uint64_t directoryEnd = ico::kHeaderSize + uint64_t(listed) * ico::kEntrySize;
    if (directoryEnd > bytes.size())
        return kitcodec::fail(image, kFormat, "directory is truncated");
    image.SetNumFrames(int32_t(count));
    const int32_t frame = image.GetFrame();
    if (frame < 0 || uint32_t(frame) >= count) {
        return kitcodec::fail(image, kFormat,
                              "frame " + std::to_string(frame) + " is out of range");
    }
    const uint8_t* entry = &bytes[ico::kHeaderSize + size_t(frame) * ico::kEntrySize];
    const uint64_t size = kitcodec::le32(entry + 8), offset = kitcodec::le32(entry + 12);
    if (offset < directoryEnd || offset + size > bytes.size() || size < 8) {
        return kitcodec::fail(image, kFormat, "entry lies outside the file");
    }
    const uint8_t* data = &bytes[size_t(offset)];
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool ok = std::memcmp(data, kPngSignature, 8) == 0
                        ? decodePngEntry(image, data, size_t(size))
                        : decodeDibEntry(image, Cursor(data, size_t(size)),
                                         bytes.size() - size_t(offset + size));
    image.SetNumFrames(int32_t(count));
    image.SetType(KIT_FORMAT_ICO);
    if (listed > count) {
        image.SetNotice("ICO: the file lists " + std::to_string(listed) +
                        " images; only the first " + std::to_string(count) + " are read");
    }
    return ok;
}
