#pragma once

#include <cstdio>
#include <memory>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/images/ListParameters.h"

// Converts three double planes into another colour space and back; defined with the adapter
// bases that use it.
class AR3ChannelConverter;

// Root of the image operators.
//
// filter(src, dst) convention: src is read (not changed unless an operator says so); with dst
// NULL the operator allocates the result and the caller owns it; otherwise the result is
// written into dst and dst is returned. A channel count the operator does not handle returns
// dst unchanged.
//
// An operator may hold a mask as two parallel coordinate lists (maskX[i], maskY[i]), loaded
// from a mask image (pixels whose grey equals maskValue, 255 by default) or handed over by
// the caller. The operator owns the lists and its parameter list.
//
// Subclasses that override one filter overload bring the others back with
// `using AnImageOp::filter;` (and likewise for selectedFilter).
class AnImageOp {
  public:
    AnImageOp() = default;
    explicit AnImageOp(ListParameters* parameters) : params(parameters) {}
    AnImageOp(const AnImageOp&) = delete;
    AnImageOp& operator=(const AnImageOp&) = delete;

    // Collects the interior pixels (1..width-2, 1..height-2) of mask whose grey equals
    // maskValue, ordered by x then y; replaces the lists held before.
    virtual void loadMask(const AnImage& mask);
    // Releases the lists; maskCount becomes 0.
    virtual void unloadMask();
    virtual ~AnImageOp();
    virtual ListParameters* getParameters();
    // Stores the pointer; the list held before is not released (the caller may still use it).
    virtual void setParameters(ListParameters* parameters);
    virtual int getMaskValue();
    virtual void setMaskValue(int value);
    // Takes over the caller's arrays (allocated with new[]) of n coordinates; the lists held
    // before are released.
    virtual void setMask(int n, int* xs, int* ys);
    virtual AnImage* filter(AnImage* src, AnImage* dst) = 0;
    // Root form: ignores the converter.
    virtual AnImage* filter(AR3ChannelConverter* converter, AnImage* src, AnImage* dst);
    // Masked variant; the root form ignores the mask.
    virtual AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst);
    virtual AnImage* selectedFilter(AR3ChannelConverter* converter, AnImage* mask, AnImage* src,
                                    AnImage* dst);
    // Describes the operator; the root writes nothing.
    virtual void report(FILE* stream);

  protected:
    ListParameters* params = nullptr;  // owned: deleted by the destructor
    int maskValue = 255;
    int maskCount = 0;
    std::unique_ptr<int[]> maskX;  // maskCount x coordinates
    std::unique_ptr<int[]> maskY;  // maskCount y coordinates, paired with maskX
};
