// Abstract double-precision tridiagonal linear system; base of ThomasLS and of the
// iterative solvers.
#pragma once

#include "inpaint/model/numerics/RTriDiagonalMatrix.h"
#include "inpaint/model/numerics/RealVector.h"
#include "inpaint/model/solvers/TriDiagonalLSBase.h"

class AbsTriDiagonalLS : public TriDiagonalLSBase<RealVector, RTriDiagonalMatrix> {
  public:
    using TriDiagonalLSBase::TriDiagonalLSBase;
};
