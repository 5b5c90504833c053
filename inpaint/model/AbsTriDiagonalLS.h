// Abstract double-precision tridiagonal linear system; base of ThomasLS and of the
// iterative solvers.
#pragma once

#include "RTriDiagonalMatrix.h"
#include "RealVector.h"
#include "TriDiagonalLSBase.h"

class AbsTriDiagonalLS : public TriDiagonalLSBase<RealVector, RTriDiagonalMatrix> {
  public:
    using TriDiagonalLSBase::TriDiagonalLSBase;
};
