// One explicit time step of an inpainting PDE at the pixels of the mask list, nowhere else.
// Used only through selectedFilter: out (a copy of in when none is given) receives the new
// values of the listed pixels, each computed from in alone (Jacobi order). No value is clamped.
// Because no listed pixel reads another's new value, the list is cut into ranges that the
// worker threads step at once; the result does not depend on the number of threads.
#pragma once

#include <cstddef>
#include <memory>

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "platform/parallel/RowBands.h"

// The step driver of the six inpainters: loads the list when a mask is given, runs the
// per-step set-up, writes the listed pixels of out and unloads the list again.
class ROneStepInpainter : public AbsRImageFilter {
  public:
    // An inpainter has no unmasked mode: returns none, touches nothing.
    RImage* filter(RImage* in, RImage* out) override;
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;

    // Listed pixels per range of a split. Handing ranges to the worker threads costs 20-120 us
    // a call with eight threads on a busy machine, so a range must carry about a millisecond of
    // work: a step costs 80-200 ns a pixel, the per-step set-up about a fifth of that, and the
    // copy of the new values back a few ns. Shorter lists run on the calling thread.
    static constexpr std::size_t kListedBand = 8192;
    static constexpr std::size_t kPreparedBand = 4 * kListedBand;
    static constexpr std::size_t kCopiedBand = 32 * kListedBand;

  protected:
    virtual void beginStep(RImage& in) = 0;
    virtual void endStep() {}
    // The new value at a listed pixel; called on several threads at once for distinct pixels.
    virtual double stepValue(RImage& in, int x, int y) = 0;
    // Calls f(x, y) once for every listed pixel, ranges of at least minBand listed pixels on
    // the worker threads.
    template <typename F>
    void forEachListed(std::size_t minBand, const F& f) {
        const int* xs = list.maskX;
        const int* ys = list.maskY;
        forEachBand(static_cast<std::size_t>(list.maskCount), minBand,
                    [&](std::size_t begin, std::size_t end) {
                        for (std::size_t i = begin; i < end; ++i) {
                            f(xs[i], ys[i]);
                        }
                    });
    }
};

// Inpainters in flux form: a flux at the four half-points around a listed pixel, whose
// divergence drives the step, and two auxiliary planes of the size of the planes they step on.
class RFluxInpainter : public ROneStepInpainter {
  public:
    // Two planes of p's size, all 0.
    void prepare(RImage* p) override;
    void clear() override;

  protected:
    // Prepares by itself when the planes are missing or of another size than in.
    void ensurePrepared(RImage& in);
    // The flux at the half-point between (x, y) and (x + dx, y + dy).
    virtual double halfPointFlux(int x, int y, int dx, int dy) = 0;
    // flux(1, 0) - flux(-1, 0) + flux(0, 1) - flux(0, -1).
    double fluxDivergence(int x, int y);

    std::unique_ptr<RImage> P1;
    std::unique_ptr<RImage> P2;
};

class RBertalmioInpainter : public ROneStepInpainter {
  public:
    explicit RBertalmioInpainter(double dt);  // smoothness: a new RLaplacianOp
    // Adopts smoothness; it is released with the inpainter.
    RBertalmioInpainter(AbsRImageFilter* smoothness, double dt);
    ~RBertalmioInpainter() override;
    void report(FILE* stream) override;

  protected:
    void beginStep(RImage& in) override;
    void endStep() override;
    double stepValue(RImage& in, int x, int y) override;

  private:
    double dt;
    std::unique_ptr<AbsRImageFilter> smoothness;
    std::unique_ptr<RImage> L;     // the smoothness plane of the step
    std::unique_ptr<RImage> kept;  // the same for stencil operators, kept between steps
};

class RTVInpainter : public ROneStepInpainter {
  public:
    RTVInpainter(double dt, bool fast);
    void report(FILE* stream) override;
    // Regularised increment without dt.
    double operation(int x, int y);
    // Level-set increment N / (Ix^2 + Iy^2 + eps) without dt.
    double fastOperation(int x, int y);

  protected:
    void beginStep(RImage& in) override;
    double stepValue(RImage& in, int x, int y) override;

  private:
    double dt;
    RImage* I0 = nullptr;
    RImage* work = nullptr;
    bool fast;
};

class RCDDInpainter : public RFluxInpainter {
  public:
    RCDDInpainter(bool fast, double dt);
    void report(FILE* stream) override;
    // The unit normal at the listed pixels into the normal planes.
    void precompute();
    void computeGradient(int x, int y, int dx, int dy);
    void computeCurvature(int x, int y, int dx, int dy);
    double g(double k);
    double getJ(int x, int y, int dx, int dy);

  protected:
    void beginStep(RImage& in) override;
    double stepValue(RImage& in, int x, int y) override;
    double halfPointFlux(int x, int y, int dx, int dy) override { return getJ(x, y, dx, dy); }

  private:
    bool fast;
    double dt;
    RImage* I0 = nullptr;
    RImage* work = nullptr;
    // Terms of the half-point being worked, one set per thread (steps run on several).
    static thread_local double px, py, k, ix, iy, norm, nx, ny;
};

class REulerElasticaInpainter : public RFluxInpainter {
  public:
    // `extra` has no effect.
    REulerElasticaInpainter(bool fast, double dt, double a, double b, double extra);
    void report(FILE* stream) override;
    void precompute();
    void computeGradient(int x, int y, int dx, int dy);
    void computeCurvature(int x, int y, int dx, int dy);
    double getV(int x, int y, int dx, int dy);
    double operation(int x, int y);

  protected:
    void beginStep(RImage& in) override;
    double stepValue(RImage& in, int x, int y) override;
    double halfPointFlux(int x, int y, int dx, int dy) override { return getV(x, y, dx, dy); }

  private:
    bool fast;
    double a, b, dt;
    RImage* I0 = nullptr;
    RImage* work = nullptr;
    // Terms of the half-point being worked, one set per thread (steps run on several).
    static thread_local double ix, iy, norm, nx, ny, Dx, Dy, kh;
};

class RAxiomaticMRInpainter : public RFluxInpainter {
  public:
    // `extra` has no effect.
    RAxiomaticMRInpainter(bool fast, double dt, double a, double b, double c, double extra);
    void report(FILE* stream) override;
    // Gradient norm and curvature at the listed pixels; the image is not read.
    virtual void precompute(AnImage* unused);
    virtual void computeGradient(int x, int y, int dx, int dy);
    virtual void computeCurvature(int x, int y, int dx, int dy);
    virtual double getV(int x, int y, int dx, int dy);
    virtual double divergentV(int x, int y);
    virtual double operation(int x, int y);

  protected:
    void beginStep(RImage& in) override;
    double stepValue(RImage& in, int x, int y) override;
    double halfPointFlux(int x, int y, int dx, int dy) override { return getV(x, y, dx, dy); }

    bool fast;
    double a, b, c, dt;
    RImage* I0 = nullptr;
    RImage* work = nullptr;
    // Terms of the half-point being worked, one set per thread (steps run on several).
    static thread_local double ix, iy, norm, nx, ny, Dx, Dy, kh;
};

// The axiomatic flux without normalising the gradient; ignores the fast flag.
class RFAxiomaticMRInpainter : public RAxiomaticMRInpainter {
  public:
    RFAxiomaticMRInpainter(double dt, double a, double b, double c, double extra);
    void report(FILE* stream) override;
    void computeGradient(int x, int y, int dx, int dy) override;
    double getV(int x, int y, int dx, int dy) override;
    double operation(int x, int y) override;
};
