// One dilation or erosion pass over a line or cross element, shared by MmxDilatationOp and
// MmxErosionOp, and the repetition of passes their filter runs.
#pragma once

#include "inpaint/model/images/AnImage.h"

namespace mmxline {

// One pass from src into dst (allocated when NULL: RGBImage for three channels, else
// ByteImage, all 0). Only interior pixels are written; returns dst.
AnImage* singlePass(AnImage* src, AnImage* dst, int orientation, int useMmx, bool dilate);

// `iterations` passes: one pass straight into dst, or for any other count passes between a
// work copy of src and dst (a copy of src when NULL), dst copied back into the work image
// after each pass. `pass` runs one pass through the operator's own singleFilter.
template <class Pass>
AnImage* repeatPasses(AnImage* src, AnImage* dst, int iterations, Pass pass);

// Copies every byte of from into to (same kind and size), else to->set(from).
void copyInto(AnImage* to, AnImage* from);

}  // namespace mmxline

#include <memory>

template <class Pass>
AnImage* mmxline::repeatPasses(AnImage* src, AnImage* dst, int iterations, Pass pass) {
    if (iterations == 1) {
        return pass(src, dst);
    }
    std::unique_ptr<AnImage> made(dst == nullptr ? src->copy() : nullptr);
    AnImage* out = dst == nullptr ? made.get() : dst;
    std::unique_ptr<AnImage> work(src->copy());
    for (int i = 0; i < iterations; ++i) {
        pass(work.get(), out);
        copyInto(work.get(), out);
    }
    made.release();
    return out;
}
