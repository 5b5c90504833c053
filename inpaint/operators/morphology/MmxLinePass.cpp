/*
 * One dilation or erosion pass, chosen per image kind. Colour images go through the virtual
 * accessors channel by channel. One-channel byte images of matching size go to the packed mmxpaths
 * routine when useMmx is set, and other one-channel images use the accessors. copyInto is how
 * repeatPasses feeds each pass's output back into its work image.
 */
#include "inpaint/operators/morphology/MmxLinePass.h"

#include <algorithm>
#include <cstring>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/core/MmxBytePaths.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

using Reader = int (AnImage::*)(int, int) const;
using Writer = void (AnImage::*)(int, int, int);

// Plain pass of one channel through the virtual accessors, x outer and y inner.
void plainChannel(AnImage* src, AnImage* dst, const mmxpaths::LineElement& e, bool dilate,
                  Reader get, Writer put) {
    // Only interior pixels are visited, so an image narrower or shorter than three pixels gets no
    // writes.
    for (int x = 1; x <= src->width - 2; ++x) {
        for (int y = 1; y <= src->height - 2; ++y) {
            // v starts at the element's first offset and is folded over the rest: a horizontal
            // element reading 10, 40, 20 gives 40 for dilation and 10 for erosion.
            int v = (src->*get)(x + e.dx[0], y + e.dy[0]);
            for (int k = 1; k < e.count; ++k) {
                const int w = (src->*get)(x + e.dx[k], y + e.dy[k]);
                v = dilate ? std::max(v, w) : std::min(v, w);
            }
            (dst->*put)(x, y, v);
        }
    }
}

// The packed routine reads and writes flat byte blocks, so both images need one byte per pixel and
// the same size; otherwise the plain path runs.
bool packedFits(const AnImage* src, const AnImage* dst) {
    return src->bytesPerPixel == 1 && dst->channels == 1 && dst->bytesPerPixel == 1 &&
           dst->width == src->width && dst->height == src->height;
}

}  // namespace

AnImage* mmxline::singlePass(AnImage* src, AnImage* dst, int orientation, int useMmx, bool dilate) {
    const int w = src->width;
    const int h = src->height;
    if (dst == nullptr) {
        dst = src->channels == 3 ? static_cast<AnImage*>(new RGBImage(w, h))
                                 : static_cast<AnImage*>(new ByteImage(w, h));
    }
    // An orientation outside 0..4 selects no element: dst comes back unwritten, or all zero when
    // it was allocated here.
    if (orientation < 0 || orientation > 4) {
        return dst;
    }
    const mmxpaths::LineElement& e = mmxpaths::kLineElements[orientation];
    // Channel counts other than 1 and 3 leave dst unwritten.
    if (src->channels == 3) {
        plainChannel(src, dst, e, dilate, &AnImage::getRed, &AnImage::setRed);
        plainChannel(src, dst, e, dilate, &AnImage::getGreen, &AnImage::setGreen);
        plainChannel(src, dst, e, dilate, &AnImage::getBlue, &AnImage::setBlue);
    } else if (src->channels == 1) {
        if (useMmx != 0 && packedFits(src, dst)) {
            mmxpaths::lineMorphology(src->getData(), dst->getData(), w, h, orientation, dilate);
        } else {
            plainChannel(src, dst, e, dilate, &AnImage::getGrey, &AnImage::set);
        }
    }
    return dst;
}

void mmxline::copyInto(AnImage* to, AnImage* from) {
    // memcpy is used only when the layout matches exactly; the byte count is computed in size_t so
    // that width*height*bytesPerPixel cannot overflow int.
    const bool same = to->width == from->width && to->height == from->height &&
                      to->channels == from->channels && to->bytesPerPixel == from->bytesPerPixel;
    if (same) {
        const std::size_t n = static_cast<std::size_t>(to->width) *
                              static_cast<std::size_t>(to->height) *
                              static_cast<std::size_t>(to->bytesPerPixel);
        std::memcpy(to->getData(), from->getData(), n);
    } else {
        to->set(from);
    }
}
