// The row and column passes of one AOS step with the four-lane Thomas solver: four lines per
// solve (FourLaneSchedule), each lane filled with exactly the arithmetic of the scalar passes.
#pragma once

#include <cstring>

#include "AosLine.h"
#include "F4ThomasLS.h"
#include "FImage.h"
#include "FourLaneSchedule.h"
#include "Lanes.h"

class FourLaneAosPasses {
  public:
    using Lanes = FourLanes;

    FourLaneAosPasses(int width, int height)
        : width(width),
          height(height),
          rowSolver(4, width),
          columnSolver(4, height),
          schedule(3, width > height ? width : height),
          rowSums(width > height ? width : height) {}

    void setReciprocal(F4ThomasLS::Reciprocal r) {
        rowSolver.setReciprocal(r);
        columnSolver.setReciprocal(r);
    }

    // As AosLinePasses::rowPass and columnPass.
    void rowPass(FImage& d, FImage& work, FImage& ref, const AosCoefficients<float>& k,
                 FImage& out) {
        pass(rowSolver, width, d, work, ref, k, out, true);
    }
    void columnPass(FImage& d, FImage& work, FImage& ref, const AosCoefficients<float>& k,
                    FImage& out) {
        pass(columnSolver, height, d, work, ref, k, out, false);
    }

  private:
    void pass(F4ThomasLS& s, int n, FImage& d, FImage& work, FImage& ref,
              const AosCoefficients<float>& k, FImage& out, bool rows) {
        FImage* inputs[3] = {&d, &work, k.fidelity ? &ref : nullptr};
        for (int i = 0; i < 4 * n; ++i) {
            rowSums.data[i] = k.m;  // every row of a line system sums to m
        }
        const auto solve = [&](const float* const* in, float* result) {
            F4TriDiagonalMatrix* m = s.getA();
            fillAosLine<Lanes>(n, in[0], in[1], in[2], k, m->a->data, m->c->data,
                               s.getB()->data);
            s.computeLR_forward(rowSums.data);
            s.backwardSubstitution();
            std::memcpy(result, s.getX()->data, sizeof(float) * 4 * static_cast<std::size_t>(n));
        };
        if (rows) {
            schedule.rows(inputs, out, false, solve);
        } else {
            schedule.columns(inputs, out, true, solve);
        }
    }

    int width;
    int height;
    F4ThomasLS rowSolver;
    F4ThomasLS columnSolver;
    FourLaneSchedule schedule;
    Float4Vector rowSums;
};
