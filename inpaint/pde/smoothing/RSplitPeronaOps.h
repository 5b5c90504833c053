// Semi-implicit Perona-Malik diffusion split into one-dimensional implicit steps along rows
// and along columns, each line a tridiagonal system solved by the Thomas algorithm:
// sequential (LOD), Strang and the symmetrised mean of both orders (AFI). The line systems
// reflect at both ends, so a constant plane stays constant. Planes under 7 x 7 come back as
// in clamped to [0, 255] (the result of no step).
#pragma once

#include <memory>
#include <vector>

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/model/solvers/ThomasLS.h"

class RSplitPeronaOp : public AbsRImageFilter {
  public:
    RSplitPeronaOp(int iterations, double dt, double lambda);
    RImage* filter(RImage* in, RImage* out) override;
    // No masked variant: out untouched when given, else a copy of in.
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    void report(FILE* stream) override;

    double gX(RImage* I, int x, int y);
    double gY(RImage* I, int x, int y);
    double gDirGrad(double s);

  protected:
    // One time step from W back into W.
    virtual void step(RImage& W, RImage& A, RImage& B, RImage& C) = 0;
    // Implicit steps with time step t over every row (or column) of src into dst; with
    // average, dst becomes the mean of dst and the solution.
    void rowStep(const RImage& src, double t, RImage& dst, bool average = false);
    void columnStep(const RImage& src, double t, RImage& dst, bool average = false);
    static void clamp(RImage& p);

    int width = 256;
    int height = 256;
    int iterations;
    double dt;
    double lambda;
    std::unique_ptr<ThomasLS> rowSolver;
    std::unique_ptr<ThomasLS> columnSolver;

  private:
    void solveLine(ThomasLS& solver, int n, double t, double* result);
    std::vector<double> values, diffusivities, solution, rowSums;
};

class RThomasPeronaOp : public RSplitPeronaOp {
  public:
    using RSplitPeronaOp::RSplitPeronaOp;

  protected:
    void step(RImage& W, RImage& A, RImage& B, RImage& C) override;
};

class RStrangPeronaOp : public RSplitPeronaOp {
  public:
    using RSplitPeronaOp::RSplitPeronaOp;

  protected:
    void step(RImage& W, RImage& A, RImage& B, RImage& C) override;
};

class RAfiPeronaOp : public RSplitPeronaOp {
  public:
    using RSplitPeronaOp::RSplitPeronaOp;

  protected:
    void step(RImage& W, RImage& A, RImage& B, RImage& C) override;
};
