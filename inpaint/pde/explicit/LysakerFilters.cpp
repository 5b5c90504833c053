/*
 * Lysaker flows share one cycle. beginRun allocates zeroed planes, and each step calls constrain
 * before moving pixels. constrain builds the residual energy and calls the order-specific passes,
 * which fill the residual and flux planes. It turns their sum into lambda. operation then reads
 * those flux planes, so a step must follow its constrain. endRun frees the planes.
 */
#include "inpaint/pde/explicit/LysakerFilters.h"

#include <cmath>

namespace {

constexpr double kEps = static_cast<double>(1e-8f);

using explicit_scheme::forEachPixelSplit;

}  // namespace

void RLysakerFilter::beginRun(RImage& in, const FilterMaskList* listed) {
    // Computed once per run; every constrain reuses it.
    energyI0 = explicit_scheme::energy(in, listed);
    secondX = zeroPlane();
    secondY = zeroPlane();
    fluxX = zeroPlane();
    fluxY = zeroPlane();
    residual = zeroPlane();
}

void RLysakerFilter::endRun() {
    secondX.reset();
    secondY.reset();
    fluxX.reset();
    fluxY.reset();
    residual.reset();
}

void RLysakerFilter::constrain(const StepPixels& S, bool masked) {
    const FilterMaskList* list = masked ? S.list : nullptr;
    const explicit_scheme::ResidualSums s = explicit_scheme::residualSums(*work, *I0, list);
    // n is the listed count or the whole plane; only the sixth order uses it.
    const int n = masked ? S.list->maskCount : I0->width * I0->height;
    residualEnergy = residualEnergyOf(s.Q - 2.0 * s.P + energyI0, masked, n);
    lambda = 0.0;
    const double sum = passes(S, masked);
    // weight(sum) is -sum / residualEnergy unless an order overrides it; guardedLambda settles the
    // stored value.
    lambda = explicit_scheme::guardedLambda(weight(sum), residualEnergy);
}

void RLysakerFilter::step(RImage& out, const StepPixels& pixels) {
    // The masked form is chosen exactly when the step carries a pixel list.
    constrain(pixels, pixels.list != nullptr);
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey,
                          [&](int x, int y) { return dt * operation(*work, x, y); });
}

double RLysaker2thOrderFilter::operation(RImage& I, int x, int y) {
    // The fluxes are those the preceding constrain wrote.
    return -(fluxX->dfX_0(x, y) + fluxY->dfY_0(x, y)) -
           lambda * (I.columns[x][y] - I0->columns[x][y]);
}

double RLysaker2thOrderFilter::residualEnergyOf(double distance, bool masked, int) const {
    // With distance 0, the masked energy is 1e-8 and the unmasked one 0.01.
    return distance + (masked ? kEps : static_cast<double>(0.01f));
}

double RLysaker2thOrderFilter::passes(const StepPixels& S, bool masked) {
    const RImage& W = *work;
    RImage& R = *residual;
    forEachPixelSplit(S,
                      [&](int x, int y) { R.columns[x][y] = W.columns[x][y] - I0->columns[x][y]; });
    forEachPixelSplit(S, [&](int x, int y) {
        const double wx = masked ? W.dfX_0(x, y) : W.dfX_p1(x, y);
        const double wy = masked ? W.dfY_0(x, y) : W.dfY_p1(x, y);
        // A soft sign: with eps 0.1, wx = 1 gives about 0.91, and large |wx| tends to ±1.
        fluxX->columns[x][y] = wx / (std::fabs(wx) + eps);
        fluxY->columns[x][y] = wy / (std::fabs(wy) + eps);
    });
    // The result feeds weight, so lambda is minus this sum over the residual energy.
    return orderedSum(S, [&](int x, int y) {
        const double rx = masked ? R.dfX_0(x, y) : R.dfX_p1(x, y);
        const double ry = masked ? R.dfY_0(x, y) : R.dfY_p1(x, y);
        return rx * fluxX->columns[x][y] + ry * fluxY->columns[x][y];
    });
}

double RLysaker4thOrderFilter::operation(RImage& I, int x, int y) {
    return -fluxX->dfX2(x, y) - fluxY->dfY2(x, y) - lambda * (I.columns[x][y] - I0->columns[x][y]);
}

double RLysaker4thOrderFilter::residualEnergyOf(double distance, bool, int) const {
    return distance + kEps;
}

double RLysaker4thOrderFilter::passes(const StepPixels& S, bool masked) {
    const RImage& W = *work;
    RImage& R = *residual;
    forEachPixelSplit(S, [&](int x, int y) {
        R.columns[x][y] = W.columns[x][y] - I0->columns[x][y];
        if (masked) {
            secondX->columns[x][y] = W.dfX_0(x, y);
            secondY->columns[x][y] = W.dfY_0(x, y);
        }
    });
    forEachPixelSplit(S, [&](int x, int y) {
        const double wxx = W.dfX2(x, y);
        const double wyy = W.dfY2(x, y);
        // The same soft sign, applied to second differences.
        fluxX->columns[x][y] = wxx / (std::fabs(wxx) + eps);
        fluxY->columns[x][y] = wyy / (std::fabs(wyy) + eps);
    });
    return orderedSum(S, [&](int x, int y) {
        return R.dfX2(x, y) * fluxX->columns[x][y] + R.dfY2(x, y) * fluxY->columns[x][y];
    });
}

double RLysaker6thOrderFilter::residualEnergyOf(double distance, bool, int n) const {
    // A per-pixel mean: on a 100 x 100 plane unmasked, n is 10000.
    return (distance + kEps) / n;
}

double RLysaker6thOrderFilter::passes(const StepPixels& S, bool) {
    const RImage& W = *work;
    RImage& R = *residual;
    RImage& sX = *secondX;
    RImage& sY = *secondY;
    forEachPixelSplit(S, [&](int x, int y) {
        // The second differences are stored first, since the next pass differences them at
        // neighbours.
        sX.columns[x][y] = W.dfX2(x, y);
        sY.columns[x][y] = W.dfY2(x, y);
        R.columns[x][y] = W.columns[x][y] - I0->columns[x][y];
    });
    forEachPixelSplit(S, [&](int x, int y) {
        const double gx = sX.dfX_0(x, y);
        const double gxy = sX.dfY_0(x, y);
        const double gyx = sY.dfX_0(x, y);
        const double gy = sY.dfY_0(x, y);
        // The denominator is the length of the gradient of W_xx (or W_yy), plus eps.
        fluxX->columns[x][y] = W.dfX3(x, y) / (std::sqrt(gx * gx + gxy * gxy) + eps);
        fluxY->columns[x][y] = W.dfY3(x, y) / (std::sqrt(gyx * gyx + gy * gy) + eps);
    });
    return orderedSum(S, [&](int x, int y) {
        // Third differences of the residual weigh the fluxes, matching the order of the step.
        return R.dfX3(x, y) * fluxX->columns[x][y] + R.dfY3(x, y) * fluxY->columns[x][y];
    });
}
