// Sethian's min/max curvature flow: the level-set curvature motion restricted to its positive
// part (max) where a local average reaches a threshold and to its negative part (min) below it.
// The unmasked step visits x, y from r+1 to size-r-2 and does not clamp; the masked step visits
// listed pixels with r+1 < x < w-r and r+1 < y < h-r and clamps to [0, 255].
#pragma once

#include "inpaint/pde/bases/ExplicitFilter.h"

// Of fixed underlying type, so that any int is a value of it; the grey flow treats every value
// but 1 and 2 as 0.
enum VariantMinMaxFlow : int { ClassicMinMaxFlow = 0, RofMinMaxFlow = 1, BeltramiMinMaxFlow = 2 };

// One fixed threshold. A negative radius is taken as 0 (a window of one pixel).
class RMinMaxBinaryFlow : public RExplicitFilter {
  public:
    RMinMaxBinaryFlow(int iterations, double dt, double threshold, int radius);
    // Mean of I over the (2r+1) x (2r+1) window at (x, y).
    virtual double average(RImage& I, int x, int y);
    // max(N, 0) or min(N, 0) by the average, over Ix^2 + Iy^2 + 1e-10f.
    virtual double operation(RImage& I, int x, int y);
    // The steps reading the given frozen plane (its size gives the pixel range).
    virtual void operations(RImage& out, RImage& frozen);
    virtual void operations(AnImage& mask, RImage& out, RImage& frozen);
    using RExplicitFilter::operations;
    double currentThreshold() const { return threshold; }

  protected:
    void step(RImage& out, const StepPixels& pixels) override;
    bool refreshesListedOnly() const override { return false; }
    void minMaxStep(RImage& out, RImage& frozen, const StepPixels& pixels);
    // Whether a listed pixel lies where the masked step moves it, on a w x h plane.
    bool inRange(int x, int y, int w, int h) const;
    // operation() with the given threshold in place of the member.
    double flowWith(RImage& I, int x, int y, double t);
    // The increment a step takes at (x, y) (over dt). It writes no member, so the pixels of a
    // step may be moved on several threads at once.
    virtual double stepFlow(RImage& I, int x, int y) { return flowWith(I, x, y, threshold); }
    // Called after the pixels of a step have moved, with the pixels the step visited.
    virtual void afterStep(RImage&, const StepPixels&) {}

    double threshold;
    int radius;
};

// The threshold from the window at strong-gradient pixels; plain curvature motion elsewhere.
class RMinMaxGreyFlow : public RMinMaxBinaryFlow {
  public:
    RMinMaxGreyFlow(VariantMinMaxFlow variant, int iterations, double dt, double gradientThreshold,
                    int radius);
    double operation(RImage& I, int x, int y) override;
    // Sets threshold to the mean of the pair of window samples picked by the largest difference.
    virtual void flowThreshold(RImage& I, int x, int y);

  protected:
    double stepFlow(RImage& I, int x, int y) override;
    // Leaves threshold as a one-thread pass over the pixels would: the window threshold of the
    // last strong-gradient pixel visited (unchanged when there is none).
    void afterStep(RImage& frozen, const StepPixels& visited) override;

  private:
    // The threshold flowThreshold sets, returned instead.
    double windowThreshold(const RImage& I, int x, int y) const;
    VariantMinMaxFlow variant;
    double gradientThreshold;
};
