// The elastica and axiomatic inpainters: a flux at the four half-points around each listed
// pixel and its divergence.
#include <cmath>

#include "inpaint/pde/inpainting/OneStepInpainters.h"

namespace {

// The float constant is widened, so kEps is the float-rounded 1e-8.
const double kEps = static_cast<double>(1e-8f);

// Ixx Iy^2 - 2 Ix Iy Ixy + Iyy Ix^2 and Ix^2 + Iy^2 + eps at (x, y).
void curvatureTerms(const RImage& I, int x, int y, double& N, double& S) {
    // N is the curvature numerator and S the squared gradient plus kEps; N / S^1.5 is the
    // level-line curvature.
    const double Ix = I.dfX_0(x, y), Iy = I.dfY_0(x, y);
    N = I.dfX2(x, y) * Iy * Iy - 2.0 * Ix * Iy * I.dfXY(x, y) + I.dfY2(x, y) * Ix * Ix;
    S = Ix * Ix + Iy * Iy + kEps;
}

double gradientNorm(const RImage& I, int x, int y) {
    const double Ix = I.dfX_0(x, y), Iy = I.dfY_0(x, y);
    return std::sqrt(Ix * Ix + Iy * Iy);
}

}  // namespace

// ---- Euler's elastica

REulerElasticaInpainter::REulerElasticaInpainter(bool fast, double dt, double a, double b, double)
    : fast(fast), a(a), b(b), dt(dt) {}

void REulerElasticaInpainter::report(FILE* stream) {
    std::fputs("Real Bertalmio Inpainter\n", stream);
}

void REulerElasticaInpainter::beginStep(RImage& in) {
    // I0 and work both point at the input. The planes must be prepared before precompute writes P1
    // and P2.
    I0 = &in;
    work = &in;
    ensurePrepared(in);
    precompute();
}

// Each thread has its own scratch values. computeGradient and computeCurvature fill them and getV
// reads them straight away, so threads working on different bands do not overwrite one another.
thread_local double REulerElasticaInpainter::ix = 0, REulerElasticaInpainter::iy = 0,
                    REulerElasticaInpainter::norm = 0, REulerElasticaInpainter::nx = 0,
                    REulerElasticaInpainter::ny = 0, REulerElasticaInpainter::Dx = 0,
                    REulerElasticaInpainter::Dy = 0, REulerElasticaInpainter::kh = 0;

void REulerElasticaInpainter::precompute() {
    // P1 holds N / S and P2 the curvature N / S^1.5, both taken from the frozen plane.
    forEachListed(kPreparedBand, [this](int x, int y) {
        double N, S;
        curvatureTerms(*work, x, y, N, S);
        P1->columns[x][y] = N / S;
        P2->columns[x][y] = N / (S * std::sqrt(S));
    });
}

void REulerElasticaInpainter::computeGradient(int x, int y, int dx, int dy) {
    // The half-point gradient toward (dx, dy) uses minmod-limited differences; kEps keeps norm
    // above 0 for the normal's division.
    ix = work->dfX_0_div2MinMod(x, y, dx, dy);
    iy = work->dfY_0_div2MinMod(x, y, dx, dy);
    norm = std::sqrt(ix * ix + iy * iy + kEps);
    nx = ix / norm;
    ny = iy / norm;
}

void REulerElasticaInpainter::computeCurvature(int x, int y, int dx, int dy) {
    Dx = P1->dfX_0_div2MinMod(x, y, dx, dy);
    Dy = P1->dfY_0_div2MinMod(x, y, dx, dy);
    // kh is the minmod of the curvature at the pixel and at its neighbour across the half-point.
    kh = plane_differences::minmod(P2->columns[x][y], P2->columns[x + dx][y + dy]);
}

double REulerElasticaInpainter::getV(int x, int y, int dx, int dy) {
    computeGradient(x, y, dx, dy);
    computeCurvature(x, y, dx, dy);
    const double T = (ix * Dy - iy * Dx) / (norm * norm * norm);
    // A horizontal half-point takes the x component of the flux and a vertical one the y
    // component; (0, 0) gives no flux.
    if (dx != 0) {
        return (a + b * kh * kh) * nx + 2.0 * b * iy * T;
    }
    if (dy != 0) {
        return (a + b * kh * kh) * ny - 2.0 * b * ix * T;
    }
    return 0.0;
}

double REulerElasticaInpainter::operation(int x, int y) {
    const double div = fluxDivergence(x, y);
    // In the fast form the divergence is multiplied by the central gradient norm at the pixel.
    return fast ? div * gradientNorm(*work, x, y) : div;
}

double REulerElasticaInpainter::stepValue(RImage& in, int x, int y) {
    return in.columns[x][y] + dt * operation(x, y);
}

// ---- axiomatic model

RAxiomaticMRInpainter::RAxiomaticMRInpainter(bool fast, double dt, double a, double b, double c,
                                             double)
    : fast(fast), a(a), b(b), c(c), dt(dt) {}

void RAxiomaticMRInpainter::report(FILE* stream) {
    std::fputs("Real Axiomatic MR Inpainter\n", stream);
}

void RAxiomaticMRInpainter::beginStep(RImage& in) {
    I0 = &in;
    work = &in;
    ensurePrepared(in);
    // The mask argument of precompute is unused.
    precompute(nullptr);
}

thread_local double RAxiomaticMRInpainter::ix = 0, RAxiomaticMRInpainter::iy = 0,
                    RAxiomaticMRInpainter::norm = 0, RAxiomaticMRInpainter::nx = 0,
                    RAxiomaticMRInpainter::ny = 0, RAxiomaticMRInpainter::Dx = 0,
                    RAxiomaticMRInpainter::Dy = 0, RAxiomaticMRInpainter::kh = 0;

void RAxiomaticMRInpainter::precompute(AnImage*) {
    forEachListed(kPreparedBand, [this](int x, int y) {
        double N, S;
        curvatureTerms(*work, x, y, N, S);
        // r is the gradient norm with kEps under the root, so P1 never falls to 0.
        const double r = std::sqrt(S);
        P1->columns[x][y] = r;
        P2->columns[x][y] = N / (r * S);
    });
}

void RAxiomaticMRInpainter::computeGradient(int x, int y, int dx, int dy) {
    // Here Dx and Dy differentiate the gradient-norm plane P1, not a curvature plane as in the
    // elastica.
    Dx = P1->dfX_0_div2MinMod(x, y, dx, dy);
    Dy = P1->dfY_0_div2MinMod(x, y, dx, dy);
    ix = work->dfX_0_div2MinMod(x, y, dx, dy);
    iy = work->dfY_0_div2MinMod(x, y, dx, dy);
    norm = std::sqrt(ix * ix + iy * iy + kEps);
    nx = ix / norm;
    ny = iy / norm;
}

void RAxiomaticMRInpainter::computeCurvature(int x, int y, int dx, int dy) {
    kh = plane_differences::minmod(P2->columns[x][y], P2->columns[x + dx][y + dy]);
}

double RAxiomaticMRInpainter::getV(int x, int y, int dx, int dy) {
    computeGradient(x, y, dx, dy);
    computeCurvature(x, y, dx, dy);
    const double T = (ix * Dy - iy * Dx) / (norm * norm * norm);
    if (dx != 0) {
        // The tangential term has the opposite sign to the elastica's and is weighted by c, not 2
        // b.
        return (a + b * kh * kh) * nx - c * iy * T;
    }
    if (dy != 0) {
        return (a + b * kh * kh) * ny + c * ix * T;
    }
    return 0.0;
}

double RAxiomaticMRInpainter::divergentV(int x, int y) {
    return fluxDivergence(x, y);
}

double RAxiomaticMRInpainter::operation(int x, int y) {
    const double div = divergentV(x, y);
    // The fast form scales the divergence by P1, the regularised gradient norm already stored for
    // this pixel.
    return fast ? div * P1->columns[x][y] : div;
}

double RAxiomaticMRInpainter::stepValue(RImage& in, int x, int y) {
    return in.columns[x][y] + dt * operation(x, y);
}

RFAxiomaticMRInpainter::RFAxiomaticMRInpainter(double dt, double a, double b, double c,
                                               double extra)
    : RAxiomaticMRInpainter(true, dt, a, b, c, extra) {}

void RFAxiomaticMRInpainter::report(FILE* stream) {
    std::fputs("Real Fast Axiomatic MR Inpainter\n", stream);
}

// Keeps S = Ix^2 + Iy^2 + eps of the half-point in `norm`.
void RFAxiomaticMRInpainter::computeGradient(int x, int y, int dx, int dy) {
    Dx = P1->dfX_0_div2MinMod(x, y, dx, dy);
    Dy = P1->dfY_0_div2MinMod(x, y, dx, dy);
    ix = work->dfX_0_div2MinMod(x, y, dx, dy);
    iy = work->dfY_0_div2MinMod(x, y, dx, dy);
    // Storing S without its root lets getV use the raw ix and iy in place of the normal and divide
    // T by S just once.
    norm = ix * ix + iy * iy + kEps;
}

double RFAxiomaticMRInpainter::getV(int x, int y, int dx, int dy) {
    computeGradient(x, y, dx, dy);
    computeCurvature(x, y, dx, dy);
    const double T = (ix * Dy - iy * Dx) / norm;
    if (dx != 0) {
        return (a + b * kh * kh) * ix - c * iy * T;
    }
    if (dy != 0) {
        return (a + b * kh * kh) * iy + c * ix * T;
    }
    return 0.0;
}

double RFAxiomaticMRInpainter::operation(int x, int y) {
    // This skips the multiplication by P1 that the base's fast branch applies, since the flux
    // already carries the gradient.
    return divergentV(x, y);
}
