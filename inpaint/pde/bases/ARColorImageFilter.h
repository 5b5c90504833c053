// Root of the coupled colour filters, whose updates couple the three channels of a
// Real3CImage. Same mask list and repetition as the plane roots; no setMask, setI0, prepare
// or clear.
#pragma once

#include <cstdio>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/pde/bases/FilterMaskList.h"
#include "inpaint/model/images/Real3CImage.h"
#include "inpaint/pde/bases/RepeatFilter.h"

class ARColorImageFilter {
  public:
    ARColorImageFilter() = default;
    ARColorImageFilter(const ARColorImageFilter&) = delete;
    ARColorImageFilter& operator=(const ARColorImageFilter&) = delete;

    virtual void loadMask(AnImage& mask) { list.load(mask); }
    virtual void unloadMask() { list.unload(); }
    virtual ~ARColorImageFilter() = default;
    virtual int getMaskValue() { return list.maskValue; }
    virtual void setMaskValue(int value) { list.maskValue = value; }
    virtual Real3CImage* filter(Real3CImage* in, Real3CImage* out) = 0;
    virtual Real3CImage* selectedFilter(AnImage*, Real3CImage* in, Real3CImage* out) {
        return filter(in, out);
    }
    virtual Real3CImage* mfilter(int n, Real3CImage* in, Real3CImage* out) {
        return repeatFilter(n, in, out, [this](auto* w, auto* o) { return filter(w, o); });
    }
    virtual Real3CImage* mSelectedFilter(int n, AnImage* mask, Real3CImage* in, Real3CImage* out) {
        return repeatFilter(n, in, out,
                            [this, mask](auto* w, auto* o) { return selectedFilter(mask, w, o); });
    }
    virtual void report(FILE*) {}

  protected:
    FilterMaskList list;
};
