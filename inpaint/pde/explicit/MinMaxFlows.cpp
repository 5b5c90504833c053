/*
 * Implements Sethian's min/max flow. Both entry points, step and operations, route to minMaxStep.
 * It moves each pixel by dt times stepFlow and then calls afterStep once with the pixels visited.
 * The binary flow keeps one threshold. The grey flow computes a window threshold per
 * strong-gradient pixel. Its afterStep then stores the threshold of the last such pixel visited.
 * stepFlow writes no member, so only afterStep changes shared state during a step.
 */
#include "inpaint/pde/explicit/MinMaxFlows.h"

#include <algorithm>
#include <cmath>

#include "inpaint/pde/bases/ImageFlows.h"

RMinMaxBinaryFlow::RMinMaxBinaryFlow(int iterations, double dt, double threshold, int radius)
    : RExplicitFilter(iterations, dt), threshold(threshold), radius(std::max(radius, 0)) {}

double RMinMaxBinaryFlow::average(RImage& I, int x, int y) {
    const int r = radius;
    double sum = 0.0;
    for (int i = -r; i <= r; ++i) {
        for (int j = -r; j <= r; ++j) {
            // Nothing checks bounds here; the callers' pixel ranges keep the window inside the
            // plane.
            sum += I.columns[x + i][y + j];
        }
    }
    const int side = 2 * r + 1;
    // r = 1 gives side 3 and a mean over 9 pixels.
    return sum / (side * side);
}

double RMinMaxBinaryFlow::operation(RImage& I, int x, int y) {
    return flowWith(I, x, y, threshold);
}

double RMinMaxBinaryFlow::flowWith(RImage& I, int x, int y, double t) {
    const image_flows::Derivatives d(I, x, y);
    const double n = d.N(0.0);
    // At or above the threshold only the positive part moves; below it only the negative part.
    const double f = average(I, x, y) >= t ? std::max(n, 0.0) : std::min(n, 0.0);
    // The 1e-10f keeps the denominator nonzero where the gradient vanishes.
    return f / (d.Ix * d.Ix + d.Iy * d.Iy + static_cast<double>(1e-10f));
}

void RMinMaxBinaryFlow::minMaxStep(RImage& out, RImage& frozen, const StepPixels& pixels) {
    const double step = dt;
    if (pixels.list == nullptr) {
        const int r = radius;
        // A margin of r + 1 keeps every window and difference inside the plane.
        const StepPixels box = StepPixels::interior(frozen.width, frozen.height, r + 1);
        explicit_scheme::step(out, box, explicit_scheme::Clamp::None,
                              [&](int x, int y) { return step * stepFlow(frozen, x, y); });
        afterStep(frozen, box);
        return;
    }
    const int w = frozen.width;
    const int h = frozen.height;
    explicit_scheme::forEachPixelSplit(pixels, [&](int x, int y) {
        // With r = 1 and w = 10, only x from 3 to 8 is moved.
        if (!inRange(x, y, w, h)) {
            return;
        }
        double& o = out.columns[x][y];
        o = explicit_scheme::greyClamp(o + step * stepFlow(frozen, x, y), o);
    });
    afterStep(frozen, pixels);
}

bool RMinMaxBinaryFlow::inRange(int x, int y, int w, int h) const {
    const int r = radius;
    return r + 1 < x && x < w - r && r + 1 < y && y < h - r;
}

void RMinMaxBinaryFlow::operations(RImage& out, RImage& frozen) {
    minMaxStep(out, frozen, StepPixels::interior(frozen.width, frozen.height));
}

void RMinMaxBinaryFlow::operations(AnImage&, RImage& out, RImage& frozen) {
    minMaxStep(out, frozen, StepPixels::listed(list));
}

void RMinMaxBinaryFlow::step(RImage& out, const StepPixels& pixels) {
    minMaxStep(out, *work, pixels);
}

// The threshold starts at 164.0 until a strong-gradient pixel replaces it.
RMinMaxGreyFlow::RMinMaxGreyFlow(VariantMinMaxFlow variant, int iterations, double dt,
                                 double gradientThreshold, int radius)
    : RMinMaxBinaryFlow(iterations, dt, 164.0, radius),
      variant(variant),
      gradientThreshold(gradientThreshold) {}

double RMinMaxGreyFlow::operation(RImage& I, int x, int y) {
    // Unlike stepFlow, this stores the window threshold in the member as a side effect.
    if (I.normeGradient(x, y, static_cast<double>(1e-8f)) >= gradientThreshold) {
        flowThreshold(I, x, y);
    }
    return stepFlow(I, x, y);
}

double RMinMaxGreyFlow::stepFlow(RImage& I, int x, int y) {
    const double s = I.normeGradient(x, y, static_cast<double>(1e-8f));
    if (s >= gradientThreshold) {
        // Strong-gradient pixels use their own window threshold, not the member.
        return flowWith(I, x, y, windowThreshold(I, x, y));
    }
    const image_flows::Derivatives d(I, x, y);
    const double m = d.N(1.0);
    const double g = d.D(1.0);
    // For g = 4 the divisor is 8 (Rof), 16 (Beltrami) or 4 (any other value).
    switch (variant) {
        case RofMinMaxFlow:
            return m / (g * std::sqrt(g));
        case BeltramiMinMaxFlow:
            return m / (g * g);
        default:
            return m / g;
    }
}

void RMinMaxGreyFlow::afterStep(RImage& frozen, const StepPixels& visited) {
    const int w = frozen.width;
    const int h = frozen.height;
    const bool masked = visited.list != nullptr;
    int x = 0;
    int y = 0;
    const bool found = explicit_scheme::lastPixelWhere(
        visited,
        [&](int px, int py) {
            // The unmasked box is already in range; listed pixels must pass inRange.
            return (!masked || inRange(px, py, w, h)) &&
                   frozen.normeGradient(px, py, static_cast<double>(1e-8f)) >= gradientThreshold;
        },
        x, y);
    if (found) {
        flowThreshold(frozen, x, y);
    }
}

void RMinMaxGreyFlow::flowThreshold(RImage& I, int x, int y) {
    threshold = windowThreshold(I, x, y);
}

double RMinMaxGreyFlow::windowThreshold(const RImage& I, int x, int y) const {
    const int r = radius;
    const double* const* c = I.columns;
    double largest = 0.0;
    int p = 0;
    int position = 0;
    // Positions 0..2r compare the top and bottom samples of each column; positions 2r+1..4r+1
    // compare the left and right samples of each row.
    for (int i = -r; i <= r; ++i, ++position) {
        const double diff = std::fabs(c[x + i][y - r] - c[x + i][y + r]);
        // Strict > keeps the first of equal differences. If all differences are 0, p stays 0.
        if (diff > largest) {
            largest = diff;
            p = position;
        }
    }
    for (int j = -r; j <= r; ++j, ++position) {
        const double diff = std::fabs(c[x - r][y + j] - c[x + r][y + j]);
        if (diff > largest) {
            largest = diff;
            p = position;
        }
    }
    // The pair read is the transpose of the one compared: a vertical pair's position picks
    // the horizontal pair of the same offset, and the reverse.
    if (p < 2 * r + 1) {
        // For r = 1, positions 0..2 give i = -1..1.
        const int i = p - r;
        return (c[x + r][y + i] + c[x - r][y + i]) * 0.5;
    }
    // For r = 1, positions 3..5 give j = -1..1.
    const int j = p - 3 * r - 1;
    return (c[x + j][y + r] + c[x + j][y - r]) * 0.5;
}
