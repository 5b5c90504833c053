// Abstract single-precision tridiagonal linear system; base of FThomasLS.
#pragma once

#include "inpaint/model/numerics/FTriDiagonalMatrix.h"
#include "inpaint/model/numerics/FloatVector.h"
#include "inpaint/model/solvers/TriDiagonalLSBase.h"

class AbsFTriDiagonalLS : public TriDiagonalLSBase<FloatVector, FTriDiagonalMatrix> {
  public:
    using TriDiagonalLSBase::TriDiagonalLSBase;
};
