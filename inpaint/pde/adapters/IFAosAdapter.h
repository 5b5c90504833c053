// Shared body of the single-precision AOS adapters IFAosPeronaOp, IFAosRofOp and IFAosTvOp:
// every entry builds a fresh filter with the adapter's own iteration count and parameters,
// runs it on the image's planes (each colour channel apart, whatever the colour mode) and
// writes the result back with PlaneBytes (clamped, NaN keeps the source). The base
// iteration count (setIterations) does not change how they filter; masks are not used.
#pragma once

#include <memory>

#include "inpaint/pde/bases/AbsFImageFilter.h"
#include "inpaint/operators/core/IFMultiImageOp.h"

class IFAosAdapter : public IFMultiImageOp {
  public:
    using IFMultiImageOp::filter;
    using IFMultiImageOp::selectedFilter;

    AnImage* filter(AnImage* src, AnImage* dst) override;
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    // Writes nothing.
    void report(FILE*) override {}

    AnImage* greyFilter(AnImage* src, AnImage* dst) override;
    AnImage* greySelectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    Float3CImage* scolorFilter(Float3CImage* src, Float3CImage* dst) override;
    Float3CImage* scolorSelectedFilter(AnImage* mask, Float3CImage* src,
                                       Float3CImage* dst) override;
    Float3CImage* fcolorFilter(Float3CImage* src, Float3CImage* dst) override;
    Float3CImage* fcolorSelectedFilter(AnImage* mask, Float3CImage* src,
                                       Float3CImage* dst) override;

    // The filter of this adapter's model, new, owned by the caller.
    virtual AbsFImageFilter* makeFilter() const = 0;

  private:
    AnImage* colour(AnImage* src, AnImage* dst);
};
