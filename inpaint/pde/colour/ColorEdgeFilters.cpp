/*
 * Implements the colour edge filters. Each run allocates an indicator plane and notes its input as
 * I0. Each step fills that plane from the colour metric of the frozen copy work. Then, per
 * channel, it moves out by an increment weighted through g of the indicator and clamps the result
 * to [0, 255].
 */
#include "inpaint/pde/colour/ColorEdgeFilters.h"

#include <cmath>
#include <cstdio>

using color_scheme::clampTo;
using color_scheme::Metric;
using explicit_scheme::forEachPixelSplit;

void RColorEdgeFilter::beginRun(Real3CImage& in) {
    edges = color_scheme::plane(in.width, in.height, 0.0);
    // I0 stays the run's untouched input, toward which the Deriche fidelity terms pull each
    // channel.
    I0 = &in;
}

void RColorEdgeFilter::endRun(Real3CImage&) {
    edges.reset();
}

// On a flat patch the metric is the identity, so lambda+ is 1 and this indicator is 1, not 0.
double RColorEdgeFilter::indicator(const Metric& m) const {
    return std::sqrt(m.largest());
}

void RColorEdgeFilter::fillIndicator(Real3CImage& work, const StepPixels& pixels) {
    forEachPixelSplit(pixels,
                      [&](int x, int y) { edges->columns[x][y] = indicator(Metric(work, x, y)); });
}

// Shock.

void ColorShockFilter::step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) {
    fillIndicator(work, interior());  // the whole interior, masked or not
    for (int c = 0; c < 3; ++c) {
        RImage& w = *work.channels[c];
        double** o = out.channels[c]->columns;
        forEachPixelSplit(pixels, [&](int x, int y) {
            // 1 - g(s) rises from near 0 toward 1 as s passes k; at s = k it is 1 - e^-1, about
            // 0.63, so the shock flow acts most where the indicator is large.
            const double v = o[x][y] - dt * (1 - g(edges->columns[x][y])) * shock.flow(w, x, y);
            o[x][y] = clampTo(v, 255.0, o[x][y]);
        });
    }
}

Real3CImage* ColorShockFilter::selectedFilter(AnImage* mask, Real3CImage* in, Real3CImage* out) {
    Real3CImage* result = RColorEdgeFilter::selectedFilter(mask, in, out);
    if (mask != nullptr) {
        // Printed whenever a mask is passed, including when the base call returned early.
        std::printf("\nrestauration done\n");
    }
    return result;
}

// Shapiro.

double ColorShapiroFilter::indicator(const Metric& m) const {
    // The gap is 0 wherever the metric is isotropic (flat patch: g11 = g22 = 1, g12 = 0), so g is
    // 1 there.
    return std::sqrt(m.gap());
}

void ColorShapiroFilter::computeIndicator(Real3CImage& work) {
    fillIndicator(work, interior());
}

void ColorShapiroFilter::computeIndicator(AnImage&, Real3CImage& work) {
    fillIndicator(work, StepPixels::listed(list));
}

double ColorShapiroFilter::operation(RImage& channel, int x, int y) {
    return g(edges->columns[x][y]) * channel.Iee(x, y);
}

void ColorShapiroFilter::step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) {
    // Only the step's pixels are refreshed, the only places operation reads; other entries keep
    // older values.
    fillIndicator(work, pixels);
    for (int c = 0; c < 3; ++c) {
        RImage& w = *work.channels[c];
        double** o = out.channels[c]->columns;
        forEachPixelSplit(pixels, [&](int x, int y) {
            o[x][y] = clampTo(o[x][y] + dt * operation(w, x, y), 255.0, o[x][y]);
        });
    }
}

// Selective Deriche.

void SelectiveDericheFilter::computeIndicator(Real3CImage& work) {
    fillIndicator(work, interior());
}

void SelectiveDericheFilter::computeIndicator(AnImage&, Real3CImage& work) {
    fillIndicator(work, StepPixels::listed(list));
}

double SelectiveDericheFilter::operation(RImage& channel, int c, int x, int y) {
    // Fidelity weight 0.2: with I0 = 100 and the channel at 110, the last term is -2.
    return g(edges->columns[x][y]) * channel.Inn(x, y) + channel.Iee(x, y) +
           lambda * (I0->channels[c]->columns[x][y] - channel.columns[x][y]);
}

void SelectiveDericheFilter::step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) {
    fillIndicator(work, pixels);
    for (int c = 0; c < 3; ++c) {
        RImage& w = *work.channels[c];
        double** o = out.channels[c]->columns;
        forEachPixelSplit(pixels, [&](int x, int y) {
            o[x][y] = clampTo(o[x][y] + dt * operation(w, c, x, y), 255.0, o[x][y]);
        });
    }
}

// Combined Deriche.

void CombinedDericheFilter::computeIndicator(Real3CImage& work) {
    fillIndicator(work, interior());
}

void CombinedDericheFilter::computeIndicator(AnImage&, Real3CImage& work) {
    fillIndicator(work, StepPixels::listed(list));
}

double CombinedDericheFilter::operation(RImage& channel, int c, int x, int y) {
    const double s = edges->columns[x][y];
    // dtS and dtH weight the two parts here, so step adds the result without dt; the fidelity term
    // carries neither.
    return lambda * (I0->channels[c]->columns[x][y] - channel.columns[x][y]) +
           dtS * (g(s, kS) * channel.Inn(x, y) + channel.Iee(x, y)) -
           dtH * (1 - g(s, kH)) * shock.flow(channel, x, y);
}

void CombinedDericheFilter::step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) {
    fillIndicator(work, pixels);
    for (int c = 0; c < 3; ++c) {
        RImage& w = *work.channels[c];
        double** o = out.channels[c]->columns;
        forEachPixelSplit(pixels, [&](int x, int y) {
            o[x][y] = clampTo(o[x][y] + operation(w, c, x, y), 255.0, o[x][y]);
        });
    }
}
