// Pointwise flow strategy of the explicit PDE filters: the update of plane I at one pixel.
// A step calls flow() for many pixels at once on the worker threads, so flow() reads I and
// its own settings and writes nothing.
#pragma once

#include <cstdio>

#include "inpaint/model/images/RImage.h"

class AbsRImageFlow {
  public:
    AbsRImageFlow() = default;
    AbsRImageFlow(const AbsRImageFlow&) = delete;
    AbsRImageFlow& operator=(const AbsRImageFlow&) = delete;
    virtual ~AbsRImageFlow() = default;
    virtual double flow(RImage& I, int x, int y) = 0;
    virtual void report(FILE*) {}
};
