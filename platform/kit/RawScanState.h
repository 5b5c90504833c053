// The raw-scan record that every kit image carries in its information record.
//
// A raw scan keeps its 16-bit samples beside the 8-bit view the kit shows. Every copy of a kit
// image (undo snapshots, duplicates, transfers) copies this record; the sample buffers are held
// with shared ownership, so the copies see the same samples and the last holder frees them.
//
// Rows: buffer row 0 is row 0 of the kit's bottom-up bitmap (the bottom row as displayed).
// Visible sample (x, y, c) sits at 3 * (y * width + x) + c (c = 0 red, 1 green, 2 blue);
// infrared sample (x, y) at y * width + x.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A buffer of 16-bit samples shared by every image copy that refers to it.
using RawSampleBuffer = std::shared_ptr<uint16_t[]>;

// Allocates `sampleCount` zeroed samples; an empty buffer when the memory is not available.
RawSampleBuffer makeRawSampleBuffer(size_t sampleCount);
// As makeRawSampleBuffer, with the samples left unset: for a buffer that is written whole.
RawSampleBuffer makeUnfilledRawSampleBuffer(size_t sampleCount);

struct RawScanState {
    std::string fileName;     // path the image was opened from (set only by the path constructor)
    RawSampleBuffer samples;  // the 16-bit picture, row after row
    RawSampleBuffer reloadBuffer;  // visible scan only: receives the reload from the ".tmp" copy
    int32_t bufferBytes = 0;       // lineCount * bytesPerLine
    int32_t detectRadius = 0;      // scratch and dust search length in pixels
    int32_t detectThreshold = 0;   // scratch and dust contrast threshold in 8-bit units
    int32_t loadedWidth = 0;
    int32_t loadedHeight = 0;
    int32_t width = 0;  // current size of the 16-bit picture
    int32_t height = 0;
    int32_t dpi = 0;
    int32_t bitsPerSample = 0;
    std::string stemPath;             // descriptor path without its last 4 characters
    std::array<int32_t, 8> shifts{};  // red x, red y, green x, green y, blue x, blue y, ir x, ir y
    float gamma = 0.0f;
    int32_t irGain = 0;
    int32_t irOffset = 0;
    int32_t irHolderThreshold = 0;
    int32_t isInfrared = 0;
    int32_t cropLeft = 0;  // film area box, inclusive; 0 after a restart or a crop
    int32_t cropRight = 0;
    int32_t cropTop = 0;
    int32_t cropBottom = 0;
    std::vector<int32_t> irRowLevels;  // infrared calibration level per row
    int32_t irMeanLevel = 0;
    int32_t lineCount = 0;
    int32_t bytesPerLine = 0;
    std::array<std::string, 8>
        nbxLines;  // first eight lines of the ".nbx" descriptor, line ends kept
    int32_t isNegative = 0;
};
