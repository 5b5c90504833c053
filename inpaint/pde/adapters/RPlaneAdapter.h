// Shared body of the double-precision operator adapters: every entry builds a fresh filter
// with the adapter's iteration count and constants, runs it once and releases it (also when
// it throws). Which entry runs which filter is the adapter's row of marks (AdapterMarks.h).
// Results are written back into bytes clamped to 0 .. 255, NaN keeping the source value.
#pragma once

#include "inpaint/pde/bases/ARColorImageFilter.h"
#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/adapters/AdapterMarks.h"
#include "inpaint/operators/core/IMultiImageOp.h"

class RPlaneAdapter : public IMultiImageOp {
  public:
    using IMultiImageOp::filter;
    using IMultiImageOp::selectedFilter;

    // One channel: greyFilter; three: scolorFilter, or fcolorFilter in colour mode 1; null when
    // the entry has no form for the image. Other channel counts: the image unchanged.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    // Three channels with a converter: the colour entry on the converted planes, written over
    // the RGB planes, converted back into dst. Otherwise as the plain forms.
    AnImage* filter(AR3ChannelConverter* converter, AnImage* src, AnImage* dst) override;
    AnImage* selectedFilter(AR3ChannelConverter* converter, AnImage* mask, AnImage* src,
                            AnImage* dst) override;
    // Writes nothing.
    void report(FILE*) override {}

    AnImage* greyFilter(AnImage* src, AnImage* dst) override;
    AnImage* greySelectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    Real3CImage* scolorFilter(Real3CImage* src, Real3CImage* dst) override;
    Real3CImage* scolorSelectedFilter(AnImage* mask, Real3CImage* src, Real3CImage* dst) override;
    Real3CImage* fcolorFilter(Real3CImage* src, Real3CImage* dst) override;
    Real3CImage* fcolorSelectedFilter(AnImage* mask, Real3CImage* src, Real3CImage* dst) override;

    int getIterations() const { return iterations; }
    bool getColourMode() const { return colourMode; }
    void setColourMode(bool coupled) { colourMode = coupled; }

    virtual const AdapterMarks& marks() const = 0;
    // The plane filter of a grey or separate-colour entry, new, owned by the caller.
    virtual AbsRImageFilter* makePlaneFilter(Entry) const { return nullptr; }
    // The coupled-colour filter of a colour entry, new, owned by the caller.
    virtual ARColorImageFilter* makeColourFilter(Entry) const { return nullptr; }
    // True: the input plane is the filter's fidelity reference (setI0) in the grey entries.
    virtual bool usesReference() const { return false; }

  protected:
    explicit RPlaneAdapter(int baseIterations) { iterations = baseIterations; }

  private:
    AnImage* runImage(AnImage* mask, AnImage* src, AnImage* dst);
    AnImage* runConverted(AR3ChannelConverter* converter, AnImage* mask, AnImage* src,
                          AnImage* dst);
    Real3CImage* colourEntry(AnImage* mask, Real3CImage* src, Real3CImage* dst);
    AnImage* grey(Entry entry, AnImage* mask, AnImage* src, AnImage* dst);
    Real3CImage* colour(Entry entry, AnImage* mask, Real3CImage* src, Real3CImage* dst);
};
