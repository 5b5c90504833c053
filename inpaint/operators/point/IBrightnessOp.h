// Grey brightness of a colour image: luma 0.299 R + 0.587 G + 0.114 B, or the root mean square
// of the channels in integer arithmetic. A grey source is copied.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"

class IBrightnessOp : public AnImageOp {
  public:
    explicit IBrightnessOp(bool useLuma);

    using AnImageOp::filter;
    // dst NULL: a new zero ByteImage of src's size.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setUseLuma(bool on) { useLuma = on; }

  protected:
    bool useLuma;
};
