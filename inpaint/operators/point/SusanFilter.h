// SUSAN edge response with a square window of side `diameter` = 2 radius + 1 and a hard
// brightness threshold: the area of the window whose grey lies within the threshold of the
// centre's, and the response geometricThreshold - area where the area is below it. The
// planes (one array of `height` doubles per column, [x][y]) are kept between calls on images
// of the same size.
#pragma once

#include <cstdio>
#include <vector>

#include "inpaint/operators/core/AnImageOp.h"

class SusanFilter : public AnImageOp {
  public:
    // Radius 3.
    SusanFilter(double brightnessThreshold, double geometricThreshold);
    SusanFilter(int radius, double brightnessThreshold, double geometricThreshold);

    using AnImageOp::filter;
    // dst NULL: a new zero ByteImage. Writes the band radius + 1 .. size - radius - 2 only:
    // 255 - response (scaled to 0..255) when geometricThreshold exceeds half the window,
    // else 0.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

    // Remembers the image; makes the planes afresh (zero) when its size differs.
    void init(AnImage* image);
    int getBrightness(int x, int y);
    // 1.0 when the greys of the two pixels differ by at most brightnessThreshold.
    double c(int x, int y, int x2, int y2);
    void computeLocalMoments(int x, int y);
    void computeUSAN();
    int getResponse(int x, int y);
    // Squared distance of the pixel from the centroid held for it.
    double distance2(int x, int y);
    bool isCorner(int x, int y);

  protected:
    using Plane = std::vector<std::vector<double>>;

    int width = 0;
    int height = 0;
    int diameter;
    int radius;
    double brightnessThreshold;
    double geometricThreshold;
    AnImage* image = nullptr;  // not owned
    Plane response;
    Plane area;
    Plane centroidX;  // no step fills the centroids: they stay zero
    Plane centroidY;
};
