/*
 * Builds RImage planes. allocate sizes the plane, takes one block of samples from the large-block
 * pool and points each column at its slice of it. Each constructor calls allocate before filling
 * the samples from a constant, from an image's grey values or from one of its channels. The
 * destructor gives the block back and deletes the column table.
 */
#include "inpaint/model/images/RImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "inpaint/model/images/AnImage.h"
#include "platform/files/LargeBlock.h"
#include "inpaint/model/images/PlaneRowBlocks.h"
#include "inpaint/model/images/PlaneSample.h"

void RImage::allocate(int w, int h) {
    width = w;
    height = h;
    pi = 4.0 * std::atan(1.0);
    // Negative sizes count as 0. At least one sample and one column pointer are allocated, so an
    // empty plane still holds non-null blocks.
    const long count = static_cast<long>(w > 0 ? w : 0) * (h > 0 ? h : 0);
    // From the process's block pool: a plane of a frame reuses pages already faulted in.
    data = static_cast<double*>(
        allocateLargeBlock(static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(double)));
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    columns = new double*[w > 0 ? w : 1];
    for (int x = 0; x < w; ++x) {
        // Columns sit end to end: with h = 480, columns[2] starts at data + 960.
        columns[x] = data + static_cast<long>(x) * h;
    }
}

RImage::RImage(int w, int h) : RImage(w, h, 0.0) {}

RImage::RImage(int w, int h, double value) {
    allocate(w, h);
    double* d = data;
    forEachPlaneStretch(sampleCount(),
                        [d, value](long begin, long end) { std::fill(d + begin, d + end, value); });
}

RImage::RImage(const AnImage* image) {
    allocate(image->width, image->height);
    forEachInRowBlocks(width, height, [&](int x, int y) { columns[x][y] = image->getGrey(x, y); });
}

RImage::RImage(const AnImage* image, bool scale) : RImage(image) {
    // normalised is set whether scale is true or false.
    normalised = true;
    if (scale) {
        mult(1.0 / 255.0);
    }
}

RImage::RImage(const AnImage* image, int ch) {
    allocate(image->width, image->height);
    channel = ch;
    forEachInRowBlocks(width, height,
                       [&](int x, int y) { columns[x][y] = planeChannelValue(*image, ch, x, y); });
}

// Only normalised is carried over, and channel keeps its default of 0.
RImage::RImage(const RImage& other) : normalised(other.normalised) {
    allocate(other.width, other.height);
    set(other);
}

RImage::~RImage() {
    delete[] columns;
    freeLargeBlock(data);
}

RImage* RImage::copy() const {
    return new RImage(*this);
}

void RImage::set(const RImage& other) {
    // This plane's own sample count is copied, so other must hold at least that many samples.
    const long count = sampleCount();
    if (count > 0) {
        double* d = data;
        const double* o = other.data;
        forEachPlaneStretch(count, [d, o](long begin, long end) {
            std::memcpy(d + begin, o + begin, static_cast<std::size_t>(end - begin) * sizeof(double));
        });
    }
}

void RImage::set(const RImage& other, int n, const int* xs, const int* ys) {
    for (int i = 0; i < n; ++i) {
        columns[xs[i]][ys[i]] = other.columns[xs[i]][ys[i]];
    }
}

RImage* RImage::scaleDown(int k) const {
    RImage* res = new RImage(width / k, height / k);
    for (int i = 0; i < res->width; ++i) {
        for (int j = 0; j < res->height; ++j) {
            res->columns[i][j] = columns[i * k][j * k];
        }
    }
    return res;
}
