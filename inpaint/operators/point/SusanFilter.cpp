/*
 * Computes a SUSAN response per pixel. init binds the source and sizes the planes; computeUSAN
 * counts, for each pixel, the window pixels within brightnessThreshold of its grey into area and
 * derives response from it; filter writes the scaled response, or zeros, into dst. computeUSAN and
 * getResponse read image and the planes that init sets up, so init must run first.
 */
#include "inpaint/operators/point/SusanFilter.h"

#include <cmath>

#include "inpaint/model/images/ByteImage.h"

SusanFilter::SusanFilter(double brightness, double geometric)
    : SusanFilter(3, brightness, geometric) {}

SusanFilter::SusanFilter(int r, double brightness, double geometric)
    : diameter(2 * r + 1),
      radius(r),
      brightnessThreshold(brightness),
      geometricThreshold(geometric) {}

void SusanFilter::init(AnImage* img) {
    // The planes are kept when a same-sized image follows, and their old values remain until
    // overwritten.
    const bool remake = image == nullptr || img->width != width || img->height != height;
    image = img;
    if (!remake) {
        return;
    }
    width = img->width;
    height = img->height;
    const Plane zero(width, std::vector<double>(height, 0.0));
    response = zero;
    area = zero;
    centroidX = zero;
    centroidY = zero;
}

int SusanFilter::getBrightness(int x, int y) {
    return image->getGrey(x, y);
}

double SusanFilter::c(int x, int y, int x2, int y2) {
    const int d = getBrightness(x, y) - getBrightness(x2, y2);
    return std::abs(d) <= brightnessThreshold ? 1.0 : 0.0;
}

void SusanFilter::computeLocalMoments(int x, int y) {
    double a = 0.0;
    for (int i = x - radius; i <= x + radius; ++i) {
        for (int j = y - radius; j <= y + radius; ++j) {
            if (c(x, y, i, j) == 1.0) {
                a += 1.0;
            }
        }
    }
    // The centre always matches itself when brightnessThreshold is not negative, so in that case a
    // is at least 1.
    area[x][y] = a == 0.0 ? 1.0 : a;
}

void SusanFilter::computeUSAN() {
    // For every x in this band, the window x − radius .. x + radius stays inside the image, since
    // x + radius is at most width − 2.
    for (int x = radius; x <= width - radius - 2; ++x) {
        for (int y = radius; y <= height - radius - 2; ++y) {
            computeLocalMoments(x, y);
            const double a = area[x][y];
            response[x][y] = a < geometricThreshold ? geometricThreshold - a : 0.0;
        }
    }
}

int SusanFilter::getResponse(int x, int y) {
    const int d2 = diameter * diameter;
    // The product is truncated to int before the integer division. For example, radius 3 and
    // response 10 give 39 · 255 = 9945, then 9945 / 49 = 202; a response of 0 gives 255.
    return static_cast<int>((d2 - response[x][y]) * 255) / d2;
}

double SusanFilter::distance2(int x, int y) {
    const double dx = centroidX[x][y] - x;
    const double dy = centroidY[x][y] - y;
    return dx * dx + dy * dy;
}

bool SusanFilter::isCorner(int x, int y) {
    return distance2(x, y) >= 3.25;
}

AnImage* SusanFilter::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = new ByteImage(src->width, src->height);
    }
    init(src);
    computeUSAN();
    const int half = diameter * diameter / 2;
    // The test does not depend on the pixel: with a geometric threshold of at most half the
    // window every written pixel is 0.
    const bool edges = geometricThreshold > half;
    for (int y = radius + 1; y <= height - radius - 2; ++y) {
        for (int x = radius + 1; x <= width - radius - 2; ++x) {
            int v = getResponse(x, y);
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            dst->set(x, y, edges ? 255 - v : 0);
        }
    }
    return dst;
}

void SusanFilter::report(FILE*) {}
