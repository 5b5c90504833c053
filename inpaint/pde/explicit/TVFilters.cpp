/*
 * Holds the total-variation filters' step rules. beginRun of the marching filters records the
 * input's energy when the fidelity weight is constrained. estimate then turns the current plane's
 * residual against the input and a gradient-weighted sum into lambda before each marching step.
 * The Gauss-Jacobi filter instead replaces each pixel by a weighted mean of its own value and its
 * four half-sums, read from the frozen plane only.
 */
#include "inpaint/pde/explicit/TVFilters.h"

#include <cmath>

#include "inpaint/pde/bases/ImageFlows.h"

void RTVMarchingFilter::beginRun(RImage& in, const FilterMaskList* listed) {
    if (constrained) {
        // Captured once per run, from the same input and list as the A that estimate reads, so
        // that Q - 2P + energyI0 adds up to the summed squared distance between W and A.
        energyI0 = explicit_scheme::energy(in, listed);
    }
}

// lambda = -(sum of (|grad W|^2 - grad A . grad W) / |grad W|) / (2 N sigma), sigma the
// root-mean-square distance between W and A (beta added under the root).
void RTVMarchingFilter::estimate(const FilterMaskList* listed, const StepPixels& pixels) {
    const RImage& W = *work;
    const RImage& A = *I0;
    const explicit_scheme::ResidualSums s = explicit_scheme::residualSums(W, A, listed);
    const double D = s.Q - 2.0 * s.P + energyI0 + beta;
    const int n = listed != nullptr ? listed->maskCount : A.width * A.height;
    const double sum = orderedSum(pixels, [&](int x, int y) {
        const double wx = W.dfX_0(x, y);
        const double wy = W.dfY_0(x, y);
        const double G = wx * wx + wy * wy;
        // Where W is flat, G is 0, so the numerator is 0 and kEps keeps the division defined.
        return (G - (A.dfX_0(x, y) * wx + A.dfY_0(x, y) * wy)) / std::sqrt(G + image_flows::kEps);
    });
    const double sigma = std::sqrt(D / n);
    // The count passes through float on its way to double.
    const double minusN = static_cast<float>(-n);
    // Example: sum 100, sigma 2 and n 50 give 100 * 0.25 / -50 = -0.5, which goes to guardedLambda
    // along with D.
    lambda = explicit_scheme::guardedLambda(sum * (1.0 / (2.0 * sigma)) / minusN, D);
}

void RTVMarchingFilter::channelConstrain() {
    estimate(nullptr, interior());
}

// The mask argument is ignored; the estimate runs over the list already loaded.
void RTVMarchingFilter::channelConstrain(AnImage&) {
    estimate(&list, listed());
}

double TVFilter::operation(RImage& I, int x, int y) {
    const image_flows::Derivatives d(I, x, y);
    // Adding beta keeps the denominator positive where the gradient vanishes.
    return d.N(0.0) / std::pow(d.Ix * d.Ix + d.Iy * d.Iy + beta, 1.5);
}

void TVFilter::step(RImage& out, const StepPixels& pixels) {
    if (constrained) {
        // Estimating before marching makes lambda follow the frozen plane of this step.
        estimate(pixels.list, pixels);
    }
    const RImage& W = *work;
    const RImage& A = *I0;
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey, [&](int x, int y) {
        // The fidelity term lambda (A - W) pulls the iterate back toward the input.
        return dt * (operation(*work, x, y) + lambda * (A.columns[x][y] - W.columns[x][y]));
    });
}

double RdivergentROF::divergent(RImage& I, int x, int y) {
    const double* const* c = I.columns;
    const double u = c[x][y];
    // A link's difference u - n is divided by the gradient length at the half-point, whose cross
    // component is a central difference taken at the neighbour. This reads diagonal neighbours, so
    // (x, y) needs all eight neighbours in the plane.
    auto link = [&](double n, double across) {
        return (u - n) / std::sqrt((n - u) * (n - u) + across * across + beta);
    };
    const double east = link(c[x + 1][y], (c[x + 1][y + 1] - c[x + 1][y - 1]) * 0.5);
    const double west = link(c[x - 1][y], (c[x - 1][y + 1] - c[x - 1][y - 1]) * 0.5);
    const double south = link(c[x][y + 1], (c[x + 1][y + 1] - c[x - 1][y + 1]) * 0.5);
    const double north = link(c[x][y - 1], (c[x + 1][y - 1] - c[x - 1][y - 1]) * 0.5);
    return (east + west) + (south + north);
}

double RdivergentROF::operation(RImage& I, int x, int y) {
    return divergent(I, x, y) + lambda * (I.columns[x][y] - I0->columns[x][y]);
}

void RdivergentROF::step(RImage& out, const StepPixels& pixels) {
    if (constrained) {
        estimate(pixels.list, pixels);
    }
    // The sign is negated because operation returns the divergent term plus lambda (W - A), the
    // opposite of the marching direction.
    explicit_scheme::step(out, pixels, explicit_scheme::Clamp::Grey,
                          [&](int x, int y) { return -dt * operation(*work, x, y); });
}

void RgaussJacobiROF::computeStencil(RImage& I, int x, int y) {
    fillStencil(I, x, y, last);
}

void RgaussJacobiROF::fillStencil(const RImage& I, int x, int y, Stencil& s) const {
    double* values = s.values;
    double* weights = s.weights;
    double* coefficients = s.coefficients;
    double* squaredNorms = s.squaredNorms;
    const double* const* c = I.columns;
    const double u = c[x][y];
    values[0] = u;
    values[1] = (c[x + 1][y] + u) * 0.5;
    values[2] = (c[x - 1][y] + u) * 0.5;
    values[3] = (c[x][y + 1] + u) * 0.5;
    values[4] = (c[x][y - 1] + u) * 0.5;
    auto sq = [](double v) { return v * v; };
    squaredNorms[1] = sq(c[x + 1][y] - u) + sq((c[x + 1][y + 1] - c[x + 1][y - 1]) * 0.5);
    squaredNorms[2] = sq(c[x - 1][y] - u) + sq((c[x - 1][y + 1] - c[x - 1][y - 1]) * 0.5);
    squaredNorms[3] = sq((c[x + 1][y + 1] - c[x - 1][y + 1]) * 0.5) + sq(c[x][y + 1] - u);
    squaredNorms[4] = sq((c[x + 1][y - 1] - c[x - 1][y - 1]) * 0.5) + sq(c[x][y - 1] - u);
    // Starting the total at lambda makes the five weights sum to 1. For example, lambda 1 and four
    // coefficients of 1 give a total of 5 and a weight of 0.2 each.
    double total = lambda;
    for (int i = 1; i <= 4; ++i) {
        // eps keeps a coefficient finite where the neighbour and the cross difference are both 0.
        coefficients[i] = 1.0 / std::sqrt(eps + squaredNorms[i]);
        total += coefficients[i];
    }
    const double inverse = 1.0 / total;
    weights[0] = lambda * inverse;
    for (int i = 1; i <= 4; ++i) {
        weights[i] = coefficients[i] * inverse;
    }
}

double RgaussJacobiROF::sweepValue(const Stencil& s) {
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        sum += s.values[i] * s.weights[i];
    }
    return sum;
}

double RgaussJacobiROF::operation(RImage& I, int x, int y) {
    computeStencil(I, x, y);
    return sweepValue(last);
}

void RgaussJacobiROF::step(RImage& out, const StepPixels& pixels) {
    const RImage& W = *work;
    // Each pixel gets its own Stencil and reads only W, so the bands never share state and `last`
    // stays untouched; writing only to out makes this a Jacobi sweep.
    explicit_scheme::forEachPixelSplit(pixels, [&](int x, int y) {
        Stencil s;
        fillStencil(W, x, y, s);
        double& o = out.columns[x][y];
        o = explicit_scheme::greyClamp(sweepValue(s), o);
    });
}
