/*
 * Runs one explicit inpainting step at the listed pixels for the Bertalmio, total-variation and
 * curvature-driven-diffusion inpainters, plus the shared flux helpers. selectedFilter checks that
 * the mask fits and picks or makes out. It loads the mask list, calls beginStep, writes stepValue
 * for every listed pixel through forEachListed, calls endStep and unloads the list. beginStep must
 * run before any stepValue, because it builds the planes and sets the pointers that stepValue
 * reads: L or kept for Bertalmio, work for TV, and work with P1/P2 for CDD.
 */
#include "inpaint/pde/inpainting/OneStepInpainters.h"

#include <cmath>

#include "inpaint/model/images/MaskFit.h"
#include "inpaint/pde/bases/StencilOperators.h"

namespace {

// Regularising constant of the gradient norms, taken in single precision.
const double kEps = static_cast<double>(1e-8f);

// Unloads a list that the step loaded, also when the step throws.
struct LoadedList {
    // loaded is true only when this call loaded the list, so a list that was already loaded is
    // left in place.
    AbsRImageFilter& filter;
    bool loaded;
    ~LoadedList() {
        if (loaded) {
            filter.unloadMask();
        }
    }
};

}  // namespace

RImage* ROneStepInpainter::filter(RImage*, RImage*) {
    return nullptr;
}

// With mask null nothing is loaded or unloaded: the list already held by the filter is stepped.
RImage* ROneStepInpainter::selectedFilter(AnImage* mask, RImage* in, RImage* out) {
    if (!maskFits(mask, *in)) {
        return out;  // its pixel list would reach outside the plane
    }
    // made owns the new copy until the step ends, so it is deleted if beginStep or a step throws.
    std::unique_ptr<RImage> made;
    if (out == nullptr) {
        made.reset(in->copy());
        out = made.get();
    }
    if (mask != nullptr) {
        loadMask(*mask);
    }
    // Declared after made, so it is destroyed first: the list is unloaded before any unreleased
    // copy is freed.
    LoadedList guard{*this, mask != nullptr};
    beginStep(*in);
    // Stepped in place, a listed pixel reads the new values of those before it in the list (and
    // a pixel listed twice is stepped twice): then the list runs in its order on this thread.
    const std::size_t band =
        out == in ? static_cast<std::size_t>(list.maskCount > 0 ? list.maskCount : 1) : kListedBand;
    double** o = out->columns;
    forEachListed(band, [&](int x, int y) { o[x][y] = stepValue(*in, x, y); });
    endStep();
    // On success the caller owns any copy made here.
    made.release();
    return out;
}

void RFluxInpainter::prepare(RImage* p) {
    P1 = std::make_unique<RImage>(p->width, p->height);
    P2 = std::make_unique<RImage>(p->width, p->height);
}

void RFluxInpainter::clear() {
    P1.reset();
    P2.reset();
}

// prepare makes fresh zeroed planes, so a size change discards the planes of the earlier steps.
void RFluxInpainter::ensurePrepared(RImage& in) {
    if (!P1 || !P2 || P1->width != in.width || P1->height != in.height) {
        prepare(&in);
    }
}

double RFluxInpainter::fluxDivergence(int x, int y) {
    return halfPointFlux(x, y, 1, 0) - halfPointFlux(x, y, -1, 0) + halfPointFlux(x, y, 0, 1) -
           halfPointFlux(x, y, 0, -1);
}

// ---- Bertalmio

RBertalmioInpainter::RBertalmioInpainter(double dt) : RBertalmioInpainter(new RLaplacianOp, dt) {}

RBertalmioInpainter::RBertalmioInpainter(AbsRImageFilter* smoothness, double dt)
    : dt(dt), smoothness(smoothness) {}

RBertalmioInpainter::~RBertalmioInpainter() = default;

void RBertalmioInpainter::report(FILE* stream) {
    std::fputs("Real Bertalmio Inpainter\n", stream);
}

// The smoothness operator gets the same list, so it only works on the listed pixels.
void RBertalmioInpainter::beginStep(RImage& in) {
    smoothness->setMask(list.maskCount, list.maskX, list.maskY);
    if (dynamic_cast<RStencilOp*>(smoothness.get()) == nullptr) {
        // A non-stencil operator returns a new plane, which is held in L until endStep frees it.
        L.reset(smoothness->selectedFilter(nullptr, &in, nullptr));
        return;
    }
    // A stencil writes only the listed pixels of a given plane, and a step reads L only at the
    // listed pixels' four neighbours: one kept plane holding in there gives the same values as
    // a new copy of in, without copying the whole plane at every step.
    if (!kept || kept->width != in.width || kept->height != in.height) {
        kept = std::make_unique<RImage>(in.width, in.height);
    }
    double** k = kept->columns;
    double** i = in.columns;
    // Reads x±1 and y±1, so every listed pixel must lie off the border.
    for (int n = 0; n < list.maskCount; ++n) {
        const int x = list.maskX[n], y = list.maskY[n];
        k[x][y] = i[x][y];
        k[x - 1][y] = i[x - 1][y];
        k[x + 1][y] = i[x + 1][y];
        k[x][y - 1] = i[x][y - 1];
        k[x][y + 1] = i[x][y + 1];
    }
    // The result goes into kept itself, so the returned pointer is not needed.
    smoothness->selectedFilter(nullptr, &in, kept.get());
}

void RBertalmioInpainter::endStep() {
    L.reset();
}

double RBertalmioInpainter::stepValue(RImage& in, int x, int y) {
    // L is set only for non-stencil operators; otherwise stepValue reads kept.
    double** l = L ? L->columns : kept->columns;
    const double dLx = l[x + 1][y] - l[x - 1][y];
    const double dLy = l[x][y + 1] - l[x][y - 1];
    const double Ix = in.dfX_0(x, y);
    const double Iy = in.dfY_0(x, y);
    // kEps keeps n above zero: at a flat pixel n ≈ 1e-4 and beta = 0.
    const double n = std::sqrt(Ix * Ix + Iy * Iy + kEps);
    const double beta = (-Iy * dLx + Ix * dLy) / n;
    const double xf = in.dfX_p1(x, y), xb = in.dfX_m1(x, y);
    const double yf = in.dfY_p1(x, y), yb = in.dfY_m1(x, y);
    auto sq = [](double v) { return v * v; };
    double G;
    // The sign of beta picks the one-sided differences, as in upwinding.
    if (beta >= 0) {
        G = std::sqrt(sq(std::fmin(xb, 0.0)) + sq(std::fmax(xf, 0.0)) + sq(std::fmin(yb, 0.0)) +
                      sq(std::fmax(yf, 0.0)));
    } else {
        G = std::sqrt(sq(std::fmax(xb, 0.0)) + sq(std::fmin(xf, 0.0)) + sq(std::fmax(yb, 0.0)) +
                      sq(std::fmin(yf, 0.0)));
    }
    const double v = beta * G;
    const double s = v >= 0 ? 1.0 : -1.0;
    // Signed fourth root: v = 16 adds 2·dt, and v = −16 subtracts 2·dt.
    return in.columns[x][y] + dt * s * std::sqrt(std::sqrt(std::fabs(v)));
}

// ---- total variation

RTVInpainter::RTVInpainter(double dt, bool fast) : dt(dt), fast(fast) {}

void RTVInpainter::report(FILE* stream) {
    std::fputs("Real Bertalmio Inpainter\n", stream);
}

void RTVInpainter::beginStep(RImage& in) {
    // work aliases in, so operation reads the plane being stepped.
    I0 = &in;
    work = &in;
}

double RTVInpainter::operation(int x, int y) {
    const RImage& I = *work;
    const double Ix = I.dfX_0(x, y), Iy = I.dfY_0(x, y);
    // At a flat pixel (Ix = Iy = 0), s = 1 and the result is dfX2 + dfY2.
    const double s = 1.0 + Ix * Ix + Iy * Iy;
    return ((1.0 + Iy * Iy) * I.dfX2(x, y) - 2.0 * Ix * Iy * I.dfXY(x, y) +
            (1.0 + Ix * Ix) * I.dfY2(x, y)) /
           (s * std::sqrt(s));
}

double RTVInpainter::fastOperation(int x, int y) {
    const RImage& I = *work;
    const double Ix = I.dfX_0(x, y), Iy = I.dfY_0(x, y);
    const double N = I.dfX2(x, y) * Iy * Iy - 2.0 * Ix * Iy * I.dfXY(x, y) + I.dfY2(x, y) * Ix * Ix;
    // With a zero gradient N = 0, so the increment is 0 rather than a division by zero.
    return N / (Ix * Ix + Iy * Iy + kEps);
}

double RTVInpainter::stepValue(RImage& in, int x, int y) {
    return in.columns[x][y] + dt * (fast ? fastOperation(x, y) : operation(x, y));
}

// ---- curvature-driven diffusion

RCDDInpainter::RCDDInpainter(bool fast, double dt) : fast(fast), dt(dt) {}

void RCDDInpainter::report(FILE* stream) {
    std::fputs("Real Bertalmio Inpainter\n", stream);
}

void RCDDInpainter::beginStep(RImage& in) {
    I0 = &in;
    work = &in;
    // The planes must exist before precompute writes into them.
    ensurePrepared(in);
    precompute();
}

// Each worker thread has its own copy, so concurrent stepValue calls do not overwrite each other's
// terms. A thread's copy is shared by every RCDDInpainter it runs.
thread_local double RCDDInpainter::px = 0, RCDDInpainter::py = 0, RCDDInpainter::k = 0,
                    RCDDInpainter::ix = 0, RCDDInpainter::iy = 0, RCDDInpainter::norm = 0,
                    RCDDInpainter::nx = 0, RCDDInpainter::ny = 0;

void RCDDInpainter::precompute() {
    // This per-pixel work is cheaper than a step, hence the larger band.
    forEachListed(kPreparedBand, [this](int x, int y) {
        const double Ix = work->dfX_0(x, y), Iy = work->dfY_0(x, y);
        const double n = std::sqrt(Ix * Ix + Iy * Iy + kEps);
        P1->columns[x][y] = Ix / n;
        P2->columns[x][y] = Iy / n;
    });
}

void RCDDInpainter::computeGradient(int x, int y, int dx, int dy) {
    ix = work->dfX_0_div2(x, y, dx, dy);
    iy = work->dfY_0_div2(x, y, dx, dy);
    norm = std::sqrt(ix * ix + iy * iy + kEps);
    nx = ix / norm;
    ny = iy / norm;
}

void RCDDInpainter::computeCurvature(int x, int y, int dx, int dy) {
    double** X = P1->columns;
    double** Y = P2->columns;
    px = py = 0;
    // dx and dy pick the half-point. The difference runs along that axis, while the other axis
    // gets the mean of two central differences. For example, with dx = 1, px = X[x+1][y] −
    // X[x][y].
    if (dx == 1) {
        px = X[x + 1][y] - X[x][y];
        py = ((Y[x + 1][y + 1] + Y[x][y + 1]) - (Y[x + 1][y - 1] + Y[x][y - 1])) * 0.5;
    } else if (dx == -1) {
        px = X[x][y] - X[x - 1][y];
        py = ((Y[x][y + 1] + Y[x - 1][y + 1]) - (Y[x][y - 1] + Y[x - 1][y - 1])) * 0.5;
    } else if (dy == 1) {
        py = Y[x][y + 1] - Y[x][y];
        px = ((X[x + 1][y] + X[x + 1][y + 1]) - (X[x - 1][y] + X[x - 1][y + 1])) * 0.5;
    } else if (dy == -1) {
        py = Y[x][y] - Y[x][y - 1];
        px = ((X[x + 1][y - 1] + X[x + 1][y]) - (X[x - 1][y - 1] + X[x - 1][y])) * 0.5;
    }
    // If dx and dy are both 0, px = py = 0 and k = 0.
    k = px + py;
}

double RCDDInpainter::g(double kv) {
    // g(0) = 1 and g(1) = 0.5, so high curvature weakens the flux.
    return 1.0 / (1.0 + kv * kv);
}

double RCDDInpainter::getJ(int x, int y, int dx, int dy) {
    computeGradient(x, y, dx, dy);
    computeCurvature(x, y, dx, dy);
    if (dx != 0) {
        return -g(k) * nx;
    }
    if (dy != 0) {
        return -g(k) * ny;
    }
    return 0.0;
}

double RCDDInpainter::stepValue(RImage& in, int x, int y) {
    // The fast mode scales D by |∇I|, so a pixel with a zero gradient stays unchanged.
    const double D = fluxDivergence(x, y);
    if (!fast) {
        return in.columns[x][y] - dt * D;
    }
    const double Ix = in.dfX_0(x, y), Iy = in.dfY_0(x, y);
    return in.columns[x][y] - dt * std::sqrt(Ix * Ix + Iy * Iy) * D;
}
