// Region morphology on a labelled map: the pixels equal to one grey value (or one exact
// colour) form a region, and each pass grows or shrinks it by one pixel along the four edge
// neighbours. Only interior pixels are written; each pass reads the result of the previous
// one and never its own writes.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"

class ISimpleMorphologicalOp : public AnImageOp {
  public:
    explicit ISimpleMorphologicalOp(bool restore = false) : restoreFromSource(restore) {}

    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override = 0;
    virtual void setIterations(int count) = 0;
    // Does nothing here.
    virtual void setSource(AnImage* image);

    void setRestoreFromSource(bool on) { restoreFromSource = on; }

  protected:
    // dst (a copy of src when NULL, else given src's pixels) receives `iterations` passes of
    // write(dst, x, y) at the interior pixels where test(work, x, y) holds, work being a copy
    // of the previous pass. Channel counts other than 1 and 3 return dst as it is.
    template <class Test, class Write>
    AnImage* regionPasses(AnImage* src, AnImage* dst, int iterations, Test test, Write write);

    bool restoreFromSource;
};

// Grows the region of `value` (grey) or (red, green, blue) (colour).
class ISimpleDilatationOp : public ISimpleMorphologicalOp {
  public:
    ISimpleDilatationOp(int iterations, int value, int red, int green, int blue);

    using ISimpleMorphologicalOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    // The pixel is outside the region and an edge neighbour inside (1 <= x <= w-2, same y).
    virtual bool greyNeigbour(AnImage* image, int x, int y);
    virtual bool colorNeigbour(AnImage* image, int x, int y);

    void setValue(int v) { value = v; }
    void setColour(int r, int g, int b);

  protected:
    int iterations;
    int value;
    int red;
    int green;
    int blue;
};

// Shrinks the region: its edge pixels become 0, or the source's own values when
// restoreFromSource is set and a source is attached.
class ISimpleErosionOp : public ISimpleMorphologicalOp {
  public:
    ISimpleErosionOp(bool restoreFromSource, int iterations, int value, int red, int green,
                     int blue);

    using ISimpleMorphologicalOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    // Not owned.
    void setSource(AnImage* image) override;
    // The pixel is inside the region and an edge neighbour outside.
    virtual bool greyNeigbour(AnImage* image, int x, int y);
    virtual bool colorNeigbour(AnImage* image, int x, int y);

    void setValue(int v) { value = v; }
    void setColour(int r, int g, int b);

  protected:
    int iterations;
    int value;
    int red;
    int green;
    int blue;
    AnImage* source = nullptr;
};

// Erosion into a copy of the source, then dilation into the destination.
class ISimpleOpeningOp : public ISimpleMorphologicalOp {
  public:
    // The flag goes to the erosion; the count, value and colour to both members.
    ISimpleOpeningOp(bool restoreFromSource, int iterations, int value, int red, int green,
                     int blue);

    using ISimpleMorphologicalOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;

  protected:
    ISimpleErosionOp erosionOp;
    ISimpleDilatationOp dilatationOp;
};

// Dilation into a copy of the source, then erosion (restoring from the unfiltered source when
// its flag is set) into the destination.
class ISimpleClosingOp : public ISimpleMorphologicalOp {
  public:
    ISimpleClosingOp(bool restoreFromSource, int iterations, int value, int red, int green,
                     int blue);

    using ISimpleMorphologicalOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    // Given to the erosion.
    void setSource(AnImage* image) override;

  protected:
    ISimpleDilatationOp dilatationOp;
    ISimpleErosionOp erosionOp;
};
