/*
 * Builds a pyramid of the input by blurring and halving it, then restores it coarse to fine with a
 * fresh AOS TV operator at each level. init fills pyramid and levelScale. filter walks the levels
 * from the coarsest, giving each finer level the interpolated result of the level before.
 * levelScale starts at 1 / fidelity and halves per level, so level k's operator gets fidelity
 * times 2^k.
 */
#include "inpaint/pde/smoothing/RPyramidalAosOp.h"

#include <algorithm>
#include <cmath>

RPyramidalAosOp::RPyramidalAosOp(int iterations, int levelIterations, double tau, double fidelity,
                                 double sigma)
    : scale0(1.0 / fidelity),
      iterations(iterations),
      tau(tau),
      fidelity(fidelity),
      sigma(sigma),
      levelIterations(levelIterations) {}

void RPyramidalAosOp::clear() {
    pyramid.clear();
    levelScale.clear();
    levelOp.reset();
    levelCount = 0;
}

void RPyramidalAosOp::init(RImage* in) {
    clear();
    width = in->width;
    height = in->height;
    const int m = std::min(width, height);
    // The level count is int(log2 of the smaller side) - 2; for example, a smaller side of 300
    // gives int(8.23) - 2 = 6 levels.
    const int L = m > 0 ? int(std::log(double(m)) / std::log(2.0)) - 2 : 0;
    if (L <= 0) {
        return;
    }
    levelCount = L;
    levelScale.assign(L, scale0);
    pyramid.resize(L);
    pyramid[0].reset(in->copy());
    for (int k = 1; k < L; ++k) {
        levelScale[k] = levelScale[k - 1] * 0.5;
        // Each level is blurred before scaleDown(2) so that it is smoothed before half its samples
        // are dropped.
        std::unique_ptr<RImage> b(blur.filter(pyramid[k - 1].get(), nullptr));
        pyramid[k].reset(b->scaleDown(2));
    }
}

RImage* RPyramidalAosOp::linearInterpolation(RImage* coarse, RImage* fine) {
    RImage* R = fine->copy();
    const int W = fine->width, H = fine->height;
    double** r = R->columns;
    // Even positions read the coarse sample at half the index, clamped to the coarse plane's last
    // row and column.
    for (int x = 0; x < W; x += 2) {
        const int cx = std::min(x / 2, coarse->width - 1);
        for (int y = 0; y < H; y += 2) {
            r[x][y] = coarse->columns[cx][std::min(y / 2, coarse->height - 1)];
        }
    }
    for (int x = 0; x < W; ++x) {
        // Only odd rows up to H - 3 are averaged: with H = 8, rows 1, 3 and 5 are averaged and row
        // 7 keeps fine's value.
        for (int y = 1; y < H - 2; y += 2) {
            r[x][y] = (r[x][y - 1] + r[x][y + 1]) / 2;
        }
    }
    // This pass runs after the row pass, so its even-column neighbours already hold values on
    // every row.
    for (int x = 1; x < W - 2; x += 2) {
        for (int y = 0; y < H; ++y) {
            r[x][y] = (r[x - 1][y] + r[x + 1][y]) / 2;
        }
    }
    return R;
}

RImage* RPyramidalAosOp::filter(RImage* in, RImage* out) {
    if (out == nullptr) {
        out = in->copy();
    }
    init(in);
    if (levelCount == 0) {
        out->set(*in);
        return out;
    }
    std::unique_ptr<RImage> current;
    for (int k = levelCount - 1; k >= 0; --k) {
        // A new operator for each level carries that level's fidelity 1 / levelScale[k] and,
        // through setI0, its pyramid image as reference.
        levelOp =
            std::make_unique<RAosTvOp>(levelIterations, tau, 1.0 / levelScale[k], sigma, false);
        levelOp->setI0(pyramid[k].get());
        if (k == levelCount - 1) {
            current.reset(levelOp->filter(pyramid[k].get(), nullptr));
        } else {
            std::unique_ptr<RImage> up(linearInterpolation(current.get(), pyramid[k].get()));
            current.reset(levelOp->filter(up.get(), nullptr));
        }
        levelOp.reset();
    }
    // current has the finest level's size, which is in's size, so it fills out directly.
    out->set(*current);
    return out;
}

RImage* RPyramidalAosOp::selectedFilter(AnImage*, RImage* in, RImage* out) {
    return filter(in, out);
}

void RPyramidalAosOp::report(FILE* stream) {
    std::fprintf(stream, "Real Pyramidal Aos Operator\n");
}
