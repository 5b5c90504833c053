// PNM writer: P4 for a black-and-white 1-bit image, P5 for an 8-bit grey ramp, else P6.
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

void putText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// P4 packs eight pixels a byte from the high bit, a set bit meaning black: 10 pixels need 2 bytes,
// and pixel 9 is bit 0x40 of the second.
void appendRow(const KitImage& image, char kind, uint32_t y, std::vector<uint8_t>& pixels,
               std::vector<uint8_t>& out) {
    const uint32_t width = image.GetWidth();
    if (kind == '4') {
        kitcodec::getIndexRow(image, y, pixels.data());
        // Black is index 0 when palette entry 0 has no red, else index 1.
        const uint8_t black = image.GetPaletteColor(0).red == 0 ? 0 : 1;
        std::vector<uint8_t> packed((width + 7) / 8, 0);
        for (uint32_t x = 0; x < width; ++x) {
            if (pixels[x] == black) {
                packed[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), packed.begin(), packed.end());
    } else if (kind == '5') {
        kitcodec::getIndexRow(image, y, pixels.data());
        // Each index byte is written as the grey sample itself.
        out.insert(out.end(), pixels.begin(), pixels.begin() + width);
    } else {
        kitcodec::getColorRow(image, y, pixels.data(), 3);
        for (uint32_t x = 0; x < width; ++x) {
            // getColorRow gives B, G, R; P6 wants R, G, B.
            out.insert(out.end(), {pixels[3 * x + 2], pixels[3 * x + 1], pixels[3 * x]});
        }
    }
}

}  // namespace

bool kitEncodePNM(KitImage& image, KitFile& file) {
    const char kind = kitcodec::isBlackAndWhite(image) ? '4'
                      : kitcodec::isGreyRamp(image)    ? '5'
                                                       : '6';
    std::vector<uint8_t> out;
    // Gives for example "P6\n640 480\n255\n"; P4 has no maxval line. The whole file is built in
    // memory and written once.
    putText(out, std::string("P") + kind + "\n" + std::to_string(image.GetWidth()) + " " +
                     std::to_string(image.GetHeight()) + "\n" + (kind == '4' ? "" : "255\n"));
    // Sized for three bytes a pixel, which is also enough for the one-byte index rows.
    std::vector<uint8_t> pixels(size_t(image.GetWidth()) * 3);
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        appendRow(image, kind, y, pixels, out);
    }
    return kitcodec::writeAll(image, file, out, "PNM");
}
