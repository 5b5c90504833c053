// Inpainting of the pixels that scratch and dust detection painted pure red in the visible
// picture, by fast-marching transport on an 8-bit copy; only the filled pixels go back into
// the 16-bit samples.
#pragma once

#include <cstdint>

#include "platform/kit/RawScanState.h"

// A visible pixel marked as defect: high bytes (255, 0, 0).
inline bool rawScanPixelIsMarked(const uint16_t* rgb) {
    return rgb[0] >= 65280 && rgb[1] <= 255 && rgb[2] <= 255;
}

// Fills every marked pixel of a visible record from its surroundings; each filled channel is
// the 8-bit result times 256. Other pixels keep their 16-bit values. Returns the number of
// pixels filled; an infrared record is left alone.
int64_t inpaintRawScan(RawScanState& state);
