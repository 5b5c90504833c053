// Palettes the kit uses when a bit-depth reduction is given none.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit/KitImage.h"

namespace kitops {

// A grey ramp of 2^bits levels.
std::vector<KitRGBQuad> greyRamp(uint32_t bits);
// 1 bit: black and white; 4 bits: the 16 classic VGA colours; 8 bits: the 6 x 6 x 6 cube
// (index 36 r + 6 g + b) followed by 40 greys.
std::vector<KitRGBQuad> standardPalette(uint32_t bits);

}  // namespace kitops
