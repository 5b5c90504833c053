/*
 * Implements the list-driven inpainting operators. Each selectedFilter checks that the mask fits
 * the image, loads the mask's pixel list, and lets ListScope unload it on every exit. It then
 * works plane by plane, either with the Oliveira averaging or with repeated steps of one-step
 * filters through listedStep. MultiResolutionInpainting runs an inner operator from the coarsest
 * scale to the finest, and each level's result seeds the next.
 */
#include "inpaint/pde/inpainting/InpaintingOps.h"

#include <climits>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/explicit/FlowFilters.h"
#include "inpaint/model/images/MaskFit.h"
#include "inpaint/pde/inpainting/OneStepInpainters.h"
#include "inpaint/pde/bases/PlaneBytes.h"
#include "platform/parallel/RowBands.h"

namespace {

// Unloads the operator's list when the pass ends, also on an exception.
struct ListScope {
    AnImageOp& op;
    // The unload in the destructor runs on every exit path of a pass, including an exception.
    ~ListScope() { op.unloadMask(); }
};

// The list constructors' settings. A null list gives the defaults: no iteration, and the
// second setting of the inpainting factory's operators (kernel 1, the fast inpainters,
// variant 1).
int firstInt(ListParameters* p) {
    // A null list gives 0 iterations.
    return p != nullptr ? p->primaryParameter(0).asInt() : 0;
}

int secondInt(ListParameters* p) {
    return p != nullptr ? p->secondaryParameter(0).asInt() : 1;
}

bool secondBool(ListParameters* p) {
    return p != nullptr ? p->secondaryParameter(0).asBool() : true;
}

}  // namespace

// These operators produce output only through selectedFilter.
AnImage* AnInpaintingOp::filter(AnImage*, AnImage*) {
    return nullptr;
}

void AnInpaintingOp::report(FILE* stream) {
    std::fputs("inpainting\n", stream);
}

// ---- Oliveira

OliveiraInpainting::OliveiraInpainting(int iterations, int kernel)
    : iterations(iterations), kernel(kernel) {}

OliveiraInpainting::OliveiraInpainting(ListParameters* parameters)
    : AnInpaintingOp(parameters),
      iterations(firstInt(parameters)),
      kernel(secondInt(parameters)) {}

AnImage* OliveiraInpainting::filter(AnImage*, AnImage*) {
    return nullptr;
}

void OliveiraInpainting::report(FILE*) {}

AnImage* OliveiraInpainting::selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    if (!maskFits(mask, *src)) {
        return dst;  // its pixel list would reach outside the image
    }
    std::unique_ptr<AnImage> made;
    // made owns the copy until the pass ends, and is released only after success, so the caller
    // then owns it.
    if (dst == nullptr) {
        made.reset(copyImage(*src));
        dst = made.get();
    }
    // A null mask keeps whatever list the operator already holds.
    if (mask != nullptr) {
        loadMask(*mask);
    }
    ListScope scope{*this};
    const int* xs = maskX.get();
    const int* ys = maskY.get();
    auto run = [&](AnImage& worked) {
        // Reads come from the copy of the previous iteration while writes go to worked, so every
        // listed pixel updates from the same old values.
        std::unique_ptr<AnImage> work(copyImage(worked));
        // Kernels other than 1 and 2 run no iterations, leaving the output unchanged.
        for (int it = 0; it < iterations && (kernel == 1 || kernel == 2); ++it) {
            for (int i = 0; i < maskCount; ++i) {
                const int x = xs[i], y = ys[i];
                auto v = [&](int dx, int dy) { return work->getGrey(x + dx, y + dy); };
                const int d = v(-1, -1) + v(1, -1) + v(-1, 1) + v(1, 1);
                const int e = v(0, -1) + v(-1, 0) + v(1, 0) + v(0, 1);
                // With all eight neighbours at 100, kernel 1 gives 800 >> 3 = 100, and kernel 2
                // gives (2000 + 2800) >> 4 = 300, divided by 3 = 100.
                worked.setGrey(x, y, kernel == 1 ? (d + e) >> 3 : ((5 * d + 7 * e) >> 4) / 3);
            }
            for (int i = 0; i < maskCount; ++i) {
                work->setGrey(xs[i], ys[i], worked.getGrey(xs[i], ys[i]));
            }
        }
    };
    // Images with other channel counts are returned as they came in.
    if (src->channels == 1) {
        run(*dst);
    } else if (src->channels == 3) {
        for (int c = 1; c <= 3; ++c) {
            ByteImage plane(src->width, src->height);
            plane.setChannel(src, c);
            run(plane);
            dst->setChannel(&plane, c);
        }
    }
    made.release();
    return dst;
}

// ---- multi-resolution

MultiResolutionInpainting::MultiResolutionInpainting(int levels, int iterations)
    : MultiResolutionInpainting(new OliveiraInpainting(iterations, 1), levels, iterations) {}

MultiResolutionInpainting::MultiResolutionInpainting(AnImageOp* inner, int levels, int iterations)
    : iterations(iterations), levels(levels), inner(inner) {}

AnImage* MultiResolutionInpainting::filter(AnImage*, AnImage*) {
    return nullptr;
}

void MultiResolutionInpainting::report(FILE*) {}

AnImage* MultiResolutionInpainting::selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    if (levels < 0 || !maskFits(mask, *src)) {
        // Negative levels give null, and a mask that doesn't fit gives dst untouched.
        return levels < 0 ? nullptr : dst;
    }
    // The coarsest level keeps at least one pixel in each direction.
    int top = 0;
    // Example: 640 by 480 with 10 levels stops at top 8, because 480 >> 9 is 0. The limit of 30
    // keeps the shift inside an int.
    while (top < levels && top < 30 && (src->width >> (top + 1)) >= 1 &&
           (src->height >> (top + 1)) >= 1) {
        ++top;
    }
    std::unique_ptr<AnImage> previous;
    if (mask == nullptr) {
        // Nothing to inpaint: the source unchanged, as every inpainting operator gives it.
        top = -1;
        previous.reset(src->copy());
    }
    for (int level = top; level >= 0; --level) {
        std::unique_ptr<AnImage> staged(stagedFilter(level, mask, src, previous.get()));
        // A failed level resets previous to null, so the next finer level starts from the source.
        previous.reset(staged ? staged->copy() : nullptr);
    }
    if (dst == nullptr || !previous) {
        // With no dst the caller owns the returned result; a failed run with a dst returns dst
        // unchanged.
        return dst == nullptr ? previous.release() : dst;
    }
    dst->setData(previous.get(), nullptr);
    if (dst->channels == 3 && previous->channels == 3) {
        for (int c = 1; c <= 3; ++c) {
            dst->setChannel(previous.get(), c);
        }
    }
    return dst;
}

AnImage* MultiResolutionInpainting::stagedFilter(int level, AnImage* mask, AnImage* src,
                                                 AnImage* previous) {
    // Level 3 works at one eighth of the size in each direction.
    const int f = 1 << level;
    std::unique_ptr<AnImage> small(src->scaleDown(f));
    if (!small) {
        return nullptr;
    }
    std::unique_ptr<AnImage> smallMask(mask != nullptr ? mask->scaleDown(f) : nullptr);
    if (previous != nullptr) {
        small->setData(previous, smallMask.get());
    }
    std::unique_ptr<AnImage> result(inner->selectedFilter(smallMask.get(), small.get(), nullptr));
    if (!result) {
        return nullptr;
    }
    // Every level but the finest is scaled up by 2 to seed the next one.
    return level > 0 ? result->scaleUp(2) : result->copy();
}

// ---- plane pass

AnImage* PlanePassInpainting::filter(AnImage*, AnImage*) {
    return nullptr;
}

void PlanePassInpainting::report(FILE*) {}

void PlanePassInpainting::listedStep(AbsRImageFilter& f, RImage& in, RImage& work) {
    int* xs = maskX.get();
    int* ys = maskY.get();
    f.setMask(maskCount, xs, ys);
    // The filter reads work and writes in, over the list only.
    f.selectedFilter(nullptr, &work, &in);
    // A copy per pixel: split only where the list is long enough to pay for waking the threads.
    forEachBand(static_cast<std::size_t>(maskCount), ROneStepInpainter::kCopiedBand,
                [&](std::size_t begin, std::size_t end) {
                    work.set(in, static_cast<int>(end - begin), xs + begin, ys + begin);
                });
}

AnImage* PlanePassInpainting::selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    if (!maskFits(mask, *src)) {
        return dst;  // its pixel list would reach outside the image
    }
    std::unique_ptr<AnImage> made;
    if (dst == nullptr) {
        made.reset(copyImage(*src));
        dst = made.get();
    }
    if (mask != nullptr) {
        loadMask(*mask);
    }
    ListScope scope{*this};
    if (src->channels == 1 || src->channels == 3) {
        // Channel 0 stands for the single plane of a grey image, and channels 1 to 3 for the
        // colours.
        const int first = src->channels == 1 ? 0 : 1;
        const int last = src->channels == 1 ? 0 : 3;
        for (int c = first; c <= last; ++c) {
            std::unique_ptr<RImage> in(c == 0 ? new RImage(src) : new RImage(src, c));
            std::unique_ptr<RImage> work(in->copy());
            runPlane(*in, *work);
            writePlane(*dst, *in, c, *src);
        }
    }
    made.release();
    return dst;
}

void RepeatedStepInpainting::runPlane(RImage& in, RImage& work) {
    // prepare and clear bracket the steps of one plane.
    inpainter->prepare(&in);
    for (int it = 0; it < iterations; ++it) {
        listedStep(*inpainter, in, work);
    }
    inpainter->clear();
}

// ---- Bertalmio

BertalmioInpainting::BertalmioInpainting(int cycles, int steps, int diffusionIterations)
    : cycles(cycles),
      steps(steps),
      diffusionIterations(diffusionIterations),
      inpainter(std::make_unique<RBertalmioInpainter>(0.1)),
      diffusion(std::make_unique<RMeanCurvatureFilter>(diffusionIterations, 0.2, 0.0, false)) {}

BertalmioInpainting::BertalmioInpainting(AbsRImageFilter* smoothness, int cycles, int steps,
                                         int diffusionIterations)
    : cycles(cycles),
      steps(steps),
      diffusionIterations(diffusionIterations),
      inpainter(std::make_unique<RBertalmioInpainter>(smoothness, 0.1)),
      diffusion(std::make_unique<RMeanCurvatureFilter>(diffusionIterations, 0.2, 0.0, true)) {}

BertalmioInpainting::BertalmioInpainting(AbsRImageFilter* smoothness, AbsRImageFilter* diffusion,
                                         int cycles, int steps, int diffusionIterations)
    : cycles(cycles),
      steps(steps),
      diffusionIterations(diffusionIterations),
      inpainter(std::make_unique<RBertalmioInpainter>(smoothness, 0.1)),
      diffusion(diffusion) {}

BertalmioInpainting::BertalmioInpainting(ListParameters* parameters)
    : BertalmioInpainting(firstInt(parameters) / 15, 12, 3) {
    params = parameters;
}

BertalmioInpainting::~BertalmioInpainting() = default;

// Each cycle runs the inpainting steps and then one diffusion pass.
void BertalmioInpainting::runPlane(RImage& in, RImage& work) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (int s = 0; s < steps; ++s) {
            listedStep(*inpainter, in, work);
        }
        listedStep(*diffusion, in, work);
    }
}

// ---- repeated one-step models

TVInpainting::TVInpainting(int iterations, bool fast)
    : RepeatedStepInpainting(nullptr, iterations, new RTVInpainter(0.2, fast)) {}

TVInpainting::TVInpainting(ListParameters* p)
    : RepeatedStepInpainting(p, firstInt(p),
                             new RTVInpainter(0.2, secondBool(p))) {}

namespace {

AbsRImageFilter* cddInpainter(bool fast) {
    // The fast CDD uses a step of 0.4 and the other a step of 0.2.
    return fast ? new RCDDInpainter(true, 0.4) : new RCDDInpainter(false, 0.2);
}

AbsRImageFilter* elasticaInpainter(bool fast) {
    return fast ? new REulerElasticaInpainter(true, 1.0, 0.25, 0.2, 0.0)
                : new REulerElasticaInpainter(false, 1.0, 0.2, 0.2, 0.0);
}

// Variant 1 is the fast axiomatic model, variant 2 the RF form, and any other value the plain
// model.
AbsRImageFilter* axiomaticInpainter(int variant) {
    if (variant == 1) {
        return new RAxiomaticMRInpainter(true, 1.0, 0.2, 0.2, 0.2, 0.0);
    }
    if (variant == 2) {
        return new RFAxiomaticMRInpainter(1.0, 0.25, 0.2, 0.2, 0.0);
    }
    return new RAxiomaticMRInpainter(false, 1.0, 0.25, 0.2, 0.2, 0.0);
}

}  // namespace

CDDInpainting::CDDInpainting(int iterations, bool fast)
    : RepeatedStepInpainting(nullptr, iterations, cddInpainter(fast)) {}

CDDInpainting::CDDInpainting(ListParameters* p)
    : RepeatedStepInpainting(p, firstInt(p), cddInpainter(secondBool(p))) {}

EulerElasticaInpainting::EulerElasticaInpainting(int iterations, bool fast)
    : RepeatedStepInpainting(nullptr, iterations, elasticaInpainter(fast)) {}

EulerElasticaInpainting::EulerElasticaInpainting(ListParameters* p)
    : RepeatedStepInpainting(p, firstInt(p),
                             elasticaInpainter(secondBool(p))) {}

AxiomaticMRInpainting::AxiomaticMRInpainting(int iterations, int variant)
    : RepeatedStepInpainting(nullptr, iterations, axiomaticInpainter(variant)) {}

AxiomaticMRInpainting::AxiomaticMRInpainting(ListParameters* p)
    : RepeatedStepInpainting(p, firstInt(p), axiomaticInpainter(secondInt(p))) {}
