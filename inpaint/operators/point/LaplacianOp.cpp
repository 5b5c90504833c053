/*
 * Computes the four-neighbour Laplacian of each interior grey pixel through writeInterior, taking
 * |L| when absolute. For example, four neighbours of 10 and a centre of 20 give 40 − 80 = −40,
 * stored as 40 when absolute.
 */
#include "inpaint/operators/point/LaplacianOp.h"

#include <cstdlib>

#include "inpaint/operators/point/InteriorResult.h"

LaplacianOp::LaplacianOp(bool abs) : absolute(abs) {}

AnImage* LaplacianOp::filter(AnImage* src, AnImage* dst) {
    auto g = [src](int x, int y) { return src->getGrey(x, y); };
    return writeInterior(
        src, dst, absolute,
        [&](int x, int y) {
            return g(x - 1, y) + g(x + 1, y) + g(x, y - 1) + g(x, y + 1) - 4 * g(x, y);
        },
        [this](int l) { return absolute ? std::abs(l) : l; });
}

void LaplacianOp::report(FILE*) {}
