/*
 * Runs coherence-enhancing diffusion on a double plane in two forms. The 3 x 3 form smooths a
 * working copy and stores a tensor for each interior pixel from its central differences. It then
 * moves each pixel by an explicit step over nine weights that computeA derives; the NN subclass
 * changes only those weights. The 5 x 5 form takes gradients with convolution operators, turns
 * them into a flux through the same tensor, and steps by the flux's divergence. Each iteration
 * reads work, writes out and copies out back into work.
 */
#include "inpaint/pde/colour/CoherenceDiffusion.h"

#include <algorithm>
#include <cmath>

#include "inpaint/model/images/MaskFit.h"

namespace coherence {

// D is the gap between the eigenvalues of [J11 J12; J12 J22], and (v0, v1) is an unnormalised
// eigenvector of the larger one. For example, J11 = J12 = 0 and J22 = 4 give D = 4 and v = (0, 8),
// and with D at or above floor the result is (64 l2, 0, 64 alpha). A flat pixel gives v = (0, 0),
// which yields a zero tensor. Below floor, or with a NaN D, the exponential that divides by D
// squared is never evaluated.
Tensor diffusionTensor(double J11, double J12, double J22, double alpha, double C, double floor,
                       bool absFloor) {
    const double D = std::sqrt((J22 - J11) * (J22 - J11) + 4 * J12 * J12);
    const double v0 = 2 * J12, v1 = J22 - J11 + D;
    const double l1 = alpha;
    const double l2 = (absFloor ? std::fabs(D) : D) >= floor
                          ? alpha + (1 - alpha) * std::exp(-C / (D * D))
                          : alpha;
    return {l1 * v0 * v0 + l2 * v1 * v1, (l1 - l2) * v0 * v1, l1 * v1 * v1 + l2 * v0 * v0};
}

}  // namespace coherence

namespace {

// max(v, 0) then min(that, ceiling); a result that is not a number (a parameter that is not
// one) keeps the value `before`, as in the grey explicit schemes.
double clampTo(double v, double ceiling, double before) {
    // With ceiling 255, a value of 300 gives 255, -2 gives 0, and 40.5 stays as it is.
    if (std::isnan(v)) {
        return before;
    }
    return std::min(std::max(v, 0.0), ceiling);
}

// The scaled runs work in 0..1: their clamp stops there, so that the closing scale by 255
// lands in the grey range.
constexpr double kScaledCeiling = 1.0;

std::unique_ptr<RImage> planeLike(const RImage& p, double v) {
    return std::make_unique<RImage>(p.width, p.height, v);
}

}  // namespace

CoherenceEnhancementDiff::CoherenceEnhancementDiff(int iterations, double dt, double sigma,
                                                   double rho, double alpha, double C)
    : iterations(iterations), dt(dt), sigma(sigma), alpha(alpha), C(C), rho(rho) {}

void CoherenceEnhancementDiff::prepare(RImage* p) {
    // precompute overwrites only interior pixels, so the border rows and columns of these planes
    // keep 1.0 through every iteration.
    tensorA = planeLike(*p, 1.0);
    tensorB = planeLike(*p, 1.0);
    tensorC = planeLike(*p, 1.0);
}

void CoherenceEnhancementDiff::clear() {
    tensorA.reset();
    tensorB.reset();
    tensorC.reset();
}

// The three entries are wx^2, wx wy and wy^2 from work's central differences, and they are
// recomputed each iteration because work changes.
void CoherenceEnhancementDiff::precompute() {
    for (int x = 1; x < I0->width - 1; ++x) {
        for (int y = 1; y < I0->height - 1; ++y) {
            const double wx = work->dfX_0(x, y), wy = work->dfY_0(x, y);
            const auto t = coherence::diffusionTensor(wx * wx, wx * wy, wy * wy, alpha, C,
                                                      coherence::kFloor33, false);
            tensorA->columns[x][y] = t.a;
            tensorB->columns[x][y] = t.b;
            tensorC->columns[x][y] = t.c;
        }
    }
}

// The case number encodes the offset as (i + 1) * 3 + (j + 1), with i along x and j along y, so
// (1, -1) gives 6. Over the nine cases the A, B and Cc terms each cancel, so the weights sum to
// zero.
double CoherenceEnhancementDiff::computeA(int x, int y, int i, int j) {
    switch ((i + 1) * 3 + (j + 1)) {
        case 0:  // (-1, -1)
            return -(B(x - 1, y) + B(x, y + 1)) / 4;
        case 3:  // (0, -1)
            return (Cc(x, y) + Cc(x, y + 1)) / 2;
        case 6:  // (1, -1)
            return (B(x + 1, y) + B(x, y + 1)) / 4;
        case 1:  // (-1, 0)
            return (A(x - 1, y) + A(x, y)) / 2;
        case 4:  // (0, 0)
            return -(A(x - 1, y) + 2 * A(x, y) + A(x + 1, y) + Cc(x, y - 1) + 2 * Cc(x, y) +
                     Cc(x, y + 1)) /
                   2;
        case 7:  // (1, 0)
            return (A(x + 1, y) + A(x, y)) / 2;
        case 2:  // (-1, 1)
            return (B(x - 1, y) + B(x, y - 1)) / 4;
        case 5:  // (0, 1)
            return (Cc(x, y) + Cc(x, y - 1)) / 2;
        case 8:  // (1, 1)
            return -(B(x + 1, y) + B(x, y - 1)) / 4;
        default:
            return 0.0;
    }
}

// Uses the same case coding; where B is 0 at every point read, each b and |b| term drops out and
// the nine weights equal the base class's.
double NNCoherenceEnhancementDiff::computeA(int x, int y, int i, int j) {
    auto b = [this](int u, int v) { return B(u, v); };
    auto ab = [this](int u, int v) { return std::fabs(B(u, v)); };
    switch ((i + 1) * 3 + (j + 1)) {
        case 0:
            return (ab(x - 1, y + 1) - b(x - 1, y + 1) + ab(x, y) - b(x, y)) / 4;
        case 3:
            return (Cc(x, y) + Cc(x, y + 1) - ab(x, y) - ab(x, y + 1)) / 2;
        case 6:
            return (ab(x + 1, y + 1) + b(x + 1, y + 1) + ab(x, y) + b(x, y)) / 4;
        case 1:
            return (A(x - 1, y) + A(x, y) - ab(x - 1, y) - ab(x, y)) / 2;
        case 4:
            return -(2 * Cc(x, y) + Cc(x, y - 1) + Cc(x, y + 1) + 2 * A(x, y) + A(x - 1, y) +
                     A(x + 1, y) +
                     (ab(x + 1, y + 1) + b(x + 1, y + 1) + ab(x - 1, y + 1) - b(x - 1, y + 1)) / 2 +
                     (ab(x + 1, y - 1) - b(x + 1, y - 1) + ab(x - 1, y - 1) + b(x - 1, y - 1)) / 2 -
                     (2 * ab(x, y) + ab(x, y + 1) + ab(x, y - 1) + ab(x + 1, y) + ab(x - 1, y))) /
                   2;
        case 7:
            return (A(x + 1, y) + A(x, y) - ab(x + 1, y) - ab(x, y)) / 2;
        case 2:
            return (ab(x - 1, y - 1) + b(x - 1, y - 1) + ab(x, y) + b(x, y)) / 4;
        case 5:
            return (Cc(x, y) + Cc(x, y - 1) - ab(x, y) - ab(x, y - 1)) / 2;
        case 8:
            return (ab(x + 1, y - 1) - b(x + 1, y - 1) + ab(x, y) - b(x, y)) / 4;
        default:
            return 0.0;
    }
}

// new = old + dt * the sum of each weight times its neighbour; with the base weights, a constant
// neighbourhood gives s = 0 and the pixel stays as it is. The result is clamped to 0..ceiling, and
// a NaN keeps the old value.
double CoherenceEnhancementDiff::update(int x, int y) {
    double s = 0.0;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            s += computeA(x, y, i, j) * work->columns[x + i][y + j];
        }
    }
    return clampTo(work->columns[x][y] + dt * s, ceiling, work->columns[x][y]);
}

// The bounds come from I0, the input plane; out is written while work is only read, so every pixel
// in an iteration sees the previous iteration's values.
void CoherenceEnhancementDiff::operations(RImage& out) {
    for (int x = 1; x < I0->width - 1; ++x) {
        for (int y = 1; y < I0->height - 1; ++y) {
            out.columns[x][y] = update(x, y);
        }
    }
}

void CoherenceEnhancementDiff::operations(AnImage&, RImage& out) {
    for (int k = 0; k < list.maskCount; ++k) {
        out.columns[list.maskX[k]][list.maskY[k]] = update(list.maskX[k], list.maskY[k]);
    }
}

RImage* CoherenceEnhancementDiff::filter(RImage* in, RImage* out) {
    I0 = in;
    ceiling = 255.0;
    work.reset(in->copy());
    work->convolveHV(3, 10, 3);
    // A new out starts as the smoothed copy, so its border pixels, which operations never writes,
    // hold smoothed values rather than in's.
    if (out == nullptr) {
        out = work->copy();
    }
    prepare(work.get());
    for (int it = 0; it < iterations; ++it) {
        precompute();
        operations(*out);
        work->set(*out);
    }
    work.reset();
    clear();
    return out;
}

RImage* CoherenceEnhancementDiff::selectedFilter(AnImage* mask, RImage* in, RImage* out) {
    if (!maskFits(mask, *in)) {
        return out;  // its pixel list would reach outside the plane
    }
    // With no mask there is no list to step over, so the plane comes back unfiltered: out as
    // given, or else a new copy of in.
    if (mask == nullptr) {
        return out != nullptr ? out : in->copy();
    }
    I0 = in;
    work.reset(in->copy());
    work->convolveHV(3, 10, 3);
    // This run works in the scaled range with ceiling 1, and the closing multiplication by 255
    // brings that ceiling to 255.
    work->mult(coherence::kScale);
    ceiling = kScaledCeiling;
    loadMask(*mask);
    if (out == nullptr) {
        out = work->copy();
    } else {
        out->mult(coherence::kScale);  // so that the closing scale by 255 restores it
    }
    prepare(work.get());
    for (int it = 0; it < iterations; ++it) {
        precompute();
        operations(*mask, *out);
        // Only the listed pixels changed in out, so only they need copying back into work.
        work->set(*out, list.maskCount, list.maskX, list.maskY);
    }
    // The scale covers all of out, including unlisted pixels, which were scaled on the way in.
    out->mult(255.0);
    work.reset();
    clear();
    unloadMask();
    return out;
}

namespace {

// 3 + 10 + 3 = 16, and a difference over 2 halves its span; these match the divisors paired with
// these arrays in the constructor calls below.
const double kSmooth[3] = {3, 10, 3};
const double kDiff[3] = {-1, 0, 1};

}  // namespace

CoherenceEnhancementDiff55::CoherenceEnhancementDiff55(int iterations, double dt, double sigma,
                                                       double rho, double alpha, double C)
    : iterations(iterations),
      dt(dt),
      derivativeY(std::make_unique<ROrthogonalConvOp>(16.0, kSmooth, 2.0, kDiff)),
      derivativeX(std::make_unique<ROrthogonalConvOp>(2.0, kDiff, 16.0, kSmooth)),
      sigma(sigma),
      alpha(alpha),
      C(C),
      rho(rho) {}

void CoherenceEnhancementDiff55::prepare(RImage* p) {
    // The flux planes are written only at interior pixels, so their borders stay 0 for every
    // divergence.
    gradY = planeLike(*p, 0.0);
    gradX = planeLike(*p, 0.0);
    fluxY = planeLike(*p, 0.0);
    fluxX = planeLike(*p, 0.0);
    divY = planeLike(*p, 0.0);
    divX = planeLike(*p, 0.0);
}

void CoherenceEnhancementDiff55::clear() {
    gradY.reset();
    gradX.reset();
    fluxY.reset();
    fluxX.reset();
    divY.reset();
    divX.reset();
}

// The gradients come from work through the two operators; the tensor takes dY^2, dY dX and dX^2,
// and the flux is the tensor times the gradient, (a dY + b dX, b dY + c dX).
void CoherenceEnhancementDiff55::precompute() {
    derivativeY->filter(work.get(), gradY.get());
    derivativeX->filter(work.get(), gradX.get());
    for (int x = 1; x < I0->width - 1; ++x) {
        const double* gy = gradY->columns[x];
        const double* gx = gradX->columns[x];
        for (int y = 1; y < I0->height - 1; ++y) {
            const double dY = gy[y], dX = gx[y];
            const auto t = coherence::diffusionTensor(dY * dY, dY * dX, dX * dX, alpha, C,
                                                      coherence::kFloor55, true);
            fluxY->columns[x][y] = t.a * dY + t.b * dX;
            fluxX->columns[x][y] = t.c * dX + t.b * dY;
        }
    }
}

void CoherenceEnhancementDiff55::divergence() {
    derivativeY->filter(fluxY.get(), divY.get());
    derivativeX->filter(fluxX.get(), divX.get());
}

// Always clamps to the scaled ceiling 1, because run scales both the masked and the unmasked
// passes.
double CoherenceEnhancementDiff55::step(int x, int y) const {
    return clampTo(work->columns[x][y] + dt * (divY->columns[x][y] + divX->columns[x][y]),
                   kScaledCeiling, work->columns[x][y]);
}

void CoherenceEnhancementDiff55::operations(RImage& out) {
    // Takes the divergence of the flux from the latest precompute, which has to run before any
    // step reads divY and divX.
    divergence();
    for (int x = 1; x < I0->width - 1; ++x) {
        for (int y = 1; y < I0->height - 1; ++y) {
            out.columns[x][y] = step(x, y);
        }
    }
}

void CoherenceEnhancementDiff55::operations(AnImage&, RImage& out) {
    divergence();
    for (int k = 0; k < list.maskCount; ++k) {
        const int x = list.maskX[k], y = list.maskY[k];
        out.columns[x][y] = step(x, y);
    }
}

RImage* CoherenceEnhancementDiff55::run(const AnImage* mask, RImage* in, RImage* out) {
    I0 = in;
    work.reset(in->copy());
    work->mult(coherence::kScale);
    if (mask != nullptr) {
        // loadMask takes a non-const image, hence the const_cast; the list is loaded, and later
        // unloaded, only for a masked run.
        loadMask(*const_cast<AnImage*>(mask));
    }
    if (out == nullptr) {
        out = work->copy();
    } else {
        out->mult(coherence::kScale);  // so that the closing scale by 255 restores it
    }
    prepare(work.get());
    for (int it = 0; it < iterations; ++it) {
        precompute();
        if (mask != nullptr) {
            operations(*const_cast<AnImage*>(mask), *out);
            work->set(*out, list.maskCount, list.maskX, list.maskY);
        } else {
            operations(*out);
            work->set(*out);
        }
    }
    out->mult(255.0);
    work.reset();
    clear();
    if (mask != nullptr) {
        unloadMask();
    }
    return out;
}

RImage* CoherenceEnhancementDiff55::filter(RImage* in, RImage* out) {
    return run(nullptr, in, out);
}

RImage* CoherenceEnhancementDiff55::selectedFilter(AnImage* mask, RImage* in, RImage* out) {
    if (!maskFits(mask, *in)) {
        return out;  // its pixel list would reach outside the plane
    }
    if (mask == nullptr) {
        return out != nullptr ? out : in->copy();
    }
    return run(mask, in, out);
}
