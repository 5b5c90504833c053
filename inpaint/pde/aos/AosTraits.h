// The plane, solver and helper types of the scalar AOS operators.
#pragma once

#include "inpaint/pde/bases/AbsFImageFilter.h"
#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/aos/AosLinePasses.h"
#include "inpaint/pde/aos/FGradientOp.h"
#include "inpaint/pde/aos/FThomasHeatOp.h"
#include "inpaint/model/solvers/FThomasLS.h"
#include "inpaint/pde/aos/RGradientOp.h"
#include "inpaint/pde/aos/RThomasHeatOp.h"
#include "inpaint/model/solvers/ThomasLS.h"

// Empty options type: the scalar traits have nothing to set, so both configure overloads below
// ignore it.
struct NoAosOptions {};

// S is used only as the solver type handed to AosLinePasses; the other parameters become the named
// aliases.
template <class R, class P, class V, class S, class H, class G>
struct ScalarAosTraits {
    using Root = R;
    using Plane = P;
    using T = V;
    using Heat = H;
    using Gradient = G;
    using Passes = AosLinePasses<P, V, S>;
    using Options = NoAosOptions;
    // Same signatures as FourLaneAosTraits::configure, which sets the reciprocal there; for scalar
    // traits there is nothing to configure.
    static void configure(Heat&, const Options&) {}
    static void configure(Passes&, const Options&) {}
};

using FloatAosTraits =
    ScalarAosTraits<AbsFImageFilter, FImage, float, FThomasLS, FThomasHeatOp, FGradientOp>;
using DoubleAosTraits =
    ScalarAosTraits<AbsRImageFilter, RImage, double, ThomasLS, RThomasHeatOp, RGradientOp>;
