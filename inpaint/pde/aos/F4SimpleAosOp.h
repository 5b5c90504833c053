// The AOS scheme of FSimpleAosOp solving four lines per call of the four-lane Thomas solver.
// Apart from the solver's approximate reciprocals a lane computes exactly what FSimpleAosOp
// computes for its line; with the exact reciprocal the results are the same bit for bit.
#pragma once

#include <cstdio>

#include "inpaint/pde/bases/AbsFImageFilter.h"
#include "inpaint/pde/aos/AosMembers.h"
#include "inpaint/pde/aos/F4ThomasHeatOp.h"
#include "inpaint/model/solvers/F4ThomasLS.h"
#include "inpaint/pde/aos/FGradientOp.h"
#include "inpaint/pde/aos/FourLaneAosPasses.h"
#include "inpaint/pde/aos/SimpleAosOpImpl.h"

struct FourLaneAosTraits {
    using Root = AbsFImageFilter;
    using Plane = FImage;
    using T = float;
    using Heat = F4ThomasHeatOp;
    using Gradient = FGradientOp;
    using Passes = FourLaneAosPasses;
    struct Options {
        F4ThomasLS::Reciprocal reciprocal = F4ThomasLS::Reciprocal::approximate;
    };
    static void configure(Heat& h, const Options& o) { h.setReciprocal(o.reciprocal); }
    static void configure(Passes& p, const Options& o) { p.setReciprocal(o.reciprocal); }
};

class F4SimpleAosOp : public SimpleAosOpImpl<FourLaneAosTraits> {
  public:
    using SimpleAosOpImpl::SimpleAosOpImpl;
    virtual float gHMin1(int x, int y) { return g(x, y - 1); }
    virtual float gHPlus1(int x, int y) { return g(x, y + 1); }
    void report(FILE* stream) override { std::fprintf(stream, "Real Simple Aos Operator\n"); }
    // The pivot inversion of the solvers and of the heat step (approximate by default).
    void setReciprocal(F4ThomasLS::Reciprocal r) { options.reciprocal = r; }
};

class F4AosPerona1Op : public AosPerona1OpImpl<F4SimpleAosOp, true> {
  public:
    using AosPerona1OpImpl::AosPerona1OpImpl;
};
