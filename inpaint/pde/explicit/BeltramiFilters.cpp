/*
 * Implements the per-step work of three Beltrami filters on grey planes. Each step passes
 * explicit_scheme::step a per-pixel increment read from the frozen plane, with grey clamping. The
 * plain filter adds a fidelity pull lambda (I0 - work). The geodesic filter adds cgrad times a
 * correction built from the edge weight g. The TV filter captures I0's energy once in beginRun,
 * then re-estimates lambda at the start of every step, before any pixel moves.
 */
#include "inpaint/pde/explicit/BeltramiFilters.h"

#include <algorithm>
#include <cmath>

namespace {

// The 1e-8 regulariser of the residual energy, in single precision.
constexpr double kEps = static_cast<double>(1e-8f);

}  // namespace

void BeltramiFilter::step(RImage& out, const StepPixels& pixels) {
    const RImage& W = *work;
    const RImage& A = *I0;
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey, [&](int x, int y) {
        // The qualified call runs BeltramiFlow's own flow, not an override. The fidelity term is
        // added without dt, so lambda acts once per step.
        return dt * flow.BeltramiFlow::flow(*work, x, y) +
               lambda * (A.columns[x][y] - W.columns[x][y]);
    });
}

double GeodesicBeltramiFilter::g(RImage& I, int x, int y) {
    const int w = I.width;
    const int h = I.height;
    auto at = [&](int px, int py) {
        // g reads one pixel to each side, so border pixels replicate the edge. At x = 0, at(-1, y)
        // reads column 0, giving ix = (I[1] - I[0]) / 2.
        return I.columns[std::clamp(px, 0, w - 1)][std::clamp(py, 0, h - 1)];
    };
    const double ix = (at(x + 1, y) - at(x - 1, y)) * 0.5;
    const double iy = (at(x, y + 1) - at(x, y - 1)) * 0.5;
    // Lies in (0, 1]: 1 on flat ground, and for ix = 1, iy = 0 it is 0.5.
    return 1.0 / (1.0 + ix * ix + iy * iy);
}

double GeodesicBeltramiFilter::viscosityGradCorrection(RImage& I, int x, int y) {
    const double gx = (g(I, x + 1, y) - g(I, x - 1, y)) * 0.5;
    const double gy = (g(I, x, y + 1) - g(I, x, y - 1)) * 0.5;
    return I.dfX_0(x, y) * gx + I.dfY_0(x, y) * gy;
}

void GeodesicBeltramiFilter::geodesicStep(RImage& out, RImage& frozen, const StepPixels& pixels) {
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey, [&](int x, int y) {
        return dt * flow.BeltramiFlow::flow(frozen, x, y) +
               cgrad * viscosityGradCorrection(frozen, x, y);
    });
}

void GeodesicBeltramiFilter::operations(RImage& out, RImage& frozen) {
    // The interior comes from the frozen plane's size, not the work plane's.
    geodesicStep(out, frozen, StepPixels::interior(frozen.width, frozen.height));
}

void GeodesicBeltramiFilter::operations(AnImage&, RImage& out, RImage& frozen) {
    // The mask argument is ignored; the pixels come from the filter's own list.
    geodesicStep(out, frozen, StepPixels::listed(list));
}

void GeodesicBeltramiFilter::step(RImage& out, const StepPixels& pixels) {
    geodesicStep(out, *work, pixels);
}

double TVBeltramiFilter::operation(RImage& I, int x, int y) {
    const double wx = I.dfX_0(x, y);
    const double wy = I.dfY_0(x, y);
    // The fidelity pull is divided by the metric root, so it is weaker across edges. On a flat
    // pixel the divisor is 1.
    return flow.BeltramiFlow::flow(I, x, y) -
           lambda * (I.columns[x][y] - I0->columns[x][y]) / std::sqrt(1.0 + wx * wx + wy * wy);
}

void TVBeltramiFilter::estimate(const FilterMaskList* listed, const StepPixels& pixels) {
    const RImage& W = *work;
    const RImage& A = *I0;
    const explicit_scheme::ResidualSums s = explicit_scheme::residualSums(W, A, listed);
    // kEps keeps D from being exactly zero when the three sums cancel.
    const double D = s.Q - 2.0 * s.P + energyI0 + kEps;
    const double sum = orderedSum(pixels, [&](int x, int y) {
        const double wx = W.dfX_0(x, y);
        const double wy = W.dfY_0(x, y);
        const double ax = A.dfX_0(x, y);
        const double ay = A.dfY_0(x, y);
        // Algebraically fx reduces to wx and fy to wy. For example, wx = 2, wy = 3 gives (1 + 9)·2
        // − 2·9 = 2.
        const double fx = (1.0 + wy * wy) * wx - wx * wy * wy;
        const double fy = (1.0 + wx * wx) * wy - wx * wy * wx;
        return (2.0 * fx * (wx - ax) + 2.0 * fy * (wy - ay)) / std::sqrt(1.0 + wx * wx + wy * wy);
    });
    // The ratio and D both go to guardedLambda, which decides the lambda kept.
    lambda = explicit_scheme::guardedLambda(-(sum / D), D);
}

void TVBeltramiFilter::channelConstrain() {
    estimate(nullptr, interior());
}

void TVBeltramiFilter::channelConstrain(AnImage&) {
    estimate(&list, listed());
}

void TVBeltramiFilter::beginRun(RImage& in, const FilterMaskList* listed) {
    // Taken once per run over the listed pixels or the whole plane, and reused by every estimate.
    energyI0 = explicit_scheme::energy(in, listed);
}

void TVBeltramiFilter::step(RImage& out, const StepPixels& pixels) {
    // Estimating first means every pixel of this step uses the same fresh lambda.
    estimate(pixels.list, pixels);
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey,
                          [&](int x, int y) { return dt * operation(*work, x, y); });
}
