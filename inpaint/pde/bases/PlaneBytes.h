// Moves pixels between images and planes for the adapters. Reading gives the float planes of
// FImage(image) and FImage(image, channel); writing (float or double planes) clamps each value to
// 0 .. 255 and truncates it toward zero, and a value that is not a number keeps the source
// image's pixel (AnImage::set keeps the low 8 bits instead, which wraps 256 to 0). Byte images
// are walked in blocks of 64 rows, so the column-major planes are read and written in runs.
#pragma once

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/images/FImage.h"
#include "inpaint/model/images/Float3CImage.h"
#include "inpaint/model/images/RImage.h"
#include "inpaint/model/images/Real3CImage.h"

// The byte a plane value becomes; NaN gives `source`.
int planeValueToByte(float v, int source);
int planeValueToByte(double v, int source);

// A new image of src's class, size and pixels (src->copy(), with a block copy for the byte and
// RGB images); the caller owns it.
AnImage* copyImage(const AnImage& src);

// channel 0 the grey value; 1, 2, 3 red, green, blue. The plane has the image's size.
void readPlane(const AnImage& src, int channel, FImage& plane);

// Red, green and blue into three planes of the image's size (a grey image: the grey three
// times).
void readPlanes(const AnImage& src, Float3CImage& planes);

// channel 0 the grey value of a one-channel image; 1, 2, 3 red, green, blue of a colour one.
void writePlane(AnImage& dst, const FImage& plane, int channel, const AnImage& src);
void writePlane(AnImage& dst, const RImage& plane, int channel, const AnImage& src);

// Three planes into red, green and blue (a one-channel dst takes the first plane).
void writePlanes(AnImage& dst, const Float3CImage& planes, const AnImage& src);
void writePlanes(AnImage& dst, const Real3CImage& planes, const AnImage& src);
