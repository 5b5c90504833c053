// Coarse-to-fine total-variation restoration: a pyramid built by repeated light blurring and
// halving; the coarsest level restored by the AOS TV operator, then each finer level restored
// from the bilinear interpolation of the coarser result, with that level's pyramid image as
// reference and a fidelity weight halved per level towards the finest. A smaller side below 8
// pixels leaves no level to restore: the result is then a copy of the input.
#pragma once

#include <memory>
#include <vector>

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/aos/RAosMembers.h"
#include "inpaint/pde/bases/StencilOperators.h"

class RPyramidalAosOp : public AbsRImageFilter {
  public:
    RPyramidalAosOp(int iterations, int levelIterations, double tau, double fidelity, double sigma);
    RImage* filter(RImage* in, RImage* out) override;
    // The mask is ignored.
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    void clear() override;
    void report(FILE* stream) override;

    void init(RImage* in);
    // New plane of fine's size: coarse samples at even positions, averages between them;
    // positions the interpolation does not reach keep fine's values. Where the coarse level
    // is the integer half of an odd size, the nearest coarse sample is read.
    RImage* linearInterpolation(RImage* coarse, RImage* fine);

    int getLevelCount() const { return levelCount; }
    int getIterations() const { return iterations; }
    double getFidelity() const { return fidelity; }
    const RImage* level(int k) const { return pyramid[k].get(); }
    double getLevelScale(int k) const { return levelScale[k]; }

  private:
    int levelCount = 0;
    int width = 0, height = 0;
    double scale0;
    std::vector<double> levelScale;
    std::vector<std::unique_ptr<RImage>> pyramid;
    RBlurrOp blur;
    int iterations;
    double tau;
    double fidelity;
    double sigma;
    int levelIterations;
    std::unique_ptr<RAosTvOp> levelOp;
};
