/*
 * Chooses, per entry, the explicit plane filter each adapter runs, from the order, variant, mode
 * or stencil the adapter holds. Every call returns a new filter that the caller owns.
 */
#include "inpaint/pde/adapters/ModelAdapters.h"

#include "inpaint/pde/colour/CoherenceDiffusion.h"
#include "inpaint/pde/explicit/LysakerFilters.h"
#include "inpaint/pde/explicit/MinMaxFlows.h"
#include "inpaint/pde/explicit/TVFilters.h"

AbsRImageFilter* ILysakerNthOrderOp::makePlaneFilter(Entry) const {
    // Order 2, and any value other than 1 or 3, takes the fourth-order filter.
    switch (order) {
        case 1:
            return new RLysaker2thOrderFilter(iterations, timeStep);
        case 3:
            return new RLysaker6thOrderFilter(iterations, timeStep);
        default:
            return new RLysaker4thOrderFilter(iterations, timeStep);
    }
}

AbsRImageFilter* IRudinOsherFatemiOp::makePlaneFilter(Entry) const {
    // Only variants 0 and 1 use the time step; variants 2 and 3 run with fixed constants.
    switch (variant) {
        case 1:
            return new TVFilter(iterations, timeStep, true);
        case 2:
            return new RgaussJacobiROF(iterations, 0.1);
        case 3:
            return new RdivergentROF(iterations, 0.2, 0.1);
        default:
            return new TVFilter(iterations, timeStep, false);
    }
}

namespace {

// Time step and window of the grey flows by variant: grey entries, scolorFilter,
// scolorSelectedFilter.
struct GreyFlowRow {
    double dt[3];
    int window[3];
};

// Row by variant, column by entry. For example, variant 2 on scolorSelectedFilter takes dt 0.2 and
// window 3, and variant 1 on scolorFilter takes dt 0.25 and window 2.
constexpr GreyFlowRow kGreyFlows[3] = {
    {{0.2, 0.25, 0.2}, {2, 2, 2}},
    {{0.2, 0.25, 0.2}, {2, 2, 2}},
    {{0.2, 0.25, 0.2}, {2, 3, 3}},
};

// The grey entries and both fcolor entries all map to column 0.
int column(Entry entry) {
    switch (entry) {
        case Entry::Scolor:
            return 1;
        case Entry::ScolorSelected:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

AbsRImageFilter* IMinMaxFlowOp::makePlaneFilter(Entry entry) const {
    if (mode == 0) {
        return new RMinMaxBinaryFlow(iterations, 0.2, threshold, 1);
    }
    if (mode == 1 && variant >= 0 && variant <= 2) {
        const GreyFlowRow& row = kGreyFlows[variant];
        const int k = column(entry);
        return new RMinMaxGreyFlow(static_cast<VariantMinMaxFlow>(variant), iterations, row.dt[k],
                                   threshold, row.window[k]);
    }
    // Reached by mode 2, by any other mode, or by mode 1 with a variant outside 0 .. 2.
    return new RMinMaxGreyFlow(ClassicMinMaxFlow, iterations, 0.25, threshold, 1);
}

AbsRImageFilter* ICoherenceEnhancementDiffusionOp::makePlaneFilter(Entry) const {
    if (nonNegative) {
        return new NNCoherenceEnhancementDiff(iterations, 0.2, 0.5, 10.0, 0.001, 1.0);
    }
    return new CoherenceEnhancementDiff(iterations, 0.2, 0.5, 10.0, 0.001, 1.0);
}
