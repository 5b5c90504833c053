/*
 * Allocates sample buffers that throw on failure, reads little-endian 16-bit scanner lines in
 * blocks with zeros for a short file, and turns pictures a quarter turn. The turn can also shift
 * samples left by two bits, widening 14-bit values to 16. The turns split their work into bands of
 * tile columns, with a serial loop for channel counts other than 1 and 3.
 */
#include "demo/rawscan/RawSamples.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

#include "platform/kit/KitQuarterTurn.h"
#include "platform/files/RegularFile.h"
#include "platform/parallel/RowBands.h"

RawSampleBuffer allocateRawSamples(size_t count, const char* failText) {
    RawSampleBuffer buffer = makeRawSampleBuffer(count);
    // An empty buffer from makeRawSampleBuffer becomes a RawScanError carrying the caller's text.
    if (!buffer) {
        throw RawScanError(failText);
    }
    return buffer;
}

RawSampleBuffer allocateUnfilledRawSamples(size_t count, const char* failText) {
    // The contents start unset, so this suits callers that write every sample, as turnShifted
    // does.
    RawSampleBuffer buffer = makeUnfilledRawSampleBuffer(count);
    if (!buffer) {
        throw RawScanError(failText);
    }
    return buffer;
}

// Reads `lineCount` lines of `bytesPerLine` bytes into `samples` and returns the whole lines read;
// `bytesPerLine` must be positive, since it divides 65536 below.
int32_t readRawSamples(const std::filesystem::path& path, uint16_t* samples, int32_t lineCount,
                       int32_t bytesPerLine) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularStream(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        throw RawScanError(kNbxOpenError);
    }
    // About 64 KiB per fread: 6000 bytes per line gives 10 lines per block, and a line longer than
    // 65536 bytes gives 1.
    const int32_t linesPerBlock = std::max<int32_t>(1, 65536 / bytesPerLine);
    auto* bytes = reinterpret_cast<unsigned char*>(samples);
    int32_t linesRead = 0;
    while (linesRead < lineCount) {
        const int32_t want = std::min(linesPerBlock, lineCount - linesRead);
        unsigned char* target = bytes + size_t(linesRead) * size_t(bytesPerLine);
        const size_t got = std::fread(target, 1, size_t(want) * size_t(bytesPerLine), file.get());
        // A partial line is not counted, and the first short read ends the loop.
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
    // The file's samples are little-endian, so a big-endian host swaps the bytes of the lines
    // read; the zero lines need no swap.
    if constexpr (std::endian::native == std::endian::big) {
        const size_t count = size_t(linesRead) * size_t(bytesPerLine) / 2;
        for (size_t i = 0; i < count; ++i) {
            samples[i] = static_cast<uint16_t>((samples[i] << 8) | (samples[i] >> 8));
        }
    }
    return linesRead;
}

namespace {

// Each tile of kTile source columns is turned by kitturn::turnColumns into its own output rows, so
// bands write disjoint memory and need no lock.
template <int32_t Channels>
void turn(const uint16_t* samples, uint16_t* out, int32_t width, int32_t height, int shift,
          const RawScanHooks* hooks) {
    using kitturn::kTile;
    // Each band of tile columns writes its own new rows.
    const size_t tiles = (size_t(width) + kTile - 1) / kTile;
    // Samples from one source row to the next.
    const auto stride = static_cast<std::ptrdiff_t>(width) * Channels;
    forEachBand(tiles, 1, [&](size_t begin, size_t end) {
        for (size_t tile = begin; tile < end; ++tile) {
            if (hooks != nullptr) {
                hooks->checkEscape();
            }
            // First column of this tile; the last tile ends at `width` rather than a full kTile.
            const auto c0 = static_cast<int32_t>(tile * kTile);
            kitturn::turnColumns<uint16_t, Channels>(samples, stride, Channels, out,
                                                     size_t(height) * Channels, height, c0,
                                                     std::min(width, c0 + kTile), shift);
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
        // Other channel counts turn serially with no escape check: source column c becomes new row
        // c and source row r new column height - 1 - r. With height 2, row 0, column 1 goes to row
        // 1, column 1.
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

RawSampleBuffer rotateRawSamples90(const uint16_t* samples, int32_t width, int32_t height,
                                   int32_t channels) {
    // Shift 0 keeps the samples as they are, and with no hooks there is no escape check.
    return turnShifted(samples, width, height, channels, 0, nullptr);
}

RawSampleBuffer rotateWidenRawSamples90(const uint16_t* samples, int32_t width, int32_t height,
                                        int32_t channels, const RawScanHooks& hooks) {
    // Shift 2 widens 14-bit samples to 16 bits: 16383 becomes 65532.
    return turnShifted(samples, width, height, channels, 2, &hooks);
}

void widenRawSamples14To16(uint16_t* samples, int32_t rows, size_t rowSamples,
                           const RawScanHooks& hooks) {
    // Serial, checking for escape once per row; a sample above 14 bits loses its top bits.
    for (int32_t y = 0; y < rows; ++y) {
        hooks.checkEscape();
        uint16_t* row = samples + size_t(y) * rowSamples;
        for (size_t i = 0; i < rowSamples; ++i) {
            row[i] = static_cast<uint16_t>(row[i] << 2);
        }
    }
}
