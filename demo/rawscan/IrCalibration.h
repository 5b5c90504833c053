// Film area and row levelling of infrared pictures. The holder blocks the infrared lamp (low
// samples); the film lets it through. Rows of the turned picture are positions along the
// scanner's line, so each calibration level belongs to one position of the sensor.
#pragma once

#include <cstdint>
#include <vector>

// Level below which a sample counts as holder.
inline constexpr int32_t kIrHolderLevel = 4000;

// Film area box, columns left..right and rows top..bottom inclusive, in buffer rows.
struct IrFilmBox {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// The first column from the left (and from the right) and the first row from row 0 (and from
// the last row) in which fewer than half the samples lie below kIrHolderLevel. With no such
// column, left = width and right = 0; with no such row, top = height and bottom = -1.
IrFilmBox findIrFilmBox(const uint16_t* samples, int32_t width, int32_t height);

struct IrCalibrationLevels {
    std::vector<int32_t> rowLevels;  // one level per row of the calibration picture
    int32_t meanLevel = 0;
};

// Per row y: the sum of the samples of columns box.left + width/20 .. box.right - width/20 - 1,
// divided by the whole width (not by the number of columns summed), truncated; the mean level
// is the mean of the unrounded row levels rounded to the nearest integer.
IrCalibrationLevels calculateIrCalibration(const uint16_t* samples, int32_t width, int32_t height,
                                           const IrFilmBox& box);

// sample := sample - rowLevels[y] + meanLevel, limited to 0..65535, for the rows that have a
// level; rows beyond the calibration keep their samples.
void compensateIrWithCalibration(uint16_t* samples, int32_t width, int32_t height,
                                 const IrCalibrationLevels& levels);
