// The output of the top-hat operators: t = |grey - R| per pixel, R being the opening or
// closing of the source's grey image. Without mask mode t itself is written; in mask mode the
// band lowThreshold < t < upperThreshold (exclusive, unordered bounds give an empty band)
// is marked:
//   background crackArea   inside the band        outside
//   false      false       255                    0
//   true       false       not written            0
//   false      true        painted (255, 0, 0)    not written
//   true       true        painted (255, 0, 0)    0
// Painting red into a grey image writes 255, 0, 0 to the same byte: the pixel ends at 0.
#pragma once

#include <functional>

#include "inpaint/model/images/AnImage.h"

struct TopHatBand {
    bool maskMode;
    int lowThreshold;
    int upperThreshold;
    bool background;
    bool crackArea;
};

// inner(grey, work) filters the grey image into work (a copy of it) and returns the result.
// dst NULL: a copy of src in mask mode, else a copy of the grey image; returns dst.
AnImage* topHatFilter(AnImage* src, AnImage* dst, const TopHatBand& band,
                      const std::function<AnImage*(AnImage*, AnImage*)>& inner);
