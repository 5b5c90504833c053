#pragma once

#include <cstdio>
#include <memory>

#include "inpaint/operators/morphology/MmxMorphologicalOp.h"

// Morphological top-hat of the grey values: t = |closing - grey| (useClosing) or
// |opening - grey|. Without mask mode the output is t as a one-channel image; in mask mode the
// pixels with lowThreshold < t < upperThreshold are marked (white, or red with crackArea) and
// the others blackened when background is set (see filter).
class MmxTopHatOp : public MmxMorphologicalOp {
  public:
    // Inner operator with the diagonal element.
    MmxTopHatOp(int iterations, bool useClosing);
    MmxTopHatOp(OrientationType orientation, int iterations, bool useClosing);
    ~MmxTopHatOp() override;

    using MmxMorphologicalOp::filter;
    // dst NULL: a copy of src in mask mode, else a ByteImage of the grey values; returns dst.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    void setStructuredElement(OrientationType element) override;

    using AnImageOp::setMask;
    virtual void setMask(bool on);
    virtual void setThreshold(int low, int upper);
    virtual int getLowThreshold();
    virtual int getUpperThreshold();
    virtual void setBackground(bool on);
    virtual void setCrackArea(bool on);

  protected:
    bool useClosing;
    bool maskMode = false;
    int lowThreshold = 96;
    int upperThreshold = 164;
    bool background = false;
    bool crackArea = false;
    std::unique_ptr<MmxMorphologicalOp> innerOp;
};
