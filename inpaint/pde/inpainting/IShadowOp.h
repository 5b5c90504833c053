// Grey image of an image's fine detail: the brightness plane minus its shock-filtered form,
// stretched to 0 .. 255.
#pragma once

#include <memory>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/model/images/RImage.h"

class ShockFilter;

class IShadowOp : public AnImageOp {
  public:
    // luma: 0.299 R + 0.587 G + 0.114 B; otherwise the root mean square of R, G, B.
    IShadowOp(int iterations, bool luma);
    ~IShadowOp() override;
    using AnImageOp::filter;
    // The detail into dst, or into a new ByteImage when dst is null. Where every pixel has the
    // same detail the output is 0 throughout.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    // A new plane of src's size; the caller owns it.
    virtual RImage* brightness(AnImage* src);
    int getIterations() const { return iterations; }
    bool usesLuma() const { return luma; }

  private:
    bool luma;
    int iterations;
    std::unique_ptr<ShockFilter> shock;
};
