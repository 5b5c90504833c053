// The pass of the structuring-element operators and its repetition.
#pragma once

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/elements/StructuredElement.h"

// One pass of src into dst (a copy of src when NULL): at every pixel the maximum (dilate) or
// minimum of the source under the element's members, the dilation reading the element
// reflected through its origin. Members falling outside the image are skipped; a pixel where
// none falls inside receives its own source value. Without an element, or for channel counts
// other than 1 and 3, dst is returned unwritten.
AnImage* elementPass(AnImage* src, AnImage* dst, const StructuredElement* element, bool dilate);

// `iterations` passes, each on the previous result: one pass goes straight into dst;
// otherwise dst (a copy of src when NULL) and a working copy alternate. 0 or less: dst
// unfiltered.
template <class Pass>
AnImage* repeatPasses(AnImage* src, AnImage* dst, int iterations, Pass pass) {
    if (iterations == 1) {
        return pass(src, dst);
    }
    if (dst == nullptr) {
        dst = src->copy();
    }
    AnImage* work = src->copy();
    for (int k = 0; k < iterations; ++k) {
        dst = pass(work, dst);
        work->set(dst);
    }
    delete work;
    return dst;
}
