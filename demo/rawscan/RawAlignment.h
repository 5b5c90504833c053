// The "Defaults" steps of a raw scan: start again from the ".tmp" copy while shifting each
// channel into register (RestartAndAllign), gamma or infrared gain and offset (ApplyGamma), and
// negative to positive (Neg2Pos). Buffer coordinates: row 0 is the bottom row as displayed.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/rawscan/RawScanError.h"
#include "platform/kit/RawScanState.h"

// Vertical scale of the infrared picture into the visible one (115/116).
inline constexpr double kIrVerticalScale = 0.9913793103448276;

// Restores the loaded size and reloads the ".tmp" copy, then shifts: visible channel c by
// (shifts[2c], shifts[2c+1]) with zeros where the source lies outside; infrared by
// (shifts[6], shifts[7]) with the vertical scale and linear interpolation between rows. The
// infrared picture reloads into the partner's (visible) reload buffer, so it must run before the
// visible one. A visible image without partner passes itself. Refuses, before changing
// anything, a partner whose loaded size differs, and a ".tmp" copy shorter than the scan (a
// damaged scan: damagedRawScanText).
void restartAndAlign(RawScanState& state, RawScanState& partner, const RawScanHooks& hooks);

// Table of 65536 entries 65535 * (i / 65535)^(1/gamma), computed in long double and truncated;
// the identity for gamma 1. Throws for a gamma that is not a positive finite number.
std::vector<uint16_t> makeGammaTable(float gamma);

// Visible: every sample through the gamma table. Infrared: (v + irOffset) * irGain in 64-bit
// arithmetic, limited to 0..65535.
void applyGamma(RawScanState& state, const RawScanHooks& hooks);

// Per channel, v' = max(v - black, 0), m = v' * gain + 0.5 truncated, new = 65535 - m, or 0
// when m exceeds 65535. Only on a visible picture, and only when the scan is negative or
// `force` is not 0.
void neg2Pos(RawScanState& state, int32_t force);
