// Fast march outward from one start pixel (the initiator) over the whole image, at the speed
// an ImagePotential gives each pixel; pixels it rules out (1e10 or more) are not entered, so
// the march grows the region of pixels similar to the start.
//
// A march needs a potential and an initiator whose four neighbours lie inside the interior
// (2 .. w - 3, 2 .. h - 3); without them filter and compute march nothing.
#pragma once

#include <memory>

#include "inpaint/operators/fmm/DistanceFMM.h"
#include "inpaint/operators/fmm/ImagePotential.h"

class SimilarPixelFMM : public DistanceFMM {
  public:
    SimilarPixelFMM();
    ~SimilarPixelFMM() override;

    using DistanceFMM::filter;
    using DistanceFMM::report;
    using DistanceFMM::selectedFilter;
    using DistanceFMM::setData;
    // Distance map of the march from the initiator into dst (a copy of src when NULL), the
    // reached region near 0. Only src's size is used.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    // Ignores the mask: filter(src, dst).
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    // The potential's speed, whatever the cell's state (1e12 while none is held).
    double getPotential(int x, int y) override;
    // A new march from the initiator over an image of the given one's size.
    void setData(AnImage* image) override;
    // The march's arrival times; with no march possible, out (or a new plane of -1.0) as it is.
    RImage* compute(RImage* out) override;
    void report() override;

    // Takes ownership; the potential held before is deleted.
    virtual void setPotential(ImagePotential* p);
    // Still owned by the operator.
    virtual ImagePotential* getPotential();
    // Also tells a potential held already: set the potential first.
    virtual void setInitiator(int x, int y);

  protected:
    // Whether a march can start: a potential and an initiator inside 2 .. w - 3, 2 .. h - 3.
    bool canMarch(int w, int h) const;

    int initiatorX = 1;
    int initiatorY = 1;
    std::unique_ptr<ImagePotential> potential;
};
