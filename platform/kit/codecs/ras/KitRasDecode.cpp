// Sun raster reader: types 0, 1, 2 (run-length coded) and 3 (RGB order); 1 and 8 bits (with or
// without a colour map), 24 and 32 bits; rows padded to 16 bits.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/ras/KitRasFormat.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

using kitcodec::FileCursor;
using ras::Header;
constexpr const char* kFormat = "RAS";

bool checkHeader(KitImage& image, const Header& h) {
    if (h.type > ras::kRgbOrder) {
        return kitcodec::fail(image, kFormat, "unsupported type " + std::to_string(h.type));
    }
    if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32) {
        return kitcodec::fail(image, kFormat, "unsupported depth " + std::to_string(h.depth));
    }
    if (h.mapType > ras::kRawMap || (h.mapType == ras::kRgbMap && h.mapLength % 3 != 0)) {
        return kitcodec::fail(image, kFormat, "bad colour map");
    }
    if (!KitImage::SizeIsSane(h.width, h.height, 32)) {
        return kitcodec::fail(image, kFormat, "image size is out of range");
    }
    return true;
}

// Expands the byte-encoded data into `size` bytes; runs past the end are cut off.
bool unpackRuns(FileCursor& in, size_t size, std::vector<uint8_t>& out) {
    out.assign(size, 0);
    size_t i = 0;
    while (i < size) {
        uint8_t c = 0, count = 0, value = 0;
        if (!in.byte(c))
            return false;
        if (c != ras::kRunEscape) {
            out[i++] = c;
            continue;
        }
        if (!in.byte(count))
            return false;
        if (count == 0) {
            out[i++] = ras::kRunEscape;
            continue;
        }
        if (!in.byte(value))
            return false;
        const size_t n = std::min<size_t>(size_t(count) + 1, size - i);
        std::fill_n(out.begin() + i, n, value);
        i += n;
    }
    return true;
}

bool createFor(KitImage& image, const Header& h, const std::vector<KitRGBQuad>& map) {
    if (h.depth >= 24) {
        return image.Create(h.width, h.height, 24, KIT_FORMAT_RAS) != nullptr;
    }
    if (!map.empty()) {
        return kitcodec::createIndexed(image, h.width, h.height, h.depth, map.data(),
                                       uint32_t(map.size()), KIT_FORMAT_RAS);
    }
    // Without a map a set bit is black (index 0 here), and 8-bit values are grey levels.
    const KitRGBQuad bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (h.depth == 1) {
        return kitcodec::createIndexed(image, h.width, h.height, 1, bw, 2, KIT_FORMAT_RAS);
    }
    return image.Create(h.width, h.height, 8, KIT_FORMAT_RAS) != nullptr;
}

// Moves past `count` bytes a block at a time, so that bytes the reader does not use are never
// held whole (a stream that cannot tell its size is read through as it always was).
bool pass(FileCursor& in, uint64_t count) {
    const uint8_t* p = nullptr;
    while (count > 0) {
        const size_t n = size_t(std::min<uint64_t>(count, uint64_t{1} << 16));
        if (!in.take(n, p))
            return false;
        count -= n;
    }
    return true;
}

// Reads the colour map: its reds, then its greens, then its blues, of which the first 256 of
// each are used; the rest are passed over. False when the file ends first.
bool readMap(FileCursor& in, const Header& h, std::vector<KitRGBQuad>& map) {
    if (h.mapLength > in.left())
        return false;
    if (h.mapType != ras::kRgbMap || h.depth > 8)
        return pass(in, h.mapLength);
    const uint32_t n = h.mapLength / 3;
    const uint32_t count = std::min<uint32_t>(n, 256);
    map.assign(count, KitRGBQuad{});
    uint8_t KitRGBQuad::*const channels[3] = {&KitRGBQuad::red, &KitRGBQuad::green,
                                              &KitRGBQuad::blue};
    for (uint8_t KitRGBQuad::*channel : channels) {
        const uint8_t* p = nullptr;
        if (!in.take(count, p))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            map[i].*channel = p[i];
        if (!pass(in, n - count))
            return false;
    }
    return true;
}

void storeRow(KitImage& image, const Header& h, const uint8_t* src, uint32_t y, bool mapped,
              std::vector<uint8_t>& row) {
    if (h.depth == 1) {
        const uint8_t flip = mapped ? 0 : 1;
        for (uint32_t x = 0; x < h.width; ++x)
            row[x] = ((src[x / 8] >> (7 - x % 8)) & 1) ^ flip;
        kitcodec::putIndexRow(image, y, row.data());
        return;
    }
    if (h.depth == 8) {
        kitcodec::putIndexRow(image, y, src);
        return;
    }
    // 24 bits: B, G, R (type 3: R, G, B); 32 bits: a pad byte first.
    const uint32_t size = h.depth / 8;
    const bool rgb = h.type == ras::kRgbOrder;
    for (uint32_t x = 0; x < h.width; ++x) {
        const uint8_t* p = src + size_t(x) * size + (size == 4 ? 1 : 0);
        row[3 * x] = rgb ? p[2] : p[0];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = rgb ? p[0] : p[2];
    }
    kitcodec::putColorRow(image, y, row.data(), 3);
}

}  // namespace

bool kitDecodeRAS(KitImage& image, KitFile& file) {
    uint8_t b[ras::kHeaderSize];
    if (!file.ReadExact(b, sizeof b) || kitcodec::be32(b) != ras::kMagic) {
        return kitcodec::fail(image, kFormat, "not a Sun raster file");
    }
    Header h;
    h.width = kitcodec::be32(b + 4);
    h.height = kitcodec::be32(b + 8);
    h.depth = kitcodec::be32(b + 12);
    h.length = kitcodec::be32(b + 16);
    h.type = kitcodec::be32(b + 20);
    h.mapType = kitcodec::be32(b + 24);
    h.mapLength = kitcodec::be32(b + 28);
    if (!checkHeader(image, h)) {
        return false;
    }
    // The file is read as far as the picture goes: what follows it is never read.
    FileCursor in(file);
    std::vector<KitRGBQuad> map;
    if (!readMap(in, h, map)) {
        return kitcodec::fail(image, kFormat, "file is truncated");
    }
    const size_t dataSize = size_t(h.rowBytes() * h.height);
    std::vector<uint8_t> data;
    if (h.type == ras::kByteEncoded) {
        // A coded run of three bytes gives at most 256: refuse sizes the file cannot hold.
        if (dataSize / 86 > in.left() || !unpackRuns(in, dataSize, data)) {
            return kitcodec::fail(image, kFormat, "file is truncated");
        }
    } else {
        // Checked before the buffer is made for it.
        if (dataSize > in.left()) {
            return kitcodec::fail(image, kFormat, "file is truncated");
        }
        data.resize(dataSize);
        if (!in.read(data.data(), dataSize)) {
            return kitcodec::fail(image, kFormat, "file is truncated");
        }
    }
    const uint8_t* pixels = data.data();
    if (!createFor(image, h, map)) {
        return false;
    }
    image.SetNumFrames(1);
    std::vector<uint8_t> row(size_t(h.width) * 3);
    for (uint32_t y = 0; y < h.height; ++y) {
        storeRow(image, h, pixels + y * h.rowBytes(), y, !map.empty(), row);
    }
    return true;
}
