// Grey restorations of the byte image: the plane restorations run on its grey values, and the
// Beltrami flow written in divergence form.
#include <cmath>
#include <cstdio>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/PlaneRestorations.h"
#include "inpaint/model/images/PlaneSample.h"
#include "inpaint/model/images/RImage.h"

namespace {

// Restores the grey values with `run`, prints the closing text and writes the plane back.
template <class Run>
void restoreGrey(ByteImage& image, Run run) {
    // The plane starts from the image's grey values; run changes it in place, and only the loop
    // below touches the image.
    RImage plane(&image);
    run(plane);
    std::printf("new restored image\n");
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            // A sample of 300.7 is truncated to 300 and stored as its low byte, 44.
            image.set(x, y, planeSampleToInt(plane.columns[x][y]));
        }
    }
}

}  // namespace

void ByteImage::restaure(int n, double coeff) {
    restoreGrey(*this, [&](RImage& p) { p.beltramiRestoration(n, coeff); });
}

void ByteImage::restaure(int model, int n, double coeff) {
    restoreGrey(*this, [&](RImage& p) {
        // Model 0 runs this image's own Beltrami flow on the plane p, not on the bytes; every
        // model is written back by restoreGrey.
        switch (model) {
            case 0:
                beltramiGRestoration(n, coeff, &p);
                break;
            case 2:
                p.geodesicBeltramiRestoration(n, coeff,
                                              plane_restorations::kGeodesicWeight * coeff);
                break;
            default:
                p.beltramiRestoration(n, coeff);
                break;
        }
    });
}

void ByteImage::beltramiGRestoration(int n, double coeff, RImage* plane) {
    // With no steps the plane is left as it is, though restoreGrey still writes it back.
    if (n < 1) {
        return;
    }
    const int w = width;
    const int h = height;
    const double eps = plane_differences::epsilon<double>();
    RImage flow(w, h), A(w, h), B(w, h), D(w, h);
    // Each step finishes D, A and B before the flow, and the flow before the update, so the whole
    // step reads only the previous step's plane.
    for (int step = 0; step < n; ++step) {
        for (int x = 1; x <= w - 2; ++x) {
            for (int y = 1; y <= h - 2; ++y) {
                const double ix = plane->dfX_0(x, y);
                const double iy = plane->dfY_0(x, y);
                // d expands to 1 + ix² + iy², so it is at least 1; with ix = 2 and iy = 1, (5)(2)
                // - 4 = 6.
                const double d = (ix * ix + 1) * (1 + iy * iy) - (ix * iy) * (ix * iy);
                D.columns[x][y] = d > eps ? d : 0.0;
                // A reduces to ix and B to iy; with ix = 2 and iy = 1, A = 2 * 2 - 1 * 2 = 2.
                A.columns[x][y] = (1 + iy * iy) * ix - iy * (ix * iy);
                B.columns[x][y] = (1 + ix * ix) * iy - ix * (ix * iy);
            }
        }
        for (int x = 1; x <= w - 2; ++x) {
            for (int y = 1; y <= h - 2; ++y) {
                const double d = D.columns[x][y];
                double v = 0.0;
                if (std::fabs(d) > eps) {
                    // The divergence of (A, B) over d, minus the gradient of D taken along (A, B)
                    // over 2d².
                    v = (A.dfX_0(x, y) + B.dfY_0(x, y)) / d -
                        (D.dfY_0(x, y) * B.columns[x][y] + D.dfX_0(x, y) * A.columns[x][y]) /
                            (2 * d * d);
                }
                flow.columns[x][y] = v;
            }
        }
        // The signed increment is added; the sample, not the increment, is clamped.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                // A sample of 250 with coeff 0.5 and flow 20 becomes 260 and is clamped to 255.
                plane->columns[x][y] =
                    plane_restorations::clamp255(plane->columns[x][y] + coeff * flow.columns[x][y]);
            }
        }
    }
}
