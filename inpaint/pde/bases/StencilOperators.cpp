/*
 * Applies fixed 3 x 3 stencils to double planes. applyStencil evaluates an operator's value on the
 * source plane and writes it into out over a pixel set, either every interior pixel or the
 * filter's list, so pixels outside the set keep what out held. RStencilOp makes one such pass, and
 * RSharpenOp repeats the pass and clamps the result.
 */
#include "inpaint/pde/bases/StencilOperators.h"

#include <algorithm>
#include <memory>

#include "inpaint/pde/bases/ExplicitScheme.h"
#include "inpaint/model/images/MaskFit.h"

namespace {

using explicit_scheme::StepPixels;

// Reads x - 1 .. x + 1 and y - 1 .. y + 1, so callers must pass only interior pixels.
double axisSum(const RImage& I, int x, int y) {
    const double* const* c = I.columns;
    return c[x - 1][y] + c[x + 1][y] + c[x][y - 1] + c[x][y + 1];
}

double diagonalSum(const RImage& I, int x, int y) {
    const double* const* c = I.columns;
    return c[x - 1][y - 1] + c[x + 1][y - 1] + c[x - 1][y + 1] + c[x + 1][y + 1];
}

// Vanishes on any plane linear in x and y: for I = x, the axis and diagonal sums are both 4x,
// giving 4x - 8x + 4x = 0.
double productStencil(const RImage& I, int x, int y) {
    return 4.0 * I.columns[x][y] - 2.0 * axisSum(I, x, y) + diagonalSum(I, x, y);
}

// Writes value(source) into out over the set.
template <class Value>
void applyStencil(const RImage& source, RImage& out, const StepPixels& pixels, Value value) {
    explicit_scheme::forEachPixel(pixels,
                                  [&](int x, int y) { out.columns[x][y] = value(source, x, y); });
}

}  // namespace

RImage* RStencilOp::filter(RImage* in, RImage* out) {
    if (out == nullptr) {
        out = in->copy();
    }
    applyStencil(*in, *out, StepPixels::interior(in->width, in->height),
                 [this](const RImage& I, int x, int y) { return value(I, x, y); });
    return out;
}

RImage* RStencilOp::selectedFilter(AnImage* mask, RImage* in, RImage* out) {
    // When the mask does not fit, out comes back as given, which is null when the caller passed
    // none.
    if (!maskFits(mask, *in)) {
        return out;  // its pixel list would reach outside the plane
    }
    if (out == nullptr) {
        out = in->copy();
    }
    return explicit_scheme::withMask(*this, mask, [&] {
        applyStencil(*in, *out, StepPixels::listed(list),
                     [this](const RImage& I, int x, int y) { return value(I, x, y); });
        return out;
    });
}

double RLaplacianOp::value(const RImage& I, int x, int y) const {
    return productStencil(I, x, y);
}

void RLaplacianOp::report(FILE* stream) {
    std::fputs("Real Laplacian Operator\n", stream);
}

// A constant plane c gives (16c + 4c - 20c) / 6 = 0.
double RIsotropicLaplacianOp::value(const RImage& I, int x, int y) const {
    return (4.0 * axisSum(I, x, y) + diagonalSum(I, x, y) - 20.0 * I.columns[x][y]) / 6.0;
}

void RIsotropicLaplacianOp::report(FILE* stream) {
    std::fputs("Real Laplacian Operator\n", stream);
}

// The weights, 1/8 on each axis neighbour and 1/2 on the centre, add up to 1, so a constant plane
// is left as it is.
double RBlurrOp::value(const RImage& I, int x, int y) const {
    return (axisSum(I, x, y) + 4.0 * I.columns[x][y]) / 8.0;
}

void RBlurrOp::report(FILE* stream) {
    std::fputs("Real Blurring Operator\n", stream);
}

RSharpenOp::RSharpenOp(int mode, int passes, double strength)
    : mode(mode), passes(passes), strength(strength) {}

// Both modes leave a constant plane unchanged: mode 2 subtracts a zero stencil, and the others
// give 2c - 4c / 4 = c.
double RSharpenOp::value(const RImage& I, int x, int y) const {
    if (mode == 2) {
        return I.columns[x][y] - strength * productStencil(I, x, y);
    }
    return 2.0 * I.columns[x][y] - axisSum(I, x, y) / 4.0;
}

RImage* RSharpenOp::run(RImage* in, RImage* out, bool listed) {
    if (out == nullptr) {
        out = in->copy();
    }
    std::unique_ptr<RImage> copy;
    RImage* source = in;
    // With several passes the source is overwritten between them, so a copy takes that role and in
    // is only read; a single pass reads in directly.
    if (passes != 1) {
        copy.reset(in->copy());
        source = copy.get();
    }
    const StepPixels pixels =
        listed ? StepPixels::listed(list) : StepPixels::interior(in->width, in->height);
    for (int pass = 1; pass <= passes; ++pass) {
        applyStencil(*source, *out, pixels,
                     [this](const RImage& I, int x, int y) { return value(I, x, y); });
        if (pass < passes) {
            source->set(*out);
        }
    }
    // The clamp covers the whole plane, border and unlisted pixels included, not only the pixels
    // the passes wrote.
    const long n = static_cast<long>(out->width) * out->height;
    for (long i = 0; i < n; ++i) {
        out->data[i] = std::max(std::min(out->data[i], 255.0), 0.0);
    }
    return out;
}

RImage* RSharpenOp::filter(RImage* in, RImage* out) {
    return run(in, out, false);
}

RImage* RSharpenOp::selectedFilter(AnImage* mask, RImage* in, RImage* out) {
    if (!maskFits(mask, *in)) {
        return out;  // its pixel list would reach outside the plane
    }
    return explicit_scheme::withMask(*this, mask, [&] { return run(in, out, true); });
}

void RSharpenOp::report(FILE* stream) {
    std::fputs("Real Sharpen Operator\n", stream);
}
