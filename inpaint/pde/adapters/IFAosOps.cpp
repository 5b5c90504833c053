/*
 * Builds, on each call, a new AOS filter from the values the adapter was constructed with; the
 * caller owns it.
 */
#include "inpaint/pde/adapters/IFAosOps.h"

#include "inpaint/pde/aos/F4SimpleAosOp.h"
#include "inpaint/pde/aos/FAosMembers.h"

AbsFImageFilter* IFAosPeronaOp::makeFilter() const {
    switch (variant) {
        case 0:
            return new FAosPeronaOp(n, timeStep, contrast, sigma, flag);
        case 1:
            return new F4AosPerona1Op(n, timeStep, contrast, sigma, flag);
        case 2:
            return new FAosPerona2Op(n, timeStep, contrast, sigma, flag);
        default:
            return new FAosPerona1Op(n, timeStep, contrast, sigma, flag);
    }
}

AbsFImageFilter* IFAosRofOp::makeFilter() const {
    return new FAosRofOp(n, timeStep, sigma, flag);
}

AbsFImageFilter* IFAosTvOp::makeFilter() const {
    // The TV adapter keeps its values as double and narrows them to float only here, at each
    // build.
    return new FAosTvOp(n, static_cast<float>(timeStep), static_cast<float>(fidelity),
                        static_cast<float>(sigma), flag);
}
