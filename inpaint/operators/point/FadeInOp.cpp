/*
 * Fades src into dst in place: each channel of dst becomes d + level*(s-d)/128. A packed routine
 * is used when useMmx is set and each pixel is exactly one byte per channel. Otherwise plain grey
 * or colour accessor loops run. dst is both the input and the output, so it must already hold the
 * image being faded from.
 */
#include "inpaint/operators/point/FadeInOp.h"

#include "inpaint/operators/core/MmxBytePaths.h"

namespace {

int blend(int s, int d, int level) {
    // The shift divides by 128. Example: s=200, d=100, level=64 gives (12800+6400)>>7 = 150. Level
    // 0 keeps d and level 128 gives s.
    return (d * 128 + level * (s - d)) >> 7;
}

bool sameLayout(const AnImage* a, const AnImage* b) {
    return a->width == b->width && a->height == b->height && a->channels == b->channels &&
           a->bytesPerPixel == b->bytesPerPixel;
}

}  // namespace

AnImage* FadeInOp::filter(AnImage* src, AnImage* dst) {
    // The clamp is stored back into the member, so it stays in effect for later calls and for the
    // plain loops.
    level = level > 128 ? 128 : (level < 0 ? 0 : level);
    // The blend is only defined over a destination of the source's own layout.
    if (dst == nullptr || !sameLayout(src, dst)) {
        // A NULL dst is returned as NULL; nothing is allocated here.
        return dst;
    }
    const int channels = src->channels;
    if (channels != 1 && channels != 3) {
        return dst;
    }
    // The byte count is width*height*channels in size_t, which matches the buffer only when
    // bytesPerPixel equals channels.
    if (useMmx != 0 && src->bytesPerPixel == channels) {
        const std::size_t n = static_cast<std::size_t>(src->width) *
                              static_cast<std::size_t>(src->height) *
                              static_cast<std::size_t>(channels);
        mmxpaths::fade(src->getData(), dst->getData(), n, level);
    } else if (channels == 3) {
        colourPlain(src, dst);
    } else {
        greyPlain(src, dst);
    }
    return dst;
}

void FadeInOp::greyPlain(AnImage* src, AnImage* dst) const {
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            // dst is read before it is written at each pixel, so every pixel blends against its
            // own previous value.
            dst->setGrey(x, y, blend(src->getGrey(x, y), dst->getGrey(x, y), level));
        }
    }
}

void FadeInOp::colourPlain(AnImage* src, AnImage* dst) const {
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            dst->setRed(x, y, blend(src->getRed(x, y), dst->getRed(x, y), level));
            dst->setGreen(x, y, blend(src->getGreen(x, y), dst->getGreen(x, y), level));
            dst->setBlue(x, y, blend(src->getBlue(x, y), dst->getBlue(x, y), level));
        }
    }
}

void FadeInOp::report(FILE* /*stream*/) {}
