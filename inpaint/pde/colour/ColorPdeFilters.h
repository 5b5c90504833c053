// Coupled colour filters: the Beltrami flow of the colour image surface (one metric for the
// three channels), its total-variation variant with a per-channel fidelity weight estimated
// before every step, and Tang's isotropic and chromaticity (p-harmonic) diffusions.
#pragma once

#include <memory>

#include "inpaint/pde/colour/ColorExplicitFilter.h"
#include "inpaint/pde/bases/ImageFlows.h"

class ColorBeltramiFilter : public RColorExplicitFilter {
  public:
    ColorBeltramiFilter(int iterations, double dt) : RColorExplicitFilter(iterations, dt) {}
    // The Beltrami increment of channel c at (x, y), without the time step.
    virtual double operation(Real3CImage& work, int c, int x, int y);

  protected:
    void beginRun(Real3CImage& in) override;
    void endRun(Real3CImage& out) override;
    void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) override;
    // Metric root and fluxes at (x, y); returns the metric.
    color_scheme::Metric fluxes(Real3CImage& work, int x, int y);
    double divergence(int c, int x, int y) const;

    std::unique_ptr<Real3CImage> xFlux, yFlux;
    std::unique_ptr<RImage> metricRoot;
};

class TVColorBeltramiFilter : public ColorBeltramiFilter {
  public:
    using ColorBeltramiFilter::ColorBeltramiFilter;
    double operation(Real3CImage& work, int c, int x, int y) override;
    double getLambda(int c) const { return lambda[c]; }

  protected:
    void beginRun(Real3CImage& in) override;
    void startSteps(Real3CImage& out, Real3CImage& work) override;
    void endRun(Real3CImage& out) override;
    void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) override;

  private:
    Real3CImage* I0 = nullptr;
    Real3CImage* work = nullptr;  // the run's frozen copy (the scheme owns it)
    double lambda[3] = {0, 0, 0};
    double energyI0[3] = {0, 0, 0};
};

class TangColorIsotropicFilter : public RColorExplicitFilter {
  public:
    // p is kept within [1, 2]; the third argument has no effect.
    TangColorIsotropicFilter(int iterations, double dt, double extra, double p);

  protected:
    void beginRun(Real3CImage& in) override;
    void endRun(Real3CImage& out) override;
    void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) override;

  private:
    double p;
    std::unique_ptr<RImage> norm;
    BeltramiFlow beltrami;
};

class TangColorAnisotropicFilter : public RColorExplicitFilter {
  public:
    // p is kept at 1 or above.
    TangColorAnisotropicFilter(int iterations, double dt, double lambda, double p);
    // forward: divides each pixel's colour by its length (with eps) and records the length;
    // backward: multiplies it by the recorded length.
    virtual void normalize(Real3CImage& image, bool forward);

  protected:
    void beginRun(Real3CImage& in) override;
    void startSteps(Real3CImage& out, Real3CImage& work) override;
    void endRun(Real3CImage& out) override;
    void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) override;

  private:
    double lambda;
    double p;
    std::unique_ptr<RImage> norm, brightness;
    std::unique_ptr<Real3CImage> xFlux, yFlux;
};

class TangChromaticFilter : public TangColorAnisotropicFilter {
  public:
    using TangColorAnisotropicFilter::TangColorAnisotropicFilter;

  private:
    AnisotropicFlow flow;  // held, not used by any step
};
