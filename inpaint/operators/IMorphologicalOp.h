// Grey-scale morphology with a structuring element: the maximum (dilation) or minimum
// (erosion) of the image under the element's members, per channel in colour, and the
// compounds built from them.
//
// Element ownership: an erosion owns its element, a dilation only refers to it. The
// compounds give their erosion a private copy and their dilation the caller's element, which
// the caller keeps alive while the operator is in use.
#pragma once

#include <cstdio>

#include "AnImageOp.h"
#include "StructuredElement.h"

class IMorphologicalOp : public AnImageOp {
  public:
    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override = 0;
    virtual void setIterations(int count) = 0;
    virtual void setStructuredElement(StructuredElement* element) = 0;
};

class IDilatationOp : public IMorphologicalOp {
  public:
    IDilatationOp() = default;

    using IMorphologicalOp::filter;
    // `iterations` passes, each on the previous one's result; 0 or less: dst unfiltered.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    // Not owned.
    void setStructuredElement(StructuredElement* e) override;
    // One pass: the maximum over the element reflected through its origin. Without an
    // element nothing is written (dst NULL: a copy of src).
    virtual AnImage* singleFilter(AnImage* src, AnImage* dst);

  protected:
    int iterations = 1;
    StructuredElement* element = nullptr;
};

class IErosionOp : public IMorphologicalOp {
  public:
    IErosionOp() = default;
    ~IErosionOp() override;

    using IMorphologicalOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    // Takes ownership; the element held before is destroyed (given again, nothing changes).
    void setStructuredElement(StructuredElement* e) override;
    // One pass: the minimum over the element.
    virtual AnImage* singleFilter(AnImage* src, AnImage* dst);

  protected:
    int iterations = 1;
    StructuredElement* element = nullptr;
};

// Shares the element out to its two members as the top of this file says.
class IOpeningOp : public IMorphologicalOp {
  public:
    IOpeningOp() = default;
    IOpeningOp(StructuredElement* element, int iterations);

    using IMorphologicalOp::filter;
    // n erosions into a copy of src, then n dilations into dst.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    void setStructuredElement(StructuredElement* e) override;

  protected:
    IErosionOp erosionOp;
    IDilatationOp dilatationOp;
};

class IClosingOp : public IMorphologicalOp {
  public:
    IClosingOp() = default;
    IClosingOp(StructuredElement* element, int iterations);

    using IMorphologicalOp::filter;
    // n dilations into a copy of src, then n erosions into dst.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    void setStructuredElement(StructuredElement* e) override;

  protected:
    IDilatationOp dilatationOp;
    IErosionOp erosionOp;
};

// Morphological contrast: each value moves to the nearer of its erosion and dilation (ties
// keep the value).
class IMContrastOp : public IMorphologicalOp {
  public:
    IMContrastOp(StructuredElement* element, int iterations);

    using IMorphologicalOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    void setStructuredElement(StructuredElement* e) override;

  protected:
    IErosionOp erosionOp;
    IDilatationOp dilatationOp;
};
