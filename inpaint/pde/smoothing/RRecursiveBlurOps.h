// Recursive blurs whose cost does not depend on the amount of smoothing: Deriche's second- and
// fourth-order Gaussian approximations of standard deviation sigma, and his exponential
// smoother k (alpha |x| + 1) exp(-alpha |x|). Rows first, then columns of the row result;
// results clamped to [0, 255]. A sigma or alpha that is not positive filters nothing: the
// result is in clamped to [0, 255]; so does a sigma too small for finite coefficients (the
// limit of a vanishing blur).
#pragma once

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/smoothing/DericheRecursion.h"

class RRecursive2dBlurOp : public AbsRImageFilter {
  public:
    explicit RRecursive2dBlurOp(double sigma);
    RImage* filter(RImage* in, RImage* out) override;
    // No masked variant: out untouched when given, else a copy of in.
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    void report(FILE* stream) override;
    virtual void computeNormalisation();
    virtual void computeCausalFilter();
    virtual void computeNonCausalFilter();

    double getNormalisation() const { return normalisation; }
    const DericheTerms& terms() const { return coefficients; }

  protected:
    struct Fourth {};
    RRecursive2dBlurOp(double sigma, Fourth);
    void computeAll();

    double sigma;
    double normalisation = 0.0;
    DericheTerms coefficients;
};

class RRecursive4dBlurOp : public RRecursive2dBlurOp {
  public:
    explicit RRecursive4dBlurOp(double sigma);
    void computeCausalFilter() override;
    void report(FILE* stream) override;
};

class RSimpleRecursive2dBlurOp : public AbsRImageFilter {
  public:
    explicit RSimpleRecursive2dBlurOp(double alpha);
    RImage* filter(RImage* in, RImage* out) override;
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    void report(FILE* stream) override;
    virtual void computeNormalisation() {}
    virtual void computeCausalFilter();
    virtual void computeNonCausalFilter() {}

  private:
    // Causal and anti-causal pass along one line of n values read by x(i) (i clamped) into y1
    // and y2. Each recursion starts settled on the line's end sample it comes from: it runs on
    // the line minus that sample from rest, and the sample times its gain is added back.
    template <class Read>
    void line(int n, Read x, double* y1, double* y2) const;

    double alpha;
    double k = 0.0;
    double decay = 0.0;
    double decay2 = 0.0;
    double causalGain = 0.0;      // what each recursion settles to on a constant line of 1
    double antiCausalGain = 0.0;
};

// Shared by the operators without a masked variant.
RImage* unfilteredSelection(RImage* in, RImage* out);
