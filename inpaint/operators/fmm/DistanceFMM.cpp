/*
 * Runs the march one cell at a time. setData builds a DomainOfAction and startMarch queues its
 * interior start candidates; it must come before any iterate. Each iterate takes the heap's first
 * node and marks it ALIVE. It then updates T of that node's TRIAL and FAR edge neighbours through
 * resolve and inserts or re-sorts them in the heap. runMarch and the overloads of iterate that
 * report x, y and T all drive this same step.
 */
#include "inpaint/operators/fmm/DistanceFMM.h"

#include <cmath>

#include "inpaint/model/images/AnImage.h"

// domain and candidates stay empty until startMarch; only the neighbour set exists from
// construction on.
DistanceFMM::DistanceFMM() : neighbours(std::make_unique<NeigbourSet>()) {}

DistanceFMM::~DistanceFMM() = default;

double DistanceFMM::getPotential(int x, int y) {
    return domain->state(x, y) == CELL_OUTSIDE ? FMM_NO_VALUE : speed;
}

Psi2DValue* DistanceFMM::select() {
    return candidates->first();
}

void DistanceFMM::getSelectionNeighbour(int x, int y) {
    if (getPotential(x, y) > FMM_STOP_POTENTIAL) {
        return;
    }
    const int nx[4] = {x - 1, x + 1, x, x};
    const int ny[4] = {y, y, y - 1, y + 1};
    for (int i = 0; i < 4; ++i) {
        if (!domain->inGrid(nx[i], ny[i])) {
            continue;
        }
        const int s = domain->state(nx[i], ny[i]);
        if (s == CELL_TRIAL || s == CELL_FAR) {
            neighbours->add(domain->node(nx[i], ny[i]));
        }
    }
}

// a and b are the smaller T along x and along y; off-grid or nodeless neighbours count as
// FMM_NO_VALUE. When they differ by less than f, the update solves (t - a)^2 + (t - b)^2 = f^2.
// Example: f 1, a 1, b 1 gives t = (2 + sqrt 2) / 2, about 1.707. With a 0 and b 5, the one-sided
// branch gives t 1.
void DistanceFMM::resolve(int x, int y) {
    const double f = getPotential(x, y);
    const double a1 = x + 1 < width ? nodeT(x + 1, y) : FMM_NO_VALUE;
    const double b1 = x - 1 >= 0 ? nodeT(x - 1, y) : FMM_NO_VALUE;
    const double c1 = y + 1 < height ? nodeT(x, y + 1) : FMM_NO_VALUE;
    const double d1 = y - 1 >= 0 ? nodeT(x, y - 1) : FMM_NO_VALUE;
    const double a = a1 < b1 ? a1 : b1;
    const double b = c1 < d1 ? c1 : d1;
    double t;
    if (std::fabs(a - b) >= f) {
        t = (a < b ? a : b) + f;
    } else {
        t = (a + b + std::sqrt(2.0 * f * f - (a - b) * (a - b))) * 0.5;
    }
    domain->node(x, y)->T = static_cast<float>(t);
}

void DistanceFMM::startMarch(std::unique_ptr<DomainOfAction> d, int budget, bool withBorder) {
    iterationCount = 0;
    width = d->width;
    height = d->height;
    maxIterations = budget;
    // The heap holds pointers into the old domain's nodes, so it is dropped before that domain is
    // replaced.
    candidates.reset();
    domain = std::move(d);
    candidates = std::make_unique<CandidateHeapList>(width * height);
    for (Psi2DValue* p : domain->startCandidates()) {
        const bool interior = p->x >= 1 && p->x <= width - 2 && p->y >= 1 && p->y <= height - 2;
        if (withBorder || interior) {
            candidates->insertData(p);
        }
    }
}

void DistanceFMM::setData(int w, int h, int n, int* xs, int* ys) {
    startMarch(std::make_unique<DomainOfAction>(w, h, n, xs, ys), n, false);
}

void DistanceFMM::setData(AnImage* mask) {
    auto d = std::make_unique<DomainOfAction>(mask);
    const int n = d->cellCount;  // the interior pixels of non-zero grey
    startMarch(std::move(d), n, false);
}

int DistanceFMM::getMaxIterations() {
    return maxIterations;
}

int DistanceFMM::numberOfIteration() {
    return iterationCount;
}

void DistanceFMM::setIteration(int count) {
    iterationCount = count;
}

bool DistanceFMM::iterate() {
    ++iterationCount;
    if (iterationCount >= maxIterations) {
        return false;
    }
    Psi2DValue* p = select();
    if (p == nullptr) {
        return false;
    }
    selX = p->x;
    selY = p->y;
    lastT = nodeT(selX, selY);
    candidates->removeFirstValue();
    domain->setState(selX, selY, CELL_ALIVE);
    // This cell has already left the heap and turned ALIVE. The step is taken back from the count
    // and the march ends.
    if (!(getPotential(selX, selY) < FMM_STOP_POTENTIAL)) {
        --iterationCount;
        return false;
    }
    // The set is emptied each step so that only this cell's neighbours are resolved.
    neighbours->count = 0;
    getSelectionNeighbour(selX, selY);
    for (int i = 0; i < neighbours->count; ++i) {
        Psi2DValue* q = neighbours->nodes[i];
        resolve(q->x, q->y);
        if (getPotential(q->x, q->y) < FMM_STOP_POTENTIAL) {
            const int s = domain->state(q->x, q->y);
            // A FAR cell joins the heap as TRIAL. A TRIAL cell is re-sorted because resolve
            // changed its T.
            if (s == CELL_FAR) {
                candidates->insertData(q);
                domain->setState(q->x, q->y, CELL_TRIAL);
            } else if (s == CELL_TRIAL) {
                candidates->updateData(q);
            }
        } else {
            candidates->refreshKey(q);  // its T changed in place, without a re-sort
        }
    }
    return true;
}

// When iterate fails, x and y get selX and selY as they stand. That is the last cell taken, or the
// cell just taken on the stop-potential path.
bool DistanceFMM::iterate(int* x, int* y) {
    const bool ok = iterate();
    *x = selX;
    *y = selY;
    return ok;
}

bool DistanceFMM::iterate(int* x, int* y, double* t) {
    // The selected cell is ALIVE and never resolved again, so this equals lastT.
    const bool ok = iterate(x, y);
    *t = nodeT(selX, selY);
    return ok;
}

void DistanceFMM::runMarch() {
    // iterate itself stops after maxIterations - 1 steps, before this bound is reached.
    for (int i = 0; i < maxIterations; ++i) {
        if (!iterate()) {
            break;
        }
    }
}

void DistanceFMM::report() {}
