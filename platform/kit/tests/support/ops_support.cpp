/*
 * Converts between KitImage and top-down Pixels arrays and checks results against Python.
 * colorsOf, indexesOf and greyOf read an image through the shared collect loop. imageFrom and the
 * two generators build 24-bit images from arrays. runPixels writes an array to a temporary raw
 * file, runs a numpy/PIL body on it, and reads the answer back with the shape Python reports.
 * interiorDifference and equalShare compare two arrays. Pixels rows run top first while image row
 * height - 1 is the top, so each direction flips y once.
 */
#include "platform/kit/tests/support/ops_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "platform/kit/KitOps.h"
#include "platform/kit/tests/support/KitTestFiles.h"
#include "platform/kit/tests/support/codec_support.h"

namespace ops_test {

namespace {

// Output rows are walked top-down and fn appends one pixel's bytes. fn must append exactly
// `channels` bytes per pixel, or at() will index the wrong bytes.
template <class Fn>
Pixels collect(const KitImage& image, uint32_t channels, Fn&& fn) {
    Pixels p;
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.channels = channels;
    for (uint32_t n = 0; n < p.height; ++n) {
        // Output row n reads image row height - 1 - n: in a 4-row image, row 0 comes from row 3.
        const auto y = static_cast<int32_t>(p.height - 1 - n);
        for (uint32_t x = 0; x < p.width; ++x) {
            fn(static_cast<int32_t>(x), y, p.data);
        }
    }
    return p;
}

}  // namespace

Pixels colorsOf(const KitImage& image) {
    return collect(image, 3, [&](int32_t x, int32_t y, std::vector<uint8_t>& out) {
        const KitRGBQuad c = image.GetPixelColor(x, y, false);
        out.insert(out.end(), {c.red, c.green, c.blue});
    });
}

Pixels indexesOf(const KitImage& image) {
    return collect(image, 1, [&](int32_t x, int32_t y, std::vector<uint8_t>& out) {
        out.push_back(image.GetPixelIndex(x, y));
    });
}

Pixels greyOf(const KitImage& image) {
    return collect(image, 1, [&](int32_t x, int32_t y, std::vector<uint8_t>& out) {
        out.push_back(kitops::greyLevel(image.GetPixelColor(x, y, false)));
    });
}

KitImage makeColorImage(uint32_t width, uint32_t height, unsigned seed) {
    std::mt19937 random(seed);
    // The noise of ±12 is drawn for r, g and b of each pixel in row order from a generator seeded
    // with seed. The same arguments therefore give the same image, while a change of loop order
    // would change it.
    std::uniform_int_distribution<int> noise(-12, 12);
    Pixels p;
    p.width = width;
    p.height = height;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // u and v run over [0, 1): x = 24 of width 48 gives u = 0.5.
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            // The sums can leave 0..255; near the bottom g can fall to about 200 - 150 - 40 - 12 =
            // -2. clampInt brings each channel back into a byte.
            const int r = static_cast<int>(40 + 170 * u + 30 * std::sin(7 * v)) + noise(random);
            const int g = static_cast<int>(200 - 150 * v + 40 * std::cos(9 * u)) + noise(random);
            const int b = static_cast<int>(128 + 100 * std::sin(5 * (u + v))) + noise(random);
            p.data.insert(p.data.end(),
                          {kitops::clampInt(r), kitops::clampInt(g), kitops::clampInt(b)});
        }
    }
    // p.channels keeps its default of 3, which imageFrom needs to read R, G and B.
    return imageFrom(p);
}

KitImage makeGreyImage(uint32_t width, uint32_t height, unsigned seed) {
    KitImage colour = makeColorImage(width, height, seed);
    // GrayScale converts in place, so the grey image keeps the colour image's pattern and noise
    // for the same seed.
    colour.GrayScale();
    return colour;
}

KitImage imageFrom(const Pixels& pixels) {
    KitImage image;
    image.Create(pixels.width, pixels.height, 24);
    for (uint32_t y = 0; y < pixels.height; ++y) {
        for (uint32_t x = 0; x < pixels.width; ++x) {
            const uint8_t r = pixels.at(x, y, 0);
            // A one-channel array is spread to R = G = B, so grey or index arrays become grey
            // 24-bit pictures.
            const uint8_t g = pixels.channels == 3 ? pixels.at(x, y, 1) : r;
            const uint8_t b = pixels.channels == 3 ? pixels.at(x, y, 2) : r;
            // Array row y lands on image row height - 1 - y, the inverse of collect, so
            // colorsOf(imageFrom(p)) gives back p's bytes for three channels.
            image.SetPixelColor(static_cast<int32_t>(x),
                                static_cast<int32_t>(pixels.height - 1 - y),
                                KitRGBQuad{b, g, r, 0});
        }
    }
    return image;
}

Pixels runPixels(const std::string& body, const Pixels& input) {
    kittest::TempDir dir;
    const std::string in = dir.file("in.raw");
    const std::string out = dir.file("out.raw");
    codec_test::writeBytes(in, input.data);
    std::ostringstream script;
    // The prologue shapes the raw bytes into `a` as (h, w, c), or (h, w) for one channel.
    // np.asarray lets the body leave a PIL image as well as an array in out. Besides the raw file,
    // only the printed width, height and channel count come back.
    script << "import sys, colorsys\nimport numpy as np\nfrom PIL import Image\n"
           << "w, h, c = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
           << "a = np.fromfile(sys.argv[1], np.uint8).reshape((h, w, c) if c > 1 else (h, w))\n"
           << body << "\n"
           << "out = np.ascontiguousarray(np.asarray(out), dtype=np.uint8)\n"
           << "out.tofile(sys.argv[5])\n"
           << "print(out.shape[1], out.shape[0], 1 if out.ndim == 2 else out.shape[2])\n";
    std::string answer;
    // The arguments must keep this order, because the prologue reads width, height and channels
    // from argv 2 to 4 and the output path from argv 5.
    const int status =
        kittest::runPython(script.str(),
                           {in, std::to_string(input.width), std::to_string(input.height),
                            std::to_string(input.channels), out},
                           &answer);
    // The failure is recorded but not fatal, so the function still returns. Width and height then
    // stay 0 when nothing was printed.
    EXPECT_EQ(status, 0) << body;
    Pixels p;
    std::istringstream(answer) >> p.width >> p.height >> p.channels;
    p.data = codec_test::readBytes(out);
    return p;
}

int interiorDifference(const Pixels& a, const Pixels& b, uint32_t margin) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
        ADD_FAILURE() << "sizes differ: " << a.width << "x" << a.height << "x" << a.channels
                      << " and " << b.width << "x" << b.height << "x" << b.channels;
        // The result is 256, as in codec_test, so any tolerance check fails as well as the
        // recorded failure.
        return 256;
    }
    int worst = 0;
    // y + margin < height keeps rows at least margin away from the bottom edge too: height 10 and
    // margin 2 check y = 2..7. With a margin of half the size or more, no pixel is checked and the
    // result is 0.
    for (uint32_t y = margin; y + margin < a.height; ++y) {
        for (uint32_t x = margin; x + margin < a.width; ++x) {
            for (uint32_t c = 0; c < a.channels; ++c) {
                // at() returns bytes that are promoted to int before subtracting, so the
                // difference never wraps.
                worst = std::max(worst, std::abs(a.at(x, y, c) - b.at(x, y, c)));
            }
        }
    }
    return worst;
}

double equalShare(const Pixels& a, const Pixels& b) {
    // Different byte counts or empty arrays give 0, so a mismatch reads as nothing equal.
    if (a.data.size() != b.data.size() || a.data.empty()) {
        return 0.0;
    }
    size_t same = 0;
    const size_t n = static_cast<size_t>(a.width) * a.height;
    // A pixel counts only when all its channels match: 3 of 4 pixels equal gives 0.75.
    for (size_t i = 0; i < n; ++i) {
        same += std::equal(a.data.begin() + i * a.channels, a.data.begin() + (i + 1) * a.channels,
                           b.data.begin() + i * b.channels)
                    ? 1
                    : 0;
    }
    return static_cast<double>(same) / n;
}

}  // namespace ops_test
