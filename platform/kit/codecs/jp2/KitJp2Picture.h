// Decoded JPEG-2000 components into the kit's picture: 8-bit grey or 24-bit colour, and an alpha
// plane for 2 or 4 components; components of up to 16 bits scaled to 8, signed ones offset to
// unsigned, subsampled ones repeated, sYCC converted to RGB.
#pragma once

#include <cstdint>

#include <openjpeg.h>

#include "platform/kit/KitImage.h"

namespace jp2 {

// Makes the picture for the components of `header` (its size and component count).
bool createPicture(KitImage& image, const opj_image_t* header);

// Copies the whole decoded picture `img` (the library's 32-bit planes) into the picture made by
// createPicture.
bool storePicture(KitImage& image, const opj_image_t* img);

// Copies one decoded tile of the picture's area [x0, x1) x [y0, y1) (from the picture's origin)
// into the picture made by createPicture: unsubsampled components, their planes one after the
// other in `planes`, samples of 1 or 2 bytes by precision as the library writes a tile. Without
// planes every sample is 0, as the library leaves a tile the codestream lacks.
void storeTile(KitImage& image, const opj_image_t* header, const uint8_t* planes, uint32_t x0,
               uint32_t y0, uint32_t x1, uint32_t y1);

}  // namespace jp2
