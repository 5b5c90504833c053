// Image operators that fill the damaged pixels of an 8-bit grey or RGB image, the damaged
// pixels being those of a mask image whose grey equals the mask value (255 by default).
// They work only through selectedFilter(mask, src, dst); the unmasked filter returns none.
// Border pixels are never inpainted.
#pragma once

#include <memory>

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/operators/core/AnImageOp.h"

class RBertalmioInpainter;

class AnInpaintingOp : public AnImageOp {
  public:
    using AnImageOp::AnImageOp;
    using AnImageOp::filter;
    using AnImageOp::selectedFilter;
    // Nothing to do without a mask: returns none, touches nothing.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    // Prints "inpainting\n"; the members print nothing.
    void report(FILE* stream) override;
};

// Iterated 3x3 mean over the damaged pixels in integers: kernel 1 the eight neighbours,
// kernel 2 the diagonals weighted 5 and the edge neighbours 7; any other kernel changes
// nothing. A grey image is worked on in dst itself; an RGB image channel by channel from src.
class OliveiraInpainting : public AnInpaintingOp {
  public:
    OliveiraInpainting(int iterations, int kernel);
    // Iterations from the first entry, kernel from the second (both at index 0).
    explicit OliveiraInpainting(ListParameters* parameters);
    using AnInpaintingOp::selectedFilter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    int getIterations() const { return iterations; }
    int getKernel() const { return kernel; }

  private:
    int iterations;
    int kernel;
};

// Coarse-to-fine driver: the inner operator runs on src subsampled by 2^levels, ..., 2, 1;
// each finer level starts from the coarser result enlarged by pixel repetition at the pixels
// whose subsampled mask grey equals the subsampled image's own mask value.
class MultiResolutionInpainting : public AnInpaintingOp {
  public:
    MultiResolutionInpainting(int levels, int iterations);  // inner: OliveiraInpainting(iterations, 1)
    // Adopts inner.
    MultiResolutionInpainting(AnImageOp* inner, int levels, int iterations);
    using AnInpaintingOp::selectedFilter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    // levels < 0: none, dst untouched. Otherwise the result is copied into a given dst, which
    // is returned; with dst none a new image. Levels that would subsample the image to nothing
    // are left out.
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    // One level; a new image owned by the caller.
    virtual AnImage* stagedFilter(int level, AnImage* mask, AnImage* src, AnImage* previous);
    int getIterations() const { return iterations; }
    int getLevels() const { return levels; }

  private:
    int iterations;
    int levels;
    std::unique_ptr<AnImageOp> inner;
};

// The double-plane pass: each channel (grey, or red, green, blue) becomes a plane, runPlane
// inpaints its listed pixels, and the plane is written back saturating into dst.
class PlanePassInpainting : public AnInpaintingOp {
  public:
    using AnInpaintingOp::selectedFilter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

  protected:
    explicit PlanePassInpainting(ListParameters* parameters = nullptr)
        : AnInpaintingOp(parameters) {}
    // in holds the source plane and receives the result; work is a copy of it.
    virtual void runPlane(RImage& in, RImage& work) = 0;
    // One masked step of f from work into in, then the listed pixels of in into work.
    void listedStep(AbsRImageFilter& f, RImage& in, RImage& work);
};

// Cycles of `steps` Bertalmio steps, each cycle closed by `diffusion iterations` steps of the
// diffusion filter (by default explicit mean-curvature flow).
class BertalmioInpainting : public PlanePassInpainting {
  public:
    BertalmioInpainting(int cycles, int steps, int diffusionIterations);
    // Adopts smoothness.
    BertalmioInpainting(AbsRImageFilter* smoothness, int cycles, int steps,
                        int diffusionIterations);
    // Adopts smoothness and diffusion.
    BertalmioInpainting(AbsRImageFilter* smoothness, AbsRImageFilter* diffusion, int cycles,
                        int steps, int diffusionIterations);
    // Reads n from the first entry: n / 15 cycles of 12 steps and 3 diffusion steps.
    explicit BertalmioInpainting(ListParameters* parameters);
    ~BertalmioInpainting() override;

    int getCycles() const { return cycles; }
    int getSteps() const { return steps; }
    int getDiffusionIterations() const { return diffusionIterations; }

  protected:
    void runPlane(RImage& in, RImage& work) override;

  private:
    int cycles;
    int steps;
    int diffusionIterations;
    std::unique_ptr<RBertalmioInpainter> inpainter;
    std::unique_ptr<AbsRImageFilter> diffusion;
};

// `iterations` steps of one one-step inpainter.
class RepeatedStepInpainting : public PlanePassInpainting {
  public:
    int getIterations() const { return iterations; }
    AbsRImageFilter* getInpainter() const { return inpainter.get(); }

  protected:
    RepeatedStepInpainting(ListParameters* parameters, int iterations, AbsRImageFilter* inpainter)
        : PlanePassInpainting(parameters), iterations(iterations), inpainter(inpainter) {}
    void runPlane(RImage& in, RImage& work) override;

    int iterations;
    std::unique_ptr<AbsRImageFilter> inpainter;
};

class TVInpainting : public RepeatedStepInpainting {
  public:
    TVInpainting(int iterations, bool fast);
    explicit TVInpainting(ListParameters* parameters);
};

class CDDInpainting : public RepeatedStepInpainting {
  public:
    CDDInpainting(int iterations, bool fast);
    explicit CDDInpainting(ListParameters* parameters);
};

class EulerElasticaInpainting : public RepeatedStepInpainting {
  public:
    EulerElasticaInpainting(int iterations, bool fast);
    explicit EulerElasticaInpainting(ListParameters* parameters);
};

// Variant 1 the fast axiomatic inpainter, 2 the unnormalised one, others the regularised one.
class AxiomaticMRInpainting : public RepeatedStepInpainting {
  public:
    AxiomaticMRInpainting(int iterations, int variant);
    explicit AxiomaticMRInpainting(ListParameters* parameters);
};
