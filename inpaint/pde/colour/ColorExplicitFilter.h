// The explicit scheme of the coupled colour filters: each step reads a frozen copy `work` of
// the previous result and moves out at every interior pixel (or every listed pixel of a mask)
// by an increment that depends on all three channels; then work := out. Border pixels are
// never changed. A masked call without a mask filters nothing: out (or a copy of in) comes
// back as it was.
#pragma once

#include <memory>

#include "inpaint/pde/bases/ARColorImageFilter.h"
#include "inpaint/pde/bases/ExplicitScheme.h"

class RColorExplicitFilter : public ARColorImageFilter {
  public:
    RColorExplicitFilter(int iterations, double dt) : iterations(iterations), dt(dt) {}
    Real3CImage* filter(Real3CImage* in, Real3CImage* out) override;
    Real3CImage* selectedFilter(AnImage* mask, Real3CImage* in, Real3CImage* out) override;
    // One step over the interior pixels.
    virtual void operations(Real3CImage& out, Real3CImage& work);
    // One step over the loaded mask list (the mask itself is not read).
    virtual void operations(AnImage& mask, Real3CImage& out, Real3CImage& work);

  protected:
    using StepPixels = explicit_scheme::StepPixels;
    // Allocates the run's planes (in's size) and notes the run's input.
    virtual void beginRun(Real3CImage& in) = 0;
    // Called once work and out are set up, before the first step.
    virtual void startSteps(Real3CImage&, Real3CImage&) {}
    // Called after the last step; releases the run's planes.
    virtual void endRun(Real3CImage& out) = 0;
    virtual void step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) = 0;
    StepPixels interior() const { return StepPixels::interior(width, height); }

    int iterations;
    double dt;
    bool maskedRun = false;  // the current run steps over the mask list
    int width = 0;
    int height = 0;

  private:
    Real3CImage* run(Real3CImage* in, Real3CImage* out, AnImage* mask);
};

namespace color_scheme {

constexpr double kEps = static_cast<double>(1e-8f);

// min(v, hi) then max(that, 0); not a number keeps `before` (explicit_scheme::clampStep).
inline double clampTo(double v, double hi, double before) {
    return explicit_scheme::clampStep(v, hi, before);
}

// The colour metric of the image surface at (x, y): g11 = 1 + sum Ix^2, g12 = sum Ix Iy,
// g22 = 1 + sum Iy^2 over the channels in order.
struct Metric {
    double g11 = 1.0, g12 = 0.0, g22 = 1.0;
    double ix[3], iy[3];
    Metric(const Real3CImage& I, int x, int y);
    double largest() const;  // lambda+
    double gap() const;      // lambda+ - lambda-
};

std::unique_ptr<RImage> plane(int w, int h, double v);
std::unique_ptr<Real3CImage> colour(int w, int h, double v);

}  // namespace color_scheme
