/*
 * Runs RExplicitFilter's iterations on a double plane, over the interior or, with a mask, over the
 * listed pixels. Both filters go through run, which records I0, brackets the work with beginRun
 * and endRun, and passes each step to explicit_scheme::run.
 */
#include "ExplicitFilter.h"

RImage* RExplicitFilter::filter(RImage* in, RImage* out) {
    return run(in, out, false);
}

RImage* RExplicitFilter::selectedFilter(AnImage* mask, RImage* in, RImage* out) {
    return explicit_scheme::withMask(*this, mask, [&] { return run(in, out, true); });
}

void RExplicitFilter::operations(RImage& out) {
    step(out, interior());
}

void RExplicitFilter::operations(AnImage&, RImage& out) {
    step(out, listed());
}

std::unique_ptr<RImage> RExplicitFilter::zeroPlane() const {
    return std::make_unique<RImage>(I0->width, I0->height);
}

RImage* RExplicitFilter::run(RImage* in, RImage* out, bool masked) {
    I0 = in;
    const FilterMaskList* onList = masked ? &list : nullptr;
    beginRun(*in, onList);
    const StepPixels pixels = masked ? listed() : interior();
    // The list is passed on only for masked runs whose refreshesListedOnly holds.
    const FilterMaskList* copyListed = masked && refreshesListedOnly() ? &list : nullptr;
    out = explicit_scheme::run(in, out, work, iterations, copyListed,
                               [&](RImage& o) { step(o, pixels); });
    endRun();
    return out;
}
