// Writes a double plane back into one channel of an 8-bit image, saturating: values clamp to
// 0 .. 255 and truncate toward zero; a value that is not a number keeps the source's pixel.
#pragma once

#include "AnImage.h"
#include "RImage.h"

// The byte a double plane value becomes; NaN gives `source`.
int rPlaneValueToByte(double v, int source);

// channel 0 the grey value of a one-channel image; 1, 2, 3 red, green, blue of a colour one.
// src supplies the value kept for NaN; the common size of the three is written.
void writeRPlane(AnImage& dst, const RImage& plane, int channel, const AnImage& src);
