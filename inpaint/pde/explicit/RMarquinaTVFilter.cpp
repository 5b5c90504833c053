/*
 * Runs the Marquina-Osher total-variation flow through the explicit scheme. beginRun applies the
 * kernel operator once to the input, over the mask list when one is given. Each step applies it
 * twice to the frozen plane, and operation then combines the two results with an upwind gradient
 * norm and a thresholded mean-curvature term. endRun and the destructor free both operator planes.
 */
#include "inpaint/pde/explicit/RMarquinaTVFilter.h"

#include <cmath>

RMarquinaTVFilter::RMarquinaTVFilter(int iterations, double dt, double lambda, double threshold)
    : RExplicitFilter(iterations, dt),
      lambda(lambda),
      gradientThreshold(threshold),
      flow(std::make_unique<MeanCurvatureFlow>()),
      kernelOperator(std::make_unique<RLaplacianOp>()) {}

RMarquinaTVFilter::~RMarquinaTVFilter() {
    delete operatedTwice;
}

explicit_scheme::StepPixels RMarquinaTVFilter::interior() const {
    return StepPixels::interior(operatedInput->width, operatedInput->height);
}

void RMarquinaTVFilter::beginRun(RImage& in, const FilterMaskList* listed) {
    delete operatedTwice;
    operatedTwice = nullptr;
    if (listed == nullptr) {
        // With no list, the operator covers the whole plane.
        operatedInput.reset(kernelOperator->filter(&in, nullptr));
        return;
    }
    // The operator works on the same list as the filter; the list stays ours.
    kernelOperator->setMask(listed->maskCount, listed->maskX, listed->maskY);
    operatedInput.reset(kernelOperator->selectedFilter(nullptr, &in, nullptr));
    // Clearing the operator's mask leaves it holding no pointers into the filter's list after this
    // call.
    kernelOperator->setMask(0, nullptr, nullptr);
}

void RMarquinaTVFilter::endRun() {
    operatedInput.reset();
    delete operatedTwice;
    operatedTwice = nullptr;
}

double RMarquinaTVFilter::operation(RImage& I, int x, int y) {
    const double s = I.normeGradient(x, y, 0.0);
    const double d = operatedTwice->columns[x][y] - operatedInput->columns[x][y];
    // Upwinding picks the forward difference where the central difference and d have opposite
    // signs, and the backward difference otherwise.
    const double ux = I.dfX_0(x, y) * d < 0.0 ? I.dfX_p1(x, y) : I.dfX_m1(x, y);
    const double uy = I.dfY_0(x, y) * d < 0.0 ? I.dfY_p1(x, y) : I.dfY_m1(x, y);
    const double g = std::sqrt(ux * ux + uy * uy);
    // The qualified call runs MeanCurvatureFlow's own flow, not an override; below the threshold
    // there is no curvature term.
    const double k = s >= gradientThreshold ? flow->MeanCurvatureFlow::flow(*work, x, y) : 0.0;
    return dt * k - static_cast<double>(0.004f) * lambda * g * d;
}

void RMarquinaTVFilter::step(RImage& out, const StepPixels& pixels) {
    // The twice-applied plane is recomputed from the frozen plane on every step, so d always
    // compares the current iterate with the input.
    operatedTwice = kernelOperator->mfilter(2, work.get(), operatedTwice);
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey,
                          [&](int x, int y) { return operation(*work, x, y); });
}
