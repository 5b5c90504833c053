/*
 * Runs mean-shift smoothing pixel by pixel. filter starts a point at each pixel's position and
 * value, and shift keeps asking greyWindow or rgbWindow for the next point; the value of the point
 * finally reached is written to dst. forWindow supplies the clipped square neighbourhood that both
 * window steps average over. filter stores the source's width, height and channel count in the
 * members before its loops, while the window steps read the size from the image they are given.
 */
#include "inpaint/operators/point/IMeanShiftOp.h"

#include <cmath>

IMeanShiftOp::IMeanShiftOp(float spatial, float range, int iterations)
    : spatialRadius(spatial), rangeRadius(range), maxIterations(iterations) {}

template <class Visit>
void IMeanShiftOp::forWindow(const AnImage* image, float x, float y, Visit visit) {
    const int w = image->width;  // filter's width and height, also for direct calls
    const int h = image->height;
    // The bounds truncate toward zero before clipping. For example, x = 10 with radius 2.5 gives
    // columns 7 to 12, six in all.
    int x0 = static_cast<int>(x - spatialRadius);
    int x1 = static_cast<int>(x + spatialRadius);
    int y0 = static_cast<int>(y - spatialRadius);
    int y1 = static_cast<int>(y + spatialRadius);
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > w - 1 ? w - 1 : x1;
    y1 = y1 > h - 1 ? h - 1 : y1;
    for (int i = x0; i <= x1; ++i) {
        for (int j = y0; j <= y1; ++j) {
            visit(i, j);
        }
    }
}

bool IMeanShiftOp::greyWindow(AnImage* image, MsGreyPoint& next, MsGreyPoint& current) {
    float sx = 0.0f, sy = 0.0f, sv = 0.0f;
    int count = 0;
    forWindow(image, current.x, current.y, [&](int i, int j) {
        const float v = static_cast<float>(image->getGrey(i, j));
        // The range is inclusive at both ends: with a current grey of 100 and rangeRadius 10,
        // values 90 to 110 count.
        if (current.grey - rangeRadius <= v && v <= current.grey + rangeRadius) {
            sx += i;
            sy += j;
            sv += v;
            ++count;
        }
    });
    if (count == 0) {
        next = current;
        return false;
    }
    const float r = 1.0f / count;
    next.x = sx * r;
    next.y = sy * r;
    next.grey = sv * r;
    // Stepping stops once the mean grey changes by less than 0.0001, even if the position part
    // still moved.
    return !(std::fabs(next.grey - current.grey) < 0.0001f);
}

bool IMeanShiftOp::rgbWindow(AnImage* image, Ms3ChannelPoint& next, Ms3ChannelPoint& current) {
    float sx = 0.0f, sy = 0.0f, sr = 0.0f, sg = 0.0f, sb = 0.0f;
    int count = 0;
    auto inRange = [this](float v, float c) {
        return c - rangeRadius <= v && v <= c + rangeRadius;
    };
    forWindow(image, current.x, current.y, [&](int i, int j) {
        const float r = static_cast<float>(image->getRed(i, j));
        const float g = static_cast<float>(image->getGreen(i, j));
        const float b = static_cast<float>(image->getBlue(i, j));
        // A pixel counts when any one of its channels lies within range of the current point's
        // matching channel.
        if (inRange(r, current.red) || inRange(g, current.green) || inRange(b, current.blue)) {
            sx += i;
            sy += j;
            sr += r;
            sg += g;
            sb += b;
            ++count;
        }
    });
    if (count == 0) {
        next = current;
        return false;
    }
    const float k = 1.0f / count;
    next.x = sx * k;
    next.y = sy * k;
    next.red = sr * k;
    next.green = sg * k;
    next.blue = sb * k;
    const float moved = std::fabs(next.red - current.red) + std::fabs(next.green - current.green) +
                        std::fabs(next.blue - current.blue);
    // The threshold 0.0003 applies to the sum of the three absolute channel changes.
    return !(moved < 0.0003f);
}

// Moves from start while the window says the value moved and fewer than maxIterations moves
// were made; returns the point fed to the last window.
template <class Point, class Window>
Point IMeanShiftOp::shift(Point current, Window window) {
    Point next;
    int moves = 0;
    // The window is evaluated before the count test, so one step is computed even with
    // maxIterations 0; its result is then dropped and the start is returned. With a limit of 2, at
    // most two moves are taken.
    while (window(next, current) && moves < maxIterations) {
        current = next;
        ++moves;
    }
    return current;
}

AnImage* IMeanShiftOp::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    width = src->width;
    height = src->height;
    channels = src->channels;
    if (channels == 1) {
        auto window = [&](MsGreyPoint& n, MsGreyPoint& c) { return greyWindow(src, n, c); };
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                const MsGreyPoint start{float(x), float(y), float(src->getGrey(x, y))};
                // The float value reached is truncated, so 99.9 is written as 99.
                dst->set(x, y, static_cast<int>(shift(start, window).grey));
            }
        }
    } else if (channels == 3) {
        auto window = [&](Ms3ChannelPoint& n, Ms3ChannelPoint& c) { return rgbWindow(src, n, c); };
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                const Ms3ChannelPoint start{float(x), float(y), float(src->getRed(x, y)),
                                            float(src->getGreen(x, y)), float(src->getBlue(x, y))};
                const Ms3ChannelPoint p = shift(start, window);
                dst->setRed(x, y, static_cast<int>(p.red));
                dst->setGreen(x, y, static_cast<int>(p.green));
                dst->setBlue(x, y, static_cast<int>(p.blue));
            }
        }
    }
    return dst;
}

void IMeanShiftOp::report(FILE*) {}
