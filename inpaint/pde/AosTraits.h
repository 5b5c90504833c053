// The plane, solver and helper types of the scalar AOS operators.
#pragma once

#include "AbsFImageFilter.h"
#include "AbsRImageFilter.h"
#include "AosLinePasses.h"
#include "FGradientOp.h"
#include "FThomasHeatOp.h"
#include "FThomasLS.h"
#include "RGradientOp.h"
#include "RThomasHeatOp.h"
#include "ThomasLS.h"

// Scalar operators take no settings, so this empty type only fills the Options slot.
struct NoAosOptions {};

// Bundles the filter root, plane, value, heat and gradient types. Passes binds plane, value and
// solver S into AosLinePasses.
template <class R, class P, class V, class S, class H, class G>
struct ScalarAosTraits {
    using Root = R;
    using Plane = P;
    using T = V;
    using Heat = H;
    using Gradient = G;
    using Passes = AosLinePasses<P, V, S>;
    using Options = NoAosOptions;
    // Both configure overloads do nothing, so generic code that configures its heat operator and
    // passes compiles unchanged for scalar traits.
    static void configure(Heat&, const Options&) {}
    static void configure(Passes&, const Options&) {}
};

using FloatAosTraits =
    ScalarAosTraits<AbsFImageFilter, FImage, float, FThomasLS, FThomasHeatOp, FGradientOp>;
using DoubleAosTraits =
    ScalarAosTraits<AbsRImageFilter, RImage, double, ThomasLS, RThomasHeatOp, RGradientOp>;
