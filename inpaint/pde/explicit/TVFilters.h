// Rudin-Osher-Fatemi total-variation filters on grey planes (0..255): explicit marching of the
// curvature form (TVFilter) and of the divergence form (RdivergentROF), with a fixed fidelity
// weight or one estimated from the noise constraint before every step, and Gauss-Jacobi sweeps
// of the discrete Euler-Lagrange equation (RgaussJacobiROF).
#pragma once

#include "inpaint/pde/bases/ExplicitFilter.h"

// Shared fields and lambda estimate of the two marching filters.
class RTVMarchingFilter : public RExplicitFilter {
  public:
    RTVMarchingFilter(int iterations, double dt, bool constrained, double lambda)
        : RExplicitFilter(iterations, dt), constrained(constrained), lambda(lambda) {}
    // The fidelity weight from the noise constraint over the interior, or over the mask list.
    virtual void channelConstrain();
    virtual void channelConstrain(AnImage& mask);
    virtual double operation(RImage& I, int x, int y) = 0;
    double currentLambda() const { return lambda; }

  protected:
    void beginRun(RImage& in, const FilterMaskList* listed) override;
    void estimate(const FilterMaskList* listed, const StepPixels& pixels);

    bool constrained;
    double lambda;
    double beta = static_cast<double>(0.01f);
    double energyI0 = 0.0;
};

// out += dt * (operation(W) + lambda (A - W)), clamped.
class TVFilter : public RTVMarchingFilter {
  public:
    TVFilter(int iterations, double dt, bool constrained)
        : RTVMarchingFilter(iterations, dt, constrained, static_cast<double>(0.1f)) {}
    // (Wxx Wy^2 - 2 Wx Wy Wxy + Wyy Wx^2) / (Wx^2 + Wy^2 + beta)^1.5.
    double operation(RImage& I, int x, int y) override;

  protected:
    void step(RImage& out, const StepPixels& pixels) override;
};

// out -= dt * (divergent(W) + lambda (W - A)), clamped.
class RdivergentROF : public RTVMarchingFilter {
  public:
    RdivergentROF(int iterations, double dt) : RTVMarchingFilter(iterations, dt, true, 0.0) {}
    RdivergentROF(int iterations, double dt, double lambda)
        : RTVMarchingFilter(iterations, dt, false, lambda) {}
    // Negative divergence of the normalised gradient over the four links of (x, y).
    virtual double divergent(RImage& I, int x, int y);
    double operation(RImage& I, int x, int y) override;

  protected:
    void step(RImage& out, const StepPixels& pixels) override;
};

// One Jacobi sweep per step: out = clamp(operation(W)), the weighted mean of the pixel's own
// value (weight lambda) and its four half-sums (u + I(n)) / 2.
class RgaussJacobiROF : public RExplicitFilter {
  public:
    RgaussJacobiROF(int iterations, double lambda)
        : RExplicitFilter(iterations, 0.0), lambda(lambda) {}
    virtual void computeStencil(RImage& I, int x, int y);
    virtual double operation(RImage& I, int x, int y);

  protected:
    void step(RImage& out, const StepPixels& pixels) override;

  private:
    // The stencil of one pixel: its own value and half-sums, their weights and the link terms.
    struct Stencil {
        double values[5] = {};
        double weights[5] = {};
        double coefficients[5] = {};
        double squaredNorms[5] = {};
    };
    // The stencil at (x, y) into s, and the sweep's value from it; they write no member, so a
    // step may run them for many pixels at once.
    void fillStencil(const RImage& I, int x, int y, Stencil& s) const;
    static double sweepValue(const Stencil& s);

    Stencil last;  // the stencil computeStencil filled
    double lambda;
    double eps = static_cast<double>(0.01f);
};
