// Single-precision plane, the float twin of RImage: the same operations, formulas and loop
// bounds in float. Samples start on a 16-byte boundary inside `raw`; the shifted tables give
// the samples one place further down (columnsNext[x][y] = (x, y+1)) and one place further up
// (columnsPrev[x][y] = (x, y-1)) each column. Whole-plane copies go through the streaming
// block copy.
#pragma once

#include "inpaint/model/images/PlaneDifferences.h"
#include "inpaint/model/images/PlaneOps.h"
#include "inpaint/model/images/PlaneRestorations.h"

class AnImage;

class FImage {
  public:
    bool normalised = false;
    int width;
    int height;
    int channel = 0;
    float* raw;   // owned: (width + 1) * height floats plus 192 bytes
    float* data;  // first sample, 16-byte aligned inside raw
    float** columns;
    float* dataNext;
    float** columnsNext;
    float* dataPrev;
    float** columnsPrev;
    double pi;

    FImage(int width, int height);
    FImage(int width, int height, float value);
    explicit FImage(const AnImage* image);
    FImage(const AnImage* image, bool scale);
    FImage(const AnImage* image, int channel);
    FImage(const FImage& other);
    FImage& operator=(const FImage&) = delete;
    ~FImage();

    FImage* copy() const;
    void set(const FImage& other);
    void set(const FImage& other, int n, const int* xs, const int* ys);
    FImage* scaleDown(int k) const;

    PLANE_SAMPLE_METHODS(float, FImage)
    PLANE_DIFFERENCE_METHODS(float)
    PLANE_RESTORATION_METHODS(float, FImage)

  private:
    void allocate(int w, int h);
};
