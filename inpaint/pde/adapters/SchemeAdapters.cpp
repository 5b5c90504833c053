/*
 * Builds a freshly allocated plane filter from each adapter's stored fields; the Entry argument is
 * never read, so every entry gets a filter built from the same values. The scheme adapters hand
 * their own count n to the filter, not the base iteration count, which stays 1.
 */
#include "inpaint/pde/adapters/SchemeAdapters.h"

#include "inpaint/pde/aos/RAosMembers.h"
#include "inpaint/pde/smoothing/RPyramidalAosOp.h"
#include "inpaint/pde/smoothing/RRecursiveBlurOps.h"
#include "inpaint/pde/smoothing/RRedBlackWvltOp.h"
#include "inpaint/pde/smoothing/RSplitPeronaOps.h"
#include "inpaint/pde/aos/RThomasHeatOp.h"
#include "inpaint/pde/bases/StencilOperators.h"

AbsRImageFilter* IThomasHeatOp::makePlaneFilter(Entry) const {
    return new RThomasHeatOp(n, timeStep);
}

AbsRImageFilter* IThomasPeronaOp::makePlaneFilter(Entry) const {
    return new RThomasPeronaOp(n, timeStep, contrast);
}

AbsRImageFilter* IStrangPeronaOp::makePlaneFilter(Entry) const {
    return new RStrangPeronaOp(n, timeStep, contrast);
}

AbsRImageFilter* IAfiPeronaOp::makePlaneFilter(Entry) const {
    return new RAfiPeronaOp(n, timeStep, contrast);
}

// Only variants 1 and 2 select the Perona1 and Perona2 members; 0 and any other value fall back to
// RAosPeronaOp, so an unexpected variant still yields a filter.
AbsRImageFilter* IAosPeronaOp::makePlaneFilter(Entry) const {
    switch (variant) {
        case 1:
            return new RAosPerona1Op(n, timeStep, contrast, sigma, flag);
        case 2:
            return new RAosPerona2Op(n, timeStep, contrast, sigma, flag);
        default:
            return new RAosPeronaOp(n, timeStep, contrast, sigma, flag);
    }
}

AbsRImageFilter* IAosRofOp::makePlaneFilter(Entry) const {
    return new RAosRofOp(n, timeStep, sigma, flag);
}

AbsRImageFilter* IAosTvOp::makePlaneFilter(Entry) const {
    return new RAosTvOp(n, timeStep, weight, sigma, flag);
}

AbsRImageFilter* IAosPyramidOp::makePlaneFilter(Entry) const {
    return new RPyramidalAosOp(n, n, timeStep, weight, sigma);
}

// Without thresholding the two-argument constructor is used, so hardThreshold and threshold are
// ignored whatever they hold.
AbsRImageFilter* IRedBlackWvltOp::makePlaneFilter(Entry) const {
    if (thresholding) {
        return new RRedBlackWvltOp(forwardOnly, levels, hardThreshold, threshold);
    }
    return new RRedBlackWvltOp(forwardOnly, levels);
}

// Only type 2 honours alpha: any other type builds mode 1 with strength 0.1, whatever setAlpha
// stored. The pass count here is the base iteration count, so setIterations changes how many
// passes run.
AbsRImageFilter* ISharpenOp::makePlaneFilter(Entry) const {
    if (type == 2) {
        return new RSharpenOp(2, iterations, alpha);
    }
    return new RSharpenOp(1, iterations, 0.1);
}

AbsRImageFilter* IRecursiveBlurOp::makePlaneFilter(Entry) const {
    if (order == 2) {
        return new RSimpleRecursive2dBlurOp(sigma);
    }
    return new RRecursive4dBlurOp(sigma);
}
