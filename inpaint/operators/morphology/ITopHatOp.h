// Top-hat with a structuring element: how far the grey image lies from its opening (bright
// details narrower than the element) or closing (dark ones), as a grey image or as a band
// mask or marking (see TopHatOutput.h). The inner operator is owned; it shares the element
// as the compounds do, so the caller keeps the element alive while the operator is in use.
#pragma once

#include <cstdio>
#include <memory>

#include "inpaint/operators/morphology/IMorphologicalOp.h"

class ITopHatOp : public IMorphologicalOp {
  public:
    // No element yet: setStructuredElement before filter (without one, R is the grey image
    // itself and t is 0 everywhere).
    ITopHatOp(int iterations, bool useClosing);
    ITopHatOp(StructuredElement* element, int iterations, bool useClosing);
    ~ITopHatOp() override;

    using IMorphologicalOp::filter;
    using IMorphologicalOp::setMask;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    void setStructuredElement(StructuredElement* e) override;
    virtual void setMask(bool on);
    // No order check: low above upper leaves the band empty.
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
    std::unique_ptr<IMorphologicalOp> innerOp;
};
