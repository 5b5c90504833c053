/*
 * Builds and runs Deriche operators that keep one coefficient set per direction. A subclass
 * constructor loads a kind into each direction and then calls computeAll. For each direction,
 * computeAll normalises the amplitudes, builds the causal recursion and then the anti-causal one.
 * filter runs set 0 along the rows and set 1 along the columns. The derivative operators replace
 * the normalisation in their derivative direction with a moment sum instead of the plain sum.
 */
#include "inpaint/pde/smoothing/RRecursiveIIROps.h"

#include "inpaint/pde/smoothing/RRecursiveBlurOps.h"

namespace {

int axis(int direction) {
    // Only 1 selects the column direction; every other value selects the rows.
    return direction == 1 ? 1 : 0;
}

}  // namespace

void RRecursive4dIIROp::load(int d, Kind kind) {
    DericheTerms& t = set[d];
    // The set is reset first, so no coefficient or gain from an earlier load survives.
    t = DericheTerms{};
    switch (kind) {
        case Kind::Gaussian:
            t.a0 = 1.68f, t.a1 = 3.735f, t.b0 = 1.783f, t.w0 = 0.6318f;
            t.c0 = -0.6803f, t.c1 = -0.2598f, t.b1 = 1.723f, t.w1 = 1.997f;
            // symmetric selects the even anti-causal inputs; the first derivative is odd and takes
            // the negated ones.
            symmetric[d] = true;
            break;
        case Kind::FirstDerivative:
            t.a0 = -0.6472f, t.a1 = -4.531f, t.b0 = 1.527f, t.w0 = 0.6719f;
            t.c0 = 0.6494f, t.c1 = 0.9557f, t.b1 = 1.516f, t.w1 = 2.072f;
            symmetric[d] = false;
            break;
        case Kind::SecondDerivative:
            t.a0 = -1.331f, t.a1 = 3.661f, t.b0 = 1.24f, t.w0 = 0.748f;
            t.c0 = 0.3225f, t.c1 = -1.738f, t.b1 = 1.314f, t.w1 = 2.166f;
            symmetric[d] = true;
            break;
    }
}

void RRecursive4dIIROp::computeAll() {
    if (!(sigma > 0.0)) {
        return;
    }
    // Directions are processed 0 then 1; normalisation is a single shared field, so afterwards it
    // holds direction 1's value.
    for (int d = 0; d < 2; ++d) {
        computeNormalisation(d);
        computeCausalFilter(d);
        computeNonCausalFilter(d);
    }
}

void RRecursive4dIIROp::computeNormalisation(int d) {
    normalisation = deriche::evenSum(set[d], sigma);
    set[d].scaleAmplitudes(normalisation, sigma);
}

void RRecursive4dIIROp::computeCausalFilter(int d) {
    deriche::causal(set[d], sigma);
}

void RRecursive4dIIROp::computeNonCausalFilter(int d) {
    deriche::antiCausal(set[d], sigma, symmetric[d]);
}

RImage* RRecursive4dIIROp::filter(RImage* in, RImage* out) {
    // If either direction's coefficients are unusable, the operator falls back to the clamped
    // copy.
    if (!(sigma > 0.0) || !set[0].finite() || !set[1].finite()) {
        return deriche::clampedCopy(in, out);
    }
    return deriche::filter(set[0], set[1], sigma, in, out);
}

RImage* RRecursive4dIIROp::selectedFilter(AnImage*, RImage* in, RImage* out) {
    return unfilteredSelection(in, out);
}

void RRecursive4dIIROp::report(FILE* stream) {
    std::fprintf(stream, "Real Recursive 4d IIR Operator\n");
}

// Both directions get the same Gaussian coefficients that RRecursive4dBlurOp uses.
RBlurringIIROp::RBlurringIIROp(double sigma) : RRecursive4dIIROp(sigma) {
    load(0, Kind::Gaussian);
    load(1, Kind::Gaussian);
    computeAll();
}

void RBlurringIIROp::report(FILE* stream) {
    std::fprintf(stream, "Real Blurring IIR Operator\n");
}

RGradientIIROp::RGradientIIROp(int direction, double sigma)
    : RRecursive4dIIROp(sigma), direction(axis(direction)) {
    for (int d = 0; d < 2; ++d) {
        load(d, d == this->direction ? Kind::FirstDerivative : Kind::Gaussian);
    }
    // computeAll is called here, in the derived constructor, so the computeNormalisation override
    // below is the one dispatched.
    computeAll();
}

void RGradientIIROp::computeNormalisation(int d) {
    if (d == direction) {
        computeGradientNormalisation(d);
    } else {
        computeBlurringNormalisation(d);
    }
}

void RGradientIIROp::computeBlurringNormalisation(int d) {
    RRecursive4dIIROp::computeNormalisation(d);
}

void RGradientIIROp::computeGradientNormalisation(int d) {
    // The odd response over all integers: sum n h(n) = 2 sum_{n >= 1} n h(n).
    normalisation = -2.0 * deriche::momentSum(set[d], sigma, 1);
    // Only the derivative direction is divided by this moment sum; the smoothing direction keeps
    // its unit plain sum.
    set[d].scaleAmplitudes(normalisation, sigma);
}

void RGradientIIROp::report(FILE* stream) {
    std::fprintf(stream, "Real Blurring IIR Operator\n");
}

RGradient2_IIROp::RGradient2_IIROp(double sigma, int direction)
    : RRecursive4dIIROp(sigma), direction(axis(direction)) {
    for (int d = 0; d < 2; ++d) {
        // The other direction gets the Gaussian, so the second derivative is smoothed across it.
        load(d, d == this->direction ? Kind::SecondDerivative : Kind::Gaussian);
    }
    computeAll();
}

void RGradient2_IIROp::computeNormalisation(int d) {
    if (d == direction) {
        computeGradient2Normalisation(d);
    } else {
        computeBlurringNormalisation(d);
    }
}

void RGradient2_IIROp::computeBlurringNormalisation(int d) {
    RRecursive4dIIROp::computeNormalisation(d);
}

void RGradient2_IIROp::computeGradient2Normalisation(int d) {
    // S = -2 sum over all integers of n^2 h(n) = -4 sum_{n >= 1} n^2 h(n).
    normalisation = -4.0 * deriche::momentSum(set[d], sigma, 2);
    set[d].scaleAmplitudes(normalisation, sigma);
}

void RGradient2_IIROp::report(FILE* stream) {
    std::fprintf(stream, "Real Blurring IIR Operator\n");
}
