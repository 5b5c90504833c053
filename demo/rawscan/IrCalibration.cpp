/*
 * Finds the film area of an infrared picture from the share of holder-level samples in each column
 * and row, then measures and evens out row brightness. findIrFilmBox gives the box that
 * calculateIrCalibration narrows by a margin, and compensateIrWithCalibration shifts each row of a
 * row-major picture by those levels.
 */
#include "demo/rawscan/IrCalibration.h"

#include <algorithm>
#include <cstddef>

namespace {

int32_t holderCountInColumn(const uint16_t* s, int32_t width, int32_t height, int32_t x) {
    int32_t count = 0;
    for (int32_t y = 0; y < height; ++y) {
        // The comparison yields 0 or 1, so the sum is the number of holder samples in column x.
        count += s[size_t(y) * size_t(width) + size_t(x)] < kIrHolderLevel;
    }
    return count;
}

int32_t holderCountInRow(const uint16_t* s, int32_t width, int32_t y) {
    const uint16_t* row = s + size_t(y) * size_t(width);
    return static_cast<int32_t>(
        std::count_if(row, row + width, [](uint16_t v) { return v < kIrHolderLevel; }));
}

}  // namespace

IrFilmBox findIrFilmBox(const uint16_t* s, int32_t width, int32_t height) {
    IrFilmBox box;
    box.left = width;
    for (int32_t x = 0; x < width; ++x) {
        // A column counts as film once fewer than half its samples are holder: with height 1000, a
        // column of 499 holder samples qualifies and one of 500 does not.
        if (holderCountInColumn(s, width, height, x) < height / 2) {
            box.left = x;
            break;
        }
    }
    box.right = 0;
    for (int32_t x = width - 1; x > 0; --x) {
        if (holderCountInColumn(s, width, height, x) < height / 2) {
            box.right = x;
            break;
        }
    }
    box.top = height;
    for (int32_t y = 0; y < height; ++y) {
        if (holderCountInRow(s, width, y) < width / 2) {
            box.top = y;
            break;
        }
    }
    box.bottom = -1;
    for (int32_t y = height - 1; y >= 0; --y) {
        if (holderCountInRow(s, width, y) < width / 2) {
            box.bottom = y;
            break;
        }
    }
    return box;
}

IrCalibrationLevels calculateIrCalibration(const uint16_t* s, int32_t width, int32_t height,
                                           const IrFilmBox& box) {
    IrCalibrationLevels result;
    result.rowLevels.assign(size_t(std::max(height, 0)), 0);
    // A margin of width/20 columns on each side keeps the holder edge out of the sums; with width
    // 4000 and box 100..3900 the columns summed are 300..3699, both ends clamped to the buffer.
    const int32_t a = std::max(box.left + width / 20, 0);
    const int32_t b = std::min(box.right - width / 20, width);
    double meanSum = 0.0;
    for (int32_t y = 0; y < height; ++y) {
        double level = 0.0;
        const uint16_t* row = s + size_t(y) * size_t(width);
        for (int32_t x = a; x < b; ++x) {
            // With width 4000 and 3400 columns summed, the level is 0.85 times the mean of those
            // columns.
            level += double(row[x]) / double(width);
        }
        result.rowLevels[size_t(y)] = static_cast<int32_t>(level);
        meanSum += level / double(height);
    }
    result.meanLevel = static_cast<int32_t>(meanSum + 0.5);
    return result;
}

void compensateIrWithCalibration(uint16_t* s, int32_t width, int32_t height,
                                 const IrCalibrationLevels& levels) {
    const int32_t rows = std::min<int32_t>(height, static_cast<int32_t>(levels.rowLevels.size()));
    for (int32_t y = 0; y < rows; ++y) {
        // Example: mean 300 and row level 280 give shift 20, so a sample of 65530 becomes 65535;
        // the sum is formed in int, so it cannot wrap before the clamp.
        const int32_t shift = levels.meanLevel - levels.rowLevels[size_t(y)];
        uint16_t* row = s + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            row[x] = static_cast<uint16_t>(std::clamp<int32_t>(row[x] + shift, 0, 65535));
        }
    }
}
