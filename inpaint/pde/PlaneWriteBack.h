// Writes float planes back into an image for the single-precision adapters: each value is
// clamped to 0 .. 255 and truncated toward zero; a value that is not a number keeps the
// source image's pixel. (AnImage::set keeps the low 8 bits instead, which wraps 256 to 0.)
#pragma once

#include "AnImage.h"
#include "FImage.h"
#include "Float3CImage.h"

// The byte a plane value becomes; NaN gives `source`.
int planeValueToByte(float v, int source);

// channel 0 the grey value of a one-channel image; 1, 2, 3 red, green, blue of a colour one.
void writePlane(AnImage& dst, const FImage& plane, int channel, const AnImage& src);

// Three planes into red, green and blue (a one-channel dst takes the first plane).
void writePlanes(AnImage& dst, const Float3CImage& planes, const AnImage& src);
