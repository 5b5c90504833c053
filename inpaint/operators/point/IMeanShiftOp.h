// Mean-shift smoothing of grey or colour images in single precision: each pixel's point moves
// to the mean of the pixels of a square spatial window whose values lie within rangeRadius,
// until the value stops moving or maxIterations moves were made; the pixel receives the
// value reached.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/operators/point/MeanShiftPoints.h"

class IMeanShiftOp : public AnImageOp {
  public:
    IMeanShiftOp(float spatialRadius, float rangeRadius, int maxIterations);

    using AnImageOp::filter;
    // dst NULL: a copy of src. Channel counts other than 1 and 3 are not filtered.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    // One step from current into next; false when the value no longer moves, or when no pixel
    // of the window lies in range (next is then current).
    virtual bool greyWindow(AnImage* image, MsGreyPoint& next, MsGreyPoint& current);
    virtual bool rgbWindow(AnImage* image, Ms3ChannelPoint& next, Ms3ChannelPoint& current);

    void setSpatialRadius(float r) { spatialRadius = r; }
    void setRangeRadius(float r) { rangeRadius = r; }
    void setMaxIterations(int n) { maxIterations = n; }

  protected:
    float spatialRadius;
    float rangeRadius;
    int channels = 0;
    int maxIterations;
    int width = 0;
    int height = 0;

  private:
    // The window around (x, y), clipped to the image; visit(i, j) for i outer, j inner.
    template <class Visit>
    void forWindow(const AnImage* image, float x, float y, Visit visit);
    template <class Point, class Window>
    Point shift(Point start, Window window);
};
