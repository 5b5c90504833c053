/*
 * Sets up and runs recursive blurs. The Deriche operators derive their coefficients once, at
 * construction, in a fixed order: normalise the amplitudes to unit sum, build the causal
 * recursion, then build the anti-causal recursion with its settled gains. Filtering hands these
 * coefficients to the shared deriche routines. The exponential smoother computes its own k and
 * per-direction gains, then runs its two-pass line recursion over the rows and then over the
 * columns of the row result.
 */
#include "inpaint/pde/smoothing/RRecursiveBlurOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

RImage* unfilteredSelection(RImage* in, RImage* out) {
    return out != nullptr ? out : in->copy();
}

namespace {

bool positive(double v) {
    return v > 0.0;  // false for NaN
}

}  // namespace

RRecursive2dBlurOp::RRecursive2dBlurOp(double sigma) : sigma(sigma) {
    // Each literal is rounded to float before widening, so the coefficients carry float precision.
    // The 1 / sigma on the amplitudes cancels in scaleAmplitudes, because the sum scales with
    // them; it shows only in the normalisation value.
    coefficients.a0 = double(0.9629f) / sigma;
    coefficients.a1 = double(1.942f) / sigma;
    coefficients.b0 = double(1.26f);
    coefficients.w0 = double(0.8448f);
    computeAll();
}

// This constructor does not call computeAll; the derived constructor calls it, so the derived
// overrides are the ones dispatched.
RRecursive2dBlurOp::RRecursive2dBlurOp(double sigma, Fourth) : sigma(sigma) {
    coefficients.a0 = double(1.68f);
    coefficients.a1 = double(3.735f);
    coefficients.b0 = double(1.783f);
    coefficients.w0 = double(0.6318f);
    coefficients.c0 = double(-0.6803f);
    coefficients.c1 = double(-0.2598f);
    coefficients.b1 = double(1.723f);
    coefficients.w1 = double(1.997f);
}

void RRecursive2dBlurOp::computeAll() {
    // A sigma that is zero, negative or NaN leaves every coefficient at 0, and filter then returns
    // the clamped copy.
    if (!positive(sigma)) {
        return;
    }
    // The normalisation must come first because the recursion inputs are built from the scaled
    // amplitudes.
    computeNormalisation();
    computeCausalFilter();
    computeNonCausalFilter();
}

void RRecursive2dBlurOp::computeNormalisation() {
    normalisation = deriche::evenSum(coefficients, sigma);
    coefficients.scaleAmplitudes(normalisation, sigma);
}

void RRecursive2dBlurOp::computeCausalFilter() {
    deriche::causal(coefficients, sigma);
}

void RRecursive2dBlurOp::computeNonCausalFilter() {
    deriche::antiCausal(coefficients, sigma, true);
}

RImage* RRecursive2dBlurOp::filter(RImage* in, RImage* out) {
    // finite() also sends a sigma too small or too large for usable coefficients to the clamped
    // copy.
    if (!positive(sigma) || !coefficients.finite()) {
        return deriche::clampedCopy(in, out);
    }
    return deriche::filter(coefficients, coefficients, sigma, in, out);
}

RImage* RRecursive2dBlurOp::selectedFilter(AnImage*, RImage* in, RImage* out) {
    return unfilteredSelection(in, out);
}

void RRecursive2dBlurOp::report(FILE* stream) {
    std::fprintf(stream, "Real Recursive 2d Blur Operator\n");
}

RRecursive4dBlurOp::RRecursive4dBlurOp(double sigma) : RRecursive2dBlurOp(sigma, Fourth{}) {
    computeAll();
}

void RRecursive4dBlurOp::computeCausalFilter() {
    deriche::causal(coefficients, sigma);
}

void RRecursive4dBlurOp::report(FILE* stream) {
    std::fprintf(stream, "Real Recursive 4d Blur Operator\n");
}

RSimpleRecursive2dBlurOp::RSimpleRecursive2dBlurOp(double alpha) : alpha(alpha) {
    computeNormalisation();
    computeCausalFilter();
    computeNonCausalFilter();
}

void RSimpleRecursive2dBlurOp::computeCausalFilter() {
    // Example with alpha = 1: decay 0.368 and decay2 0.135, so k = 0.400 / 1.601 = 0.250,
    // causalGain = 1 / 1.601 = 0.625 and antiCausalGain = 0.600 / 1.601 = 0.375.
    decay = std::exp(-alpha);
    decay2 = std::exp(-2 * alpha);
    k = (1 - decay) * (1 - decay) / (1 + 2 * alpha * decay - decay2);
    // k (1 + (alpha - 1) e) / (1 - e)^2 and k ((alpha + 1) e - e^2) / (1 - e)^2, with k's
    // (1 - e)^2 cancelled: they add up to 1.
    causalGain = (1 + (alpha - 1) * decay) / (1 + 2 * alpha * decay - decay2);
    antiCausalGain = ((alpha + 1) * decay - decay2) / (1 + 2 * alpha * decay - decay2);
}

template <class Read>
void RSimpleRecursive2dBlurOp::line(int n, Read x, double* y1, double* y2) const {
    const double e = decay, e2 = decay2;
    const double left = x(0), right = x(n - 1);
    double before = 0.0, twoBefore = 0.0;  // Y1(i-1) and Y1(i-2) less their rest value
    for (int i = 0; i < n; ++i) {
        // At i = 0, x(i - 1) clamps to the left sample, so the first step sees no input difference
        // and the recursion starts at rest.
        const double v = k * ((x(i) - left) + (alpha - 1) * e * (x(i - 1) - left)) +
                         2 * e * before - e2 * twoBefore;
        twoBefore = before;
        before = v;
        y1[i] = v + left * causalGain;
    }
    double after = 0.0, twoAfter = 0.0;  // Y2(i) and Y2(i+1) less their rest value
    // i walks from n down to 1 and writes y2[i - 1], so y2 at m reads only x(m + 1) and x(m + 2);
    // at i = n, both reads clamp to the right sample.
    for (int i = n; i >= 1; --i) {
        const double v = k * ((alpha + 1) * e * (x(i) - right) - e2 * (x(i + 1) - right)) +
                         2 * e * after - e2 * twoAfter;
        twoAfter = after;
        after = v;
        y2[i - 1] = v + right * antiCausalGain;
    }
}

RImage* RSimpleRecursive2dBlurOp::filter(RImage* in, RImage* out) {
    // Gains that are not finite, as well as a non-positive alpha, fall back to the clamped copy.
    if (!positive(alpha) || !std::isfinite(causalGain) || !std::isfinite(antiCausalGain)) {
        return deriche::clampedCopy(in, out);
    }
    if (out == nullptr) {
        out = in->copy();
    }
    const int W = in->width, H = in->height;
    // A plane with no width or no height returns out, or the fresh copy, without filtering.
    if (W <= 0 || H <= 0) {
        return out;
    }
    RImage R(W, H);
    // A single buffer set, sized to the longer side, serves both the row lines and the column
    // lines.
    const int n = std::max(W, H);
    std::vector<double> src(n), y1(n), y2(n);
    for (int y = 0; y < H; ++y) {
        for (int i = 0; i < W; ++i) {
            src[i] = in->columns[i][y];
        }
        line(
            W, [&](int i) { return src[std::clamp(i, 0, W - 1)]; }, y1.data(), y2.data());
        for (int i = 0; i < W; ++i) {
            // The row results stay unclamped in R; only the final column result is clamped to [0,
            // 255].
            R.columns[i][y] = y1[i] + y2[i];
        }
    }
    for (int c = 0; c < W; ++c) {
        const double* col = R.columns[c];
        line(
            H, [&](int j) { return col[std::clamp(j, 0, H - 1)]; }, y1.data(), y2.data());
        for (int j = 0; j < H; ++j) {
            out->columns[c][j] = std::clamp(y1[j] + y2[j], 0.0, 255.0);
        }
    }
    return out;
}

RImage* RSimpleRecursive2dBlurOp::selectedFilter(AnImage*, RImage* in, RImage* out) {
    return unfilteredSelection(in, out);
}

void RSimpleRecursive2dBlurOp::report(FILE* stream) {
    std::fprintf(stream, "Real Recursive 2d Blur Operator\n");
}
