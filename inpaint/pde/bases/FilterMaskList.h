// The mask pixel list of the plane filters: the pixels a masked filter works on, either loaded
// from a mask image (the filter's own arrays, released by the next load, by unload and by the
// destructor) or installed by the caller (arrays that stay the caller's).
#pragma once

#include <memory>

#include "inpaint/model/images/AnImage.h"

class FilterMaskList {
  public:
    // Interior pixels of mask whose grey equals maskValue, in column order (x, then y).
    void load(const AnImage& mask);
    // Forgets the list; releases it when load made it.
    void unload();
    // Installs the caller's arrays without copying them.
    void install(int count, int* xs, int* ys);

    int maskValue = 1;
    int maskCount = 0;
    int* maskX = nullptr;
    int* maskY = nullptr;

  private:
    std::unique_ptr<int[]> ownX;
    std::unique_ptr<int[]> ownY;
};
