// Coupled colour filters steered by one edge indicator from the eigenvalues of the colour
// metric: shock enhancement switched off along strong colour edges, smoothing along the level
// lines stopped at edges (Shapiro), selective smoothing with a fixed fidelity term (Deriche),
// and that selective smoothing combined with shock enhancement.
#pragma once

#include <memory>

#include "inpaint/pde/colour/ColorExplicitFilter.h"
#include "inpaint/pde/bases/ImageFlows.h"

// Indicator plane and edge-stopping function exp(-(s/k)^2) shared by the four filters.
class RColorEdgeFilter : public RColorExplicitFilter {
  public:
    RColorEdgeFilter(int iterations, double dt, double k)
        : RColorExplicitFilter(iterations, dt), k(k) {}
    virtual double g(double s) { return std::exp(-(s / k) * (s / k)); }

  protected:
    void beginRun(Real3CImage& in) override;
    void endRun(Real3CImage& out) override;
    // Indicator of the metric at (x, y) (sqrt(lambda+) unless overridden).
    virtual double indicator(const color_scheme::Metric& m) const;
    void fillIndicator(Real3CImage& work, const StepPixels& pixels);

    double k;
    std::unique_ptr<RImage> edges;
    Real3CImage* I0 = nullptr;
};

class ColorShockFilter : public RColorEdgeFilter {
  public:
    ColorShockFilter(int iterations, double dt, double k) : RColorEdgeFilter(iterations, dt, k) {}
    // Also reports the end of the masked run on the standard output.
    Real3CImage* selectedFilter(AnImage* mask, Real3CImage* in, Real3CImage* out) override;

  protected:
    void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) override;

  private:
    ShockFlow shock;
};

class ColorShapiroFilter : public RColorEdgeFilter {
  public:
    ColorShapiroFilter(int iterations, double dt, double k) : RColorEdgeFilter(iterations, dt, k) {}
    virtual void computeIndicator(Real3CImage& work);
    virtual void computeIndicator(AnImage& mask, Real3CImage& work);
    virtual double operation(RImage& channel, int x, int y);

  protected:
    double indicator(const color_scheme::Metric& m) const override;
    void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) override;
};

class SelectiveDericheFilter : public RColorEdgeFilter {
  public:
    SelectiveDericheFilter(int iterations, double dt, double k)
        : RColorEdgeFilter(iterations, dt, k) {}
    virtual void computeIndicator(Real3CImage& work);
    virtual void computeIndicator(AnImage& mask, Real3CImage& work);
    virtual double operation(RImage& channel, int c, int x, int y);

  protected:
    void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) override;
    const double lambda = static_cast<double>(0.2f);
};

class CombinedDericheFilter : public RColorEdgeFilter {
  public:
    CombinedDericheFilter(int iterations, double dtS, double kS, double dtH, double kH)
        : RColorEdgeFilter(iterations, dtS, kS), dtS(dtS), kS(kS), dtH(dtH), kH(kH) {}
    using RColorEdgeFilter::g;
    virtual double g(double s, double scale) { return std::exp(-(s / scale) * (s / scale)); }
    virtual void computeIndicator(Real3CImage& work);
    virtual void computeIndicator(AnImage& mask, Real3CImage& work);
    virtual double operation(RImage& channel, int c, int x, int y);

  protected:
    void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) override;

  private:
    double dtS, kS, dtH, kH;
    const double lambda = static_cast<double>(0.2f);
    ShockFlow shock;
};
