/*
 * Converter forms of the double-plane adapter. runConverted holds the colour-space round trip, and
 * the two public forms only supply what runs in the converted space and what runs otherwise.
 */
#include "inpaint/operators/core/IMultiImageOp.h"

#include "inpaint/model/images/MaskFit.h"

template <class Grey, class Colour>
AnImage* IMultiImageOp::runConverted(AR3ChannelConverter* converter, AnImage* src, AnImage* dst,
                                     Grey grey, Colour colour) {
    if (src->channels == 3 && converter != nullptr) {
        if (dst == nullptr) {
            // With dst NULL, a copy of src receives the result and goes to the caller.
            dst = src->copy();
        }
        Real3CImage* rgb = new Real3CImage(src);
        Real3CImage* conv = converter->toSpace(rgb, nullptr);
        Real3CImage* out = colour(conv, rgb);
        Real3CImage* back = converter->fromSpace(out, conv);
        dst->set(*back);
        release({rgb, conv, out, back});
        return dst;
    }
    // One channel, or no converter: the plain form runs with the caller's dst, NULL included.
    return grey(dst);
}

AnImage* IMultiImageOp::filter(AR3ChannelConverter* converter, AnImage* src, AnImage* dst) {
    return runConverted(
        converter, src, dst, [&](AnImage* d) { return filter(src, d); },
        [&](Real3CImage* in, Real3CImage* out) {
            return colourMode ? fcolorFilter(in, out) : scolorFilter(in, out);
        });
}

AnImage* IMultiImageOp::selectedFilter(AR3ChannelConverter* converter, AnImage* mask, AnImage* src,
                                       AnImage* dst) {
    // The check comes before any allocation, so a misfit mask returns dst unchanged, NULL if it
    // was NULL.
    if (!maskFits(mask, *src)) {
        return dst;  // its pixel list would reach outside the image
    }
    return runConverted(
        converter, src, dst, [&](AnImage* d) { return selectedFilter(mask, src, d); },
        [&](Real3CImage* in, Real3CImage* out) {
            return colourMode ? fcolorSelectedFilter(mask, in, out)
                              : scolorSelectedFilter(mask, in, out);
        });
}
