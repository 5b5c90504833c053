// Double-precision plane: one channel of real samples stored column by column. Sample (x, y)
// is columns[x][y] = data[x * height + y]; x runs along the width, y along the height. The
// finite differences read their neighbours without bounds checks (see PlaneDifferences.h).
#pragma once

#include "inpaint/model/images/PlaneDifferences.h"
#include "inpaint/model/images/PlaneOps.h"
#include "inpaint/model/images/PlaneRestorations.h"

class AnImage;

class RImage {
  public:
    bool normalised = false;  // set by the (AnImage*, bool) constructor; read by nothing
    int width;
    int height;
    int channel = 0;   // the channel given to the (AnImage*, int) constructor
    double* data;      // owned, width * height samples
    double** columns;  // owned, columns[x] = data + x * height
    double pi;

    RImage(int width, int height);                // all 0.0
    RImage(int width, int height, double value);  // all value
    explicit RImage(const AnImage* image);        // grey values
    RImage(const AnImage* image, bool scale);     // grey values, times 1/255 when scale
    RImage(const AnImage* image, int channel);    // 1 red, 2 green, 3 blue, else get()
    RImage(const RImage& other);                  // deep copy (channel not copied)
    RImage& operator=(const RImage&) = delete;
    ~RImage();

    RImage* copy() const;  // new plane owned by the caller
    // Copies this plane's width * height samples from other's block; no size check.
    void set(const RImage& other);
    // Carries the n listed samples (xs[i], ys[i]) from other into this plane.
    void set(const RImage& other, int n, const int* xs, const int* ys);
    // New plane of width/k by height/k holding every k-th sample; k >= 1.
    RImage* scaleDown(int k) const;

    PLANE_SAMPLE_METHODS(double, RImage)
    PLANE_DIFFERENCE_METHODS(double)
    PLANE_RESTORATION_METHODS(double, RImage)

  private:
    void allocate(int w, int h);
};
