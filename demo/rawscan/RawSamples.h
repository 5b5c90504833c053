// The 16-bit sample pictures of a raw scan: reading a ".raw" file, the quarter turn from the
// scanner's line order into the picture, and the widening of 14-bit samples to 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "demo/rawscan/RawScanError.h"
#include "platform/kit/RawScanState.h"

// Zeroed buffer of `count` samples; throws `failText` when the memory is not available.
RawSampleBuffer allocateRawSamples(size_t count, const char* failText);
// As allocateRawSamples, with the samples left unset: for a buffer that is written whole.
RawSampleBuffer allocateUnfilledRawSamples(size_t count, const char* failText);

// Reads up to `lineCount` lines of `bytesPerLine` bytes (little-endian 16-bit words) into
// `samples` in file order, in blocks of whole lines of at most 64 KB (one line when a line is
// longer). Lines the file does not hold are set to zero. Returns the number
// of whole lines read. Throws "Error encountered while opening NBX file" when the file cannot
// be opened.
int32_t readRawSamples(const std::filesystem::path& path, uint16_t* samples, int32_t lineCount,
                       int32_t bytesPerLine);

// A quarter turn of a picture of `width` x `height` pixels of `channels` samples into a new
// buffer: new(column height-1-r, row c) = old(column c, row r). The new picture is `height`
// wide and `width` high. Throws "mem fail" when the new buffer cannot be allocated.
RawSampleBuffer rotateRawSamples90(const uint16_t* samples, int32_t width, int32_t height,
                                   int32_t channels);

// The quarter turn and the widening of 14-bit samples to 16 bits in one pass: the buffer
// rotateRawSamples90 gives with every sample shifted left by 2 bits. Tests the escape once per
// band of new rows.
RawSampleBuffer rotateWidenRawSamples90(const uint16_t* samples, int32_t width, int32_t height,
                                        int32_t channels, const RawScanHooks& hooks);

// Shifts every sample left by 2 bits (14 significant bits to 16), testing the escape once per
// row of `rowSamples` samples.
void widenRawSamples14To16(uint16_t* samples, int32_t rows, size_t rowSamples,
                           const RawScanHooks& hooks);
