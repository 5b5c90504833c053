// Histograms of KitImage and the operations that reshape them: stretch, normalise, equalise.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

using Counts = std::array<uint64_t, 256>;
using Table = std::array<uint8_t, 256>;

// Counts of every level per channel, filled by countAll; total is width times height and is the
// pixel count that HistogramNormalize and HistogramEqualize work from.
struct ChannelCounts {
    Counts red{}, green{}, blue{}, grey{};
    uint64_t total = 0;
};

ChannelCounts countAll(const KitImage& image) {
    ChannelCounts c;
    // Grey counts use the same kitops::greyLevel as Histogram, so grey histograms and
    // HistogramStretch method 2 agree on a pixel's level.
    kitops::forEachColor(image, false, [&](uint8_t r, uint8_t g, uint8_t b) {
        ++c.red[r];
        ++c.green[g];
        ++c.blue[b];
        ++c.grey[kitops::greyLevel(r, g, b)];
    });
    c.total = static_cast<uint64_t>(image.GetWidth()) * image.GetHeight();
    return c;
}

// Lowest and highest level whose counts pass `skip` pixels from each end.
std::pair<int, int> extremes(const Counts& counts, uint64_t skip) {
    // lo stops at the first level whose running count from 0 exceeds skip. With skip 0 and counts
    // 0, 0, 5 at levels 0 to 2, lo is 2. If every count is zero, lo reaches 255 and hi reaches 0,
    // and linear then gives the identity.
    int lo = 0;
    for (uint64_t seen = counts[0]; lo < 255 && seen <= skip;
         seen += counts[static_cast<size_t>(++lo)]) {
    }
    int hi = 255;
    for (uint64_t seen = counts[255]; hi > 0 && seen <= skip;
         seen += counts[static_cast<size_t>(--hi)]) {
    }
    return {lo, hi};
}

// Maps lo..hi linearly onto 0..255; the identity when lo >= hi.
Table linear(int lo, int hi) {
    Table t{};
    for (int v = 0; v < 256; ++v) {
        // Example lo 50, hi 200: v 125 gives 255 * 75 / 150 = 127.5 before clampByte. Levels below
        // lo go negative and levels above hi exceed 255, so clampByte bounds both ends.
        t[static_cast<size_t>(v)] =
            lo >= hi ? static_cast<uint8_t>(v)
                     : kitops::clampByte(255.0 * (v - lo) / static_cast<double>(hi - lo));
    }
    return t;
}

bool stretchEach(KitImage& image, const ChannelCounts& c, uint64_t skip) {
    // Each channel gets its own lo, hi and table, so the channels are stretched independently and
    // colour balance may shift.
    auto table = [skip](const Counts& counts) {
        auto [lo, hi] = extremes(counts, skip);
        return linear(lo, hi);
    };
    const Table r = table(c.red), g = table(c.green), b = table(c.blue);
    kitops::applyTables(image, r.data(), g.data(), b.data());
    return true;
}

}  // namespace

// Each non-null array must hold 256 entries and is zeroed first. The result is the largest single
// count over the arrays given, and 0 when all four are null.
int32_t KitImage::Histogram(int32_t* red, int32_t* green, int32_t* blue, int32_t* grey,
                            int32_t colorSpace) {
    if (!kitops::requirePixels(*this, "Histogram")) {
        return 0;
    }
    if (colorSpace != 0) {
        kitops::fail(*this, "Histogram: unknown colour space " + std::to_string(colorSpace));
        return 0;
    }
    int32_t* arrays[4] = {red, green, blue, grey};
    for (int32_t* a : arrays) {
        if (a != nullptr) {
            std::memset(a, 0, 256 * sizeof(int32_t));
        }
    }
    kitops::forEachColor(*this, true, [&](uint8_t r, uint8_t g, uint8_t b) {
        if (red != nullptr) {
            ++red[r];
        }
        if (green != nullptr) {
            ++green[g];
        }
        if (blue != nullptr) {
            ++blue[b];
        }
        if (grey != nullptr) {
            ++grey[kitops::greyLevel(r, g, b)];
        }
    });
    // The peak covers only the requested arrays; null ones are skipped both here and in the
    // counting loop.
    int32_t largest = 0;
    for (int32_t* a : arrays) {
        if (a != nullptr) {
            largest = std::max(largest, *std::max_element(a, a + 256));
        }
    }
    return largest;
}

bool KitImage::HistogramStretch(int32_t method) {
    if (!kitops::requirePixels(*this, "HistogramStretch")) {
        return false;
    }
    // Method 1 stretches each channel separately, method 2 stretches by the grey histogram, and
    // method 0 by the summed red, green and blue counts. Methods 0 and 2 build one table for every
    // channel.
    if (method < 0 || method > 2) {
        return kitops::fail(*this, "HistogramStretch: unknown method " + std::to_string(method));
    }
    const ChannelCounts c = countAll(*this);
    if (method == 1) {
        return stretchEach(*this, c, 0);
    }
    int lo = 0;
    int hi = 0;
    if (method == 2) {
        std::tie(lo, hi) = extremes(c.grey, 0);
    } else {
        Counts all{};
        for (size_t v = 0; v < 256; ++v) {
            // Summing the three channels means lo is the darkest level any channel uses and hi the
            // brightest.
            all[v] = c.red[v] + c.green[v] + c.blue[v];
        }
        std::tie(lo, hi) = extremes(all, 0);
    }
    const Table t = linear(lo, hi);
    kitops::applyTable(*this, t.data());
    return true;
}

bool KitImage::HistogramNormalize() {
    if (!kitops::requirePixels(*this, "HistogramNormalize")) {
        return false;
    }
    const ChannelCounts c = countAll(*this);
    // Skips 0.5% of pixels at each end, so outliers do not set the range. Example: 200 by 100
    // pixels gives total 20000 and skip 100.
    return stretchEach(*this, c, c.total * 5 / 1000);
}

bool KitImage::HistogramEqualize() {
    if (!kitops::requirePixels(*this, "HistogramEqualize")) {
        return false;
    }
    const ChannelCounts c = countAll(*this);
    std::array<uint64_t, 256> cdf{};
    uint64_t sum = 0;
    // gmin is the lowest grey level that has any pixel, and base is its cumulative count.
    // Subtracting base maps that level to 0.
    int gmin = -1;
    for (size_t v = 0; v < 256; ++v) {
        sum += c.grey[v];
        cdf[v] = sum;
        if (gmin < 0 && c.grey[v] != 0) {
            gmin = static_cast<int>(v);
        }
    }
    const uint64_t base = cdf[static_cast<size_t>(gmin)];
    // base equals total only when every pixel shares one grey level; returning here also avoids
    // dividing by zero below.
    if (base == c.total) {
        return true;  // one grey level: nothing to spread
    }
    Table t{};
    for (size_t v = 0; v < 256; ++v) {
        // Example: total 10, with 2 pixels at level 10 and 8 at level 20, gives base 2. Level 20
        // then gets share 8 / 8 = 1, so 255, and level 10 gets 0. Levels below gmin have cdf 0 and
        // so a negative share.
        const double share = (static_cast<double>(cdf[v]) - static_cast<double>(base)) /
                             static_cast<double>(c.total - base);
        t[v] = kitops::clampByte(255.0 * share);
    }
    // The table comes from grey counts but is applied as a single table to the pixel data.
    kitops::applyTable(*this, t.data());
    return true;
}
