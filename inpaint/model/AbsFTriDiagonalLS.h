// Abstract single-precision tridiagonal linear system; base of FThomasLS.
#pragma once

#include "FTriDiagonalMatrix.h"
#include "FloatVector.h"
#include "TriDiagonalLSBase.h"

class AbsFTriDiagonalLS : public TriDiagonalLSBase<FloatVector, FTriDiagonalMatrix> {
  public:
    using TriDiagonalLSBase::TriDiagonalLSBase;
};
