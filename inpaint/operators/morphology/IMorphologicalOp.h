// Grey-scale morphology with a structuring element: the maximum (dilation) or minimum
// (erosion) of the image under the element's members, per channel in colour, and the
// compounds built from them.
//
// Element ownership: an erosion owns its element, a dilation only refers to it. The
// compounds give their erosion a private copy and their dilation the caller's element, which
// the caller keeps alive while the operator is in use.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/model/elements/StructuredElement.h"

class IMorphologicalOp : public AnImageOp {
  public:
    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override = 0;
    virtual void setIterations(int count) = 0;
    virtual void setStructuredElement(StructuredElement* element) = 0;
};

// What dilation and erosion share: `iterations` passes of singleFilter, each on the
// previous one's result. They differ in the extremum and in who owns the element.
class IElementPassOp : public IMorphologicalOp {
  public:
    using IMorphologicalOp::filter;
    // `iterations` passes, each on the previous one's result; 0 or less: dst unfiltered.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    // One pass: the maximum over the element reflected through its origin (dilation) or the
    // minimum over the element (erosion). Without an element nothing is written (dst NULL: a
    // copy of src).
    virtual AnImage* singleFilter(AnImage* src, AnImage* dst);

  protected:
    explicit IElementPassOp(bool maximum) : maximum(maximum) {}

    int iterations = 1;
    StructuredElement* element = nullptr;

  private:
    bool maximum;
};

class IDilatationOp : public IElementPassOp {
  public:
    IDilatationOp() : IElementPassOp(true) {}

    // Not owned.
    void setStructuredElement(StructuredElement* e) override;
};

class IErosionOp : public IElementPassOp {
  public:
    IErosionOp() : IElementPassOp(false) {}
    ~IErosionOp() override;

    // Takes ownership; the element held before is destroyed (given again, nothing changes).
    void setStructuredElement(StructuredElement* e) override;
};

// The compounds: an erosion and a dilation sharing the element as the top of this file says,
// with the same iteration count.
class IErosionDilationOp : public IMorphologicalOp {
  public:
    using IMorphologicalOp::filter;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    void setStructuredElement(StructuredElement* e) override;

  protected:
    IErosionDilationOp() = default;
    IErosionDilationOp(StructuredElement* element, int iterations);

    IErosionOp erosionOp;
    IDilatationOp dilatationOp;
};

class IOpeningOp : public IErosionDilationOp {
  public:
    IOpeningOp() = default;
    IOpeningOp(StructuredElement* element, int iterations)
        : IErosionDilationOp(element, iterations) {}

    using IMorphologicalOp::filter;
    // n erosions into a copy of src, then n dilations into dst.
    AnImage* filter(AnImage* src, AnImage* dst) override;
};

class IClosingOp : public IErosionDilationOp {
  public:
    IClosingOp() = default;
    IClosingOp(StructuredElement* element, int iterations)
        : IErosionDilationOp(element, iterations) {}

    using IMorphologicalOp::filter;
    // n dilations into a copy of src, then n erosions into dst.
    AnImage* filter(AnImage* src, AnImage* dst) override;
};

// Morphological contrast: each value moves to the nearer of its erosion and dilation (ties
// keep the value).
class IMContrastOp : public IErosionDilationOp {
  public:
    IMContrastOp(StructuredElement* element, int iterations)
        : IErosionDilationOp(element, iterations) {}

    using IMorphologicalOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
};
