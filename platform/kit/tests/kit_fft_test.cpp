// FFT2 against numpy's fft2: magnitude of a cosine, the inverse of a centred point pair, the
// parts of odd and padded sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

KitImage greyFrom(const Pixels& p) {
    // GrayScale turns the picture into an 8-bit grey image before each FFT2 call.
    KitImage image = ops_test::imageFrom(p);
    image.GrayScale();
    return image;
}

Pixels cosinePicture(uint32_t w, uint32_t h) {
    Pixels p{w, h, 1, {}};
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // Three cycles across and two down, plus a 5-cycle horizontal term. Values stay within
            // 127.5 ± 120, from 7.5 to 247.5, so none are clipped.
            p.data.push_back(static_cast<uint8_t>(
                std::lround(127.5 + 100 * std::cos(2 * M_PI * (3.0 * x / w + 2.0 * y / h)) +
                            20 * std::cos(2 * M_PI * 5.0 * x / w))));
        }
    }
    return p;
}

int largestDifference(const Pixels& a, const Pixels& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // Margin 0 compares every pixel, including the edges.
    return ops_test::interiorDifference(a, b, 0);
}

TEST(KitFFT, MagnitudeOfACosineMatchesNumpy) {
    const Pixels in = cosinePicture(32, 24);
    const KitImage image = greyFrom(in);
    KitImage mag, phase, self;
    // Arguments as used here: direction 1, no padding, and the last flag set to ask for magnitude
    // and phase instead of real and imaginary parts.
    ASSERT_TRUE(self.FFT2(&image, nullptr, &mag, &phase, 1, false, true)) << self.GetLastError();
    // The reference centres the zero frequency with fftshift and scales by 1/sqrt(pixel count). It
    // then maps log1p of the magnitude so the largest becomes 255. A one-level difference is
    // allowed for rounding.
    const Pixels expected = ops_test::runPixels(
        "F = np.fft.fftshift(np.fft.fft2(a.astype(np.float64))) / np.sqrt(a.size)\n"
        "m = np.abs(F)\n"
        "out = np.floor(255 * np.log1p(m) / np.log1p(m.max()) + 0.5)",
        in);
    EXPECT_LE(largestDifference(ops_test::greyOf(mag), expected), 1);
    EXPECT_EQ(phase.GetWidth(), 32u);
}

TEST(KitFFT, InverseOfACentredPointPairIsACosine) {
    const uint32_t w = 32, h = 16;
    Pixels in{w, h, 1, std::vector<uint8_t>(w * h, 128)};
    // Two bright points three columns either side of the centre, on the middle row. Their inverse
    // transform is a cosine of 3 cycles across the 32 columns.
    in.data[(h / 2) * w + w / 2 + 3] = 228;
    in.data[(h / 2) * w + w / 2 - 3] = 228;
    const KitImage image = greyFrom(in);
    KitImage re, im, self;
    ASSERT_TRUE(self.FFT2(&image, nullptr, &re, &im, -1, true, false)) << self.GetLastError();
    const Pixels expected = ops_test::runPixels(
        "x = np.fft.ifft2(np.fft.ifftshift(a.astype(np.float64) - 128)).real * np.sqrt(a.size)\n"
        "out = np.floor(255 * (x - x.min()) / (x.max() - x.min()) + 0.5)",
        in);
    EXPECT_LE(largestDifference(ops_test::greyOf(re), expected), 1);
    // The imaginary part of a symmetric pair is flat: 128.
    EXPECT_EQ(ops_test::greyOf(im).data, std::vector<uint8_t>(w * h, 128));
}

TEST(KitFFT, PartsOfOddAndPaddedSizes) {
    struct Case {
        uint32_t w, h;
        bool pad;
    };
    for (const Case c : {Case{15, 9, false}, Case{13, 7, true}}) {
        const Pixels in = ops_test::greyOf(ops_test::makeGreyImage(c.w, c.h, 4));
        const KitImage image = greyFrom(in);
        KitImage re, im, self;
        ASSERT_TRUE(self.FFT2(&image, nullptr, &re, &im, 1, c.pad, false));
        // With padding, 13 x 7 grows to 16 x 8, the next powers of two. Without it, 15 x 9 keeps
        // its size.
        const uint32_t W = c.pad ? 16 : c.w, H = c.pad ? 8 : c.h;
        EXPECT_EQ(re.GetWidth(), W);
        EXPECT_EQ(im.GetHeight(), H);
        const std::string common =
            "F = np.fft.fftshift(np.fft.fft2(a.astype(np.float64), s=(" + std::to_string(H) + ", " +
            std::to_string(W) + "))) / np.sqrt(" + std::to_string(W * H) + ")\n"
            "z = F.copy(); z[" + std::to_string(H / 2) + ", " + std::to_string(W / 2) + "] = 0\n"
            "C = max(np.abs(z.real).max(), np.abs(z.imag).max())\n";
        // Each part is mapped as 128 + 127 * value / C and clipped to 0..255, so zero maps to 128.
        const Pixels real = ops_test::runPixels(common + "out = np.clip(np.floor(128 + 127 * F.real / C + 0.5), 0, 255)", in);
        const Pixels imag = ops_test::runPixels(common + "out = np.clip(np.floor(128 + 127 * F.imag / C + 0.5), 0, 255)", in);
        EXPECT_LE(largestDifference(ops_test::greyOf(re), real), 1) << c.w;
        EXPECT_LE(largestDifference(ops_test::greyOf(im), imag), 1) << c.w;
    }
}

TEST(KitFFT, RefusesMismatchedOrMissingParts) {
    const KitImage a = ops_test::makeGreyImage(8, 8), b = ops_test::makeGreyImage(8, 4);
    KitImage re, im, self;
    // An 8 x 8 real part paired with an 8 x 4 imaginary part must be refused, leaving error text.
    EXPECT_FALSE(self.FFT2(&a, &b, &re, &im, 1, true, false));
    EXPECT_FALSE(std::string(self.GetLastError()).empty());
    // An imaginary part without a real part is refused, and so is a direction of 0. The output
    // stays invalid after these calls.
    EXPECT_FALSE(self.FFT2(nullptr, &a, &re, &im, 1, true, false));
    EXPECT_FALSE(self.FFT2(&a, nullptr, &re, &im, 0, true, false));
    EXPECT_FALSE(re.IsValid());
    // An escape stops the transform.
    self.SetEscape(1);
    EXPECT_FALSE(self.FFT2(&a, nullptr, &re, &im, 1, true, false));
    EXPECT_STREQ(self.GetLastError(), "Cancelled");
}

}  // namespace
