#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"

// Blends the source into the destination in place: d = (d * 128 + level * (s - d)) >> 7,
// level in 128ths. Byte images take the packed path when useMmx is set; both paths write the
// same bytes.
class FadeInOp : public AnImageOp {
  public:
    FadeInOp(int useMmx, int level) : useMmx(useMmx), level(level) {}
    ~FadeInOp() override = default;

    using AnImageOp::filter;
    // dst must be given and be of src's kind, size and channel count; returns dst. A level
    // above 128 is lowered to 128 and a negative one raised to 0, and kept so.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

  protected:
    int useMmx;
    int level;

  private:
    void greyPlain(AnImage* src, AnImage* dst) const;
    void colourPlain(AnImage* src, AnImage* dst) const;
};
