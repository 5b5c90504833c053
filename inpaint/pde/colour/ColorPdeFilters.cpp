/*
 * Colour filters whose per-pixel update couples the three channels. The first is a Beltrami flow,
 * the divergence of metric-weighted fluxes. The second is that flow with a per-channel fidelity
 * weight re-estimated each step. The last two are driven by the joint gradient norm; the
 * anisotropic one works on chromaticity and restores brightness at the end. Each step fills its
 * shared planes (fluxes, metric root, norm) before updating out, since the update reads them at
 * neighbours.
 */
#include "inpaint/pde/colour/ColorPdeFilters.h"

#include <algorithm>
#include <cmath>

using color_scheme::clampTo;
using color_scheme::Metric;
using explicit_scheme::forEachPixel;

// Colour Beltrami flow.

void ColorBeltramiFilter::beginRun(Real3CImage& in) {
    xFlux = color_scheme::colour(in.width, in.height, 0.0);
    yFlux = color_scheme::colour(in.width, in.height, 0.0);
    metricRoot = color_scheme::plane(in.width, in.height, 1.0);
}

void ColorBeltramiFilter::endRun(Real3CImage&) {
    xFlux.reset();
    yFlux.reset();
    metricRoot.reset();
}

Metric ColorBeltramiFilter::fluxes(Real3CImage& work, int x, int y) {
    const Metric m(work, x, y);
    // With a = sum Ix^2, b = sum Iy^2, c = g12, the determinant (1 + a)(1 + b) - c^2 is at least 1
    // + a + b because c^2 <= ab, so r >= 1 and the divisions below are by a nonzero value.
    const double r = std::sqrt(m.g11 * m.g22 - m.g12 * m.g12);
    metricRoot->columns[x][y] = r;
    for (int c = 0; c < 3; ++c) {
        // The adjugate of the metric times the gradient, divided by r, equals r times the inverse
        // metric times the gradient: the Laplace-Beltrami flux.
        xFlux->channels[c]->columns[x][y] = (m.ix[c] * m.g22 - m.g12 * m.iy[c]) / r;
        yFlux->channels[c]->columns[x][y] = (m.iy[c] * m.g11 - m.ix[c] * m.g12) / r;
    }
    return m;
}

double ColorBeltramiFilter::divergence(int c, int x, int y) const {
    return (xFlux->channels[c]->dfX_0(x, y) + yFlux->channels[c]->dfY_0(x, y)) /
           metricRoot->columns[x][y];
}

double ColorBeltramiFilter::operation(Real3CImage&, int c, int x, int y) {
    return divergence(c, x, y);
}

void ColorBeltramiFilter::step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) {
    // All fluxes must exist before any divergence reads them at neighbours. In a masked run,
    // off-list pixels keep fluxes from earlier steps, or 0 and metric root 1 from beginRun.
    forEachPixel(pixels, [&](int x, int y) { fluxes(work, x, y); });
    for (int c = 0; c < 3; ++c) {
        double** o = out.channels[c]->columns;
        forEachPixel(pixels, [&](int x, int y) {
            o[x][y] = clampTo(o[x][y] + dt * operation(work, c, x, y), 255.0, o[x][y]);
        });
    }
}

// Colour TV Beltrami flow.

void TVColorBeltramiFilter::beginRun(Real3CImage& in) {
    ColorBeltramiFilter::beginRun(in);
    I0 = &in;
}

void TVColorBeltramiFilter::startSteps(Real3CImage&, Real3CImage& w) {
    work = &w;
    for (int c = 0; c < 3; ++c) {
        const RImage& a = *I0->channels[c];
        double e = 0.0;
        if (maskedRun) {
            // Sums over the same pixel set as step's sums. startSteps runs after loadMask, so list
            // is already filled here.
            for (int k = 0; k < list.maskCount; ++k) {
                const double v = a.columns[list.maskX[k]][list.maskY[k]];
                e += v * v;
            }
        } else {
            for (long i = 0; i < a.sampleCount(); ++i) {
                e += a.data[i] * a.data[i];
            }
        }
        energyI0[c] = e;
    }
}

void TVColorBeltramiFilter::endRun(Real3CImage& out) {
    work = nullptr;
    ColorBeltramiFilter::endRun(out);
}

double TVColorBeltramiFilter::operation(Real3CImage&, int c, int x, int y) {
    const double g = metricRoot->columns[x][y];
    // Divided by the metric root, so the fidelity pull weakens where the joint gradient is large.
    const double fidelity =
        lambda[c] * (work->channels[c]->columns[x][y] - I0->channels[c]->columns[x][y]) / g;
    return divergence(c, x, y) - fidelity;
}

void TVColorBeltramiFilter::step(Real3CImage& out, Real3CImage& w, const StepPixels& pixels) {
    // Distance of each channel from the input over the pixels of the step.
    const bool masked = pixels.list != nullptr;
    double D[3];
    for (int c = 0; c < 3; ++c) {
        const RImage& W = *w.channels[c];
        const RImage& A = *I0->channels[c];
        double P = 0.0, Q = 0.0;
        auto add = [&](int x, int y) {
            P += W.columns[x][y] * A.columns[x][y];
            Q += W.columns[x][y] * W.columns[x][y];
        };
        if (masked) {
            forEachPixel(pixels, add);
        } else {
            for (long i = 0; i < W.sampleCount(); ++i) {
                P += W.data[i] * A.data[i];
                Q += W.data[i] * W.data[i];
            }
        }
        // Q - 2P + E is sum (W - I0)^2 over those pixels, plus kEps.
        D[c] = Q - 2 * P + energyI0[c] + color_scheme::kEps;
        lambda[c] = 0.0;
    }
    forEachPixel(pixels, [&](int x, int y) {
        // This pass also fills the fluxes and metric root that operation reads below, so it must
        // come first.
        const Metric m = fluxes(w, x, y);
        const double g = metricRoot->columns[x][y];
        for (int c = 0; c < 3; ++c) {
            const double ax = I0->channels[c]->dfX_0(x, y), ay = I0->channels[c]->dfY_0(x, y);
            // The bracketed factors are r times the fluxes, so after dividing by g = r each term
            // is 2 xFlux (Ix - I0x) + 2 yFlux (Iy - I0y).
            lambda[c] += (2 * (m.g22 * m.ix[c] - m.g12 * m.iy[c]) * (m.ix[c] - ax) +
                          2 * (m.g11 * m.iy[c] - m.g12 * m.ix[c]) * (m.iy[c] - ay)) /
                         g;
        }
    });
    for (int c = 0; c < 3; ++c) {
        const double l = (1 / D[c]) * lambda[c] * -1;
        // No estimate without a positive distance from the input.
        lambda[c] = (D[c] > 0.0 && std::isfinite(l)) ? l : 0.0;
    }
    for (int c = 0; c < 3; ++c) {
        double** o = out.channels[c]->columns;
        forEachPixel(pixels, [&](int x, int y) {
            o[x][y] = clampTo(o[x][y] + dt * operation(w, c, x, y), 255.0, o[x][y]);
        });
    }
}

// Tang isotropic.

TangColorIsotropicFilter::TangColorIsotropicFilter(int iterations, double dt, double, double p)
    : RColorExplicitFilter(iterations, dt), p(std::min(std::max(p, 1.0), 2.0)) {}

void TangColorIsotropicFilter::beginRun(Real3CImage& in) {
    norm = color_scheme::plane(in.width, in.height, 0.0);
}

void TangColorIsotropicFilter::endRun(Real3CImage&) {
    norm.reset();
}

void TangColorIsotropicFilter::step(Real3CImage& out, Real3CImage& work, const StepPixels& pixels) {
    // Filled on the whole interior, even in a masked run.
    forEachPixel(interior(), [&](int x, int y) {
        double s = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double ix = work.channels[c]->dfX_0(x, y), iy = work.channels[c]->dfY_0(x, y);
            s += ix * ix + iy * iy;
        }
        norm->columns[x][y] = std::sqrt(s);
    });
    forEachPixel(pixels, [&](int x, int y) {
        // p was clamped to [1, 2]; with norm 16 and p = 2 the source is 256 / 256 = 1.
        const double source = std::pow(norm->columns[x][y], p) / 256.0;
        for (int c = 0; c < 3; ++c) {
            RImage& w = *work.channels[c];
            double& o = out.channels[c]->columns[x][y];
            o = clampTo(o + dt * (beltrami.flow(w, x, y) + source * w.columns[x][y]), 255.0, o);
        }
    });
}

// Tang anisotropic (chromaticity).

TangColorAnisotropicFilter::TangColorAnisotropicFilter(int iterations, double dt, double lambda,
                                                       double p)
    : RColorExplicitFilter(iterations, dt), lambda(lambda), p(std::max(p, 1.0)) {}

void TangColorAnisotropicFilter::beginRun(Real3CImage& in) {
    norm = color_scheme::plane(in.width, in.height, 0.0);
    brightness = color_scheme::plane(in.width, in.height, 1.0);
    // Fluxes start at 0, so that pixels a masked step leaves out carry none.
    xFlux = color_scheme::colour(in.width, in.height, 0.0);
    yFlux = color_scheme::colour(in.width, in.height, 0.0);
}

// Forward divides each pixel's colour by b = sqrt(kEps + sum c^2) and stores b, e.g. (3, 4, 0)
// becomes (0.6, 0.8, 0) with b about 5; backward multiplies by the stored b. kEps keeps a black
// pixel from dividing by zero.
void TangColorAnisotropicFilter::normalize(Real3CImage& image, bool forward) {
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            if (forward) {
                double s = color_scheme::kEps;
                for (auto* ch : image.channels) {
                    s += ch->columns[x][y] * ch->columns[x][y];
                }
                const double b = std::sqrt(s);
                brightness->columns[x][y] = b;
                for (auto* ch : image.channels) {
                    ch->columns[x][y] *= 1 / b;
                }
            } else {
                for (auto* ch : image.channels) {
                    ch->columns[x][y] *= brightness->columns[x][y];
                }
            }
        }
    }
}

void TangColorAnisotropicFilter::startSteps(Real3CImage& out, Real3CImage& work) {
    normalize(work, true);
    // out goes last, so brightness holds out's values, which endRun multiplies back.
    normalize(out, true);
}

void TangColorAnisotropicFilter::endRun(Real3CImage& out) {
    // Needs the brightness plane, so it precedes the resets.
    normalize(out, false);
    norm.reset();
    brightness.reset();
    xFlux.reset();
    yFlux.reset();
}

void TangColorAnisotropicFilter::step(Real3CImage& out, Real3CImage& work,
                                      const StepPixels& pixels) {
    forEachPixel(interior(), [&](int x, int y) {
        // kEps keeps the norm at least about 1e-4, so pow(norm, p - 2) stays finite for p < 2.
        double s = color_scheme::kEps;
        for (int c = 0; c < 3; ++c) {
            const double ix = work.channels[c]->dfX_0(x, y), iy = work.channels[c]->dfY_0(x, y);
            s += ix * ix + iy * iy;
        }
        norm->columns[x][y] = std::sqrt(s);
    });
    forEachPixel(pixels, [&](int x, int y) {
        // p-Laplacian fluxes; with p = 2 they are the plain gradient.
        const double f = std::pow(norm->columns[x][y], p - 2);
        for (int c = 0; c < 3; ++c) {
            xFlux->channels[c]->columns[x][y] = work.channels[c]->dfX_0(x, y) * f;
            yFlux->channels[c]->columns[x][y] = work.channels[c]->dfY_0(x, y) * f;
        }
    });
    // Separate pass, because the divergence reads fluxes at neighbours.
    forEachPixel(pixels, [&](int x, int y) {
        const double source = lambda * std::pow(norm->columns[x][y], p);
        for (int c = 0; c < 3; ++c) {
            double& o = out.channels[c]->columns[x][y];
            const double div = xFlux->channels[c]->dfX_0(x, y) + yFlux->channels[c]->dfY_0(x, y);
            // Values are chromaticities, hence the upper clamp of 1.
            o = clampTo(o + dt * div + source * work.channels[c]->columns[x][y], 1.0, o);
        }
    });
}
