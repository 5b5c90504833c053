/*
 * Builds float planes whose samples lie column by column in one block, with sample (x, y) at
 * data[x * height + y] and columns[x] pointing at the start of column x. allocate sizes that
 * block, aligns its first sample and builds the three column tables. Every constructor calls it
 * before filling the samples from a constant, an AnImage's grey or channel values, or another
 * plane. The destructor hands the block back through freeLargeBlock and deletes the tables.
 */
#include "inpaint/model/images/FImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "inpaint/model/images/AnImage.h"
#include "platform/files/LargeBlock.h"
#include "inpaint/model/images/PlaneRowBlocks.h"
#include "inpaint/model/images/PlaneSample.h"
#include "inpaint/model/numerics/sseUtil.h"

void FImage::allocate(int w, int h) {
    width = w;
    height = h;
    pi = 4.0 * std::atan(1.0);
    const long wc = w > 0 ? w : 0;
    const long hc = h > 0 ? h : 0;
    // 48 floats = 192 spare bytes. A large plane comes from the block pool, so a plane made
    // for every call reuses pages already faulted in.
    raw = static_cast<float*>(
        allocateLargeBlock(static_cast<std::size_t>((wc + 1) * hc + 48) * sizeof(float)));
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    // Adding 20 and rounding down to 16 puts data 8 to 20 bytes past raw; for example, raw ending
    // in 0x04 gives data ending in 0x10. So dataPrev = data - 1 still lies inside raw.
    const auto a = (reinterpret_cast<std::uintptr_t>(raw) + 20) & ~std::uintptr_t{15};
    data = reinterpret_cast<float*>(a);
    dataNext = data + 1;
    dataPrev = data - 1;
    columns = new float*[wc > 0 ? wc : 1];
    columnsNext = new float*[wc > 0 ? wc : 1];
    columnsPrev = new float*[wc > 0 ? wc : 1];
    for (long x = 0; x < wc; ++x) {
        // columnsNext[x][y] is data[x * h + y + 1], so at y = h - 1 it reads the first sample of
        // column x + 1.
        columns[x] = data + x * hc;
        columnsNext[x] = dataNext + x * hc;
        columnsPrev[x] = dataPrev + x * hc;
    }
}

FImage::FImage(int w, int h) : FImage(w, h, 0.0f) {}

FImage::FImage(int w, int h, float value) {
    allocate(w, h);
    forEachPlaneStretch(sampleCount(), [this, value](long begin, long end) {
        std::fill(data + begin, data + end, value);
    });
}

FImage::FImage(const AnImage* image) {
    allocate(image->width, image->height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            columns[x][y] = static_cast<float>(image->getGrey(x, y));
        }
    }
}

FImage::FImage(const AnImage* image, bool scale) : FImage(image) {
    normalised = true;
    if (scale) {
        // Grey 255 becomes 1.0; normalised is set whether or not this scaling happens.
        mult(static_cast<float>(1.0 / 255.0));
    }
}

FImage::FImage(const AnImage* image, int ch) {
    allocate(image->width, image->height);
    channel = ch;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int v = planeChannelValue(*image, ch, x, y);
            columns[x][y] = static_cast<float>(v);
        }
    }
}

FImage::FImage(const FImage& other) : normalised(other.normalised) {
    allocate(other.width, other.height);
    set(other);
}

FImage::~FImage() {
    freeLargeBlock(raw);
    delete[] columns;
    delete[] columnsNext;
    delete[] columnsPrev;
    data = nullptr;
}

FImage* FImage::copy() const {
    return new FImage(*this);
}

void FImage::set(const FImage& other) {
    forEachPlaneStretch(sampleCount(), [this, &other](long begin, long end) {
        // Copies this plane's sampleCount() samples, so other must hold at least as many.
        mfastcopySaFloat4(data + begin, other.data + begin, static_cast<int>(end - begin));
    });
}

void FImage::set(const FImage& other, int n, const int* xs, const int* ys) {
    for (int i = 0; i < n; ++i) {
        columns[xs[i]][ys[i]] = other.columns[xs[i]][ys[i]];
    }
}

FImage* FImage::scaleDown(int k) const {
    FImage* res = new FImage(width / k, height / k);
    for (int i = 0; i < res->width; ++i) {
        for (int j = 0; j < res->height; ++j) {
            // Keeps every k-th sample, and integer division drops the remainder: width 10 with k =
            // 3 gives 3 columns, read from x = 0, 3 and 6.
            res->columns[i][j] = columns[i * k][j * k];
        }
    }
    return res;
}
