// A similar-pixel march that ends as soon as it takes the end pixel (the terminator): the
// terminator is made alive and its neighbours updated, then the march stops.
#pragma once

#include "inpaint/operators/fmm/SimilarPixelFMM.h"

class PathTrackingFMM : public SimilarPixelFMM {
  public:
    PathTrackingFMM(int terminatorX, int terminatorY);
    ~PathTrackingFMM() override;

    using SimilarPixelFMM::getPotential;
    using SimilarPixelFMM::report;
    bool iterate() override;
    bool iterate(int* x, int* y) override;
    bool iterate(int* x, int* y, double* t) override;
    void report() override;
    // Also tells a potential held already.
    virtual void setTerminator(int x, int y);

  protected:
    int terminatorX;
    int terminatorY;
};
