// Operator adapters of the explicit restoration filters that carry a choice of their own:
// Lysaker order, ROF variant, min/max flow mode, coherence stencil. The iteration count is the
// base's (setIterations).
#pragma once

#include "inpaint/pde/adapters/RPlaneAdapter.h"

// By order: 1 RLysaker2thOrderFilter, 2 RLysaker4thOrderFilter, 3 RLysaker6thOrderFilter, any
// other RLysaker4thOrderFilter; each (n, time step). Separate colour into a new image.
class ILysakerNthOrderOp : public RPlaneAdapter {
  public:
    ILysakerNthOrderOp(int iterations, int order, double timeStep)
        : RPlaneAdapter(iterations), order(order), timeStep(timeStep) {}
    const AdapterMarks& marks() const override { return marks::kScolorMaskedNew; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    int getOrder() const { return order; }
    double getTimeStep() const { return timeStep; }

  private:
    int order;
    double timeStep;
};

// By variant: 0 TVFilter(n, time step, false), 1 TVFilter(n, time step, true),
// 2 RgaussJacobiROF(n, 0.1), 3 RdivergentROF(n, 0.2, 0.1), any other as 0. Separate colour into
// a new image.
class IRudinOsherFatemiOp : public RPlaneAdapter {
  public:
    IRudinOsherFatemiOp(int iterations, int variant, double timeStep)
        : RPlaneAdapter(iterations), variant(variant), timeStep(timeStep) {}
    const AdapterMarks& marks() const override { return marks::kScolorMaskedNew; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    int getVariant() const { return variant; }
    double getTimeStep() const { return timeStep; }

  private:
    int variant;
    double timeStep;
};

// Mode 0 the binary flow, 1 the grey flow of the variant, 2 the classic grey flow with a
// one-pixel window; the threshold is the flow's (binary) or gradient (grey) threshold.
class IMinMaxFlowOp : public RPlaneAdapter {
  public:
    IMinMaxFlowOp(int iterations, int mode, int variant, double threshold)
        : RPlaneAdapter(iterations), mode(mode), variant(variant), threshold(threshold) {}
    const AdapterMarks& marks() const override { return marks::kScolorMasked; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    int getMode() const { return mode; }
    int getVariant() const { return variant; }
    double getThreshold() const { return threshold; }

  private:
    int mode;
    int variant;
    double threshold;
};

// CoherenceEnhancementDiff(n, 0.2, 0.5, 10.0, 0.001, 1.0), NNCoherenceEnhancementDiff with the
// non-negative stencil; coupled colour: the image unchanged.
class ICoherenceEnhancementDiffusionOp : public RPlaneAdapter {
  public:
    ICoherenceEnhancementDiffusionOp(int iterations, bool nonNegative)
        : RPlaneAdapter(iterations), nonNegative(nonNegative) {}
    const AdapterMarks& marks() const override { return marks::kColourBase; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    bool getNonNegative() const { return nonNegative; }

  private:
    bool nonNegative;
};
