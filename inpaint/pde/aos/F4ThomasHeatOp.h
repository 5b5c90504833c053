// The implicit heat step of FThomasHeatOp, four rows (or columns) per solve of the four-lane
// Thomas solver. With the exact reciprocal it reproduces FThomasHeatOp bit for bit.
#pragma once

#include <cstdio>

#include "inpaint/pde/bases/AbsFImageFilter.h"
#include "inpaint/model/solvers/F4ThomasLS.h"

class F4ThomasHeatOp : public AbsFImageFilter {
  public:
    F4ThomasHeatOp(int iterations, float dt) : iterations(iterations), dt(dt) {}

    // Writes the result into out (a new copy of in when null); out's values are not used.
    FImage* filter(FImage* in, FImage* out) override;
    // No masked variant: out untouched when given, else a copy of in.
    FImage* selectedFilter(AnImage* mask, FImage* in, FImage* out) override;
    void report(FILE* stream) override;

    // The solvers' pivot inversion (approximate by default).
    void setReciprocal(F4ThomasLS::Reciprocal r) { reciprocal = r; }

  protected:
    int width = 256;
    int height = 256;
    int iterations;
    float dt;

  private:
    F4ThomasLS::Reciprocal reciprocal = F4ThomasLS::Reciprocal::approximate;
};
