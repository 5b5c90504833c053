#include "demo/rawscan/RawAlignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/files/RegularFile.h"
#include "platform/parallel/RowBands.h"

namespace {

// Rows per band of the per-pixel steps: enough work per band to outweigh handing it out.
constexpr size_t kBandRows = 16;

struct NegativeChannel {
    int32_t black;
    double gain;
};
constexpr NegativeChannel kNegative[3] = {
    {20992, 65535.0 / 34048.0}, {11264, 65535.0 / 26368.0}, {7168, 65535.0 / 18688.0}};

// Reads the `bufferBytes` bytes of the ".tmp" copy into `target`. A copy shorter than the scan
// is a damaged scan, refused: the lines it lacks would be zeros in every later result.
void reloadCopy(const RawScanState& s, uint16_t* target) {
    const std::string path = s.stemPath + ".tmp";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularStream(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        throw RawScanError(kNbxOpenError);
    }
    auto* bytes = reinterpret_cast<unsigned char*>(target);
    const size_t want = size_t(s.bufferBytes);
    const size_t got = std::fread(bytes, 1, want, file.get());
    if (got < want) {
        // Counted in the scanner lines of the description (rows of the loaded picture for a
        // record made without one).
        const size_t line = s.bytesPerLine > 0 ? size_t(s.bytesPerLine)
                                               : want / size_t(std::max(s.loadedHeight, 1));
        const size_t unit = std::max<size_t>(line, 1);
        throw RawScanError(damagedRawScanText(path, long(got / unit), long(want / unit)));
    }
}

void requirePicture(const RawScanState& s) {
    if (!s.samples || s.width <= 0 || s.height <= 0) {
        throw RawScanError("The image holds no raw scan");
    }
}

void checkPair(const RawScanState& s, const RawScanState& partner) {
    if (&partner == &s) {
        return;
    }
    if (partner.loadedWidth != s.loadedWidth || partner.loadedHeight != s.loadedHeight) {
        throw RawScanError("The infrared and visible scans differ in size (" +
                           std::to_string(s.loadedWidth) + " x " + std::to_string(s.loadedHeight) +
                           " and " + std::to_string(partner.loadedWidth) + " x " +
                           std::to_string(partner.loadedHeight) + ")");
    }
}

void shiftVisibleRow(const RawScanState& s, const uint16_t* source, int32_t y, uint16_t* out) {
    const int32_t w = s.width;
    for (int32_t c = 0; c < 3; ++c) {
        // 64 bits: a shift from the settings may be any 32-bit value.
        const int64_t sy = int64_t{y} - s.shifts[2 * size_t(c) + 1];
        const int64_t cx = s.shifts[2 * size_t(c)];
        const bool rowInside = sy >= 0 && sy < s.height;
        // Columns x whose source column x - cx lies inside the row: [begin, end).
        const int64_t begin = rowInside ? std::clamp<int64_t>(cx, 0, w) : 0;
        const int64_t end = rowInside ? std::clamp<int64_t>(int64_t{w} + cx, 0, w) : 0;
        uint16_t* to = out + size_t(c);
        for (int64_t x = 0; x < begin; ++x) {
            to[3 * size_t(x)] = 0;
        }
        if (begin < end) {
            const uint16_t* from = source + size_t(sy) * size_t(w) * 3 + size_t(c);
            for (int64_t x = begin; x < end; ++x) {
                to[3 * size_t(x)] = from[3 * size_t(x - cx)];
            }
        }
        for (int64_t x = std::max(begin, end); x < w; ++x) {
            to[3 * size_t(x)] = 0;
        }
    }
}

void scaleInfraredRow(const RawScanState& s, const uint16_t* source, int32_t y, uint16_t* out) {
    const double p = double(int64_t{y} - s.shifts[7]) * kIrVerticalScale;
    const double o = std::trunc(p);  // toward zero: -1 < p < 0 gives row 0, negative fraction
    const double f = p - o;
    const bool rowInside = o >= 0 && o < double(s.height) - 1;
    const size_t row = rowInside ? size_t(o) : 0;
    const int64_t w = s.width;
    const int64_t shift = s.shifts[6];
    // Columns x whose source column m = x - shift lies inside the row: [begin, end).
    const int64_t begin = rowInside ? std::clamp<int64_t>(shift, 0, w) : 0;
    const int64_t end = rowInside ? std::clamp<int64_t>(w + shift, 0, w) : 0;
    std::fill(out, out + begin, uint16_t{0});
    if (begin < end) {
        // Indexed from the row's start: a pointer moved back by the shift could lie before
        // the buffer.
        const uint16_t* above = source + row * size_t(w);
        const uint16_t* below = above + size_t(w);
        for (int64_t x = begin; x < end; ++x) {
            const double a = above[x - shift];
            const double b = below[x - shift];
            // A negative fraction extrapolates and may leave 0..65535: clamp before storing.
            const double v = std::trunc(a * (1.0 - f) + b * f + 0.5);
            out[x] = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
        }
    }
    std::fill(out + std::max(begin, end), out + w, uint16_t{0});
}

}  // namespace

void restartAndAlign(RawScanState& s, RawScanState& partner, const RawScanHooks& hooks) {
    checkPair(s, partner);
    uint16_t* source = s.isInfrared ? partner.reloadBuffer.get() : s.reloadBuffer.get();
    if (source == nullptr || !s.samples) {
        throw RawScanError("The scan has no reload buffer to start again from");
    }
    if (s.isInfrared && partner.bufferBytes < s.bufferBytes) {
        throw RawScanError("The infrared and visible scans differ in size");
    }
    // Read first: a damaged copy leaves the picture and its size as they were.
    reloadCopy(s, source);
    s.width = s.loadedWidth;
    s.height = s.loadedHeight;
    s.cropLeft = s.cropRight = s.cropTop = s.cropBottom = 0;
    const size_t rowSamples = size_t(s.width) * (s.isInfrared ? 1 : 3);
    forEachBand(size_t(s.height), kBandRows, [&](size_t begin, size_t end) {
        for (size_t y = begin; y < end; ++y) {
            hooks.checkEscape();
            uint16_t* out = s.samples.get() + y * rowSamples;
            if (s.isInfrared) {
                scaleInfraredRow(s, source, int32_t(y), out);
            } else {
                shiftVisibleRow(s, source, int32_t(y), out);
            }
        }
    });
}

std::vector<uint16_t> makeGammaTable(float gamma) {
    if (!std::isfinite(gamma) || gamma <= 0.0f) {
        throw RawScanError("Gamma must be a positive number, not " + std::to_string(gamma));
    }
    std::vector<uint16_t> table(65536);
    const float e = static_cast<float>(1.0 / double(gamma));
    if (e == 1.0f) {
        // The formula below would lower every sample by one at gamma 1; "No Action" must not.
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<uint16_t>(i);
        }
        return table;
    }
    const long double step = 1.5259021896696422e-05;  // the double nearest to 1/65535
    for (size_t i = 0; i < table.size(); ++i) {
        const long double v =
            65535.0L * std::pow(static_cast<long double>(i) * step, static_cast<long double>(e));
        table[i] = static_cast<uint16_t>(std::min(v, 65535.0L));
    }
    return table;
}

void applyGamma(RawScanState& s, const RawScanHooks& hooks) {
    requirePicture(s);
    if (s.isInfrared) {
        forEachBand(size_t(s.height), kBandRows, [&](size_t begin, size_t end) {
            for (size_t y = begin; y < end; ++y) {
                hooks.checkEscape();
                uint16_t* row = s.samples.get() + y * size_t(s.width);
                for (int32_t x = 0; x < s.width; ++x) {
                    const int64_t v = (int64_t{row[x]} + s.irOffset) * int64_t{s.irGain};
                    row[x] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
                }
            }
        });
        return;
    }
    const std::vector<uint16_t> table = makeGammaTable(s.gamma);
    const size_t rowSamples = size_t(s.width) * 3;
    forEachBand(size_t(s.height), kBandRows, [&](size_t begin, size_t end) {
        for (size_t y = begin; y < end; ++y) {
            hooks.checkEscape();
            uint16_t* row = s.samples.get() + y * rowSamples;
            for (size_t i = 0; i < rowSamples; ++i) {
                row[i] = table[row[i]];
            }
        }
    });
}

void neg2Pos(RawScanState& s, int32_t force) {
    if (s.isInfrared || (s.isNegative != 1 && force == 0)) {
        return;
    }
    requirePicture(s);
    const size_t width = size_t(s.width);
    forEachBand(size_t(s.height), kBandRows, [&](size_t begin, size_t end) {
        uint16_t* p = s.samples.get() + begin * width * 3;
        for (size_t i = begin * width; i < end * width; ++i) {
            for (size_t c = 0; c < 3; ++c, ++p) {
                const int32_t v = std::max(int32_t{*p} - kNegative[c].black, 0);
                const auto m = static_cast<int64_t>(double(v) * kNegative[c].gain + 0.5);
                *p = m < 65536 ? static_cast<uint16_t>(65535 - m) : 0;
            }
        }
    });
}
