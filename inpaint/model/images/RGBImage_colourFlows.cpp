// Coupled colour restorations: the three channels diffuse under one colour metric
// g = I + sum over the channels of the gradient outer products.
#include <cmath>
#include <cstdio>
#include <memory>

#include "inpaint/model/images/PlaneRestorations.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/images/RImage.h"

namespace {

enum class Flow { beltrami, meanCurvature, peronaMalik };

struct Derivatives {
    double ix, iy, ixx, ixy, iyy;
};

// The flow of each channel at (x, y), from the planes as they are.
void colourFlows(RImage* const* planes, int x, int y, Flow kind, bool geodesic, double out[3]) {
    // For each channel it keeps the derivatives and sums the metric entries s11, s12 and s22 with
    // their x and y derivatives by the product rule. The derivative of Ix^2 along x is 2 Ix Ixx,
    // which is why g11x through g22y are doubled after the loop.
    Derivatives dv[3];
    double s11 = 0, s12 = 0, s22 = 0, g11x = 0, g11y = 0, g22x = 0, g22y = 0, g12x = 0, g12y = 0;
    for (int k = 0; k < 3; ++k) {
        const RImage& p = *planes[k];
        Derivatives& d = dv[k];
        d = {p.dfX_0(x, y), p.dfY_0(x, y), p.dfX2(x, y), p.dfXY(x, y), p.dfY2(x, y)};
        s11 += d.ix * d.ix;
        s12 += d.ix * d.iy;
        s22 += d.iy * d.iy;
        g11x += d.ix * d.ixx;
        g11y += d.ix * d.ixy;
        g22x += d.iy * d.ixy;
        g22y += d.iy * d.iyy;
        g12x += d.ixx * d.iy + d.ix * d.ixy;
        g12y += d.ixy * d.iy + d.ix * d.iyy;
    }
    g11x *= 2;
    g11y *= 2;
    g22x *= 2;
    g22y *= 2;
    const double g11 = 1 + s11, g12 = s12, g22 = 1 + s22;
    // Because s11 s22 >= s12^2, det >= 1 + s11 + s22 >= 1 for finite derivatives. detx and dety
    // differentiate det by the product rule.
    const double det = g11 * g22 - g12 * g12;
    const double detx = g11x * g22 + g11 * g22x - 2 * g12 * g12x;
    const double dety = g11y * g22 + g11 * g22y - 2 * g12 * g12y;
    // Beltrami divides by det, meanCurvature by det squared and peronaMalik by det^1.5; with det =
    // 2 these are 2, 4 and about 2.83.
    const double divisor = kind == Flow::beltrami        ? det
                           : kind == Flow::meanCurvature ? det * det
                                                         : std::pow(det, 1.5);
    for (int k = 0; k < 3; ++k) {
        const Derivatives& d = dv[k];
        // (a, b) is the adjugate of the metric applied to this channel's gradient. s is its
        // divergence, and s - t / (2 det) equals sqrt(det) times the divergence of (a, b) /
        // sqrt(det).
        const double a = g22 * d.ix - g12 * d.iy;
        const double b = g11 * d.iy - g12 * d.ix;
        const double s = g22x * d.ix + g22 * d.ixx - g12x * d.iy - g12 * d.ixy + g11y * d.iy +
                         g11 * d.iyy - g12y * d.ix - g12 * d.ixy;
        const double t = a * detx + b * dety;
        // det > 0 holds for any finite det here, so the zero flow only catches a non-numeric
        // metric.
        double flow = det > 0 ? (s - t / (2 * det)) / divisor : 0.0;
        if (geodesic) {
            // The geodesic term uses only this channel's own gradient, not the coupled metric.
            flow += plane_restorations::kGeodesicWeight * planes[k]->gradCorrectiveViscosity(x, y);
        }
        out[k] = flow;
    }
}

// n coupled steps: all flows from the planes at the start of a step, then every sample
// becomes clamp(P + coeff flow); outside 2 .. w-3, 2 .. h-3 the flow is 0.
void coupledRestoration(int w, int h, int n, double coeff, RImage* red, RImage* green, RImage* blue,
                        Flow kind, bool geodesic) {
    RImage* planes[3] = {red, green, blue};
    // Flows are held apart from the planes so that a whole step reads unchanged planes. Updating
    // in place while computing would let later pixels read neighbours that have already moved.
    std::unique_ptr<RImage> flows[3];
    for (auto& f : flows) {
        f = std::make_unique<RImage>(w, h);
    }
    // With no steps the planes stay as they are and only a newline is printed.
    if (n <= 0) {
        std::printf("\n");
        return;
    }
    for (int i = 0; i < n; ++i) {
        // Progress is printed every fifth step; n = 12 prints 0, 5 and 10.
        if (i % 5 == 0) {
            std::printf(" %d", i);
        }
        for (int x = 2; x <= w - 3; ++x) {
            for (int y = 2; y <= h - 3; ++y) {
                double f[3];
                colourFlows(planes, x, y, kind, geodesic, f);
                for (int k = 0; k < 3; ++k) {
                    flows[k]->columns[x][y] = f[k];
                }
            }
        }
        // The update covers every pixel of w x h, so each plane must be at least that size.
        // Results are clamped, for example 260 becomes 255 and -3 becomes 0.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                for (int k = 0; k < 3; ++k) {
                    double& p = planes[k]->columns[x][y];
                    p = plane_restorations::clamp255(p + coeff * flows[k]->columns[x][y]);
                }
            }
        }
    }
    std::printf("\n");
}

}  // namespace

void RGBImage::beltrami3Restoration(int n, double coeff, RImage* r, RImage* g, RImage* b) {
    coupledRestoration(width, height, n, coeff, r, g, b, Flow::beltrami, false);
}

void RGBImage::meanCurvature3Restoration(int n, double coeff, RImage* r, RImage* g, RImage* b) {
    coupledRestoration(width, height, n, coeff, r, g, b, Flow::meanCurvature, false);
}

void RGBImage::peronaMalik3Restoration(int n, double coeff, RImage* r, RImage* g, RImage* b) {
    coupledRestoration(width, height, n, coeff, r, g, b, Flow::peronaMalik, false);
}

void RGBImage::geodesicBeltrami3Restoration(int n, double coeff, RImage* r, RImage* g, RImage* b) {
    coupledRestoration(width, height, n, coeff, r, g, b, Flow::beltrami, true);
}

void RGBImage::geodesicMeanCurvature3Restoration(int n, double coeff, RImage* r, RImage* g,
                                                 RImage* b) {
    coupledRestoration(width, height, n, coeff, r, g, b, Flow::meanCurvature, true);
}

void RGBImage::geodesicPeronaMalik3Restoration(int n, double coeff, RImage* r, RImage* g,
                                               RImage* b) {
    coupledRestoration(width, height, n, coeff, r, g, b, Flow::peronaMalik, true);
}
