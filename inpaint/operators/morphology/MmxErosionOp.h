#pragma once

#include <cstdio>

#include "inpaint/operators/morphology/MmxMorphologicalOp.h"

// Grey-level erosion: each interior pixel gets the smallest value of the source over
// the orientation's element. One-channel byte images take the packed path when useMmx is set
// (same bytes as the plain path); colour images are filtered channel by channel.
class MmxErosionOp : public MmxMorphologicalOp {
  public:
    MmxErosionOp(OrientationType orientation, int iterations, int useMmx)
        : iterations(iterations), useMmx(useMmx), orientation(orientation) {}
    ~MmxErosionOp() override = default;

    using MmxMorphologicalOp::filter;
    // `iterations` passes (see singleFilter); dst is allocated when NULL. With one pass and
    // a NULL dst the border is 0, with two or more it is src's border; with none the result
    // is dst unchanged, or a copy of src when dst is NULL.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override { iterations = count; }
    void setStructuredElement(OrientationType element) override { orientation = element; }
    // One pass into dst (a new zero image of src's kind and size when NULL); only interior
    // pixels (1..width-2, 1..height-2) are written. src and dst must be different images.
    virtual AnImage* singleFilter(AnImage* src, AnImage* dst);

  protected:
    int iterations;
    int useMmx;
    OrientationType orientation;
};
