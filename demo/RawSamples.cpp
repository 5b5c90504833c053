#include "RawSamples.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

#include "RegularFile.h"

RawSampleBuffer allocateRawSamples(size_t count, const char* failText) {
    RawSampleBuffer buffer = makeRawSampleBuffer(count);
    if (!buffer) {
        throw RawScanError(failText);
    }
    return buffer;
}

int32_t readRawSamples(const std::filesystem::path& path, uint16_t* samples, int32_t lineCount,
                       int32_t bytesPerLine) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularStream(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        throw RawScanError(kNbxOpenError);
    }
    const int32_t linesPerBlock = std::max<int32_t>(1, 65536 / bytesPerLine);
    auto* bytes = reinterpret_cast<unsigned char*>(samples);
    int32_t linesRead = 0;
    while (linesRead < lineCount) {
        const int32_t want = std::min(linesPerBlock, lineCount - linesRead);
        unsigned char* target = bytes + size_t(linesRead) * size_t(bytesPerLine);
        const size_t got = std::fread(target, 1, size_t(want) * size_t(bytesPerLine), file.get());
        const int32_t whole = static_cast<int32_t>(got / size_t(bytesPerLine));
        linesRead += whole;
        if (whole < want) {
            // A partial last line is not kept: the missing lines all stay zero.
            std::fill(target + size_t(whole) * size_t(bytesPerLine), target + got, 0);
            break;
        }
    }
    if constexpr (std::endian::native == std::endian::big) {
        const size_t count = size_t(linesRead) * size_t(bytesPerLine) / 2;
        for (size_t i = 0; i < count; ++i) {
            samples[i] = static_cast<uint16_t>((samples[i] << 8) | (samples[i] >> 8));
        }
    }
    return linesRead;
}

RawSampleBuffer rotateRawSamples90(const uint16_t* samples, int32_t width, int32_t height,
                                   int32_t channels) {
    const size_t count = size_t(width) * size_t(height) * size_t(channels);
    RawSampleBuffer turned = allocateRawSamples(count, kNbxNoMemoryTurn);
    uint16_t* out = turned.get();
    const size_t newWidth = size_t(height);
    // Tiles keep both the rows read and the columns written in cache.
    constexpr int32_t kTile = 64;
    for (int32_t r0 = 0; r0 < height; r0 += kTile) {
        const int32_t r1 = std::min(height, r0 + kTile);
        for (int32_t c0 = 0; c0 < width; c0 += kTile) {
            const int32_t c1 = std::min(width, c0 + kTile);
            for (int32_t r = r0; r < r1; ++r) {
                const uint16_t* row = samples + size_t(r) * size_t(width) * size_t(channels);
                const size_t newColumn = size_t(height - 1 - r);
                for (int32_t c = c0; c < c1; ++c) {
                    uint16_t* to = out + (size_t(c) * newWidth + newColumn) * size_t(channels);
                    const uint16_t* from = row + size_t(c) * size_t(channels);
                    std::copy(from, from + channels, to);
                }
            }
        }
    }
    return turned;
}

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
