// Double-precision AOS scheme; the members supply the diffusivity g.
#pragma once

#include <cstdio>

#include "inpaint/pde/aos/AosTraits.h"
#include "inpaint/pde/aos/SimpleAosOpImpl.h"

// Inherits the base constructor (iterations, tau, lambda, sigma, flag) and leaves g abstract, so
// only subclasses defining g can be created.
class RSimpleAosOp : public SimpleAosOpImpl<DoubleAosTraits> {
  public:
    using SimpleAosOpImpl::SimpleAosOpImpl;
    void report(FILE* stream) override { std::fprintf(stream, "Real Simple Aos Operator\n"); }
};

// Adds the implicit fidelity term; its constructor takes fidelity between lambda and sigma.
class RRegularizedAosOp : public RegularizedAosOpImpl<RSimpleAosOp> {
  public:
    using RegularizedAosOpImpl::RegularizedAosOpImpl;
    void report(FILE* stream) override { std::fprintf(stream, "Real Regularized Aos Operator\n"); }
};
