// Deriche's recursive Gaussian-type filters: the impulse response sum of one or two damped
// cosine terms (a cos(w n / s) + a' sin(w n / s)) exp(-b n / s), run as a fourth-order causal
// recursion plus an anti-causal one along each line, rows first, then columns.
#pragma once

#include "inpaint/model/images/RImage.h"

// One direction's coefficients. A term whose two amplitudes are both 0 is absent.
struct DericheTerms {
    double a0 = 0, a1 = 0, b0 = 0, w0 = 0;      // first term
    double c0 = 0, c1 = 0, b1 = 0, w1 = 0;      // second term
    double p0 = 0, p1 = 0, p2 = 0, p3 = 0;      // causal input
    double q1 = 0, q2 = 0, q3 = 0, q4 = 0;      // causal feedback
    double r1 = 0, r2 = 0, r3 = 0, r4 = 0;      // anti-causal input
    double qa1 = 0, qa2 = 0, qa3 = 0, qa4 = 0;  // anti-causal feedback (copies of q)
    // What each recursion settles to on a constant line of 1: the sums of the response over
    // n >= 0 (causal) and n < 0 (anti-causal), from the closed forms.
    double causalGain = 0, antiCausalGain = 0;
    double responseSum = 0;  // of the even response over all integers, after scaleAmplitudes

    bool firstPresent() const { return a0 != 0.0 || a1 != 0.0; }
    bool secondPresent() const { return c0 != 0.0 || c1 != 0.0; }
    // Divides the four amplitudes by s, and records the sum of the response over all integers
    // that results (exactly 1 when s is that sum before the division).
    void scaleAmplitudes(double s, double sigma);
    // Every recursion coefficient is a finite number (a sigma far below one sample overflows
    // the closed-form sums) and the feedback does not grow without bound (1 + q1 + .. + q4 > 0;
    // at a sigma of some ten thousand samples and more the rounded coefficients lose it).
    bool finite() const;
};

namespace deriche {

// Sum over all integers n of the even response a cos(w|n|/s)... of one term (closed form).
double termSum(double a, double a2, double b, double w, double sigma);
// Sum of both present terms over all integers (the unit-sum normalisation S).
double evenSum(const DericheTerms& t, double sigma);
// Sum over n >= 1 of n^k times both present terms (closed form), k = 1 or 2.
double momentSum(const DericheTerms& t, double sigma, int k);
// p0..p3, q1..q4 from the terms; an absent term has decay 0.
void causal(DericheTerms& t, double sigma);
// r1..r4 and the feedback copies; odd filters take the negated inputs. Then the settled gains.
void antiCausal(DericheTerms& t, double sigma, bool symmetric);
// Margin of the line buffers: trunc(2 sigma + 0.5) + 4.
int margin(double sigma);
// The two passes: rows with `rows`, then columns with `columns`, clamped to [0, 255] into out
// (a new copy of in when null). Each recursion starts settled on its line's end sample, as if
// the line continued with that value for ever: it runs on the line minus that sample from 0,
// and the sample times the recursion's gain is added back. A constant line thus comes out
// exactly constant, whatever sigma.
RImage* filter(const DericheTerms& rows, const DericheTerms& columns, double sigma, RImage* in,
               RImage* out);
// out (a new copy of in when null) := in clamped to [0, 255].
RImage* clampedCopy(RImage* in, RImage* out);

}  // namespace deriche
