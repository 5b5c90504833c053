// PCX reader: versions 0-5, run-length coded; 1 bit with 1 to 4 planes (header palette), 2 and
// 4 bits with 1 plane, 8 bits with the end palette (grey without it), 8 bits × 3 planes (RGB)
// and × 4 (RGB and alpha); the resolution fields become the image's DPI.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/pcx/KitPcxFormat.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

using kitcodec::FileCursor;
using pcx::Header;
constexpr const char* kFormat = "PCX";

bool knownLayout(const Header& h) {
    switch (h.bitsPerPixel) {
        case 1:
            return h.planes >= 1 && h.planes <= 4;
        case 2:
        case 4:
            return h.planes == 1;
        case 8:
            return h.planes == 1 || h.planes == 3 || h.planes == 4;
        default:
            return false;
    }
}

bool parseHeader(KitImage& image, const uint8_t* b, Header& h) {
    const uint8_t version = b[1];
    if (b[0] != pcx::kManufacturer || version > 5 || b[2] != 1) {
        return kitcodec::fail(image, kFormat, "not a PCX file");
    }
    h.version = version;
    h.encoding = b[2];
    h.bitsPerPixel = b[3];
    const uint16_t xMin = kitcodec::le16(b + 4), yMin = kitcodec::le16(b + 6);
    const uint16_t xMax = kitcodec::le16(b + 8), yMax = kitcodec::le16(b + 10);
    h.xDpi = kitcodec::le16(b + 12);
    h.yDpi = kitcodec::le16(b + 14);
    h.colormap = b + 16;
    h.planes = b[65];
    h.bytesPerLine = kitcodec::le16(b + 66);
    if (!knownLayout(h)) {
        return kitcodec::fail(image, kFormat,
                              "unsupported layout of " + std::to_string(h.bitsPerPixel) +
                                  " bits × " + std::to_string(h.planes) + " planes");
    }
    if (xMax < xMin || yMax < yMin) {
        return kitcodec::fail(image, kFormat, "bad picture window");
    }
    h.width = uint32_t(xMax - xMin) + 1;
    h.height = uint32_t(yMax - yMin) + 1;
    if (uint64_t(h.bytesPerLine) * 8 < uint64_t(h.width) * h.bitsPerPixel) {
        return kitcodec::fail(image, kFormat, "line length too short for the width");
    }
    return true;
}

// Run-length decoding one scan line (all planes) at a time; a run may go on into the next line.
class RleReader {
  public:
    explicit RleReader(FileCursor& in) : in_(in) {}
    bool line(uint8_t* out, size_t size) {
        for (size_t i = 0; i < size;) {
            if (pending_ > 0) {
                const size_t n = std::min<size_t>(pending_, size - i);
                std::fill(out + i, out + i + n, value_);
                pending_ -= n;
                i += n;
                continue;
            }
            uint8_t c = 0;
            if (!in_.byte(c))
                return false;
            if ((c & 0xC0) == 0xC0) {
                pending_ = c & 0x3F;
                if (!in_.byte(value_))
                    return false;
            } else {
                out[i++] = c;
            }
        }
        return true;
    }

  private:
    FileCursor& in_;
    size_t pending_ = 0;
    uint8_t value_ = 0;
};

std::vector<KitRGBQuad> headerPalette(const Header& h) {
    std::vector<KitRGBQuad> palette(16);
    for (int i = 0; i < 16; ++i) {
        const uint8_t* e = h.colormap + 3 * i;
        palette[i] = KitRGBQuad{e[2], e[1], e[0], 0};
    }
    // A one-colour bitmap whose header palette says nothing is black and white.
    if (h.bitsPerPixel == 1 && h.planes == 1 && palette[0] == palette[1]) {
        palette[0] = KitRGBQuad{0, 0, 0, 0};
        palette[1] = KitRGBQuad{255, 255, 255, 0};
    }
    return palette;
}

// The 256-entry end palette, when the `rest` bytes after the header end with one; else a grey
// ramp. The file is read there alone and left where it was.
bool endPalette(KitFile& file, uint64_t rest, std::vector<KitRGBQuad>& palette) {
    palette.resize(256);
    for (int i = 0; i < 256; ++i) {
        palette[i] = KitRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    if (rest < pcx::kEndPaletteSize) {
        return true;
    }
    const int64_t start = file.Tell();
    uint8_t bytes[pcx::kEndPaletteSize];
    if (start < 0 || !file.Seek(start + int64_t(rest - pcx::kEndPaletteSize), SEEK_SET) ||
        !file.ReadExact(bytes, sizeof bytes) || !file.Seek(start, SEEK_SET)) {
        return false;
    }
    if (bytes[0] == pcx::kEndPaletteMarker) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = &bytes[1 + 3 * i];
            palette[i] = KitRGBQuad{e[2], e[1], e[0], 0};
        }
    }
    return true;
}

bool create(KitImage& image, const Header& h, KitFile& file, uint64_t rest) {
    if (h.bitsPerPixel == 8 && h.planes >= 3) {
        return image.Create(h.width, h.height, 24, KIT_FORMAT_PCX) != nullptr &&
               (h.planes == 3 || image.AlphaCreate());
    }
    if (h.bitsPerPixel == 8) {
        std::vector<KitRGBQuad> palette;
        if (!endPalette(file, rest, palette)) {
            return kitcodec::fail(image, kFormat, "cannot read the file");
        }
        return kitcodec::createIndexed(image, h.width, h.height, 8, palette.data(), 256,
                                       KIT_FORMAT_PCX);
    }
    const uint32_t bits = h.bitsPerPixel * h.planes;
    const std::vector<KitRGBQuad> palette = headerPalette(h);
    return kitcodec::createIndexed(image, h.width, h.height, bits == 1 ? 1 : 4, palette.data(),
                                   std::min(16u, 1u << bits), KIT_FORMAT_PCX);
}

// One decoded scan line into palette indexes or B, G, R, A pixels.
void convertLine(const Header& h, const uint8_t* line, std::vector<uint8_t>& out) {
    const size_t stride = h.bytesPerLine;
    for (uint32_t x = 0; x < h.width; ++x) {
        if (h.bitsPerPixel == 8 && h.planes >= 3) {
            for (uint32_t c = 0; c < h.planes; ++c) {
                // Planes are R, G, B(, A); pixels are B, G, R, A.
                out[size_t(x) * 4 + (c < 3 ? 2 - c : 3)] = line[c * stride + x];
            }
        } else if (h.bitsPerPixel == 8) {
            out[x] = line[x];
        } else {
            const uint32_t bits = h.bitsPerPixel;
            uint32_t index = 0;
            for (uint32_t p = 0; p < h.planes; ++p) {
                const uint32_t bit = x * bits;
                const uint32_t v =
                    (line[p * stride + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                index |= v << (p * bits);
            }
            out[x] = static_cast<uint8_t>(index);
        }
    }
}

// The picture after its header, from `file` whose size is known.
bool decodeRest(KitImage& image, const Header& h, KitFile& file) {
    const uint64_t rest = uint64_t(std::max<int64_t>(file.Remaining(), 0));
    // A byte of coded data gives at most 63 bytes: refuse sizes the file cannot hold.
    const size_t lineBytes = size_t(h.bytesPerLine) * h.planes;
    if (!KitImage::SizeIsSane(h.width, h.height, 32) ||
        uint64_t(lineBytes) * h.height > rest * 63) {
        return kitcodec::fail(image, kFormat, "image size is out of range or file is truncated");
    }
    if (!create(image, h, file, rest)) {
        return false;
    }
    image.SetNumFrames(1);
    if (h.xDpi > 0 && h.yDpi > 0) {
        image.SetXDPI(h.xDpi);
        image.SetYDPI(h.yDpi);
    }
    // The coded lines are read as far as the picture goes: what follows them is never read.
    FileCursor in(file);
    RleReader rle(in);
    std::vector<uint8_t> line(lineBytes), out(size_t(h.width) * 4);
    const bool color = image.GetBpp() == 24;
    for (uint32_t y = 0; y < h.height; ++y) {
        if (kitcodec::cancelled(image))
            return false;
        if (!rle.line(line.data(), line.size())) {
            return kitcodec::fail(image, kFormat, "file is truncated");
        }
        convertLine(h, line.data(), out);
        if (color) {
            kitcodec::putColorRow(image, y, out.data(), 4);
        } else {
            kitcodec::putIndexRow(image, y, out.data());
        }
        image.SetProgress(int(uint64_t(y) * 100 / h.height));
    }
    return true;
}

}  // namespace

bool kitDecodePCX(KitImage& image, KitFile& file) {
    uint8_t b[pcx::kHeaderSize];
    Header h;
    if (!file.ReadExact(b, sizeof b)) {
        return kitcodec::fail(image, kFormat, "not a PCX file");
    }
    if (!parseHeader(image, b, h)) {
        return false;
    }
    // A stream that cannot tell its size (a pipe) is read whole, up to the kit's limit on a
    // file's bytes, and the picture read from memory: its end palette lies at its end.
    std::unique_ptr<KitMemFile> whole;
    if (file.Remaining() < 0) {
        std::vector<uint8_t> bytes;
        if (!kitcodec::readRest(file, bytes)) {
            return kitcodec::fail(image, kFormat, "cannot read the file");
        }
        whole = std::make_unique<KitMemFile>(std::move(bytes));
    }
    return decodeRest(image, h, whole ? *whole : file);
}