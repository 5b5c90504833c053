// Writes double planes back into images for the double-precision adapters: each value clamped
// to 0 .. 255 and truncated toward zero; a value that is not a number keeps the source image's
// pixel (AnImage::set would keep the low 8 bits instead, which wraps 256 to 0).
#pragma once

#include "AnImage.h"
#include "RImage.h"
#include "Real3CImage.h"

// The byte a plane value becomes; NaN gives `source`.
int planeValueToByte(double v, int source);

// channel 0 the grey value of a one-channel image; 1, 2, 3 red, green, blue of a colour one.
void writePlane(AnImage& dst, const RImage& plane, int channel, const AnImage& src);

// Three planes into red, green and blue (a one-channel dst takes the first plane).
void writePlanes(AnImage& dst, const Real3CImage& planes, const AnImage& src);
