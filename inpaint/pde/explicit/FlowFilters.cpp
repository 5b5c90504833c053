/*
 * Implements filters that move each pixel by a pointwise flow of the frozen plane. RFlowFilter
 * takes ownership of the flow its constructors allocate and calls it through virtual dispatch. The
 * shock filters instead subtract the shock flow, and the selective one scales it by an edge
 * factor.
 */
#include "inpaint/pde/explicit/FlowFilters.h"

#include <cmath>

void RFlowFilter::step(RImage& out, const StepPixels& pixels) {
    const RImage& W = *work;
    const RImage& A = *I0;
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey, [&](int x, int y) {
        // As in the Beltrami filter, the fidelity term is not scaled by dt.
        return dt * flow->flow(*work, x, y) + lambda * (A.columns[x][y] - W.columns[x][y]);
    });
}

// The casts give both branches of the conditional one pointer type.
RMeanCurvatureFilter::RMeanCurvatureFilter(int iterations, double dt, double lambda, bool kimmel)
    : RFlowFilter(iterations, dt, lambda,
                  kimmel ? static_cast<AbsRImageFlow*>(new KimmelMeanCurvatureFlow)
                         : static_cast<AbsRImageFlow*>(new MeanCurvatureFlow)) {}

RMeanCurvatureFilter::RMeanCurvatureFilter(int iterations, double dt, double lambda, double beta)
    : RFlowFilter(iterations, dt, lambda, new GMeanCurvatureFlow(beta)) {}

KPeronaMalikFilter::KPeronaMalikFilter(int iterations, double dt, double lambda)
    : RFlowFilter(iterations, dt, lambda, new KPeronaMalikFlow) {}

KPeronaMalikFilter::KPeronaMalikFilter(int iterations, double dt, double lambda, double beta)
    : RFlowFilter(iterations, dt, lambda, new GPeronaMalikFlow(beta)) {}

void ShockFilter::step(RImage& out, const StepPixels& pixels) {
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey,
                          [&](int x, int y) { return -dt * flow.ShockFlow::flow(*work, x, y); });
}

double SelectiveShockFilter::g(double s) {
    const double r = s / edgeScale;
    // Equals 1 at s = 0, so 1 - g stops the shock on flat ground. At s = k it is exp(-1), about
    // 0.37.
    return std::exp(-(r * r));
}

void SelectiveShockFilter::step(RImage& out, const StepPixels& pixels) {
    const double eps = static_cast<double>(1e-8f);
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey, [&](int x, int y) {
        // eps keeps the gradient norm regular where the plane is flat.
        const double s = work->normeGradient(x, y, eps);
        return -dt * (1.0 - g(s)) * flow.ShockFlow::flow(*work, x, y);
    });
}
