/*
 * Allocates sample buffers that throw RawScanError instead of returning null, reads a file's
 * 16-bit little-endian samples line by line into a caller's buffer, and turns sample pictures a
 * quarter turn. rotateRawSamples90 and rotateWidenRawSamples90 both go through turnShifted, which
 * uses a tiled, band-parallel copy for 1 and 3 channels and a plain loop for any other count. The
 * widening steps shift each sample left by 2, so a 14-bit sample fills the 16-bit range. Where
 * hooks are given, the escape test runs once per tile column or row, and a cancel throws
 * "Cancelled".
 */
#include "RawSamples.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

#include "RegularFile.h"
#include "RowBands.h"

// Wraps makeRawSampleBuffer so that a null result becomes a RawScanError with failText; callers
// never see a null buffer.
RawSampleBuffer allocateRawSamples(size_t count, const char* failText) {
    RawSampleBuffer buffer = makeRawSampleBuffer(count);
    if (!buffer) {
        throw RawScanError(failText);
    }
    return buffer;
}

// The unfilled variant is used where every sample is written afterwards, as in turnShifted, whose
// paths write each output position once.
RawSampleBuffer allocateUnfilledRawSamples(size_t count, const char* failText) {
    RawSampleBuffer buffer = makeUnfilledRawSampleBuffer(count);
    if (!buffer) {
        throw RawScanError(failText);
    }
    return buffer;
}

// `samples` must hold lineCount * bytesPerLine bytes. Returns the number of whole lines the file
// supplied; the lines after those are zeroed.
int32_t readRawSamples(const std::filesystem::path& path, uint16_t* samples, int32_t lineCount,
                       int32_t bytesPerLine) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularStream(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        throw RawScanError(kNbxOpenError);
    }
    // Reads about 64 KiB per fread: with 6000 bytes per line that is 10 lines (60000 bytes). A
    // line longer than 65536 bytes is still read one line per call.
    const int32_t linesPerBlock = std::max<int32_t>(1, 65536 / bytesPerLine);
    auto* bytes = reinterpret_cast<unsigned char*>(samples);
    int32_t linesRead = 0;
    while (linesRead < lineCount) {
        const int32_t want = std::min(linesPerBlock, lineCount - linesRead);
        unsigned char* target = bytes + size_t(linesRead) * size_t(bytesPerLine);
        const size_t got = std::fread(target, 1, size_t(want) * size_t(bytesPerLine), file.get());
        // Only whole lines count. A short read ends the loop, and the bytes of a partial line it
        // left behind are overwritten by the zero fill below.
        const int32_t whole = static_cast<int32_t>(got / size_t(bytesPerLine));
        linesRead += whole;
        if (whole < want) {
            break;
        }
    }
    // A partial last line is not kept: the missing lines are all zero.
    if (linesRead >= 0 && lineCount > linesRead) {
        std::fill(bytes + size_t(linesRead) * size_t(bytesPerLine),
                  bytes + size_t(lineCount) * size_t(bytesPerLine), 0);
    }
    // The file's samples are little-endian, so a big-endian host swaps the bytes of the lines that
    // were read; the zeroed lines need no swap.
    if constexpr (std::endian::native == std::endian::big) {
        const size_t count = size_t(linesRead) * size_t(bytesPerLine) / 2;
        for (size_t i = 0; i < count; ++i) {
            samples[i] = static_cast<uint16_t>((samples[i] << 8) | (samples[i] >> 8));
        }
    }
    return linesRead;
}

namespace {

// One tile of the quarter turn: old rows [r0, r1), old columns [c0, c1). Each new row is
// written forward in memory while the old rows are read down a column; the tile keeps both in
// the first-level cache.
template <int32_t Channels>
void turnTile(const uint16_t* samples, uint16_t* out, int32_t width, int32_t height, int32_t r0,
              int32_t r1, int32_t c0, int32_t c1, int shift) {
    const size_t oldStride = size_t(width) * Channels;
    for (int32_t c = c0; c < c1; ++c) {
        // Old pixel (r, c) goes to new row c, new column height-1-r. Starting at old row r1-1
        // gives new column height-r1; for example, height 100 and r1 64 puts old row 63 at new
        // column 36. Walking up the old rows then moves forward along new row c.
        const uint16_t* from = samples + size_t(r1 - 1) * oldStride + size_t(c) * Channels;
        uint16_t* to = out + (size_t(c) * size_t(height) + size_t(height - r1)) * Channels;
        for (int32_t r = r1 - 1; r >= r0; --r, from -= oldStride, to += Channels) {
            for (int32_t k = 0; k < Channels; ++k) {
                // A shift of 0 copies the sample; a shift of 2 widens a 14-bit value, so 16383
                // becomes 65532.
                to[k] = static_cast<uint16_t>(from[k] << shift);
            }
        }
    }
}

template <int32_t Channels>
void turn(const uint16_t* samples, uint16_t* out, int32_t width, int32_t height, int shift,
          const RawScanHooks* hooks) {
    constexpr int32_t kTile = 64;
    // Each band of tile columns writes its own new rows.
    const size_t tiles = (size_t(width) + kTile - 1) / kTile;
    forEachBand(tiles, 1, [&](size_t begin, size_t end) {
        for (size_t tile = begin; tile < end; ++tile) {
            if (hooks != nullptr) {
                hooks->checkEscape();
            }
            const auto c0 = static_cast<int32_t>(tile * kTile);
            const int32_t c1 = std::min(width, c0 + kTile);
            for (int32_t r0 = 0; r0 < height; r0 += kTile) {
                turnTile<Channels>(samples, out, width, height, r0, std::min(height, r0 + kTile),
                                   c0, c1, shift);
            }
        }
    });
}

RawSampleBuffer turnShifted(const uint16_t* samples, int32_t width, int32_t height,
                            int32_t channels, int shift, const RawScanHooks* hooks) {
    const size_t count = size_t(width) * size_t(height) * size_t(channels);
    RawSampleBuffer turned = allocateUnfilledRawSamples(count, kNbxNoMemoryTurn);
    uint16_t* out = turned.get();
    if (channels == 1) {
        turn<1>(samples, out, width, height, shift, hooks);
    } else if (channels == 3) {
        turn<3>(samples, out, width, height, shift, hooks);
    } else {
        // Any channel count other than 1 or 3 uses this untiled, single-threaded loop, which does
        // no escape checks.
        const size_t newWidth = size_t(height);
        for (int32_t r = 0; r < height; ++r) {
            const uint16_t* row = samples + size_t(r) * size_t(width) * size_t(channels);
            const size_t newColumn = size_t(height - 1 - r);
            for (int32_t c = 0; c < width; ++c) {
                uint16_t* to = out + (size_t(c) * newWidth + newColumn) * size_t(channels);
                const uint16_t* from = row + size_t(c) * size_t(channels);
                for (int32_t k = 0; k < channels; ++k) {
                    to[k] = static_cast<uint16_t>(from[k] << shift);
                }
            }
        }
    }
    return turned;
}

}  // namespace

// Only turns the samples: no widening and no way to cancel.
RawSampleBuffer rotateRawSamples90(const uint16_t* samples, int32_t width, int32_t height,
                                   int32_t channels) {
    return turnShifted(samples, width, height, channels, 0, nullptr);
}

// Turns and widens 14-bit samples in one pass, so no separate widenRawSamples14To16 pass is needed
// over the turned copy.
RawSampleBuffer rotateWidenRawSamples90(const uint16_t* samples, int32_t width, int32_t height,
                                        int32_t channels, const RawScanHooks& hooks) {
    return turnShifted(samples, width, height, channels, 2, &hooks);
}

// Widens in place. rowSamples counts samples per row, channels included. The escape test runs
// before each row, so a cancel leaves earlier rows already widened.
void widenRawSamples14To16(uint16_t* samples, int32_t rows, size_t rowSamples,
                           const RawScanHooks& hooks) {
    for (int32_t y = 0; y < rows; ++y) {
        hooks.checkEscape();
        uint16_t* row = samples + size_t(y) * rowSamples;
        for (size_t i = 0; i < rowSamples; ++i) {
            row[i] = static_cast<uint16_t>(row[i] << 2);
        }
    }
}
