#pragma once

#include <memory>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"

// Distinct, position-dependent pixel values so that a misplaced pixel shows up.
inline int patternGrey(int x, int y) {
    return (x * 37 + y * 11 + 1) & 0xFF;
}
inline int patternRGB(int x, int y) {
    return ((x * 37 + 1) & 0xFF) << 16 | ((y * 53 + 2) & 0xFF) << 8 | ((x * 7 + y * 13 + 3) & 0xFF);
}

inline std::unique_ptr<AnImage> patternImage(bool colour, int width, int height) {
    std::unique_ptr<AnImage> image;
    if (colour)
        image = std::make_unique<RGBImage>(width, height);
    else
        image = std::make_unique<ByteImage>(width, height);
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            image->setRGB(x, y, colour ? patternRGB(x, y) : patternGrey(x, y));
    return image;
}

// The three channels of a pixel as 0xRRGGBB (without the 0xFF top byte).
inline int colourAt(const AnImage& image, int x, int y) {
    return image.getRGB(x, y) & 0xFFFFFF;
}
