/*
 * Implements the six Krylov solvers as initialise/step pairs over vectors allocated once in each
 * constructor. initialise() builds the starting residual from the loaded A, x and b and returns
 * its norm. step() runs one iteration, updating x in place. It returns false to stop, either when
 * breaksDown() rejects a denominator or rho, or when converges() accepts the new residual norm.
 * Solvers that need At rebuild it in initialise(), so it always matches the A loaded at that time.
 */
#include "inpaint/model/solvers/KrylovSolvers.h"

#include "inpaint/model/numerics/RMathOperations.h"

namespace {

// The inner product, formed as the transposed u times v.
double dot(const RealVector& u, const RealVector& v) {
    return u.t() * v;
}

std::unique_ptr<RealVector> vec(int n) {
    return std::make_unique<RealVector>(n);
}

}  // namespace

// --- CG: r = b - A x, p = r -------------------------------------------------------------

CG::CG(int size, int limit, double tol)
    : AbsTriDiagIterativeLS(size, limit, tol, "CG "), r(vec(size)), p(vec(size)), q(vec(size)) {}

double CG::initialise() {
    *r = *b - (*A * *x);
    *p = *r;
    // The norm of the starting residual; for CG r equals p, so one norm serves both.
    return r->norme2();
}

bool CG::step() {
    *q = *A * *p;
    // rho, the old squared residual, is taken before r changes: it is the numerator of alpha and
    // the denominator of beta, which needs the new r^T r over the old one.
    const double rho = r->vT_v();
    const double den = dot(*p, *q);
    // den is p^T A p; a zero here, as from a zero p or an A that is not positive definite, would
    // make alpha infinite.
    if (breaksDown(den) || breaksDown(rho)) {
        return false;
    }
    alpha = rho / den;
    *x = *x + alpha * *p;
    *r = *r - alpha * *q;
    // Convergence is tested before beta, so a converged step leaves p as it was.
    if (converges(r->norme2())) {
        return false;
    }
    beta = r->vT_v() / rho;
    *p = *r + beta * *p;
    return true;
}

// --- BI_CG: shadow vectors driven by the transpose ---------------------------------------

BI_CG::BI_CG(int size, int limit, double tol)
    : AbsTriDiagIterativeLS(size, limit, tol, "BI CG "),
      r(vec(size)),
      p(vec(size)),
      q(vec(size)),
      rShadow(vec(size)),
      pShadow(vec(size)),
      qShadow(vec(size)),
      At(std::make_unique<RTriDiagonalMatrix>(size)) {}

double BI_CG::initialise() {
    *r = *b - (*A * *x);
    *rShadow = *r;
    *p = *r;
    *pShadow = *r;
    *At = A->t();
    // At is formed here, so loading a new A before initialise() also gives its transpose; all
    // shadow vectors start from r.
    return r->norme2();
}

bool BI_CG::step() {
    *q = *A * *p;
    *qShadow = *At * *pShadow;
    // rho pairs the shadow residual with r, and den pairs the shadow direction with A p.
    const double rho = dot(*rShadow, *r);
    const double den = dot(*pShadow, *q);
    if (breaksDown(den) || breaksDown(rho)) {
        return false;
    }
    alpha = rho / den;
    *x = *x + alpha * *p;
    *r = *r - alpha * *q;
    *rShadow = *rShadow - alpha * *qShadow;
    if (converges(r->norme2())) {
        return false;
    }
    // beta is taken from the updated r and shadow residual over the old rho.
    beta = dot(*rShadow, *r) / rho;
    *p = *r + beta * *p;
    *pShadow = *rShadow + beta * *pShadow;
    return true;
}

// --- BISTAB_CG: the shadow residual stays fixed ------------------------------------------

BISTAB_CG::BISTAB_CG(int size, int limit, double tol)
    : AbsTriDiagIterativeLS(size, limit, tol, "BISTAB CG "),
      r(vec(size)),
      rShadow(vec(size)),
      p(vec(size)),
      v(vec(size)),
      s(vec(size)),
      t(vec(size)) {}

double BISTAB_CG::initialise() {
    *r = *b - (*A * *x);
    *rShadow = *r;
    *p = *r;
    return r->norme2();
}

bool BISTAB_CG::step() {
    *v = *A * *p;
    const double rho = dot(*rShadow, *r);
    const double den = dot(*rShadow, *v);
    if (breaksDown(den) || breaksDown(rho)) {
        return false;
    }
    alpha = rho / den;
    *s = *r - alpha * *v;
    *t = *A * *s;
    const double tt = t->vT_v();
    // tt = ||A s||^2; a zero means A s = 0, so omega cannot be formed.
    if (breaksDown(tt)) {
        // A s = 0: the half step x + alpha p already solves the system (or nothing can).
        *x = *x + alpha * *p;
        *r = *s;
        // The result of converges() is not used here: the call records the residual, and the step
        // stops either way.
        converges(r->norme2());
        return false;
    }
    // omega minimises ||s - omega t||. For example s = (1, 0) and t = (2, 0) give omega = 2 / 4 =
    // 0.5 and r = 0.
    omega = dot(*s, *t) / tt;
    *x = *x + (alpha * *p + omega * *s);
    *r = *s - omega * *t;
    if (converges(r->norme2())) {
        return false;
    }
    // omega is checked only after convergence, because the direction update below divides by it.
    if (breaksDown(omega)) {
        return false;
    }
    beta = dot(*rShadow, *r) / rho;
    // This is (alpha / omega) * (rho_new / rho), because beta holds the ratio of the rho values.
    const double factor = (1.0 / omega) * (alpha * beta);
    *p = *r + factor * (*p - omega * *v);
    return true;
}

// --- CGS ----------------------------------------------------------------------------------

CGS::CGS(int size, int limit, double tol)
    : AbsTriDiagIterativeLS(size, limit, tol, "CGS "),
      r(vec(size)),
      p(vec(size)),
      v(vec(size)),
      rShadow(vec(size)),
      u(vec(size)),
      q(vec(size)),
      w(vec(size)) {}

double CGS::initialise() {
    *r = *b - (*A * *x);
    *rShadow = *r;
    *p = *r;
    *u = *r;
    return r->norme2();
}

bool CGS::step() {
    *v = *A * *p;
    const double rho = dot(*rShadow, *r);
    const double den = dot(*rShadow, *v);
    if (breaksDown(den) || breaksDown(rho)) {
        return false;
    }
    alpha = rho / den;
    *q = *u - alpha * *v;
    // u + q is formed once and used twice, for the x update and for the product with A.
    const RealVector uq = *u + *q;
    *x = *x + alpha * uq;
    *w = *A * uq;
    *r = *r - alpha * *w;
    if (converges(r->norme2())) {
        return false;
    }
    beta = dot(*rShadow, *r) / rho;
    *u = *r + beta * *q;
    *p = *u + beta * (*q + beta * *p);
    return true;
}

// --- CG_NR: z = At (b - A x) --------------------------------------------------------------

CG_NR::CG_NR(int size, int limit, double tol)
    : AbsTriDiagIterativeLS(size, limit, tol, "CG NR "),
      z(vec(size)),
      p(vec(size)),
      w(vec(size)),
      At(std::make_unique<RTriDiagonalMatrix>(size)) {}

double CG_NR::initialise() {
    *At = A->t();
    *z = *At * (*b - (*A * *x));
    *p = *z;
    // The residual of the normal equations At A x = At b; its norm stops the iteration.
    return z->norme2();
}

bool CG_NR::step() {
    *w = *A * *p;
    const double zeta = z->vT_v();
    // den = ||A p||^2 = p^T At A p.
    const double den = w->vT_v();
    if (breaksDown(den) || breaksDown(zeta)) {
        return false;
    }
    alpha = zeta / den;
    *x = *x + alpha * *p;
    *z = *z - alpha * (*At * *w);
    if (converges(z->norme2())) {
        return false;
    }
    beta = z->vT_v() / zeta;
    *p = *z + beta * *p;
    return true;
}

// --- CG_NE: r = b - A x, p = At r ---------------------------------------------------------

CG_NE::CG_NE(int size, int limit, double tol)
    : AbsTriDiagIterativeLS(size, limit, tol, "CG NE "),
      r(vec(size)),
      p(vec(size)),
      w(vec(size)),
      At(std::make_unique<RTriDiagonalMatrix>(size)) {}

double CG_NE::initialise() {
    *r = *b - (*A * *x);
    *At = A->t();
    *p = *At * *r;
    // The stopping norm is that of r = b - A x, and not that of p = At r.
    return r->norme2();
}

bool CG_NE::step() {
    *w = *A * *p;
    const double rho = r->vT_v();
    // In this error form den is p^T p.
    const double den = p->vT_v();
    if (breaksDown(den) || breaksDown(rho)) {
        return false;
    }
    alpha = rho / den;
    *x = *x + alpha * *p;
    *r = *r - alpha * *w;
    if (converges(r->norme2())) {
        return false;
    }
    beta = r->vT_v() / rho;
    *p = *At * *r + beta * *p;
    return true;
}
