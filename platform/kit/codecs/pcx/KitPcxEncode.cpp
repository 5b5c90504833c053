// PCX writer (version 5, run-length coded): 1 bit × 1 plane, 4 bits as 1 bit × 4 planes (both
// with the header palette), 8 bits with the end palette, 24 bits as 8 bits × 3 planes.
#include <algorithm>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/pcx/KitPcxFormat.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

struct Layout {
    uint8_t bits;
    uint8_t planes;
    uint16_t bytesPerLine;
};

Layout layoutFor(const KitImage& image) {
    const uint32_t bpp = image.GetBpp();
    // A 4-bit image is written as four 1-bit planes, bit p of each index going to plane p; 1 bit
    // stays one plane; 8 and 24 bits use 8-bit samples in 1 or 3 planes.
    const uint8_t bits = bpp == 1 ? 1 : bpp == 4 ? 1 : 8;
    const uint8_t planes = bpp == 4 ? 4 : bpp == 24 ? 3 : 1;
    // Lines are padded to an even byte count. Width 10 at 1 bit gives (10+7)/8 = 2 bytes, already
    // even; width 20 gives 3, padded to 4.
    uint32_t bytes = (image.GetWidth() * bits + 7) / 8;
    bytes += bytes & 1;  // lines are an even number of bytes
    return Layout{bits, planes, static_cast<uint16_t>(bytes)};
}

// Version 5 and encoding 1 go first, then a window from 0,0 to width−1,height−1, the DPI clamped
// to 16 bits and the 16-colour palette.
std::vector<uint8_t> makeHeader(const KitImage& image, const Layout& l) {
    std::vector<uint8_t> out = {pcx::kManufacturer, 5, 1, l.bits};
    kitcodec::putLe16(out, 0);
    kitcodec::putLe16(out, 0);
    kitcodec::putLe16(out, image.GetWidth() - 1);
    kitcodec::putLe16(out, image.GetHeight() - 1);
    kitcodec::putLe16(out, uint32_t(std::clamp(image.GetXDPI(), 0, 65535)));
    kitcodec::putLe16(out, uint32_t(std::clamp(image.GetYDPI(), 0, 65535)));
    for (uint32_t i = 0; i < 16; ++i) {
        // Only 1- and 4-bit images fill the header palette from their own colours; missing entries
        // and other depths stay zero.
        const KitRGBQuad c = image.GetBpp() <= 4 && i < image.GetNumColors()
                                 ? image.GetPaletteColor(uint8_t(i))
                                 : KitRGBQuad{};
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    out.push_back(0);
    out.push_back(l.planes);
    kitcodec::putLe16(out, l.bytesPerLine);
    // Palette-info word, 2 for a greyscale image and 1 otherwise; the resize pads the header to
    // its 128 bytes with zeros.
    kitcodec::putLe16(out, image.IsGrayScale() ? 2 : 1);
    out.resize(pcx::kHeaderSize, 0);
    return out;
}

// The planes of one line, each `bytesPerLine` bytes, from the image's top row `y`.
void planeLine(const KitImage& image, const Layout& l, uint32_t y, std::vector<uint8_t>& pixels,
               std::vector<uint8_t>& line) {
    const uint32_t width = image.GetWidth();
    // Cleared first because 1-bit planes are built by OR-ing bits in, and padding bytes past the
    // width must stay zero.
    std::fill(line.begin(), line.end(), 0);
    if (image.GetBpp() == 24) {
        kitcodec::getColorRow(image, y, pixels.data(), 3);
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                line[c * l.bytesPerLine + x] = pixels[3 * x + 2 - c];
        return;
    }
    kitcodec::getIndexRow(image, y, pixels.data());
    for (uint32_t x = 0; x < width; ++x) {
        if (l.bits == 8) {
            line[x] = pixels[x];
            continue;
        }
        for (uint32_t p = 0; p < l.planes; ++p) {
            if ((pixels[x] >> p) & 1)
                line[p * l.bytesPerLine + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
}

// Run-length codes one plane's bytes; runs stay inside the plane.
void encodeRuns(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < size;) {
        size_t run = 1;
        // Capped at 63 because the count lives in the low six bits of the 0xC0-flagged byte.
        while (i + run < size && run < 63 && data[i + run] == data[i])
            ++run;
        // A lone byte with both top bits set must be written as a run of one (0xC1, then the
        // byte), or the reader would take it for a count; three zero bytes become C3 00.
        if (run > 1 || (data[i] & 0xC0) == 0xC0) {
            out.push_back(static_cast<uint8_t>(0xC0 | run));
        }
        out.push_back(data[i]);
        i += run;
    }
}

}  // namespace

bool kitEncodePCX(KitImage& image, KitFile& file) {
    // The window's maximum coordinates are 16-bit fields, so each side may be at most 65535.
    if (image.GetWidth() > 65535 || image.GetHeight() > 65535) {
        return kitcodec::fail(image, "PCX", "the image is too large for a PCX file");
    }
    const Layout l = layoutFor(image);
    std::vector<uint8_t> out = makeHeader(image, l);
    std::vector<uint8_t> pixels(size_t(image.GetWidth()) * 3);
    std::vector<uint8_t> line(size_t(l.bytesPerLine) * l.planes);
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        planeLine(image, l, y, pixels, line);
        for (uint32_t p = 0; p < l.planes; ++p) {
            encodeRuns(&line[size_t(p) * l.bytesPerLine], l.bytesPerLine, out);
        }
    }
    if (image.GetBpp() == 8) {
        out.push_back(pcx::kEndPaletteMarker);
        // The marker is followed by 256 R, G, B triples, one for every index whatever the image's
        // colour count.
        for (uint32_t i = 0; i < 256; ++i) {
            const KitRGBQuad c = image.GetPaletteColor(uint8_t(i));
            out.insert(out.end(), {c.red, c.green, c.blue});
        }
    }
    return kitcodec::writeAll(image, file, out, "PCX");
}
