#include "inpaint/pde/smoothing/DericheRecursion.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

void DericheTerms::scaleAmplitudes(double s, double sigma) {
    const double raw = deriche::evenSum(*this, sigma);
    responseSum = raw / s;
    a0 /= s;
    a1 /= s;
    c0 /= s;
    c1 /= s;
}

bool DericheTerms::finite() const {
    for (double v : {p0, p1, p2, p3, q1, q2, q3, q4, r1, r2, r3, r4, causalGain, antiCausalGain}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return 1.0 + q1 + q2 + q3 + q4 > 0.0;
}

namespace deriche {

double termSum(double a, double a2, double b, double w, double sigma) {
    if (a == 0.0 && a2 == 0.0) {
        return 0.0;
    }
    const double B = b / sigma, W = w / sigma;
    const double eB = std::exp(B), e2B = std::exp(2 * B);
    const double sW = std::sin(W), cW = std::cos(W);
    const double num = (sW * a - 2 * a2 * eB) + (2 * a2 * eB * cW * cW - e2B * sW * a);
    const double den = (2 * eB * cW - e2B - 1) * sW;
    return num / den;
}

double evenSum(const DericheTerms& t, double sigma) {
    return termSum(t.c0, t.c1, t.b1, t.w1, sigma) + termSum(t.a0, t.a1, t.b0, t.w0, sigma);
}

namespace {

// Sum over n >= 1 of n^k Re[(a - i a2) z^n], z = exp((-b + i w) / s), k = 0, 1 or 2.
double termMoment(double a, double a2, double b, double w, double sigma, int k) {
    if (a == 0.0 && a2 == 0.0) {
        return 0.0;
    }
    const std::complex<double> z = std::exp(std::complex<double>(-b / sigma, w / sigma));
    const std::complex<double> one(1.0, 0.0);
    std::complex<double> s = z / (one - z);
    if (k == 1) {
        s = z / ((one - z) * (one - z));
    } else if (k == 2) {
        s = z * (one + z) / ((one - z) * (one - z) * (one - z));
    }
    return (std::complex<double>(a, -a2) * s).real();
}

}  // namespace

double momentSum(const DericheTerms& t, double sigma, int k) {
    return termMoment(t.a0, t.a1, t.b0, t.w0, sigma, k) +
           termMoment(t.c0, t.c1, t.b1, t.w1, sigma, k);
}

void causal(DericheTerms& t, double sigma) {
    const double s = sigma;
    const double E0 = t.firstPresent() ? std::exp(-t.b0 / s) : 0.0;
    const double E1 = t.secondPresent() ? std::exp(-t.b1 / s) : 0.0;
    const double C0 = std::cos(t.w0 / s), S0 = std::sin(t.w0 / s);
    const double C1 = std::cos(t.w1 / s), S1 = std::sin(t.w1 / s);
    const double a0 = t.a0, a1 = t.a1, c0 = t.c0, c1 = t.c1;
    t.p0 = a0 + c0;
    t.p1 = E1 * (c1 * S1 - (c0 + 2 * a0) * C1) + E0 * (a1 * S0 - (2 * c0 + a0) * C0);
    t.p2 = 2 * E0 * E1 * ((a0 + c0) * C1 * C0 - a1 * C1 * S0 - c1 * C0 * S1) + c0 * E0 * E0 +
           a0 * E1 * E1;
    t.p3 = E0 * E0 * E1 * (c1 * S1 - c0 * C1) + E0 * E1 * E1 * (a1 * S0 - a0 * C0);
    t.q1 = -2 * E1 * C1 - 2 * E0 * C0;
    t.q2 = 4 * C1 * C0 * E0 * E1 + E1 * E1 + E0 * E0;
    t.q3 = -2 * C0 * E0 * E1 * E1 - 2 * C1 * E1 * E0 * E0;
    t.q4 = E0 * E0 * E1 * E1;
}

void antiCausal(DericheTerms& t, double sigma, bool symmetric) {
    t.qa1 = t.q1;
    t.qa2 = t.q2;
    t.qa3 = t.q3;
    t.qa4 = t.q4;
    const double sign = symmetric ? 1.0 : -1.0;
    t.r1 = sign * (t.p1 - t.q1 * t.p0);
    t.r2 = sign * (t.p2 - t.q2 * t.p0);
    t.r3 = sign * (t.p3 - t.q3 * t.p0);
    t.r4 = sign * (-t.q4 * t.p0);
    // The response beyond the centre: for an even filter half of what the whole sum leaves
    // beside the centre weight (a blur's gains thus add up to exactly 1); for an odd one its
    // own sum, mirrored with the opposite sign.
    const double beyond =
        symmetric ? (t.responseSum - t.p0) / 2 : momentSum(t, sigma, 0);
    t.causalGain = t.p0 + beyond;
    t.antiCausalGain = sign * beyond;
}

int margin(double sigma) {
    return int(2 * sigma + 0.5) + 4;
}

namespace {

// One line: x holds the n values extended by m on each side (length n + 2m). The causal
// recursion runs on x minus its first value, the anti-causal one on x minus its last; the two
// values times the gains are added back. The recursions start settled on the values `from`
// and `to` (the line's own end values leave them at rest). d: scratch of n + 2m values.
void line(const DericheTerms& c, const double* x, int n, int m, double from, double to,
          double* P, double* Q, double* d, double* result) {
    const int L = n + 2 * m;
    const double left = x[m], right = x[m + n - 1];
    for (int k = 0; k < 4; ++k) {
        P[k] = (from - left) * c.causalGain;
        Q[L - 1 - k] = (to - right) * c.antiCausalGain;
    }
    for (int k = 0; k < L; ++k) {
        d[k] = x[k] - left;
    }
    for (int k = 4; k < L; ++k) {
        P[k] = c.p0 * d[k] + c.p1 * d[k - 1] + c.p2 * d[k - 2] + c.p3 * d[k - 3] -
               (c.q1 * P[k - 1] + c.q2 * P[k - 2] + c.q3 * P[k - 3] + c.q4 * P[k - 4]);
    }
    for (int k = 0; k < L; ++k) {
        d[k] = x[k] - right;
    }
    for (int k = L - 5; k >= 0; --k) {
        Q[k] = c.r1 * d[k + 1] + c.r2 * d[k + 2] + c.r3 * d[k + 3] + c.r4 * d[k + 4] -
               (c.qa1 * Q[k + 1] + c.qa2 * Q[k + 2] + c.qa3 * Q[k + 3] + c.qa4 * Q[k + 4]);
    }
    const double settled = left * c.causalGain + right * c.antiCausalGain;
    for (int i = 0; i < n; ++i) {
        result[i] = P[i + m] + Q[i + m] + settled;
    }
}

void extend(double* x, int n, int m) {
    std::fill(x, x + m, x[m]);
    std::fill(x + m + n, x + 2 * m + n, x[m + n - 1]);
}

}  // namespace

namespace {

// The row pass over all rows at once, column by column (contiguous samples): line k of the
// extended rows is the column clamp(k - m) of in, less the row's first sample (causal) or last
// sample (anti-causal); four-column rings hold the recursions and the differences.
void rowPass(const DericheTerms& c, const RImage& in, int m, RImage& R) {
    const int W = in.width, H = in.height, L = W + 2 * m;
    const double* first = in.columns[0];
    const double* last = in.columns[W - 1];
    auto x = [&](int k) { return in.columns[std::clamp(k - m, 0, W - 1)]; };
    std::vector<double> ring(4 * static_cast<size_t>(H)), diff(4 * static_cast<size_t>(H));
    auto slot = [&](int k) { return ring.data() + static_cast<size_t>(k & 3) * H; };
    auto dslot = [&](int k) { return diff.data() + static_cast<size_t>(k & 3) * H; };
    auto difference = [&](int k, const double* end) {
        const double* xk = x(k);
        double* d = dslot(k);
        for (int y = 0; y < H; ++y) {
            d[y] = xk[y] - end[y];
        }
    };
    std::vector<double> settled(static_cast<size_t>(H));
    for (int y = 0; y < H; ++y) {
        settled[static_cast<size_t>(y)] = first[y] * c.causalGain + last[y] * c.antiCausalGain;
    }
    std::fill(ring.begin(), ring.end(), 0.0);
    for (int k = 1; k < 4; ++k) {
        difference(k, first);
    }
    for (int k = 4; k < L; ++k) {
        const double* xk = x(k);
        double* x0 = dslot(k);
        const double *x1 = dslot(k - 1), *x2 = dslot(k - 2), *x3 = dslot(k - 3);
        const double *P1 = slot(k - 1), *P2 = slot(k - 2), *P3 = slot(k - 3);
        double* P = slot(k);  // also P(k - 4), read before it is overwritten
        for (int y = 0; y < H; ++y) {
            x0[y] = xk[y] - first[y];
            P[y] = c.p0 * x0[y] + c.p1 * x1[y] + c.p2 * x2[y] + c.p3 * x3[y] -
                   (c.q1 * P1[y] + c.q2 * P2[y] + c.q3 * P3[y] + c.q4 * P[y]);
        }
        if (k - m >= 0 && k - m < W) {
            double* r = R.columns[k - m];
            for (int y = 0; y < H; ++y) {
                r[y] = P[y] + settled[static_cast<size_t>(y)];
            }
        }
    }
    std::fill(ring.begin(), ring.end(), 0.0);
    for (int k = L - 1; k > L - 4; --k) {
        difference(k, last);
    }
    for (int k = L - 5; k >= 0; --k) {
        const double* xk = x(k + 1);
        double* x1 = dslot(k + 1);
        const double *x2 = dslot(k + 2), *x3 = dslot(k + 3), *x4 = dslot(k + 4);
        const double *Q1 = slot(k + 1), *Q2 = slot(k + 2), *Q3 = slot(k + 3);
        double* Q = slot(k);  // also Q(k + 4)
        for (int y = 0; y < H; ++y) {
            x1[y] = xk[y] - last[y];
            Q[y] = c.r1 * x1[y] + c.r2 * x2[y] + c.r3 * x3[y] + c.r4 * x4[y] -
                   (c.qa1 * Q1[y] + c.qa2 * Q2[y] + c.qa3 * Q3[y] + c.qa4 * Q[y]);
        }
        if (k - m >= 0 && k - m < W) {
            double* r = R.columns[k - m];
            for (int y = 0; y < H; ++y) {
                r[y] = r[y] + Q[y];
            }
        }
    }
}

}  // namespace

RImage* filter(const DericheTerms& rows, const DericheTerms& columns, double sigma, RImage* in,
               RImage* out) {
    if (out == nullptr) {
        out = in->copy();
    }
    const int W = in->width, H = in->height;
    if (W <= 0 || H <= 0) {
        return out;
    }
    const int m = margin(sigma);
    RImage R(W, H);
    rowPass(rows, *in, m, R);
    const int L = H + 2 * m;
    std::vector<double> x(L), P(L), Q(L), d(L), r(H);
    for (int c = 0; c < W; ++c) {
        std::copy(R.columns[c], R.columns[c] + H, x.begin() + m);
        extend(x.data(), H, m);
        // As the row pass left them, the column's recursions start settled on the end
        // samples of in's column.
        line(columns, x.data(), H, m, in->columns[c][0], in->columns[c][H - 1], P.data(),
             Q.data(), d.data(), r.data());
        double* dst = out->columns[c];
        for (int j = 0; j < H; ++j) {
            dst[j] = std::clamp(r[j], 0.0, 255.0);
        }
    }
    return out;
}

RImage* clampedCopy(RImage* in, RImage* out) {
    if (out == nullptr) {
        out = in->copy();
    } else {
        out->set(*in);
    }
    for (long i = 0; i < out->sampleCount(); ++i) {
        out->data[i] = std::clamp(out->data[i], 0.0, 255.0);
    }
    return out;
}

}  // namespace deriche
