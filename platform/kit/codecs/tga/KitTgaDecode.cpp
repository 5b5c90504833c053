// TGA reader: colour-mapped, true-colour and grey images, plain or run-length coded; 8, 15, 16,
// 24 and 32 bits, and grey with alpha (8 + 8 bits); colour maps of 15 to 32-bit entries; either
// origin. TGA files carry no
// signature, so every header field is checked against the file before anything is decoded.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/tga/KitTgaFormat.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

using kitcodec::FileCursor;
using tga::Header;
constexpr const char* kFormat = "TGA";

Header parseHeader(const uint8_t* b) {
    Header h;
    h.idLength = b[0];
    h.mapType = b[1];
    h.imageType = b[2];
    h.mapFirst = kitcodec::le16(b + 3);
    h.mapLength = kitcodec::le16(b + 5);
    h.mapEntryBits = b[7];
    h.width = kitcodec::le16(b + 12);
    h.height = kitcodec::le16(b + 14);
    h.pixelBits = b[16];
    h.descriptor = b[17];
    return h;
}

bool depthFits(const Header& h) {
    switch (h.baseType()) {
        case tga::kMapped:
            return h.pixelBits == 8 && h.mapType == 1;
        case tga::kTrueColor:
            return h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32;
        case tga::kGrey:
            return h.pixelBits == 8 || h.pixelBits == 16;  // grey, or grey and alpha
        default:
            return false;
    }
}

bool mapFits(const Header& h) {
    if (h.mapType == 0) {
        return h.mapLength == 0 && h.mapFirst == 0;
    }
    const uint8_t e = h.mapEntryBits;
    return h.mapType == 1 && h.mapLength > 0 && (e == 15 || e == 16 || e == 24 || e == 32);
}

// Checks every field against the file of `fileSize` bytes (from the header on).
bool headerFits(const Header& h, uint64_t fileSize) {
    const uint8_t type = h.imageType;
    const bool knownType = (type >= 1 && type <= 3) || (type >= 9 && type <= 11);
    if (!knownType || !mapFits(h) || !depthFits(h) || (h.descriptor & tga::kReservedBits) != 0 ||
        (h.descriptor & tga::kAttributeBits) > 8 || h.width == 0 || h.height == 0) {
        return false;
    }
    uint64_t need = tga::kHeaderSize + h.idLength + h.mapBytes();
    const uint64_t pixels = uint64_t(h.width) * h.height;
    // A run-length packet (a count byte and at least one value) covers at most 128 pixels.
    need += h.rle() ? (pixels + 127) / 128 * (1 + h.pixelBytes()) : pixels * h.pixelBytes();
    return need <= fileSize;
}

// A 15/16-bit value A RRRRR GGGGG BBBBB as B, G, R, A with 5-bit fields widened.
void unpack16(uint16_t v, uint8_t* out) {
    auto widen = [](uint32_t f) { return static_cast<uint8_t>((f << 3) | (f >> 2)); };
    out[0] = widen(v & 31);
    out[1] = widen((v >> 5) & 31);
    out[2] = widen((v >> 10) & 31);
    out[3] = (v & 0x8000) ? 255 : 0;
}

// One stored value of `bytes` bytes as B, G, R, A.
void unpackColor(const uint8_t* p, uint32_t bytes, uint8_t* out) {
    if (bytes == 2) {
        unpack16(kitcodec::le16(p), out);
    } else {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = bytes == 4 ? p[3] : 255;
    }
}

bool readColorMap(FileCursor& in, const Header& h, std::vector<KitRGBQuad>& map) {
    const uint32_t entryBytes = (h.mapEntryBits + 7) / 8;
    const uint8_t* p = nullptr;
    if (!in.take(h.mapBytes(), p)) {
        return false;
    }
    map.resize(h.mapLength);
    for (uint32_t i = 0; i < h.mapLength; ++i, p += entryBytes) {
        uint8_t c[4];
        unpackColor(p, entryBytes, c);
        map[i] = KitRGBQuad{c[0], c[1], c[2], 0};
    }
    return true;
}

// The stored pixels, width × height values of pixelBytes each, in file order.
bool readPixels(FileCursor& in, const Header& h, std::vector<uint8_t>& pixels) {
    const uint32_t size = h.pixelBytes();
    const size_t total = size_t(h.width) * h.height * size;
    pixels.resize(total);
    if (!h.rle()) {
        return in.read(pixels.data(), total);
    }
    size_t out = 0;
    while (out < total) {
        uint8_t packet = 0;
        const uint8_t* p = nullptr;
        if (!in.byte(packet))
            return false;
        const size_t count = size_t(packet & 0x7F) + 1;
        if (out + count * size > total)
            return false;  // a run past the picture
        if (packet & 0x80) {
            if (!in.take(size, p))
                return false;
            for (size_t k = 0; k < count; ++k, out += size)
                std::copy(p, p + size, &pixels[out]);
        } else {
            if (!in.take(count * size, p))
                return false;
            std::copy(p, p + count * size, &pixels[out]);
            out += count * size;
        }
    }
    return true;
}

// Grey pixels of two bytes: the grey level, then the alpha when the descriptor counts alpha bits.
bool greyAlpha(const Header& h) {
    return h.baseType() == tga::kGrey && h.pixelBits == 16 &&
           (h.descriptor & tga::kAttributeBits) != 0;
}

bool create(KitImage& image, const Header& h, const std::vector<KitRGBQuad>& map) {
    if (h.baseType() == tga::kMapped) {
        // Pixel value v names map entry v - mapFirst; the palette is indexed by v itself.
        std::vector<KitRGBQuad> palette(256);
        for (uint32_t v = h.mapFirst; v < 256 && v - h.mapFirst < map.size(); ++v) {
            palette[v] = map[v - h.mapFirst];
        }
        return kitcodec::createIndexed(image, h.width, h.height, 8, palette.data(), 256,
                                       KIT_FORMAT_TGA);
    }
    if (h.baseType() == tga::kGrey) {
        return image.Create(h.width, h.height, 8, KIT_FORMAT_TGA) != nullptr &&
               (!greyAlpha(h) || image.AlphaCreate());
    }
    if (image.Create(h.width, h.height, 24, KIT_FORMAT_TGA) == nullptr)
        return false;
    const bool alpha =
        (h.descriptor & tga::kAttributeBits) != 0 && (h.pixelBits == 32 || h.pixelBits == 16);
    return !alpha || image.AlphaCreate();
}

// Moves the stored pixels into the bitmap, honouring the origin; false on a bad map index.
bool store(KitImage& image, const Header& h, const std::vector<uint8_t>& pixels, size_t mapSize) {
    const uint32_t size = h.pixelBytes();
    const bool topDown = (h.descriptor & tga::kTopDown) != 0;
    const bool mirrored = (h.descriptor & tga::kRightToLeft) != 0;
    const bool color = h.baseType() == tga::kTrueColor;
    const bool alpha = greyAlpha(h);
    std::vector<uint8_t> row(size_t(h.width) * 4);
    std::vector<uint8_t> alphaRow(alpha ? h.width : 0);
    for (uint32_t r = 0; r < h.height; ++r) {
        const uint8_t* src = &pixels[size_t(r) * h.width * size];
        for (uint32_t i = 0; i < h.width; ++i, src += size) {
            const uint32_t x = mirrored ? h.width - 1 - i : i;
            if (color) {
                unpackColor(src, size, &row[size_t(x) * 4]);
            } else if (h.baseType() == tga::kMapped &&
                       (src[0] < h.mapFirst || size_t(src[0] - h.mapFirst) >= mapSize)) {
                return false;
            } else {
                row[x] = src[0];
                if (alpha) {
                    alphaRow[x] = src[1];
                }
            }
        }
        const uint32_t topRow = topDown ? r : h.height - 1 - r;
        if (color) {
            kitcodec::putColorRow(image, topRow, row.data(), 4);
        } else {
            kitcodec::putIndexRow(image, topRow, row.data());
        }
        if (alpha) {
            std::copy(alphaRow.begin(), alphaRow.end(),
                      image.AlphaGetPointer(0, int32_t(kitcodec::bitmapRow(image, topRow))));
        }
    }
    return true;
}

}  // namespace

bool kitDecodeTGA(KitImage& image, KitFile& file) {
    const int64_t size = file.Size(), start = file.Tell();
    uint8_t b[tga::kHeaderSize];
    if (size < 0 || start < 0 || !file.ReadExact(b, sizeof b)) {
        return kitcodec::fail(image, kFormat, "not a TGA file");
    }
    const Header h = parseHeader(b);
    if (!headerFits(h, uint64_t(size - start))) {
        return kitcodec::fail(image, kFormat, "not a TGA file or an unsupported kind");
    }
    if (!KitImage::SizeIsSane(h.width, h.height, 32)) {
        return kitcodec::fail(image, kFormat, "image size is out of range");
    }
    // The file is read as far as the picture goes: what follows it is never read.
    FileCursor in(file);
    std::vector<KitRGBQuad> map;
    std::vector<uint8_t> pixels;
    if (!in.skip(h.idLength) || (h.mapType == 1 && !readColorMap(in, h, map)) ||
        !readPixels(in, h, pixels)) {
        return kitcodec::fail(image, kFormat, "file is truncated or a run overruns the picture");
    }
    if (!create(image, h, map)) {
        return false;
    }
    image.SetNumFrames(1);
    if (!store(image, h, pixels, map.size())) {
        image.Destroy();
        return kitcodec::fail(image, kFormat, "a pixel names an entry outside the colour map");
    }
    return true;
}

bool kitStoredDepthTGA(KitFile& file, KitStoredDepth& depth) {
    uint8_t b[tga::kHeaderSize];
    const int64_t left = file.Remaining();
    if (left < 0 || !file.ReadExact(b, sizeof b)) {
        return false;
    }
    const Header h = parseHeader(b);
    if (!headerFits(h, uint64_t(left))) {
        return false;
    }
    const int alphaBits = h.descriptor & tga::kAttributeBits;
    switch (h.baseType()) {
        case tga::kMapped:
            depth = {8, 3, false};
            break;
        case tga::kGrey:
            depth = {8, 1, h.pixelBits == 16};
            break;
        default:
            // 15 and 16 bits hold five bits a colour; 16 and 32 bits may give the rest to alpha.
            depth = {h.pixelBits < 24 ? 5 : 8, 3,
                     alphaBits > 0 && (h.pixelBits == 16 || h.pixelBits == 32)};
            break;
    }
    return true;
}
