// Discrete Laplacian of the grey values on interior pixels. The result is a new IntegerImage,
// or, with `absolute` and no destination, a copy of the source receiving |L| (a byte copy
// keeps its low 8 bits). A destination passed in is not written.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"

class LaplacianOp : public AnImageOp {
  public:
    explicit LaplacianOp(bool absolute);

    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setAbsolute(bool on) { absolute = on; }

  protected:
    bool absolute;
};
