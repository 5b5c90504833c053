/*
 * Applies a separable filter to a double plane in two passes that share a scratch plane. run first
 * convolves each interior column position along x, reading from in and writing into work. It then
 * convolves work along y into out. filter runs this on every pixel; selectedFilter runs it only
 * where the mask's grey equals the mask value. The scratch plane is rebuilt at each run and
 * released at its end.
 */
#include "inpaint/pde/smoothing/ROrthogonalConvOp.h"

#include "inpaint/model/images/MaskFit.h"

ROrthogonalConvOp::ROrthogonalConvOp(double hw, const double* ht, double vw, const double* vt)
    : ROrthogonalConvOp(3, hw, ht, 3, vw, vt) {}

ROrthogonalConvOp::ROrthogonalConvOp(int size, double hw, const double* ht, double vw,
                                     const double* vt)
    : ROrthogonalConvOp(size, hw, ht, size, vw, vt) {}

// A size of 0 or less becomes 0, so exactly max(size, 0) taps are read from each pointer;
// weightProduct is fixed here and never updated afterwards.
ROrthogonalConvOp::ROrthogonalConvOp(int hs, double hw, const double* ht, int vs, double vw,
                                     const double* vt)
    : horizontalSize(hs > 0 ? hs : 0),
      horizontalWeight(hw),
      horizontalKernel(ht, ht + (hs > 0 ? hs : 0)),
      verticalSize(vs > 0 ? vs : 0),
      verticalWeight(vw),
      verticalKernel(vt, vt + (vs > 0 ? vs : 0)),
      weightProduct(hw * vw) {}

RImage* ROrthogonalConvOp::filter(RImage* in, RImage* out) {
    return run(nullptr, in, out);
}

RImage* ROrthogonalConvOp::selectedFilter(AnImage* mask, RImage* in, RImage* out) {
    // A mask that does not fit returns out as it was passed, which may be null.
    if (!maskFits(mask, *in)) {
        return out;  // its pixel list would reach outside the plane
    }
    if (mask == nullptr) {
        if (out == nullptr) {
            out = in->copy();
        }
        return out;
    }
    return run(mask, in, out);
}

RImage* ROrthogonalConvOp::run(const AnImage* mask, RImage* in, RImage* out) {
    if (out == nullptr) {
        out = in->copy();
    }
    // work starts as a copy of in, so the border columns and the unselected pixels enter the
    // vertical pass with their input values.
    work.reset(in->copy());
    const int w = in->width, h = in->height;
    // Example: a 3-tap kernel gives hh = 1, so x runs from 1 to w - 2 and columns 0 and w - 1 are
    // not convolved.
    const int hh = horizontalSize / 2, vh = verticalSize / 2;
    const int value = list.maskValue;
    auto selected = [&](int x, int y) { return mask == nullptr || mask->getGrey(x, y) == value; };
    for (int x = hh; x < w - hh; ++x) {
        double* dst = work->columns[x];
        for (int y = 0; y < h; ++y) {
            if (!selected(x, y)) {
                continue;
            }
            double s = 0.0;
            for (int k = 0; k < horizontalSize; ++k) {
                s += horizontalKernel[k] * in->columns[x - hh + k][y];
            }
            dst[y] = s;
        }
    }
    for (int x = 0; x < w; ++x) {
        const double* src = work->columns[x];
        double* dst = out->columns[x];
        // Unselected pixels and the vh rows at each end keep out's prior content, which is a copy
        // of in when out was null.
        for (int y = vh; y < h - vh; ++y) {
            if (!selected(x, y)) {
                continue;
            }
            double s = 0.0;
            for (int k = 0; k < verticalSize; ++k) {
                s += verticalKernel[k] * src[y - vh + k];
            }
            dst[y] = s;
        }
    }
    // The buffer from prepare is replaced at the start of each run, and work holds nothing once
    // run returns.
    work.reset();
    return out;
}

void ROrthogonalConvOp::prepare(RImage* in) {
    work = std::make_unique<RImage>(in->width, in->height);
}

void ROrthogonalConvOp::clear() {
    work.reset();
}

void ROrthogonalConvOp::report(FILE* stream) {
    std::fprintf(stream, "Real Orthogonal Kernel Operator\n");
}
