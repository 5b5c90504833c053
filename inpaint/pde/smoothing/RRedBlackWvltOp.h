// Lifting wavelet on the red-black (quincunx) split of the grid, with optional thresholding
// of the detail coefficients. Forward and backward it denoises; forward only it hands out the
// padded coefficient plane (low pass top-left, diagonal details top-right, axis details in
// the bottom half of each stage's region). Neighbours wrap around inside the current region.
#pragma once

#include <memory>

#include "inpaint/pde/bases/AbsRImageFilter.h"

class RRedBlackWvltOp : public AbsRImageFilter {
  public:
    RRedBlackWvltOp(bool forwardOnly, int levels);
    RRedBlackWvltOp(bool forwardOnly, int levels, bool hardThreshold, double threshold);

    virtual double hvPrediction(int level, int x, int y);
    virtual double hvUpdate(int level, int x, int y);
    virtual double dPrediction(int level, int x, int y);
    virtual double dUpdate(int level, int x, int y);
    virtual void hvPredictionStep(int level, bool forward);
    virtual void hvUpdateStep(int level, bool forward);
    virtual void dPredictionStep(int level, bool forward);
    virtual void dUpdateStep(int level, bool forward);
    virtual void init(RImage* in);
    virtual void fwdStage(int level);
    virtual void bwdStage(int level);
    virtual void reorder(int level, bool forward);
    virtual void fwdTransform(int n);
    virtual void bwdTransform(int n);

    // With forwardOnly the result is the padded coefficient plane (the caller owns it).
    RImage* filter(RImage* in, RImage* out) override;
    void clear() override;

    int getMaxLevels() const { return maxLevels; }

  private:
    double axisSum(int x, int y) const;
    double diagonalSum(int x, int y) const;
    double shrink(double c) const;
    int stages(int n) const;
    // Applies f to every pixel of the region whose class `pick` accepts, x outer, y inner.
    template <class Pick, class F>
    void sweep(Pick pick, F f);

    bool thresholding = false;
    bool hardThreshold = false;
    double threshold = 0.0;
    bool forwardOnly;
    int levels;
    int maxLevels = 0;
    int width = 0, height = 0;
    int paddedWidth = 0, paddedHeight = 0;
    int regionWidth = 0, regionHeight = 0;
    std::unique_ptr<RImage> coefficients;
    std::unique_ptr<RImage> scratch;
};
