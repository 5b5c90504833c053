// Fixed 3 x 3 stencils applied at every interior pixel (or at the listed pixels of a mask):
// the product of second differences, the nine-point isotropic Laplacian, a light blur and a
// sharpening operator. Values are read from the source plane only; border pixels keep theirs.
#pragma once

#include "inpaint/pde/bases/AbsRImageFilter.h"

// Common run of the three single-pass stencils; value(I, x, y) is the stencil at (x, y).
class RStencilOp : public AbsRImageFilter {
  public:
    RImage* filter(RImage* in, RImage* out) override;
    // Only the listed pixels; a null mask means the list installed with setMask.
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    virtual double value(const RImage& I, int x, int y) const = 0;
};

// 4 I - 2 A + G (A the axis neighbours, G the diagonal ones): [1 -2 1] by [1 -2 1].
class RLaplacianOp : public RStencilOp {
  public:
    double value(const RImage& I, int x, int y) const override;
    void report(FILE* stream) override;
};

// (4 A + G - 20 I) / 6.
class RIsotropicLaplacianOp : public RStencilOp {
  public:
    double value(const RImage& I, int x, int y) const override;
    void report(FILE* stream) override;
};

// (A + 4 I) / 8.
class RBlurrOp : public RStencilOp {
  public:
    double value(const RImage& I, int x, int y) const override;
    void report(FILE* stream) override;
};

// Mode 2: I - strength (4 I - 2 A + G); other modes: 2 I - A / 4. `passes` passes, each from the
// previous one's result; the whole result clamped to [0, 255] at the end.
class RSharpenOp : public AbsRImageFilter {
  public:
    RSharpenOp(int mode, int passes, double strength = 0.1);
    RImage* filter(RImage* in, RImage* out) override;
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    void report(FILE* stream) override;
    double value(const RImage& I, int x, int y) const;

  private:
    RImage* run(RImage* in, RImage* out, bool listed);

    int mode;
    int passes;
    double strength;
};
