/*
 * Moves pixel values between images and float or double planes. Reading and writing each take one
 * of two paths: when the image stores one byte per channel, they index its pixel block directly as
 * interleaved rows; otherwise each pixel goes through the image's getters or setters. Channel
 * numbers 1, 2 and 3 mean red, green and blue, any other number means grey, and a one-channel
 * image is always treated as channel 0. Writing turns plane values into clamped bytes, and a
 * not-a-number value falls back to the source image's pixel.
 */
#include "inpaint/pde/bases/PlaneBytes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <typeinfo>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/PlaneRowBlocks.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// NaN is tested first because every comparison with it is false; after that, -3 gives 0, 300 gives
// 255 and 254.9 truncates to 254.
template <class T>
int valueToByte(T v, int source) {
    if (std::isnan(v)) {
        return source;
    }
    if (v <= T(0)) {
        return 0;
    }
    if (v >= T(255)) {
        return 255;
    }
    return static_cast<int>(v);
}

}  // namespace

int planeValueToByte(float v, int source) {
    return valueToByte(v, source);
}

int planeValueToByte(double v, int source) {
    return valueToByte(v, source);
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

// Visits (x, y) in blocks of 64 rows, x outer and y inner within a block, on this thread.
template <class F>
void forEachInBlocks(int w, int h, F f) {
    // The last block can be short: with 64-row blocks and h = 150, the blocks cover rows 0..63,
    // 64..127 and 128..149.
    for (int y0 = 0; y0 < h; y0 += kPlaneBlockRows) {
        const int y1 = std::min(h, y0 + kPlaneBlockRows);
        for (int x = 0; x < w; ++x) {
            for (int y = y0; y < y1; ++y) {
                f(x, y);
            }
        }
    }
}

// This is the byte of pixel (x, y) in an interleaved row-major block; for width 10, step 3 and
// offset 1, pixel (2, 1) is byte (1 * 10 + 2) * 3 + 1 = 37. The sizes are widened first so that
// large images do not overflow int.
std::size_t byteIndex(int width, std::size_t step, std::size_t offset, int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
               step +
           offset;
}

}  // namespace

AnImage* copyImage(const AnImage& src) {
    // RGBImage::copy walks pixel by pixel; the block constructors copy the bytes at once.
    unsigned char* bytes = const_cast<AnImage&>(src).getData();
    // typeid matches only the exact class, so a subclass of either byte class still goes through
    // copy.
    if (typeid(src) == typeid(RGBImage)) {
        return new RGBImage(src.width, src.height, bytes);
    }
    if (typeid(src) == typeid(ByteImage)) {
        return new ByteImage(src.width, src.height, bytes);
    }
    return src.copy();
}

void readPlane(const AnImage& src, int channel, FImage& plane) {
    if (src.channels == 1) {
        channel = 0;
    }
    // Byte images straight from the pixel block; the grey value of a colour image is computed.
    if (src.bytesPerPixel == src.channels && (channel > 0 || src.channels == 1)) {
        // A colour image asked for channel 0 never reaches this path, because its grey value is
        // not stored as a byte and has to come from getGrey.
        const unsigned char* bytes = const_cast<AnImage&>(src).getData();
        const std::size_t step = static_cast<std::size_t>(src.channels);
        const std::size_t offset = channel > 0 ? static_cast<std::size_t>(channel - 1) : 0;
        forEachInRowBlocks(plane.width, plane.height, [&](int x, int y) {
            plane.columns[x][y] = bytes[byteIndex(src.width, step, offset, x, y)];
        });
        return;
    }
    forEachInRowBlocks(plane.width, plane.height, [&](int x, int y) {
        plane.columns[x][y] = static_cast<float>(sourceValue(src, channel, x, y));
    });
}

void readPlanes(const AnImage& src, Float3CImage& planes) {
    for (int k = 0; k < 3; ++k) {
        readPlane(src, k + 1, *planes.channels[k]);
    }
}

namespace {

template <class Plane>
void writePlaneOf(AnImage& dst, const Plane& plane, int channel, const AnImage& src) {
    // The walk covers only the overlap of dst, plane and src, so none of the three is read or
    // written beyond its size.
    const int w = std::min({dst.width, plane.width, src.width});
    const int h = std::min({dst.height, plane.height, src.height});
    if (dst.channels == 1) {
        channel = 0;
    }
    // Byte images: straight into the pixel block, one byte per channel.
    if (dst.bytesPerPixel == dst.channels) {
        unsigned char* bytes = dst.getData();
        const std::size_t step = static_cast<std::size_t>(dst.channels);
        const std::size_t offset = channel > 0 ? static_cast<std::size_t>(channel - 1) : 0;
        forEachInRowBlocks(w, h, [&](int x, int y) {
            const auto v = plane.columns[x][y];
            // The value is already limited to 0..255, so the unsigned char cast keeps it; the 0
            // passed as source is never used, because NaN is handled before that call.
            bytes[byteIndex(dst.width, step, offset, x, y)] = static_cast<unsigned char>(
                std::isnan(v) ? sourceValue(src, channel, x, y) : planeValueToByte(v, 0));
        });
        return;
    }
    // Other images through their setters, on this thread: a setter may touch more than its
    // own pixel's bytes.
    forEachInBlocks(w, h, [&](int x, int y) {
        const auto v = plane.columns[x][y];
        // The source pixel is fetched only for NaN values, the only case in which planeValueToByte
        // returns it.
        const int source = std::isnan(v) ? sourceValue(src, channel, x, y) : 0;
        setValue(dst, channel, x, y, planeValueToByte(v, source));
    });
}

template <class Planes>
void writePlanesOf(AnImage& dst, const Planes& planes, const AnImage& src) {
    if (dst.channels == 1) {
        writePlaneOf(dst, *planes.channels[0], 0, src);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        writePlaneOf(dst, *planes.channels[k], k + 1, src);
    }
}

}  // namespace

void writePlane(AnImage& dst, const FImage& plane, int channel, const AnImage& src) {
    writePlaneOf(dst, plane, channel, src);
}

void writePlane(AnImage& dst, const RImage& plane, int channel, const AnImage& src) {
    writePlaneOf(dst, plane, channel, src);
}

void writePlanes(AnImage& dst, const Float3CImage& planes, const AnImage& src) {
    writePlanesOf(dst, planes, src);
}

void writePlanes(AnImage& dst, const Real3CImage& planes, const AnImage& src) {
    writePlanesOf(dst, planes, src);
}
