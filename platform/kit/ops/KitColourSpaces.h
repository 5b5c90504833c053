// Colour spaces of the kit's channel operations, in reals on the 0-255 scale: the stored
// channel values of an RGB colour and back. Spaces: 0 RGB, 1 HSL, 2 YUV (ITU-T T.871),
// 3 YIQ (FCC NTSC), 4 XYZ (IEC 61966-2-1, D65).
#pragma once

#include <array>
#include <cstdint>

namespace kitcolour {

enum Space : int32_t { kRGB = 0, kHSL = 1, kYUV = 2, kYIQ = 3, kXYZ = 4, kCMYK = 5 };

using Triple = std::array<double, 3>;

// Stored values of red, green, blue (0-255) in `space`; unrounded, unclamped.
Triple toSpace(int32_t space, const Triple& rgb);
// Red, green, blue (0-255, unrounded, unclamped) of stored values of `space`.
Triple fromSpace(int32_t space, const Triple& stored);

// sRGB transfer: a byte to linear light (0-1), and linear light to the 0-255 scale.
double srgbToLinear(double value255);
double linearToSrgb(double linear);

}  // namespace kitcolour
