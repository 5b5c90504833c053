// Explicit Perona-Malik type filters in divergence form: before every step `precompute` fills
// the flux planes from the frozen plane, and the step adds dt * (dfX_0 of fluxX + dfY_0 of
// fluxY). The gradient and flux planes start at 0 and only the processed pixels are written,
// so no flux crosses the border or enters an unlisted pixel.
#pragma once

#include <memory>

#include "inpaint/pde/bases/ExplicitFilter.h"

class RFluxDivergenceFilter : public RExplicitFilter {
  public:
    RFluxDivergenceFilter(int iterations, double dt) : RExplicitFilter(iterations, dt) {}
    // The flux fields over the interior pixels, or over the mask list.
    void precompute();
    void precompute(AnImage& mask);

  protected:
    void step(RImage& out, const StepPixels& pixels) override;
    void beginRun(RImage& in, const FilterMaskList* listed) override;
    void endRun() override;
    virtual void fluxes(const StepPixels& pixels) = 0;

    std::unique_ptr<RImage> fluxX, fluxY;
};

// c = 1 / (1 + |grad W|^2 / K^2); flux = c grad W.
class Perona1990Filter : public RFluxDivergenceFilter {
  public:
    Perona1990Filter(int iterations, double dt, double K)
        : RFluxDivergenceFilter(iterations, dt), contrast(K) {}

  protected:
    void fluxes(const StepPixels& pixels) override;

  private:
    double contrast;
};

// Flux from a 1-2-1 smoothed gradient: pass 1 stores grad W, pass 2 the weighted fluxes.
class RSmoothedFluxFilter : public RFluxDivergenceFilter {
  public:
    using RFluxDivergenceFilter::RFluxDivergenceFilter;

  protected:
    void beginRun(RImage& in, const FilterMaskList* listed) override;
    void endRun() override;
    void fluxes(const StepPixels& pixels) override;
    // The weight of the gradient given s = (sx^2 + sy^2) * 0.0625.
    virtual double weight(double s) const = 0;

    std::unique_ptr<RImage> gradX, gradY;
};

// c = 1 / (1 + s / K^2).
class RegularisedPeronaFilter : public RSmoothedFluxFilter {
  public:
    RegularisedPeronaFilter(int iterations, double dt, double K)
        : RSmoothedFluxFilter(iterations, dt), contrast(K) {}

  protected:
    double weight(double s) const override;

  private:
    double contrast;
};

// g = 1 below 1e-8f, else 1 - exp(-C / (s / lambda)^m), m = (e^C - 1) / (2 C); s is a squared
// norm while lambda enters unsquared.
class WeickertFilter : public RSmoothedFluxFilter {
  public:
    WeickertFilter(int iterations, double dt, double lambda, double C);
    double exponent() const { return m; }

  protected:
    double weight(double s) const override;

  private:
    double lambda;
    double m;
    double C;
};
