/*
 * Builds the colour metric used by the coupled filters and drives their explicit runs. run sets up
 * out, lets the subclass allocate its planes and loads the mask list. It then makes the frozen
 * copy work and alternates one step with copying out into work. Finally it unloads the list and
 * lets the subclass release its planes.
 */
#include "inpaint/pde/colour/ColorExplicitFilter.h"

#include <cmath>

#include "inpaint/model/images/MaskFit.h"

namespace color_scheme {

Metric::Metric(const Real3CImage& I, int x, int y) {
    for (int c = 0; c < 3; ++c) {
        const RImage& p = *I.channels[c];
        ix[c] = p.dfX_0(x, y);
        iy[c] = p.dfY_0(x, y);
        g11 += ix[c] * ix[c];
        g12 += ix[c] * iy[c];
        g22 += iy[c] * iy[c];
    }
}

double Metric::gap() const {
    // With g11 = 5, g12 = 0, g22 = 1 the gap is 4 and largest() is (6 + 4) / 2 = 5.
    return std::sqrt((g11 - g22) * (g11 - g22) + 4 * g12 * g12);
}

double Metric::largest() const {
    return (g11 + g22 + gap()) / 2;
}

std::unique_ptr<RImage> plane(int w, int h, double v) {
    return std::make_unique<RImage>(w, h, v);
}

std::unique_ptr<Real3CImage> colour(int w, int h, double v) {
    return std::make_unique<Real3CImage>(w, h, v);
}

}  // namespace color_scheme

Real3CImage* RColorExplicitFilter::filter(Real3CImage* in, Real3CImage* out) {
    return run(in, out, nullptr);
}

Real3CImage* RColorExplicitFilter::selectedFilter(AnImage* mask, Real3CImage* in,
                                                  Real3CImage* out) {
    if (!maskFits(mask, *in)) {
        return out;  // its pixel list would reach outside the plane
    }
    if (mask == nullptr) {
        return out != nullptr ? out : in->copy();
    }
    return run(in, out, mask);
}

Real3CImage* RColorExplicitFilter::run(Real3CImage* in, Real3CImage* out, AnImage* mask) {
    if (out == nullptr) {
        out = in->copy();
    }
    width = in->width;
    height = in->height;
    maskedRun = mask != nullptr;
    beginRun(*in);
    if (mask != nullptr) {
        loadMask(*mask);
    }
    std::unique_ptr<Real3CImage> work(in->copy());
    // Comes after loadMask, so a subclass may read the mask list here.
    startSteps(*out, *work);
    for (int it = 0; it < iterations; ++it) {
        if (mask != nullptr) {
            operations(*mask, *out, *work);
        } else {
            operations(*out, *work);
        }
        // Steps read only work, so every pixel moves from the same previous state; with zero
        // iterations out stays as set up.
        work->set(*out);
    }
    if (mask != nullptr) {
        unloadMask();
    }
    work.reset();
    endRun(*out);
    return out;
}

void RColorExplicitFilter::operations(Real3CImage& out, Real3CImage& work) {
    step(out, work, interior());
}

void RColorExplicitFilter::operations(AnImage&, Real3CImage& out, Real3CImage& work) {
    step(out, work, StepPixels::listed(list));
}
