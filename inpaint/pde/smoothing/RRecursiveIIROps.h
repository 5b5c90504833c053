// Recursive (Deriche) operators with one coefficient set per direction (0: along x, the row
// pass; 1: along y, the column pass): a Gaussian blur, a first and a second derivative along
// one direction smoothed along the other. Results clamped to [0, 255], so negative
// derivatives come out as 0.
#pragma once

#include <cstdio>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/pde/smoothing/DericheRecursion.h"
#include "inpaint/model/images/RImage.h"

class RRecursive4dIIROp {
  public:
    RRecursive4dIIROp(const RRecursive4dIIROp&) = delete;
    RRecursive4dIIROp& operator=(const RRecursive4dIIROp&) = delete;
    virtual void computeNormalisation(int d);
    virtual void computeCausalFilter(int d);
    virtual void computeNonCausalFilter(int d);
    virtual ~RRecursive4dIIROp() = default;
    virtual RImage* filter(RImage* in, RImage* out);
    // No masked variant: out untouched when given, else a copy of in.
    virtual RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out);
    virtual void report(FILE* stream);

    double getNormalisation() const { return normalisation; }
    const DericheTerms& terms(int d) const { return set[d]; }

  protected:
    // Only the subclasses, which give each direction its coefficient set, can be made.
    explicit RRecursive4dIIROp(double sigma) : sigma(sigma) {}
    enum class Kind { Gaussian, FirstDerivative, SecondDerivative };
    void load(int d, Kind kind);
    void computeAll();

    bool symmetric[2] = {true, true};
    double sigma;
    double normalisation = 0.0;
    DericheTerms set[2];
};

class RBlurringIIROp : public RRecursive4dIIROp {
  public:
    explicit RBlurringIIROp(double sigma);
    void report(FILE* stream) override;
};

// First derivative along `direction` (anything but 1 counts as 0).
class RGradientIIROp : public RRecursive4dIIROp {
  public:
    RGradientIIROp(int direction, double sigma);
    void computeNormalisation(int d) override;
    void report(FILE* stream) override;
    virtual void computeBlurringNormalisation(int d);
    virtual void computeGradientNormalisation(int d);

  private:
    int direction;
};

// Second derivative along `direction` (anything but 1 counts as 0).
class RGradient2_IIROp : public RRecursive4dIIROp {
  public:
    explicit RGradient2_IIROp(double sigma, int direction = 0);
    void computeNormalisation(int d) override;
    void report(FILE* stream) override;
    virtual void computeBlurringNormalisation(int d);
    virtual void computeGradient2Normalisation(int d);

  private:
    int direction;
};
