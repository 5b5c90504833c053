// Explicit Beltrami flow filters on grey planes (0..255): the plain flow, the flow with a
// geodesic correction, and the flow with a fidelity term whose weight is estimated before
// every step.
#pragma once

#include "inpaint/pde/bases/ExplicitFilter.h"
#include "inpaint/pde/bases/ImageFlows.h"

// out += dt * BeltramiFlow(work) + lambda * (I0 - work), clamped; lambda is 0 here.
class BeltramiFilter : public RExplicitFilter {
  public:
    BeltramiFilter(int iterations, double dt) : RExplicitFilter(iterations, dt) {}

  protected:
    void step(RImage& out, const StepPixels& pixels) override;

    double lambda = 0.0;
    BeltramiFlow flow;
};

// Beltrami flow plus cgrad * viscosityGradCorrection(work).
class GeodesicBeltramiFilter : public BeltramiFilter {
  public:
    GeodesicBeltramiFilter(int iterations, double dt, double cgrad)
        : BeltramiFilter(iterations, dt), cgrad(cgrad) {}
    // The geodesic steps reading the given frozen plane (its size gives the interior).
    virtual void operations(RImage& out, RImage& frozen);
    virtual void operations(AnImage& mask, RImage& out, RImage& frozen);
    using RExplicitFilter::operations;
    // 1 / (1 + Ix^2 + Iy^2) at (x, y); coordinates outside the plane are clamped to its edge.
    double g(RImage& I, int x, int y);
    // Ix gx + Iy gy with gx, gy the halved central differences of g; reads up to two pixels
    // away, clamped to the plane.
    double viscosityGradCorrection(RImage& I, int x, int y);

  protected:
    void step(RImage& out, const StepPixels& pixels) override;

  private:
    void geodesicStep(RImage& out, RImage& frozen, const StepPixels& pixels);
    double cgrad;
};

// out += dt * operation(work), lambda estimated from the noise constraint before every step.
class TVBeltramiFilter : public BeltramiFilter {
  public:
    TVBeltramiFilter(int iterations, double dt) : BeltramiFilter(iterations, dt) {}
    // BeltramiFlow(I) - lambda (I - I0) / sqrt(1 + Ix^2 + Iy^2).
    virtual double operation(RImage& I, int x, int y);
    // The fidelity estimate over the interior pixels, or over the mask list.
    virtual void channelConstrain();
    virtual void channelConstrain(AnImage& mask);
    double currentLambda() const { return lambda; }

  protected:
    void step(RImage& out, const StepPixels& pixels) override;
    void beginRun(RImage& in, const FilterMaskList* listed) override;

  private:
    void estimate(const FilterMaskList* listed, const StepPixels& pixels);
    double energyI0 = 0.0;
};
