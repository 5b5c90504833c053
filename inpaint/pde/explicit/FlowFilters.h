// Explicit filters that move each pixel by a pointwise flow of the frozen plane: mean-curvature
// and Perona-Malik type flows with a fidelity term, and the shock filters.
#pragma once

#include <memory>

#include "inpaint/pde/bases/ExplicitFilter.h"
#include "inpaint/pde/bases/ImageFlows.h"

// out += dt * flow(work) + lambda * (I0 - work), clamped, with an owned flow object.
class RFlowFilter : public RExplicitFilter {
  public:
    RFlowFilter(int iterations, double dt, double lambda, AbsRImageFlow* flow)
        : RExplicitFilter(iterations, dt), lambda(lambda), flow(flow) {}

  protected:
    void step(RImage& out, const StepPixels& pixels) override;

    double lambda;
    std::unique_ptr<AbsRImageFlow> flow;
};

// Mean-curvature flow: Kimmel's form, the plain curvature, or the beta form.
class RMeanCurvatureFilter : public RFlowFilter {
  public:
    RMeanCurvatureFilter(int iterations, double dt, double lambda, bool kimmel);
    RMeanCurvatureFilter(int iterations, double dt, double lambda, double beta);
    void setMask(int count, int* xs, int* ys) override { RFlowFilter::setMask(count, xs, ys); }
};

// Perona-Malik type flow N / D^1.5 with the constant 1 or beta^2.
class KPeronaMalikFilter : public RFlowFilter {
  public:
    KPeronaMalikFilter(int iterations, double dt, double lambda);
    KPeronaMalikFilter(int iterations, double dt, double lambda, double beta);
};

// out -= dt * ShockFlow(work), clamped.
class ShockFilter : public RExplicitFilter {
  public:
    ShockFilter(int iterations, double dt) : RExplicitFilter(iterations, dt) {}

  protected:
    void step(RImage& out, const StepPixels& pixels) override;

    ShockFlow flow;
};

// out -= dt * (1 - g(s)) * ShockFlow(work), s the gradient norm: the shock acts across edges.
class SelectiveShockFilter : public ShockFilter {
  public:
    SelectiveShockFilter(int iterations, double dt, double k)
        : ShockFilter(iterations, dt), edgeScale(k) {}
    // exp(-(s / k)^2).
    virtual double g(double s);

  protected:
    void step(RImage& out, const StepPixels& pixels) override;

  private:
    double edgeScale;
};
