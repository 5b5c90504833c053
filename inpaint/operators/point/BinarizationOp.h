#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"

// Black-and-white one-channel image by a threshold: a value (for colour: any channel) below
// the threshold gives 0, otherwise 255. One-channel byte images take the packed path when
// useMmx is set; both paths write the same bytes.
class BinarizationOp : public AnImageOp {
  public:
    BinarizationOp(int useMmx, unsigned char threshold) : useMmx(useMmx), threshold(threshold) {}
    ~BinarizationOp() override = default;

    using AnImageOp::filter;
    // Writes dst (a ByteImage of at least src's size), or a new ByteImage of src's size when
    // dst is NULL, and returns it; src is not changed.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

  protected:
    int useMmx;
    unsigned char threshold;

  private:
    void greyPlain(AnImage* src, AnImage* dst) const;
    void colourPlain(AnImage* src, AnImage* dst) const;
};
