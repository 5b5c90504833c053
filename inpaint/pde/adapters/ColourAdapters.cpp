/*
 * Supplies the coupled-colour filter that each colour-only adapter builds, a new object on every
 * call with the base's iteration count. Only the two Deriche adapters look at which entry asks.
 */
#include "inpaint/pde/adapters/ColourAdapters.h"

#include "inpaint/pde/colour/ColorEdgeFilters.h"
#include "inpaint/pde/colour/ColorPdeFilters.h"

ARColorImageFilter* ITangIsotropicOp::makeColourFilter(Entry) const {
    return new TangColorIsotropicFilter(iterations, 0.06, 0.1, 1.0);
}

ARColorImageFilter* ITangAnisotropicOp::makeColourFilter(Entry) const {
    return new TangColorAnisotropicFilter(iterations, 0.1, 0.1, 1.5);
}

ARColorImageFilter* ITangChromaticOp::makeColourFilter(Entry) const {
    return new TangChromaticFilter(iterations, 0.1, 0.1, 1.5);
}

ARColorImageFilter* IColorShockOp::makeColourFilter(Entry) const {
    return new ColorShockFilter(iterations, 0.03, 30.0);
}

ARColorImageFilter* IColorShapiroOp::makeColourFilter(Entry) const {
    return new ColorShapiroFilter(iterations, 0.05, 30.0);
}

ARColorImageFilter* ISelectiveDericheOp::makeColourFilter(Entry entry) const {
    // Both separate-colour entries get the (0.1, 10.0) constants; the coupled entries, and any
    // other entry, get (0.05, 30.0).
    if (entry == Entry::Scolor || entry == Entry::ScolorSelected) {
        return new SelectiveDericheFilter(iterations, 0.1, 10.0);
    }
    return new SelectiveDericheFilter(iterations, 0.05, 30.0);
}

ARColorImageFilter* ICombinedDericheOp::makeColourFilter(Entry entry) const {
    switch (entry) {
        case Entry::Scolor:
            return new CombinedDericheFilter(iterations, 0.1, 15.0, 0.15, 50.0);
        case Entry::Fcolor:
            return new CombinedDericheFilter(iterations, 0.1, 5.0, 0.15, 30.0);
        // ScolorSelected and FcolorSelected, and any grey entry, share these constants.
        default:
            return new CombinedDericheFilter(iterations, 0.1, 10.0, 0.05, 30.0);
    }
}
