// Whether a mask image can select pixels of an image or plane: none (the installed list is
// used then) or one of the same width and height. The masked filters and operators refuse any
// other mask, since its pixel list would reach outside the image.
#pragma once

#include "inpaint/model/images/AnImage.h"

template <class Image>
bool maskFits(const AnImage* mask, const Image& image) {
    return mask == nullptr || (mask->width == image.width && mask->height == image.height);
}
