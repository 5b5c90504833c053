#pragma once

#include "inpaint/operators/core/AnImageOp.h"

// Maps a label image (one label 0..255 per pixel) to colours through a fixed 256-colour table
// (labelToColour true), or colours and grey values back to labels (labelToColour false).
class MaskMappingOp : public AnImageOp {
  public:
    explicit MaskMappingOp(bool labelToColour = true);
    ~MaskMappingOp() override;

    using AnImageOp::filter;
    // Labels to colours: new RGBImage when dst is NULL; a three-channel source is refused with
    // NULL, and a label outside 0..255 maps to black. Colours to labels: new ByteImage when dst
    // is NULL; the label is the first table entry 0..254 that matches, 255 when none does.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

    static const int lookupTable[256][3];

  protected:
    bool labelToColour;
};
