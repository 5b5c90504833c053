// Common run of the explicit PDE filters: `I0` is the run's input (borrowed), `work` the frozen
// copy of the previous step's result. filter() steps over the interior pixels, selectedFilter()
// over the mask list (loaded from the mask, or with a null mask the list installed with
// setMask). Each step is `step`(out, pixels): an optional pre-step pass, then the member's
// increment at every pixel of the set. The increments and the per-pixel passes run on the
// worker threads (explicit_scheme::step, forEachPixelSplit), so each writes only its own pixel
// and leaves the filter's members as they are; sums over the pixels go through orderedSum.
#pragma once

#include <memory>

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/bases/ExplicitScheme.h"

class RExplicitFilter : public AbsRImageFilter {
  public:
    RExplicitFilter(int iterations, double dt) : iterations(iterations), dt(dt) {}
    RImage* filter(RImage* in, RImage* out) override;
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    // One time step over the interior pixels.
    virtual void operations(RImage& out);
    // One time step over the mask list (already loaded; the mask is not read).
    virtual void operations(AnImage& mask, RImage& out);

  protected:
    using StepPixels = explicit_scheme::StepPixels;
    // The interior pixels a step visits in an unmasked run.
    virtual StepPixels interior() const { return StepPixels::interior(I0->width, I0->height); }
    virtual StepPixels listed() const { return StepPixels::listed(list); }
    virtual void step(RImage& out, const StepPixels& pixels) = 0;
    // Per-run set-up (reference energy, auxiliary planes); `listed` is null in an unmasked run.
    virtual void beginRun(RImage&, const FilterMaskList*) {}
    virtual void endRun() {}
    // Whether a masked run refreshes only the listed pixels of work after each step.
    virtual bool refreshesListedOnly() const { return true; }
    // A new plane of zeros of I0's size.
    std::unique_ptr<RImage> zeroPlane() const;
    // Sum of term(x, y) over the pixels, added in forEachPixel's order: the terms are computed
    // on the worker threads into a plane of I0's size (kept while the filter lives, so repeated
    // runs touch no fresh memory), then added on this thread. Any thread count gives its bytes.
    template <class Term>
    double orderedSum(const StepPixels& pixels, Term term) {
        double* const* t = termPlane().columns;
        explicit_scheme::forEachPixelSplit(pixels, [&](int x, int y) { t[x][y] = term(x, y); });
        double sum = 0.0;
        explicit_scheme::forEachPixel(pixels, [&](int x, int y) { sum += t[x][y]; });
        return sum;
    }

    RImage* I0 = nullptr;
    std::unique_ptr<RImage> work;
    int iterations;
    double dt;

  private:
    RImage* run(RImage* in, RImage* out, bool masked);
    RImage& termPlane();

    std::unique_ptr<RImage> terms;
};
