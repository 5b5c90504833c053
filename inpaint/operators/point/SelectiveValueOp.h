#pragma once

#include "inpaint/operators/core/AnImageOp.h"

// Marks every pixel of a given grey value (one-channel sources) or colour (three-channel
// sources) with outputValue; other pixels are not written. With dst NULL the result is a new
// ByteImage of the source's size, 0 where nothing matched.
class SelectiveValueOp : public AnImageOp {
  public:
    SelectiveValueOp(int value, int output);
    SelectiveValueOp(int r, int g, int b, int output);
    ~SelectiveValueOp() override;

    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

  protected:
    int redValue;
    int greenValue;
    int blueValue;
    int outputValue;

  private:
    bool filterPlain(AnImage* src, AnImage* dst) const;
};
