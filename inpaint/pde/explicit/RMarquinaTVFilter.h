// Marquina-Osher total-variation flow on grey planes (0..255): a mean-curvature term where the
// gradient norm reaches the threshold, and a fidelity term comparing the product-stencil
// operator applied twice to the frozen plane with the operator applied once to the input,
// weighted by an upwind gradient norm.
#pragma once

#include <memory>

#include "inpaint/pde/bases/ExplicitFilter.h"
#include "inpaint/pde/bases/ImageFlows.h"
#include "inpaint/pde/bases/StencilOperators.h"

class RMarquinaTVFilter : public RExplicitFilter {
  public:
    RMarquinaTVFilter(int iterations, double dt, double lambda, double threshold);
    ~RMarquinaTVFilter() override;
    void setMask(int count, int* xs, int* ys) override { RExplicitFilter::setMask(count, xs, ys); }
    // dt * k - 0.004f * lambda * g * d at (x, y) of the frozen plane I.
    virtual double operation(RImage& I, int x, int y);

  protected:
    StepPixels interior() const override;
    void step(RImage& out, const StepPixels& pixels) override;
    void beginRun(RImage& in, const FilterMaskList* listed) override;
    void endRun() override;

  private:
    std::unique_ptr<RImage> operatedInput;
    RImage* operatedTwice = nullptr;
    double lambda;
    double gradientThreshold;
    std::unique_ptr<MeanCurvatureFlow> flow;
    std::unique_ptr<RLaplacianOp> kernelOperator;
};
