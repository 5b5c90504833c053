// The pointwise flows of the explicit PDE filters: the right-hand side of one PDE at an
// interior pixel (1 <= x <= width-2, 1 <= y <= height-2), from the central differences of the
// plane there. Flows change nothing; the bodies sit here so that filters holding a flow by
// value evaluate it inline.
#pragma once

#include <cmath>

#include "inpaint/pde/bases/AbsRImageFlow.h"
#include "inpaint/model/images/RImage.h"

namespace image_flows {

// Central differences at one pixel: Ix, Iy halved, Ixx, Iyy, and Ixy the diagonal difference
// divided by 4.
struct Derivatives {
    double Ix, Iy, Ixx, Iyy, Ixy;
    Derivatives(const RImage& I, int x, int y)
        : Ix(I.dfX_0(x, y)),
          Iy(I.dfY_0(x, y)),
          Ixx(I.dfX2(x, y)),
          Iyy(I.dfY2(x, y)),
          Ixy(I.dfXY(x, y)) {}
    // N(k) = (k + Iy^2) Ixx - 2 Ix Iy Ixy + (k + Ix^2) Iyy; N(0) is the level-line numerator.
    double N(double k) const {
        return (k + Iy * Iy) * Ixx - 2.0 * Ix * Iy * Ixy + (k + Ix * Ix) * Iyy;
    }
    // D(k) = k + Ix^2 + Iy^2.
    double D(double k) const { return k + Ix * Ix + Iy * Iy; }
};

// 1e-8 and 1/3 as single-precision constants.
constexpr double kEps = static_cast<double>(1e-8f);
constexpr double kThird = static_cast<double>(1.0f / 3.0f);

}  // namespace image_flows

// N(1) / D(1)^2.
class BeltramiFlow : public AbsRImageFlow {
  public:
    double flow(RImage& I, int x, int y) override {
        const image_flows::Derivatives d(I, x, y);
        const double den = d.D(1.0);
        return d.N(1.0) / (den * den);
    }
};

// Beltrami flow with the fidelity term -lambda (I - I0) / sqrt(D(1)); without a reference
// image (set not called) the fidelity term is 0.
class TVBeltramiFlow : public BeltramiFlow {
  public:
    double flow(RImage& I, int x, int y) override {
        const double base = BeltramiFlow::flow(I, x, y);
        if (I0 == nullptr) {
            return base;
        }
        const image_flows::Derivatives d(I, x, y);
        return base - lambda * (I.columns[x][y] - I0->columns[x][y]) / std::sqrt(d.D(1.0));
    }
    // Reference image, borrowed; it has at least the size of the planes the flow reads.
    virtual void set(RImage* reference) { I0 = reference; }
    virtual void setLamdba(double weight) { lambda = weight; }

  private:
    RImage* I0 = nullptr;
    double lambda = 0.0;
};

// In times the sign of Inn (+1 when Inn >= 0, -1 otherwise, also for a not-a-number Inn).
class ShockFlow : public AbsRImageFlow {
  public:
    double flow(RImage& I, int x, int y) override {
        const double s = I.Inn(x, y) >= 0.0 ? 1.0 : -1.0;
        return I.In(x, y) * s;
    }
};

// N(0)^(1/3) / (1 + |grad I|); 0 where N(0) is negative (no real cube root by pow).
class AnisotropicFlow : public AbsRImageFlow {
  public:
    double flow(RImage& I, int x, int y) override {
        const image_flows::Derivatives d(I, x, y);
        const double n = d.N(0.0);
        if (!(n >= 0.0)) {
            return 0.0;
        }
        return std::pow(n, image_flows::kThird) / (1.0 + std::sqrt(d.Ix * d.Ix + d.Iy * d.Iy));
    }
};

// N(1) / D(1).
class KimmelMeanCurvatureFlow : public AbsRImageFlow {
  public:
    double flow(RImage& I, int x, int y) override {
        const image_flows::Derivatives d(I, x, y);
        return d.N(1.0) / d.D(1.0);
    }
};

// N(0) / (Ix^2 + Iy^2 + 1e-8f).
class MeanCurvatureFlow : public AbsRImageFlow {
  public:
    double flow(RImage& I, int x, int y) override {
        const image_flows::Derivatives d(I, x, y);
        return d.N(0.0) / (d.Ix * d.Ix + d.Iy * d.Iy + image_flows::kEps);
    }
};

// N(beta^2) / D(beta^2).
class GMeanCurvatureFlow : public AbsRImageFlow {
  public:
    explicit GMeanCurvatureFlow(double beta) : beta2(beta * beta) {}
    double flow(RImage& I, int x, int y) override {
        const image_flows::Derivatives d(I, x, y);
        return d.N(beta2) / d.D(beta2);
    }

  private:
    double beta2;
};

// N(1) / D(1)^1.5.
class KPeronaMalikFlow : public AbsRImageFlow {
  public:
    double flow(RImage& I, int x, int y) override {
        const image_flows::Derivatives d(I, x, y);
        return d.N(1.0) / std::pow(d.D(1.0), 1.5);
    }
};

// N(beta^2) / D(beta^2)^1.5.
class GPeronaMalikFlow : public AbsRImageFlow {
  public:
    explicit GPeronaMalikFlow(double beta) : beta2(beta * beta) {}
    double flow(RImage& I, int x, int y) override {
        const image_flows::Derivatives d(I, x, y);
        return d.N(beta2) / std::pow(d.D(beta2), 1.5);
    }

  private:
    double beta2;
};
