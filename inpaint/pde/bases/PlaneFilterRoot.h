// Shared body of the plane filter roots AbsRImageFilter (double planes) and AbsFImageFilter
// (float planes).
//
// filter(in, out) contract, binding for every subclass: in is only read; with out null the
// filter works into a new copy of in, which the caller owns; a given out has the size of in
// and is written and returned. Filters that honour a mask load the list from the mask at the
// start of selectedFilter and unload it before returning.
#pragma once

#include <cstdio>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/pde/bases/FilterMaskList.h"
#include "inpaint/pde/bases/RepeatFilter.h"

template <class P>
class PlaneFilterRoot {
  public:
    PlaneFilterRoot() = default;
    PlaneFilterRoot(const PlaneFilterRoot&) = delete;
    PlaneFilterRoot& operator=(const PlaneFilterRoot&) = delete;

    // Lists the interior pixels of mask whose grey equals the mask value (1 by default).
    virtual void loadMask(AnImage& mask) { list.load(mask); }
    virtual void unloadMask() { list.unload(); }
    // Releases a list that loadMask made; a list installed with setMask stays the caller's.
    virtual ~PlaneFilterRoot() = default;
    virtual int getMaskValue() { return list.maskValue; }
    virtual void setMaskValue(int value) { list.maskValue = value; }
    // Installs the caller's arrays (not copied, never released by the filter).
    virtual void setMask(int count, int* xs, int* ys) { list.install(count, xs, ys); }
    // Reference plane of the filters with a fidelity term (borrowed); no effect here.
    virtual void setI0(P*) {}
    virtual void prepare(P*) {}
    // Releases working planes kept between calls; no effect here.
    virtual void clear() {}
    virtual P* filter(P* in, P* out) = 0;
    // The root ignores the mask.
    virtual P* selectedFilter(AnImage*, P* in, P* out) { return filter(in, out); }
    // n runs of filter, each from the result of the previous one.
    virtual P* mfilter(int n, P* in, P* out) {
        return repeatFilter(n, in, out, [this](P* w, P* o) { return filter(w, o); });
    }
    virtual P* mSelectedFilter(int n, AnImage* mask, P* in, P* out) {
        return repeatFilter(n, in, out,
                            [this, mask](P* w, P* o) { return selectedFilter(mask, w, o); });
    }
    // Each concrete filter prints its one-line title; the root prints nothing.
    virtual void report(FILE*) {}

  protected:
    FilterMaskList list;
};
