/*
 * Runs a multi-level red-black lifting wavelet transform on a copy of the input padded to
 * power-of-two sides, and optionally its inverse. init fills coefficients and a same-size scratch
 * plane. Each forward stage lifts in four in-place sweeps, moves the region's sub-bands into place
 * through scratch, then halves regionWidth and regionHeight. A backward stage doubles the region
 * and runs the same sweeps in reverse order with opposite signs. Every step shares the region
 * sizes and both planes, so init must come before any stage; filter drives the whole sequence.
 */
#include "inpaint/pde/smoothing/RRedBlackWvltOp.h"

#include <algorithm>
#include <cmath>

RRedBlackWvltOp::RRedBlackWvltOp(bool forwardOnly, int levels)
    : forwardOnly(forwardOnly), levels(levels) {}

RRedBlackWvltOp::RRedBlackWvltOp(bool forwardOnly, int levels, bool hardThreshold, double threshold)
    : thresholding(true),
      hardThreshold(hardThreshold),
      threshold(threshold),
      forwardOnly(forwardOnly),
      levels(levels) {}

// Wraps inside the current region, not the whole padded plane: with regionWidth 8, x = 0 takes
// column 7 as its left neighbour.
double RRedBlackWvltOp::axisSum(int x, int y) const {
    double** D = coefficients->columns;
    const int w = regionWidth, h = regionHeight;
    const int l = (x + w - 1) % w, r = (x + 1) % w, u = (y + h - 1) % h, d = (y + 1) % h;
    return D[l][y] + D[r][y] + D[x][u] + D[x][d];
}

double RRedBlackWvltOp::diagonalSum(int x, int y) const {
    double** D = coefficients->columns;
    const int w = regionWidth, h = regionHeight;
    const int l = (x + w - 1) % w, r = (x + 1) % w, u = (y + h - 1) % h, d = (y + 1) % h;
    return D[l][u] + D[l][d] + D[r][u] + D[r][d];
}

double RRedBlackWvltOp::hvPrediction(int, int x, int y) {
    return axisSum(x, y) / 4;
}

double RRedBlackWvltOp::hvUpdate(int, int x, int y) {
    return axisSum(x, y) / 8;
}

double RRedBlackWvltOp::dPrediction(int, int x, int y) {
    return diagonalSum(x, y) / 4;
}

double RRedBlackWvltOp::dUpdate(int, int x, int y) {
    return diagonalSum(x, y) / 8;
}

// Working in place is sound because each step's sum reads only pixels of the other parity class,
// and the same sweep does not change those.
template <class Pick, class F>
void RRedBlackWvltOp::sweep(Pick pick, F f) {
    for (int x = 0; x < regionWidth; ++x) {
        for (int y = 0; y < regionHeight; ++y) {
            if (pick(x, y)) {
                coefficients->columns[x][y] += f(x, y);
            }
        }
    }
}

// Forward subtracts the prediction and backward adds it back. The update steps use the opposite
// signs, so a backward stage inverts a forward one wherever shrink left the details unchanged.
void RRedBlackWvltOp::hvPredictionStep(int level, bool forward) {
    const double s = forward ? -1.0 : 1.0;
    sweep([](int x, int y) { return (x + y) % 2 == 1; },
          [&](int x, int y) { return s * hvPrediction(level, x, y); });
}

void RRedBlackWvltOp::hvUpdateStep(int level, bool forward) {
    const double s = forward ? 1.0 : -1.0;
    sweep([](int x, int y) { return (x + y) % 2 == 0; },
          [&](int x, int y) { return s * hvUpdate(level, x, y); });
}

void RRedBlackWvltOp::dPredictionStep(int level, bool forward) {
    const double s = forward ? -1.0 : 1.0;
    sweep([](int x, int y) { return x % 2 == 1 && y % 2 == 1; },
          [&](int x, int y) { return s * dPrediction(level, x, y); });
}

void RRedBlackWvltOp::dUpdateStep(int level, bool forward) {
    const double s = forward ? 1.0 : -1.0;
    sweep([](int x, int y) { return x % 2 == 0 && y % 2 == 0; },
          [&](int x, int y) { return s * dUpdate(level, x, y); });
}

namespace {

// Smallest power of two not below n: n = 5 gives int(log2 5.5) = 2, so p = 4, which is doubled to
// 8; n = 8 stays 8.
int paddedSize(int n) {
    int p = 1 << int(std::log2(n + 0.5));
    if (p < n) {
        p *= 2;
    }
    return p;
}

}  // namespace

void RRedBlackWvltOp::init(RImage* in) {
    width = in->width;
    height = in->height;
    paddedWidth = paddedSize(width);
    paddedHeight = paddedSize(height);
    regionWidth = paddedWidth;
    regionHeight = paddedHeight;
    coefficients = std::make_unique<RImage>(paddedWidth, paddedHeight);
    for (int x = 0; x < width; ++x) {
        std::copy(in->columns[x], in->columns[x] + height, coefficients->columns[x]);
    }
    scratch.reset(coefficients->copy());
    maxLevels = int(std::log2(std::min(paddedWidth, paddedHeight) + 0.5));
}

// Only detail coefficients come through here; the low pass skips it. With threshold 10, the hard
// rule turns 7 into 0, and the reflected rule turns 4 into 6 and -15 into -5.
double RRedBlackWvltOp::shrink(double c) const {
    if (!thresholding) {
        return c;
    }
    if (hardThreshold) {
        return std::fabs(c) <= threshold ? 0.0 : c;
    }
    // The reflected rule: coefficients below the threshold come back mirrored, not zeroed.
    return (c < 0 ? -1.0 : 1.0) * std::fabs(std::fabs(c) - threshold);
}

void RRedBlackWvltOp::reorder(int, bool forward) {
    double** D = coefficients->columns;
    double** S = scratch->columns;
    const int w = regionWidth, h = regionHeight;
    if (forward) {
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                const double c = D[x][y];
                // Even-even pixels go unshrunk to the top-left quarter and odd-odd ones to the
                // top-right quarter. Each column's h / 2 mixed-parity pixels go to the bottom half
                // of that same column.
                if (x % 2 == 0 && y % 2 == 0) {
                    S[x / 2][y / 2] = c;
                } else if (x % 2 == 1 && y % 2 == 1) {
                    S[w / 2 + x / 2][y / 2] = shrink(c);
                } else {
                    S[x][h / 2 + y / 2] = shrink(c);
                }
            }
        }
    } else {
        for (int i = 0; i < w; ++i) {
            for (int j = 0; j < h; ++j) {
                S[2 * i][2 * j] = D[i][j];
                S[2 * i + 1][2 * j + 1] = D[w + i][j];
                S[2 * i][2 * j + 1] = D[2 * i][h + j];
                S[2 * i + 1][2 * j] = D[2 * i + 1][h + j];
            }
        }
    }
    // Leaves coefficients equal to scratch everywhere. The next stage depends on this because it
    // rewrites only its smaller region in scratch.
    coefficients->set(*scratch);
}

void RRedBlackWvltOp::fwdStage(int level) {
    hvPredictionStep(level, true);
    hvUpdateStep(level, true);
    dPredictionStep(level, true);
    dUpdateStep(level, true);
    reorder(level, true);
    regionWidth /= 2;
    regionHeight /= 2;
}

void RRedBlackWvltOp::bwdStage(int level) {
    reorder(level, false);
    regionWidth *= 2;
    regionHeight *= 2;
    dUpdateStep(level, false);
    dPredictionStep(level, false);
    hvUpdateStep(level, false);
    hvPredictionStep(level, false);
}

// Out-of-range requests mean every stage: with maxLevels 3, both n = 0 and n = 5 give 3.
int RRedBlackWvltOp::stages(int n) const {
    return (n <= 0 || n > maxLevels) ? maxLevels : n;
}

void RRedBlackWvltOp::fwdTransform(int n) {
    n = stages(n);
    for (int k = 0; k < n; ++k) {
        fwdStage(k);
    }
}

void RRedBlackWvltOp::bwdTransform(int n) {
    n = stages(n);
    for (int k = n - 1; k >= 0; --k) {
        bwdStage(k);
    }
}

// For a non-empty plane with forwardOnly, out is not used and the padded coefficients plane itself
// is returned. Otherwise the width by height corner of the reconstruction is written into out.
RImage* RRedBlackWvltOp::filter(RImage* in, RImage* out) {
    if (in->width <= 0 || in->height <= 0) {
        return out != nullptr ? out : in->copy();  // an empty plane has no level to transform
    }
    if (!forwardOnly && out == nullptr) {
        out = in->copy();
    }
    init(in);
    fwdTransform(levels);
    RImage* result;
    if (!forwardOnly) {
        bwdTransform(levels);
        for (int x = 0; x < width; ++x) {
            std::copy(coefficients->columns[x], coefficients->columns[x] + height, out->columns[x]);
        }
        coefficients.reset();
        result = out;
    } else {
        result = coefficients.release();
    }
    scratch.reset();
    return result;
}

void RRedBlackWvltOp::clear() {
    coefficients.reset();
    scratch.reset();
}
