/*
 * Writes float planes back into an AnImage as bytes. Each value is clamped to 0..255 and
 * truncated, and a NaN takes the source image's value for that pixel and channel. writePlanes
 * writes one plane to a grey destination or three planes to channels 1..3. writePlane clips to the
 * smallest of the three images, writing byte-per-channel images directly into the pixel block and
 * other images through the per-channel setters.
 */
#include "PlaneWriteBack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// For example, 12.7 gives 12, -3 gives 0, 300 gives 255, and NaN gives source.
int planeValueToByte(float v, int source) {
    if (std::isnan(v)) {
        return source;
    }
    if (v <= 0.0f) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    return static_cast<int>(v);
}

namespace {

int sourceValue(const AnImage& src, int channel, int x, int y) {
    switch (channel) {
        case 1:
            return src.getRed(x, y);
        case 2:
            return src.getGreen(x, y);
        case 3:
            return src.getBlue(x, y);
        default:
            return src.getGrey(x, y);
    }
}

void setValue(AnImage& dst, int channel, int x, int y, int v) {
    switch (channel) {
        case 1:
            dst.setRed(x, y, v);
            break;
        case 2:
            dst.setGreen(x, y, v);
            break;
        case 3:
            dst.setBlue(x, y, v);
            break;
        default:
            dst.set(x, y, v);
            break;
    }
}

}  // namespace

// Channel 0 means grey and 1..3 mean red, green and blue. A single-channel destination always
// takes channel 0.
void writePlane(AnImage& dst, const FImage& plane, int channel, const AnImage& src) {
    const int w = std::min({dst.width, plane.width, src.width});
    const int h = std::min({dst.height, plane.height, src.height});
    if (dst.channels == 1) {
        channel = 0;
    }
    // Byte images: straight into the pixel block, one byte per channel.
    if (dst.bytesPerPixel == dst.channels) {
        unsigned char* bytes = dst.getData();
        const std::size_t step = static_cast<std::size_t>(dst.channels);
        // Channel k sits at byte k-1 of an interleaved pixel, and grey at byte 0. For example,
        // green in a three-byte pixel is at 3x + 1.
        const std::size_t offset = channel > 0 ? static_cast<std::size_t>(channel - 1) : 0;
        for (int y = 0; y < h; ++y) {
            unsigned char* row = bytes + static_cast<std::size_t>(y) * dst.width * step + offset;
            for (int x = 0; x < w; ++x) {
                const float v = plane.columns[x][y];
                row[static_cast<std::size_t>(x) * step] = static_cast<unsigned char>(
                    std::isnan(v) ? sourceValue(src, channel, x, y) : planeValueToByte(v, 0));
            }
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float v = plane.columns[x][y];
            const int source = std::isnan(v) ? sourceValue(src, channel, x, y) : 0;
            setValue(dst, channel, x, y, planeValueToByte(v, source));
        }
    }
}

void writePlanes(AnImage& dst, const Float3CImage& planes, const AnImage& src) {
    if (dst.channels == 1) {
        writePlane(dst, *planes.channels[0], 0, src);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        writePlane(dst, *planes.channels[k], k + 1, src);
    }
}
