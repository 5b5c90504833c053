/*
 * Turns double planes into 8-bit channel values: planeValueToByte saturates one value, writePlane
 * applies it over the common size of destination, plane and source, and writePlanes sends three
 * planes to red, green and blue, or the first plane to a grey image.
 */
#include "RPlaneBytes.h"

#include <algorithm>
#include <cmath>

int planeValueToByte(double v, int source) {
    // NaN is tested first because both comparisons below are false for it, and casting NaN to int
    // is undefined.
    if (std::isnan(v)) {
        return source;
    }
    if (v <= 0.0) {
        return 0;
    }
    if (v >= 255.0) {
        return 255;
    }
    // Truncation toward zero: 254.9 gives 254, 0.7 gives 0.
    return static_cast<int>(v);
}

void writePlane(AnImage& dst, const RImage& plane, int channel, const AnImage& src) {
    const int w = std::min({dst.width, plane.width, src.width});
    const int h = std::min({dst.height, plane.height, src.height});
    if (dst.channels == 1) {
        channel = 0;
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const double v = plane.columns[x][y];
            // Any channel other than 1, 2 or 3 falls through to the grey setter.
            switch (channel) {
                case 1:
                    dst.setRed(x, y, planeValueToByte(v, src.getRed(x, y)));
                    break;
                case 2:
                    dst.setGreen(x, y, planeValueToByte(v, src.getGreen(x, y)));
                    break;
                case 3:
                    dst.setBlue(x, y, planeValueToByte(v, src.getBlue(x, y)));
                    break;
                default:
                    dst.set(x, y, planeValueToByte(v, src.getGrey(x, y)));
                    break;
            }
        }
    }
}

void writePlanes(AnImage& dst, const Real3CImage& planes, const AnImage& src) {
    if (dst.channels == 1) {
        writePlane(dst, *planes.channels[0], 0, src);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        writePlane(dst, *planes.channels[k], k + 1, src);
    }
}
