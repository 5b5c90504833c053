/*
 * Keeps the filter's pixel list in one of two states: load moves in freshly collected arrays and
 * releases any it held, while install and unload drop owned arrays before pointing elsewhere.
 */
#include "inpaint/pde/bases/FilterMaskList.h"

#include "inpaint/operators/core/MaskPixels.h"

void FilterMaskList::load(const AnImage& mask) {
    MaskPixels list = collectMaskPixels(mask, maskValue);
    ownX = std::move(list.xs);
    ownY = std::move(list.ys);
    maskX = ownX.get();
    maskY = ownY.get();
    maskCount = list.count;
}

void FilterMaskList::unload() {
    ownX.reset();
    ownY.reset();
    maskX = nullptr;
    maskY = nullptr;
    maskCount = 0;
}

void FilterMaskList::install(int count, int* xs, int* ys) {
    ownX.reset();
    ownY.reset();
    maskX = xs;
    maskY = ys;
    maskCount = count;
}
