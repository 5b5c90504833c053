// The colour restoration dispatchers: the image's channels become planes (in the chosen colour
// space), a restoration runs on them and the result is written back into the image.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "inpaint/model/images/ColourConversions.h"
#include "inpaint/model/images/PlaneRestorations.h"
#include "inpaint/model/images/PlaneSample.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/images/RImage.h"

namespace {

enum Space { rootRgb = 0, rgb = 1, lhs = 2, yiq = 3 };

// I and Q are signed and span more than 255 (|I| <= 152, |Q| <= 134 for byte colours), while
// every restoration step clamps its planes into 0 .. 255: their planes hold them scaled and
// shifted into that range, so that a clamp never changes a colour.
constexpr double kChromaScale = 0.8;
constexpr double kChromaShift = 127.5;

double toChromaPlane(double v) {
    return v * kChromaScale + kChromaShift;
}

double fromChromaPlane(double v) {
    return (v - kChromaShift) * (1.0 / kChromaScale);
}

struct Planes {
    RImage red, green, blue;
    explicit Planes(const RGBImage* image) : red(image, 1), green(image, 2), blue(image, 3) {}
    template <class F>
    void eachPlane(F f) {
        f(red);
        f(green);
        f(blue);
    }
};

// Channels apart: model 1 mean curvature, 2 its geodesic form, 4 geodesic Beltrami, 5
// Perona-Malik, 6 its geodesic form, any other Beltrami. Prints the model's line first.
void separateRestoration(Planes& p, int model, int n, double coeff) {
    const double cgrad = plane_restorations::kGeodesicWeight * coeff;
    switch (model) {
        case 1:
            std::printf("Mean Curvature coeff=%f iterations=%d\n", coeff, n);
            p.eachPlane([&](RImage& q) { q.meanCurvatureRestoration(n, coeff); });
            break;
        case 2:
            std::printf("Geodesic Mean Curvature coeff=%f, cgrad=%f, iterations=%d\n", coeff, cgrad,
                        n);
            p.eachPlane([&](RImage& q) { q.geodesicMeanCurvatureRestoration(n, coeff, cgrad); });
            break;
        case 4:
            std::printf("Geodesic Beltrami coeff=%f, cgrad=%f, iterations=%d\n", coeff, cgrad, n);
            p.eachPlane([&](RImage& q) { q.geodesicBeltramiRestoration(n, coeff, cgrad); });
            break;
        case 5:
            std::printf("Perona/Malik coeff=%f iterations=%d\n", coeff, n);
            p.eachPlane([&](RImage& q) { q.peronaMalikRestoration(n, coeff); });
            break;
        case 6:
            std::printf("Geodesic Perona/Malik coeff=%f, cgrad=%f, iterations=%d\n", coeff, cgrad,
                        n);
            p.eachPlane([&](RImage& q) { q.geodesicPeronaMalikRestoration(n, coeff, cgrad); });
            break;
        default:
            std::printf("Beltrami coeff=%f iterations=%d\n", coeff, n);
            p.eachPlane([&](RImage& q) { q.beltramiRestoration(n, coeff); });
            break;
    }
}

// Replaces each pixel's (red, green, blue) by three components computed from them.
template <class F>
void convertPlanes(Planes& p, int w, int h, F f) {
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const ColourComponents c =
                f(p.red.columns[x][y], p.green.columns[x][y], p.blue.columns[x][y]);
            p.red.columns[x][y] = c.c1;
            p.green.columns[x][y] = c.c2;
            p.blue.columns[x][y] = c.c3;
        }
    }
}

// Into the space's planes: root RGB takes square roots; LHS holds l, h, s in the red, blue
// and green planes; YIQ holds y, i, q in the red, green and blue planes.
void toSpace(Planes& p, int space, int w, int h, double pi) {
    if (space == rootRgb) {
        p.eachPlane([](RImage& q) { q.root(); });
    } else if (space == lhs) {
        convertPlanes(p, w, h, [pi](double r, double g, double b) {
            const ColourComponents c = rgbToLhs(pi, r, g, b);
            return ColourComponents{c.c1, c.c3, c.c2};
        });
    } else if (space == yiq) {
        convertPlanes(p, w, h, [](double r, double g, double b) {
            const ColourComponents c = rgbToYiq(r, g, b);
            return ColourComponents{c.c1, toChromaPlane(c.c2), toChromaPlane(c.c3)};
        });
    }
}

// A square rounded to the nearest integer, at most 255.
int squared(double v) {
    return planeSampleToInt(std::floor(std::min(v * v, 255.0) + 0.5));
}

}  // namespace

void RGBImage::restaure(int model, int n, double coeff) {
    Planes p(this);
    if (model == 0) {
        std::printf("Full Color Beltrami coeff=%f iterations=%d\n", coeff, n);
        beltrami3Restoration(n, coeff, &p.red, &p.green, &p.blue);
    } else {
        separateRestoration(p, model, n, coeff);
    }
    std::printf("new restored colored image from RGB\n");
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            setRed(x, y, planeSampleToInt(p.red.columns[x][y]));
            setGreen(x, y, planeSampleToInt(p.green.columns[x][y]));
            setBlue(x, y, planeSampleToInt(p.blue.columns[x][y]));
        }
    }
}

void RGBImage::restaure(int space, int coupling, int model, int n, double coeff, double) {
    Planes p(this);
    toSpace(p, space, width, height, pi);
    if (coupling == 1) {
        std::printf("Separate 3 Color ");
        separateRestoration(p, model, n, coeff);
    } else if (coupling == 2) {
        std::printf("Full Color ");
        std::printf("Beltrami coeff=%f iterations=%d\n", coeff, n);
        beltrami3Restoration(n, coeff, &p.red, &p.green, &p.blue);
    }
    switch (space) {
        case rootRgb:
            std::printf("new restored colored image from root RGB\n");
            break;
        case rgb:
            std::printf("new restored colored image\n");
            break;
        case lhs:
            std::printf("new restored colored image from LHS\n");
            break;
        case yiq:
            std::printf("new restored colored image from YIQ\n");
            break;
        default:
            return;
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const double r = p.red.columns[x][y];
            const double g = p.green.columns[x][y];
            const double b = p.blue.columns[x][y];
            if (space == rootRgb) {
                setRed(x, y, squared(r));
                setGreen(x, y, squared(g));
                setBlue(x, y, squared(b));
            } else if (space == rgb) {
                setRed(x, y, planeSampleToInt(r));
                setGreen(x, y, planeSampleToInt(g));
                setBlue(x, y, planeSampleToInt(b));
            } else if (space == lhs) {
                setRgbFromLhs(x, y, r, b, g);
            } else {
                // Y weighs 1 in every channel, so half a level on it makes the writer's
                // truncation round each channel to the nearest level.
                setRgbFromYiq(x, y, r + 0.5, fromChromaPlane(g), fromChromaPlane(b));
            }
        }
    }
}
