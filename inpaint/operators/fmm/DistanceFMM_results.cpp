// The results of a distance march: distance map, arrival-time plane and sorted area.
#include <algorithm>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/operators/fmm/DistanceFMM.h"
#include "inpaint/model/images/RImage.h"

RImage* DistanceFMM::compute(RImage* out) {
    if (out == nullptr) {
        out = new RImage(width, height, -1.0);
    }
    runMarch();
    // Every node belongs to a cell that is not outside; outside cells keep out's values.
    for (int k = 0; k < domain->nodeCount(); ++k) {
        const Psi2DValue* p = domain->nodeAt(k);
        out->columns[p->x][p->y] = static_cast<double>(p->T);
    }
    return out;
}

void DistanceFMM::writeDistanceMap(AnImage* dst) {
    double maxT = 0.0;
    for (int k = 0; k < domain->nodeCount(); ++k) {
        maxT = std::max(maxT, static_cast<double>(domain->nodeAt(k)->T));
    }
    const double scale = 255.0 / (maxT + 0.001);
    for (int k = 0; k < domain->nodeCount(); ++k) {
        const Psi2DValue* p = domain->nodeAt(k);
        dst->setGrey(p->x, p->y, static_cast<int>(static_cast<double>(p->T) * scale + 0.5));
    }
}

AnImage* DistanceFMM::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    setData(src);
    runMarch();
    writeDistanceMap(dst);
    return dst;
}

AnImage* DistanceFMM::selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    setData(mask);
    runMarch();
    writeDistanceMap(dst);
    return dst;
}

// The count reported is the number of cells actually taken, and the entries hold exactly
// those cells: a march that ends early (no candidate left) exposes no unwritten entry. When
// the whole budget is used this is maxIterations - 1 cells, entry n - 1 - i holding the i-th
// cell taken in the reversed form.
void DistanceFMM::runSortedArea(AnImage* mask, int* n, int** xs, int** ys, double** ts,
                                bool forward) {
    setData(mask);
    const int size = maxIterations > 0 ? maxIterations : 0;
    *xs = new int[size]();
    *ys = new int[size]();
    if (ts != nullptr) {
        *ts = new double[size]();
    }
    int taken = 0;
    for (int i = 0; i < size; ++i) {
        int x = 0;
        int y = 0;
        double t = 0.0;
        const bool ok = ts != nullptr ? iterate(&x, &y, &t) : iterate(&x, &y);
        if (!ok) {
            break;
        }
        (*xs)[taken] = x;
        (*ys)[taken] = y;
        if (ts != nullptr) {
            (*ts)[taken] = t;
        }
        ++taken;
    }
    if (!forward) {
        std::reverse(*xs, *xs + taken);
        std::reverse(*ys, *ys + taken);
        if (ts != nullptr) {
            std::reverse(*ts, *ts + taken);
        }
    }
    *n = taken;
}

void DistanceFMM::sortedArea(AnImage* mask, int* n, int** xs, int** ys, bool forward) {
    runSortedArea(mask, n, xs, ys, nullptr, forward);
}

void DistanceFMM::sortedArea(AnImage* mask, int* n, int** xs, int** ys, double** ts, bool forward) {
    runSortedArea(mask, n, xs, ys, ts, forward);
}
