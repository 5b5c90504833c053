// Every image operation on the smallest pictures of every depth, with alpha and a selection:
// each either succeeds with a valid image or fails with a text and leaves the image as it was.
#include <gtest/gtest.h>

#include <functional>

#include "platform/kit/ops/CColorQuantizer.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

// Built once on first call as a function-local static; the names appear in failure messages and
// the lambdas apply one operation to the image passed in.
const std::vector<std::pair<const char*, std::function<bool(KitImage&)>>>& operations() {
    static const std::vector<std::pair<const char*, std::function<bool(KitImage&)>>> ops = {
        {"Mirror", [](KitImage& i) { return i.Mirror(); }},
        {"Flip", [](KitImage& i) { return i.Flip(); }},
        {"RotateLeft", [](KitImage& i) { return i.RotateLeft(); }},
        {"RotateRight", [](KitImage& i) { return i.RotateRight(); }},
        {"Rotate2 bicubic", [](KitImage& i) { return i.Rotate2(33.3, nullptr, 4, 6); }},
        {"Rotate2 Lanczos", [](KitImage& i) { return i.Rotate2(-71.0, nullptr, 6, 4); }},
        {"Rotate2 nearest", [](KitImage& i) { return i.Rotate2(10.0, nullptr, 1, 3); }},
        {"Resample", [](KitImage& i) { return i.Resample(3, 2, 0); }},
        {"Resample2 shrink", [](KitImage& i) { return i.Resample2(1, 1, 6); }},
        {"Resample2 grow", [](KitImage& i) { return i.Resample2(7, 5, 3); }},
        {"Skew", [](KitImage& i) { return i.Skew(0.5, 0.25, 1, 1, true); }},
        {"Crop", [](KitImage& i) { return i.Crop(0, 0, 1, 1); }},
        {"CropRotatedRectangle",
         [](KitImage& i) { return i.CropRotatedRectangle(0, 0, 2, 3, 0.5); }},
        {"Circle", [](KitImage& i) { return i.CircleTransform(2, 0, 100); }},
        {"Cylinder", [](KitImage& i) { return i.CircleTransform(3, 0, 100); }},
        {"Negative", [](KitImage& i) { return i.Negative(); }},
        {"GrayScale", [](KitImage& i) { return i.GrayScale(); }},
        {"Threshold", [](KitImage& i) { return i.Threshold(100); }},
        {"Colorize", [](KitImage& i) { return i.Colorize(12, 50, 0.5); }},
        {"HuePalette", [](KitImage& i) { return i.HuePalette(1.0); }},
        {"Stretch", [](KitImage& i) { return i.HistogramStretch(1); }},
        {"Normalize", [](KitImage& i) { return i.HistogramNormalize(); }},
        {"Equalize", [](KitImage& i) { return i.HistogramEqualize(); }},
        {"IncreaseBpp", [](KitImage& i) { return i.IncreaseBpp(24); }},
        {"DecreaseBpp", [](KitImage& i) { return i.DecreaseBpp(4, true); }},
        {"Dither", [](KitImage& i) { return i.Dither(6); }},
        {"Quantizer",
         [](KitImage& i) {
             // Builds a palette from the image, then reduces to 8 bits with that palette; because
             // of &&, DecreaseBpp runs only if ProcessImage succeeded.
             CColorQuantizer q(16, 8);
             return q.ProcessImage(i) &&
                    i.DecreaseBpp(8, true, q.GetPalette().data(), q.GetColorCount());
         }},
    };
    return ops;
}

// Every operation must either succeed with a valid image or fail with an error text and unchanged
// pixels.
TEST(KitOpsEdges, TinyPicturesOfEveryDepth) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        for (auto [w, h] :
             {std::pair{1u, 1u}, std::pair{1u, 5u}, std::pair{6u, 1u}, std::pair{2u, 2u}}) {
            KitImage source = ops_test::makeColorImage(w, h);
            // Palette depths come from reducing the colour picture; 24 bits keeps the original.
            if (bpp < 24) {
                source.DecreaseBpp(bpp, false);
            }
            // Alpha and a selection are added at every depth, so operations must also cope with
            // both planes on tiny images.
            source.AlphaCreate();
            source.SelectionAddRect(KitRect{0, 1, 1, 0});
            for (const auto& [name, op] : operations()) {
                // Each operation works on its own copy, so failures are compared against the
                // untouched source.
                KitImage image(source);
                const bool ok = op(image);
                if (ok) {
                    EXPECT_TRUE(image.IsValid()) << name << " " << bpp << " " << w << "x" << h;
                } else {
                    EXPECT_STRNE(image.GetLastError(), "") << name;
                    // Only colours are compared; alpha and the selection are not checked after a
                    // failure.
                    EXPECT_EQ(ops_test::colorsOf(image).data, ops_test::colorsOf(source).data)
                        << name;
                }
            }
        }
    }
}

// A default-constructed image has no pixels, and every listed operation must report failure on it.
TEST(KitOpsEdges, EmptyImagesAreRefused) {
    for (const auto& [name, op] : operations()) {
        KitImage image;
        EXPECT_FALSE(op(image)) << name;
    }
    KitImage image;
    // Histogram gets a 256-entry buffer; only its return value of 0 is checked.
    int32_t counts[256];
    EXPECT_EQ(image.Histogram(counts), 0);
    EXPECT_EQ(image.MeanGrey(), 0.0);
}

}  // namespace
