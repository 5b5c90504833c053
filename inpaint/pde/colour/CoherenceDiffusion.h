// Coherence-enhancing anisotropic diffusion (Weickert): a structure tensor from the gradient,
// a diffusion tensor from its eigen-decomposition (weak across edges, strong along flow-like
// structures), and an explicit step with the divergence of the tensor times the gradient.
// The 3 x 3 filters discretise the divergence with a 3 x 3 stencil (standard or non-negative);
// the 5 x 5 filter builds gradient and divergence from two orthogonal 3-tap convolutions.
#pragma once

#include <memory>

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/smoothing/ROrthogonalConvOp.h"

namespace coherence {

struct Tensor {
    double a, b, c;
};

// The diffusion tensor of the structure tensor (J11, J12, J22): eigenvalue alpha across the
// structure, alpha + (1 - alpha) exp(-C / D^2) along it once the eigenvalue gap D reaches
// `floor` (|D| when absFloor). The eigenvector is not normalised.
Tensor diffusionTensor(double J11, double J12, double J22, double alpha, double C, double floor,
                       bool absFloor);

// 1e-6 and 0.001 in single precision: the eigenvalue-gap floors of the 3 x 3 and 5 x 5 forms.
constexpr double kFloor33 = static_cast<double>(1e-6f);
constexpr double kFloor55 = static_cast<double>(0.001f);
// 1/255 in single precision: the scale of the masked 3 x 3 and of the 5 x 5 runs.
constexpr double kScale = static_cast<double>(1.0f / 255.0f);

}  // namespace coherence

class CoherenceEnhancementDiff : public AbsRImageFilter {
  public:
    CoherenceEnhancementDiff(int iterations, double dt, double sigma, double rho, double alpha,
                             double C);
    RImage* filter(RImage* in, RImage* out) override;
    // With no mask: out untouched, or a copy of in when none was given.
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    void prepare(RImage* p) override;
    void clear() override;

    virtual void precompute();
    // Weight of neighbour (x+i, y+j) in the stencil at (x, y).
    virtual double computeA(int x, int y, int i, int j);
    virtual void operations(RImage& out);
    virtual void operations(AnImage& mask, RImage& out);

  protected:
    double update(int x, int y);
    // Upper clamp of a step: 255 in grey levels, 1 in the scaled unit of the masked run.
    double ceiling = 255.0;
    double A(int x, int y) const { return tensorA->columns[x][y]; }
    double B(int x, int y) const { return tensorB->columns[x][y]; }
    double Cc(int x, int y) const { return tensorC->columns[x][y]; }

    RImage* I0 = nullptr;
    std::unique_ptr<RImage> work;
    int iterations;
    double dt;
    std::unique_ptr<RImage> tensorA, tensorB, tensorC;
    double sigma;
    double alpha;
    double C;
    double rho;
};

// The same with a stencil whose off-centre weights are non-negative where the tensor allows.
class NNCoherenceEnhancementDiff : public CoherenceEnhancementDiff {
  public:
    using CoherenceEnhancementDiff::CoherenceEnhancementDiff;
    double computeA(int x, int y, int i, int j) override;
};

class CoherenceEnhancementDiff55 : public AbsRImageFilter {
  public:
    CoherenceEnhancementDiff55(int iterations, double dt, double sigma, double rho, double alpha,
                               double C);
    RImage* filter(RImage* in, RImage* out) override;
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    void prepare(RImage* p) override;
    void clear() override;

    virtual void precompute();
    virtual void operations(RImage& out);
    virtual void operations(AnImage& mask, RImage& out);

  protected:
    RImage* run(const AnImage* mask, RImage* in, RImage* out);
    double step(int x, int y) const;
    void divergence();

    RImage* I0 = nullptr;
    std::unique_ptr<RImage> work;
    int iterations;
    double dt;
    std::unique_ptr<ROrthogonalConvOp> derivativeY, derivativeX;
    std::unique_ptr<RImage> gradY, gradX;
    double sigma;
    double alpha;
    double C;
    double rho;
    std::unique_ptr<RImage> fluxY, fluxX, divY, divX;
};
