// Lysaker's simplified total-variation flows of order 2, 4 and 6 on grey planes (0..255): each
// axis separately, a normalised derivative of the frozen plane in two flux planes, and a step
// of minus the matching derivative of those planes minus lambda (W - I0), lambda re-estimated
// before every step. The per-run planes start at 0 and only the processed pixels are written.
#pragma once

#include <memory>

#include "inpaint/pde/bases/ExplicitFilter.h"

class RLysakerFilter : public RExplicitFilter {
  public:
    RLysakerFilter(int iterations, double dt, double eps)
        : RExplicitFilter(iterations, dt), eps(eps) {}
    // Residual, fluxes and lambda over the interior pixels, or over the mask list.
    virtual void channelConstrain() { constrain(interior(), false); }
    virtual void channelConstrain(AnImage&) { constrain(listed(), true); }
    virtual double operation(RImage& I, int x, int y) = 0;
    double currentLambda() const { return lambda; }

  protected:
    void step(RImage& out, const StepPixels& pixels) override;
    void beginRun(RImage& in, const FilterMaskList* listed) override;
    void endRun() override;
    // The passes of the estimate over S; returns the lambda sum of the last pass.
    virtual double passes(const StepPixels& S, bool masked) = 0;
    // The residual energy from Q - 2P + energyI0 and the count of pixels summed over.
    virtual double residualEnergyOf(double distance, bool masked, int n) const = 0;
    // lambda from the sum of the last pass: -sum / residualEnergy.
    virtual double weight(double sum) const { return -sum / residualEnergy; }

    std::unique_ptr<RImage> secondX, secondY, fluxX, fluxY, residual;
    double lambda = 1.0;
    double residualEnergy = 1.0;
    double eps;
    double energyI0 = 0.0;

  private:
    void constrain(const StepPixels& S, bool masked);
};

// -(fluxX_x + fluxY_y) - lambda (I - A), fluxes from forward differences (interior) or central
// ones (masked), eps 0.1f.
class RLysaker2thOrderFilter : public RLysakerFilter {
  public:
    RLysaker2thOrderFilter(int iterations, double dt)
        : RLysakerFilter(iterations, dt, static_cast<double>(0.1f)) {}
    double operation(RImage& I, int x, int y) override;

  protected:
    double passes(const StepPixels& S, bool masked) override;
    double residualEnergyOf(double distance, bool masked, int n) const override;
};

// -fluxX_xx - fluxY_yy - lambda (I - A), fluxes W_xx / (|W_xx| + eps), eps 0.01f.
class RLysaker4thOrderFilter : public RLysakerFilter {
  public:
    RLysaker4thOrderFilter(int iterations, double dt)
        : RLysakerFilter(iterations, dt, static_cast<double>(0.01f)) {}
    double operation(RImage& I, int x, int y) override;

  protected:
    double passes(const StepPixels& S, bool masked) override;
    double residualEnergyOf(double distance, bool masked, int n) const override;
};

// As order 4, with fluxes W_xxx / (|grad W_xx| + eps) and the residual energy per pixel.
class RLysaker6thOrderFilter : public RLysaker4thOrderFilter {
  public:
    using RLysaker4thOrderFilter::RLysaker4thOrderFilter;

  protected:
    double passes(const StepPixels& S, bool masked) override;
    double residualEnergyOf(double distance, bool masked, int n) const override;
    double weight(double sum) const override { return -(1.0 / residualEnergy) * sum; }
};
