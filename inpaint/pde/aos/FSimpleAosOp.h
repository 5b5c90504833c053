// Single-precision AOS scheme; the members supply the diffusivity g.
#pragma once

#include <cstdio>

#include "inpaint/pde/aos/AosTraits.h"
#include "inpaint/pde/aos/SimpleAosOpImpl.h"

class FSimpleAosOp : public SimpleAosOpImpl<FloatAosTraits> {
  public:
    using SimpleAosOpImpl::SimpleAosOpImpl;
    // g one row up and one row down; the scheme does not use them.
    virtual float gHMin1(int x, int y) { return g(x, y - 1); }
    virtual float gHPlus1(int x, int y) { return g(x, y + 1); }
    void report(FILE* stream) override { std::fprintf(stream, "Real Simple Aos Operator\n"); }
};

class FRegularizedAosOp : public RegularizedAosOpImpl<FSimpleAosOp> {
  public:
    using RegularizedAosOpImpl::RegularizedAosOpImpl;
    void report(FILE* stream) override { std::fprintf(stream, "Real Regularized Aos Operator\n"); }
};
