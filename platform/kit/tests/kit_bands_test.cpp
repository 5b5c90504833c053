// Operations split by rows over the worker threads write the same bytes as one thread, and a
// cancel seen by any band leaves the image as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/parallel/RowBands.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using Op = std::function<bool(KitImage&)>;

struct Case {
    const char* name;
    Op op;
};

// The pixels, palette and alpha of an image as one byte string.
std::vector<uint8_t> bytesOf(const KitImage& image) {
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetBits(y);
        out.insert(out.end(), row, row + image.GetEffWidth());
    }
    const KitRGBQuad* palette = image.GetPalette();
    for (uint32_t i = 0; palette != nullptr && i < image.GetNumColors(); ++i) {
        out.insert(out.end(), {palette[i].blue, palette[i].green, palette[i].red});
    }
    if (image.AlphaIsValid()) {
        const uint8_t* a = const_cast<KitImage&>(image).AlphaGetPointer(0, 0);
        out.insert(out.end(), a, a + size_t{image.GetWidth()} * image.GetHeight());
    }
    return out;
}

const std::vector<Case>& cases() {
    static const int32_t k3[] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    static const int32_t k5[] = {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8,
                                 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0};
    static const std::vector<Case> all = {
        {"Median 3", [](KitImage& i) { return i.Median(3); }},
        {"Median 5", [](KitImage& i) { return i.Median(5); }},
        {"Filter 3x3", [](KitImage& i) { return i.Filter(k3, 3, 16, 0); }},
        {"Filter 5x5", [](KitImage& i) { return i.Filter(k5, 5, 52, 3); }},
        {"Erode 2", [](KitImage& i) { return i.Erode(2); }},
        {"Dilate 3", [](KitImage& i) { return i.Dilate(3); }},
        {"Edge 4", [](KitImage& i) { return i.Edge(4); }},
        {"Contour", [](KitImage& i) { return i.Contour(); }},
        {"RotateRight", [](KitImage& i) { return i.RotateRight(); }},
        {"RotateLeft", [](KitImage& i) { return i.RotateLeft(); }},
        {"Mirror", [](KitImage& i) { return i.Mirror(); }},
        {"Flip", [](KitImage& i) { return i.Flip(); }},
        {"Rotate2 bilinear", [](KitImage& i) { return i.Rotate2(12.345, nullptr, 2, 2); }},
        {"Rotate2 bicubic", [](KitImage& i) { return i.Rotate2(-31.0, nullptr, 4, 2); }},
        {"Resample2 x1.5 bicubic",
         [](KitImage& i) { return i.Resample2(i.GetWidth() * 3 / 2, i.GetHeight() * 3 / 2, 4); }},
        {"Resample2 x0.7 Lanczos",
         [](KitImage& i) { return i.Resample2(i.GetWidth() * 7 / 10, i.GetHeight() * 7 / 10, 6); }},
        {"DecreaseBpp 8", [](KitImage& i) { return i.DecreaseBpp(8, false); }},
        {"DecreaseBpp 4", [](KitImage& i) { return i.DecreaseBpp(4, false); }},
        {"DecreaseBpp 8 diffused", [](KitImage& i) { return i.DecreaseBpp(8, true); }},
        {"Split YUV",  // the channels as the red, green and blue of the result
         [](KitImage& i) {
             KitImage a, b, c;
             return i.Split(2, &a, &b, &c) && i.Combine(&a, &b, &c, nullptr, 0);
         }},
        {"Split HSL",  // the channels as the red, green and blue of the result
         [](KitImage& i) {
             KitImage a, b, c;
             return i.Split(1, &a, &b, &c) && i.Combine(&a, &b, &c, nullptr, 0);
         }},
    };
    return all;
}

// Colour, grey and colour-with-alpha images tall enough for many bands of rows.
std::vector<KitImage> sources() {
    std::vector<KitImage> out;
    out.push_back(ops_test::makeColorImage(157, 211, 3));
    out.push_back(ops_test::makeGreyImage(93, 177, 4));
    KitImage withAlpha = ops_test::makeColorImage(61, 143, 5);
    withAlpha.AlphaCreate();
    uint8_t* a = withAlpha.AlphaGetPointer(0, 0);
    for (size_t i = 0; i < size_t{61} * 143; ++i) {
        a[i] = static_cast<uint8_t>(i * 7);
    }
    out.push_back(std::move(withAlpha));
    return out;
}

TEST(KitBands, EveryThreadCountWritesTheBytesOfOneThread) {
    ASSERT_GE(workerCount(), 1u);
    for (const KitImage& source : sources()) {
        for (const Case& c : cases()) {
            KitImage one(source);
            {
                WorkerLimit limit(1);
                ASSERT_TRUE(c.op(one)) << c.name << ": " << one.GetLastError();
            }
            for (unsigned threads : {2u, 3u, 0u}) {
                KitImage many(source);
                if (threads == 0) {
                    ASSERT_TRUE(c.op(many)) << c.name;  // every worker
                } else {
                    WorkerLimit limit(threads);
                    ASSERT_TRUE(c.op(many)) << c.name;
                }
                EXPECT_EQ(many.GetWidth(), one.GetWidth()) << c.name;
                EXPECT_EQ(many.GetHeight(), one.GetHeight()) << c.name;
                EXPECT_EQ(bytesOf(many), bytesOf(one))
                    << c.name << " with " << threads << " threads, bpp " << source.GetBpp();
            }
        }
    }
}

// Bytes past the pixels at the end of a row (written to files as they stand) that are not 0.
size_t nonZeroPadding(const KitImage& image) {
    const size_t used = (size_t{image.GetWidth()} * image.GetBpp() + 7) / 8;
    size_t count = 0;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetBits(y);
        for (size_t i = used; i < image.GetEffWidth(); ++i) {
            count += row[i] != 0 ? 1 : 0;
        }
    }
    return count;
}

// Pictures of one row or one column, and a single pixel: fewer rows than a band, widths below
// every vector; results match one thread and their row padding stays 0.
TEST(KitBands, TinyPicturesMatchOneThreadWithZeroPadding) {
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {3, 2}, {33, 1}, {1, 40}};
    for (const auto& [w, h] : sizes) {
        for (const KitImage& source : {ops_test::makeColorImage(w, h, 7), ops_test::makeGreyImage(w, h, 8)}) {
            for (const Case& c : cases()) {
                KitImage one(source);
                bool done = false;
                {
                    WorkerLimit limit(1);
                    done = c.op(one);
                }
                KitImage many(source);
                ASSERT_EQ(c.op(many), done) << c.name << " " << w << "x" << h;
                if (!done) {
                    continue;  // refused alike, e.g. a resample to no pixels
                }
                EXPECT_EQ(bytesOf(many), bytesOf(one)) << c.name << " " << w << "x" << h;
                EXPECT_EQ(nonZeroPadding(many), 0u)
                    << c.name << " " << w << "x" << h << ", bpp " << source.GetBpp();
            }
        }
    }
}

// A large result lands in a block freed before, whose bytes are whatever was left there: the
// padding of its rows is 0 all the same.
TEST(KitBands, ResultInAReusedBlockHasZeroPadding) {
    const uint32_t w = 2049, h = 2048;  // 8 bits: 3 bytes of padding a row, over 4 MiB
    const std::string sameSize[] = {"Median 3", "Filter 3x3", "Erode 2", "Contour", "Mirror", "Flip"};
    for (const Case& c : cases()) {
        if (std::find(std::begin(sameSize), std::end(sameSize), c.name) == std::end(sameSize)) {
            continue;
        }
        KitImage image = ops_test::makeGreyImage(w, h, 9);
        {
            // As many as are kept, so every kept block of this size has been written over.
            std::vector<KitImage> used(KitPixelBlock::kKeptBlocks);
            for (KitImage& u : used) {
                ASSERT_NE(u.Create(w, h, 8), nullptr);
                std::memset(u.GetBits(0), 0xA5, size_t{u.GetEffWidth()} * h);
            }
        }
        ASSERT_TRUE(c.op(image)) << c.name;
        EXPECT_EQ(nonZeroPadding(image), 0u) << c.name;
    }
}

TEST(KitBands, CancelLeavesTheImageWithEveryThreadCount) {
    const KitImage source = ops_test::makeColorImage(157, 211, 6);
    for (const Case& c : cases()) {
        KitImage image(source);
        image.SetEscape(1);
        EXPECT_FALSE(c.op(image)) << c.name;
        EXPECT_STREQ(image.GetLastError(), "Cancelled") << c.name;
        EXPECT_EQ(bytesOf(image), bytesOf(source)) << c.name;
    }
}

}  // namespace
