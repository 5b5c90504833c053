/*
 * Implements flux-divergence diffusions. beginRun allocates zeroed flux planes, and each step
 * computes the fluxes at its pixels and then adds dt times their divergence. Perona1990Filter
 * takes its fluxes straight from the gradient. RSmoothedFluxFilter first stores the gradient, then
 * smooths it. It scales the flux by a subclass weight of the smoothed squared norm, either the
 * regularised Perona-Malik form or Weickert's.
 */
#include "inpaint/pde/explicit/PeronaFilters.h"

#include <cmath>

void RFluxDivergenceFilter::precompute() {
    fluxes(interior());
}

void RFluxDivergenceFilter::precompute(AnImage&) {
    fluxes(listed());
}

void RFluxDivergenceFilter::beginRun(RImage&, const FilterMaskList*) {
    fluxX = zeroPlane();
    fluxY = zeroPlane();
}

void RFluxDivergenceFilter::endRun() {
    fluxX.reset();
    fluxY.reset();
}

void RFluxDivergenceFilter::step(RImage& out, const StepPixels& pixels) {
    // The fluxes must be complete before the divergence reads them at neighbouring pixels.
    fluxes(pixels);
    const RImage& fx = *fluxX;
    const RImage& fy = *fluxY;
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey,
                          [&](int x, int y) { return dt * (fx.dfX_0(x, y) + fy.dfY_0(x, y)); });
}

void Perona1990Filter::fluxes(const StepPixels& pixels) {
    const RImage& W = *work;
    const double k2 = contrast * contrast;
    explicit_scheme::forEachPixelSplit(pixels, [&](int x, int y) {
        const double wx = W.dfX_0(x, y);
        const double wy = W.dfY_0(x, y);
        // A gradient norm equal to contrast gives c = 0.5.
        const double c = 1.0 / (1.0 + (wx * wx + wy * wy) / k2);
        fluxX->columns[x][y] = wx * c;
        fluxY->columns[x][y] = wy * c;
    });
}

void RSmoothedFluxFilter::beginRun(RImage& in, const FilterMaskList* listed) {
    RFluxDivergenceFilter::beginRun(in, listed);
    gradX = zeroPlane();
    gradY = zeroPlane();
}

void RSmoothedFluxFilter::endRun() {
    RFluxDivergenceFilter::endRun();
    gradX.reset();
    gradY.reset();
}

void RSmoothedFluxFilter::fluxes(const StepPixels& pixels) {
    const RImage& W = *work;
    double* const* gx = gradX->columns;
    double* const* gy = gradY->columns;
    // The gradient gets its own pass because the next pass reads neighbours.
    explicit_scheme::forEachPixelSplit(pixels, [&](int x, int y) {
        gx[x][y] = W.dfX_0(x, y);
        gy[x][y] = W.dfY_0(x, y);
    });
    explicit_scheme::forEachPixelSplit(pixels, [&](int x, int y) {
        // 1-2-1 smoothing along each axis. The weights sum to 4, so the squared norm is scaled by
        // 1/16 (0.0625).
        const double sx = gx[x - 1][y] + 2.0 * gx[x][y] + gx[x + 1][y];
        const double sy = gy[x][y - 1] + 2.0 * gy[x][y] + gy[x][y + 1];
        const double c = weight((sx * sx + sy * sy) * 0.0625);
        fluxX->columns[x][y] = c * gx[x][y];
        fluxY->columns[x][y] = c * gy[x][y];
    });
}

double RegularisedPeronaFilter::weight(double s) const {
    // The Perona form again, here applied to the smoothed squared norm.
    return 1.0 / (1.0 + s / (contrast * contrast));
}

WeickertFilter::WeickertFilter(int iterations, double dt, double lambda, double C)
    : RSmoothedFluxFilter(iterations, dt),
      lambda(lambda),
      m((std::exp(C) - 1.0) / (2.0 * C)),
      C(C) {}

double WeickertFilter::weight(double s) const {
    if (s < static_cast<double>(1e-8f)) {
        // Below 1e-8f the weight is 1, which keeps the power of s out of the denominator at zero.
        return 1.0;
    }
    // Tends to 1 for small s, equals 1 - e^-C at s = lambda, and tends to 0 for large s.
    return 1.0 - std::exp(-C / std::pow(s / lambda, m));
}
