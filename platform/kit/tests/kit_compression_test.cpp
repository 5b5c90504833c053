// "JPEG compression": encoding to memory and decoding again at a quality.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

// Encodes a copy at the image's quality to memory and decodes it; a writer's failure leaves its
// text in `out`.
bool roundTrip(const KitImage& image, uint32_t type, uint8_t quality, KitImage& out, size_t& bytes) {
    // The copy takes the quality, so the caller's const image keeps its own setting.
    KitImage copy(image);
    copy.SetJpegQuality(quality);
    std::vector<uint8_t> buffer;
    if (!copy.Encode(buffer, type)) {
        // An encoding failure hands its message to `out`, so the caller can print it from the
        // decoded image.
        out.SetLastError(copy.GetLastError());
        return false;
    }
    bytes = buffer.size();
    return out.Decode(buffer.data(), buffer.size(), type);
}

double psnr(const KitImage& a, const KitImage& b) {
    const ops_test::Pixels pa = ops_test::colorsOf(a), pb = ops_test::colorsOf(b);
    double sum = 0;
    for (size_t i = 0; i < pa.data.size(); ++i) {
        const double d = pa.data[i] - pb.data[i];
        sum += d * d;
    }
    const double mse = sum / pa.data.size();
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(KitCompression, JpegAtFiftyKeepsASmoothPicture) {
    // Red runs 40 to 230 across and green 200 to 74 down, with a blue wave of 128 ± 60, so every
    // value stays within a byte.
    ops_test::Pixels smooth{96, 64, 3, {}};
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 96; ++x) {
            smooth.data.insert(smooth.data.end(),
                               {static_cast<uint8_t>(40 + 2 * x), static_cast<uint8_t>(200 - 2 * y),
                                static_cast<uint8_t>(128 + 60 * std::sin(x / 15.0 + y / 20.0))});
        }
    }
    const KitImage image = ops_test::imageFrom(smooth);
    KitImage decoded;
    size_t bytes = 0;
    ASSERT_TRUE(roundTrip(image, KIT_FORMAT_JPG, 50, decoded, bytes)) << decoded.GetLastError();
    EXPECT_GT(bytes, 0u);
    // At most a quarter of the raw 18432 bytes, that is 4608.
    EXPECT_LT(bytes, 96u * 64 * 3 / 4);
    EXPECT_GE(psnr(image, decoded), 30.0);
}

TEST(KitCompression, Jpeg2000AtHundredIsIdentical) {
    const KitImage image = ops_test::makeColorImage(40, 30);
    KitImage decoded;
    size_t bytes = 0;
    // At quality 100, JPEG 2000 must give back every byte exactly.
    ASSERT_TRUE(roundTrip(image, KIT_FORMAT_JPC, 100, decoded, bytes)) << decoded.GetLastError();
    EXPECT_EQ(ops_test::colorsOf(decoded).data, ops_test::colorsOf(image).data);
}

}  // namespace
