/*
 * Supplies the filters the explicit adapters build: makePlaneFilter gives the per-plane filter for
 * the grey and separate-colour entries, and makeColourFilter gives the coupled-colour one where an
 * adapter has it. Each call allocates a new filter with the base's iteration count and the model's
 * fixed constants.
 */
#include "inpaint/pde/adapters/ExplicitAdapters.h"

#include "inpaint/pde/explicit/BeltramiFilters.h"
#include "inpaint/pde/colour/CoherenceDiffusion.h"
#include "inpaint/pde/colour/ColorPdeFilters.h"
#include "inpaint/pde/explicit/FlowFilters.h"
#include "inpaint/pde/explicit/PeronaFilters.h"
#include "inpaint/pde/explicit/RMarquinaTVFilter.h"

AbsRImageFilter* IBeltramiOp::makePlaneFilter(Entry) const {
    return new BeltramiFilter(iterations, 0.2);
}

ARColorImageFilter* IBeltramiOp::makeColourFilter(Entry) const {
    return new ColorBeltramiFilter(iterations, 0.1);
}

AbsRImageFilter* IGeodesicBeltramiOp::makePlaneFilter(Entry) const {
    return new GeodesicBeltramiFilter(iterations, 0.2, 0.04);
}

AbsRImageFilter* ITVBeltramiOp::makePlaneFilter(Entry) const {
    return new TVBeltramiFilter(iterations, 0.2);
}

ARColorImageFilter* ITVBeltramiOp::makeColourFilter(Entry) const {
    return new TVColorBeltramiFilter(iterations, 0.15);
}

AbsRImageFilter* IMeanCurvatureOp::makePlaneFilter(Entry) const {
    return new RMeanCurvatureFilter(iterations, 0.2, 0.0, false);
}

AbsRImageFilter* IPeronaMalikOp::makePlaneFilter(Entry) const {
    return new KPeronaMalikFilter(iterations, 0.2, 0.0);
}

AbsRImageFilter* IPerona1990Op::makePlaneFilter(Entry) const {
    return new Perona1990Filter(iterations, 0.1, 5.0);
}

AbsRImageFilter* IRegularisedPeronaOp::makePlaneFilter(Entry) const {
    return new RegularisedPeronaFilter(iterations, 0.1, 5.0);
}

AbsRImageFilter* IWeickertOp::makePlaneFilter(Entry) const {
    return new WeickertFilter(iterations, 0.1, 5.0, 3.31488);
}

AbsRImageFilter* ISimpleShockOp::makePlaneFilter(Entry) const {
    return new ShockFilter(iterations, 0.03);
}

AbsRImageFilter* ISelectiveShockOp::makePlaneFilter(Entry) const {
    return new SelectiveShockFilter(iterations, 0.03, 30.0);
}

AbsRImageFilter* IMarquinaTVOp::makePlaneFilter(Entry entry) const {
    // Only the masked per-channel entry takes the (0.07, 15.0) pair; grey, masked grey and
    // unmasked per-channel entries share (0.1, 7.0).
    if (entry == Entry::ScolorSelected) {
        return new RMarquinaTVFilter(iterations, 0.2, 0.07, 15.0);
    }
    return new RMarquinaTVFilter(iterations, 0.2, 0.1, 7.0);
}

AbsRImageFilter* ICoherenceEnhancementDiff55Op::makePlaneFilter(Entry) const {
    // kIterations replaces the base count, so setIterations has no effect on this filter.
    return new CoherenceEnhancementDiff55(kIterations, 0.25, 0.5, 10.0, 0.001, 1.0);
}
