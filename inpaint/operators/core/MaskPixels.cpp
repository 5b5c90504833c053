/*
 * Builds the pixel list in two scans of the interior: the first counts pixels whose grey value
 * matches so both arrays get exact sizes, and the second fills them in that same order.
 */
#include "inpaint/operators/core/MaskPixels.h"

#include <cstddef>

MaskPixels collectMaskPixels(const AnImage& mask, int value) {
    int count = 0;
    for (int x = 1; x < mask.width - 1; x++)
        for (int y = 1; y < mask.height - 1; y++)
            if (mask.getGrey(x, y) == value)
                count++;
    MaskPixels list;
    list.xs = std::make_unique<int[]>(static_cast<std::size_t>(count));
    list.ys = std::make_unique<int[]>(static_cast<std::size_t>(count));
    for (int x = 1; x < mask.width - 1; x++)
        for (int y = 1; y < mask.height - 1; y++)
            if (mask.getGrey(x, y) == value) {
                // list.count starts at zero and ends equal to count, since both scans test the
                // same pixels.
                list.xs[static_cast<std::size_t>(list.count)] = x;
                list.ys[static_cast<std::size_t>(list.count)] = y;
                list.count++;
            }
    return list;
}
