// Operator adapters of the semi-implicit schemes, the wavelet, sharpening and recursive blurs.
// The scheme adapters hold their own iteration count n (the base count stays 1, so
// setIterations does not change how they filter) and do not use masks: their masked entries
// filter the whole image. The sharpening adapter takes its passes from the base count and
// filters only the masked pixels in its masked entries.
#pragma once

#include "inpaint/pde/adapters/RPlaneAdapter.h"

// RThomasHeatOp(n, time step).
class IThomasHeatOp : public RPlaneAdapter {
  public:
    IThomasHeatOp(int n, double timeStep) : RPlaneAdapter(1), n(n), timeStep(timeStep) {}
    const AdapterMarks& marks() const override { return marks::kScheme; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    int getSchemeIterations() const { return n; }
    double getTimeStep() const { return timeStep; }

  private:
    int n;
    double timeStep;
};

// Fields of the split Perona/Malik schemes: n, time step, contrast.
class RSplitPeronaAdapter : public RPlaneAdapter {
  public:
    RSplitPeronaAdapter(int n, double timeStep, double contrast)
        : RPlaneAdapter(1), n(n), timeStep(timeStep), contrast(contrast) {}
    const AdapterMarks& marks() const override { return marks::kScheme; }
    int getSchemeIterations() const { return n; }
    double getTimeStep() const { return timeStep; }
    double getContrast() const { return contrast; }

  protected:
    int n;
    double timeStep;
    double contrast;
};

// RThomasPeronaOp(n, time step, contrast): the sequential LOD scheme.
class IThomasPeronaOp : public RSplitPeronaAdapter {
  public:
    using RSplitPeronaAdapter::RSplitPeronaAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// RStrangPeronaOp(n, time step, contrast).
class IStrangPeronaOp : public RSplitPeronaAdapter {
  public:
    using RSplitPeronaAdapter::RSplitPeronaAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// RAfiPeronaOp(n, time step, contrast).
class IAfiPeronaOp : public RSplitPeronaAdapter {
  public:
    using RSplitPeronaAdapter::RSplitPeronaAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// By variant: 0 RAosPeronaOp, 1 RAosPerona1Op, 2 RAosPerona2Op, any other RAosPeronaOp; each
// (n, time step, contrast, sigma, flag).
class IAosPeronaOp : public RPlaneAdapter {
  public:
    IAosPeronaOp(int variant, int n, double timeStep, double contrast, double sigma, bool flag)
        : RPlaneAdapter(1),
          variant(variant),
          n(n),
          timeStep(timeStep),
          contrast(contrast),
          sigma(sigma),
          flag(flag) {}
    const AdapterMarks& marks() const override { return marks::kScheme; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    int getVariant() const { return variant; }
    int getSchemeIterations() const { return n; }
    double getTimeStep() const { return timeStep; }
    double getContrast() const { return contrast; }
    double getSigma() const { return sigma; }
    bool getFlag() const { return flag; }

  private:
    int variant;
    int n;
    double timeStep;
    double contrast;
    double sigma;
    bool flag;
};

// RAosRofOp(n, time step, sigma, flag).
class IAosRofOp : public RPlaneAdapter {
  public:
    IAosRofOp(int n, double timeStep, double sigma, bool flag)
        : RPlaneAdapter(1), n(n), timeStep(timeStep), sigma(sigma), flag(flag) {}
    const AdapterMarks& marks() const override { return marks::kScheme; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    int getSchemeIterations() const { return n; }
    double getTimeStep() const { return timeStep; }
    double getSigma() const { return sigma; }
    bool getFlag() const { return flag; }

  private:
    int n;
    double timeStep;
    double sigma;
    bool flag;
};

// Fields of the AOS schemes with fidelity toward the input plane (their reference): n, time
// step, weight (fidelity or contrast), sigma, flag.
class RFidelityAosAdapter : public RPlaneAdapter {
  public:
    RFidelityAosAdapter(int n, double timeStep, double weight, double sigma, bool flag)
        : RPlaneAdapter(1), n(n), timeStep(timeStep), weight(weight), sigma(sigma), flag(flag) {}
    const AdapterMarks& marks() const override { return marks::kScheme; }
    bool usesReference() const override { return true; }
    int getSchemeIterations() const { return n; }
    double getTimeStep() const { return timeStep; }
    double getSigma() const { return sigma; }
    bool getFlag() const { return flag; }

  protected:
    int n;
    double timeStep;
    double weight;
    double sigma;
    bool flag;
};

// RAosTvOp(n, time step, fidelity weight, sigma, flag).
class IAosTvOp : public RFidelityAosAdapter {
  public:
    using RFidelityAosAdapter::RFidelityAosAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    double getFidelity() const { return weight; }
};

// RPyramidalAosOp(n, n, time step, contrast as the fidelity weight, sigma): n iterations on
// every level (the flag is not used).
class IAosPyramidOp : public RFidelityAosAdapter {
  public:
    using RFidelityAosAdapter::RFidelityAosAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    double getContrast() const { return weight; }
};

// RRedBlackWvltOp(forward only, levels), or with thresholding (forward only, levels, hard
// threshold, threshold). scolorFilter returns a new image.
class IRedBlackWvltOp : public RPlaneAdapter {
  public:
    IRedBlackWvltOp(bool forwardOnly, int levels, bool thresholding, bool hardThreshold,
                    double threshold)
        : RPlaneAdapter(1),
          forwardOnly(forwardOnly),
          levels(levels),
          thresholding(thresholding),
          hardThreshold(hardThreshold),
          threshold(threshold) {}
    const AdapterMarks& marks() const override { return marks::kSchemeNew; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;

  private:
    bool forwardOnly;
    int levels;
    bool thresholding;
    bool hardThreshold;
    double threshold;
};

// RSharpenOp with the base iteration count as passes: type 2 mode 2 with strength alpha, any
// other type mode 1 with strength 0.1.
class ISharpenOp : public RPlaneAdapter {
  public:
    explicit ISharpenOp(int iterations, int type = 1, double alpha = 0.1)
        : RPlaneAdapter(iterations), type(type), alpha(alpha) {}
    const AdapterMarks& marks() const override { return marks::kScolorMasked; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    void setType(int t) { type = t; }
    void setAlpha(double a) { alpha = a; }

  private:
    int type;
    double alpha;
};

// Order 2: RSimpleRecursive2dBlurOp(sigma); any other order RRecursive4dBlurOp(sigma).
class IRecursiveBlurOp : public RPlaneAdapter {
  public:
    IRecursiveBlurOp(int order, double sigma) : RPlaneAdapter(1), order(order), sigma(sigma) {}
    const AdapterMarks& marks() const override { return marks::kScheme; }
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    void setSigma(double s) { sigma = s; }

  private:
    int order;
    double sigma;
};
