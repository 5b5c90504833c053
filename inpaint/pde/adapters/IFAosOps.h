// The single-precision AOS adapters that the restoration factory builds.
#pragma once

#include "inpaint/pde/adapters/IFAosAdapter.h"

// Perona/Malik AOS: variant 0 FAosPeronaOp, 1 F4AosPerona1Op (four lanes), 2 FAosPerona2Op,
// 3 and any other FAosPerona1Op; each (n, time step, contrast, sigma, flag).
class IFAosPeronaOp : public IFAosAdapter {
  public:
    IFAosPeronaOp(int variant, int n, float timeStep, float contrast, float sigma, bool flag)
        : variant(variant),
          n(n),
          timeStep(timeStep),
          contrast(contrast),
          sigma(sigma),
          flag(flag) {}
    AbsFImageFilter* makeFilter() const override;

    int getVariant() const { return variant; }
    int getSchemeIterations() const { return n; }
    float getTimeStep() const { return timeStep; }
    float getContrast() const { return contrast; }
    float getSigma() const { return sigma; }

  private:
    int variant;
    int n;
    float timeStep;
    float contrast;
    float sigma;
    bool flag;
};

// Rudin/Osher/Fatemi AOS: FAosRofOp(n, time step, sigma, flag).
class IFAosRofOp : public IFAosAdapter {
  public:
    IFAosRofOp(int n, float timeStep, float sigma, bool flag)
        : n(n), timeStep(timeStep), sigma(sigma), flag(flag) {}
    AbsFImageFilter* makeFilter() const override;

    int getSchemeIterations() const { return n; }
    float getTimeStep() const { return timeStep; }
    float getSigma() const { return sigma; }

  private:
    int n;
    float timeStep;
    float sigma;
    bool flag;
};

// TV AOS with fidelity toward the input: FAosTvOp(n, time step, fidelity, sigma, flag), the
// doubles converted to float.
class IFAosTvOp : public IFAosAdapter {
  public:
    IFAosTvOp(int n, double timeStep, double fidelity, double sigma, bool flag)
        : n(n), timeStep(timeStep), fidelity(fidelity), sigma(sigma), flag(flag) {}
    AbsFImageFilter* makeFilter() const override;

    int getSchemeIterations() const { return n; }
    double getTimeStep() const { return timeStep; }
    double getFidelity() const { return fidelity; }
    double getSigma() const { return sigma; }

  private:
    int n;
    double timeStep;
    double fidelity;
    double sigma;
    bool flag;
};
