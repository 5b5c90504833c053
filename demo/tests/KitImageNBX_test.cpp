#include "demo/rawscan/KitImageNBX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kit/KitPixelBlock.h"
#include "demo/rawscan/RawInpaint.h"
#include "demo/rawscan/RawSamples.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;
using synthetic::Picture;

namespace {

class KitImageNBXTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KitImageNBX::Register();
        vis_ = Picture(30, 20, 3);
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 30; ++x) {
                vis_.at(x, y, 0) = static_cast<uint16_t>(100 * x);
                vis_.at(x, y, 1) = static_cast<uint16_t>(200 * y);
                vis_.at(x, y, 2) = 4000;
            }
        }
        ir_ = Picture(30, 20, 1, 12000);
        files_ = synthetic::writeScan({temp_.path(), "Roll", 5, 1000, false, &vis_, &ir_, &ir_});
    }
    synthetic::TempFolder temp_{"kitnbx"};
    Picture vis_, ir_;
    synthetic::ScanFiles files_;
};

TEST_F(KitImageNBXTest, KitOpensTheVisibleHalfAsAnEightBitView) {
    KitImage image(files_.visibleTxt.c_str(), KIT_FORMAT_NBX);
    ASSERT_TRUE(image.IsValid()) << image.GetLastError();
    EXPECT_EQ(image.GetType(), uint32_t(KIT_FORMAT_NBX));
    EXPECT_EQ(image.GetWidth(), 30u);
    EXPECT_EQ(image.GetHeight(), 20u);
    EXPECT_EQ(image.GetBpp(), 24u);
    EXPECT_EQ(image.GetNumFrames(), 1);
    // Every pixel shows its own samples: no fixed colour bar is painted into the picture.
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            const KitRGBQuad c = image.GetPixelColor(x, y, false);
            ASSERT_EQ(c.red, (vis_.at(x, y, 0) * 4) >> 8) << x << "," << y;
            ASSERT_EQ(c.green, (vis_.at(x, y, 1) * 4) >> 8);
            ASSERT_EQ(c.blue, (vis_.at(x, y, 2) * 4) >> 8);
        }
    }
    // Copies share the 16-bit samples.
    KitImage copy(image);
    EXPECT_EQ(copy.GetRawScan().samples.get(), image.GetRawScan().samples.get());
}

TEST_F(KitImageNBXTest, ProbingAnyFormatOpensADescriptionAsARawScan) {
    // "vs.txt" tells the kit no format: the probe reaches the raw-scan decoder, which reads
    // the scan named by the path.
    KitImage image(files_.visibleTxt.c_str(), KIT_FORMAT_UNKNOWN);
    ASSERT_TRUE(image.IsValid()) << image.GetLastError();
    EXPECT_EQ(image.GetType(), uint32_t(KIT_FORMAT_NBX));
    EXPECT_EQ(image.GetWidth(), 30u);
    EXPECT_EQ(image.GetRawScan().isInfrared, 0);
    EXPECT_EQ(image.GetRawScan().fileName, files_.visibleTxt.string());
    EXPECT_TRUE(image.GetRawScan().reloadBuffer);
}

TEST_F(KitImageNBXTest, KitImageNBXDecodesThroughItsOwnMembers) {
    KitImageNBX ir;
    ir.GetRawScan().fileName = files_.infraredTxt.string();
    ASSERT_TRUE(ir.Decode(static_cast<KitFile*>(nullptr))) << ir.GetLastError();
    EXPECT_EQ(ir.GetRawScan().isInfrared, 1);
    EXPECT_EQ(ir.GetPixelColor(3, 3, false).red, (12000 * 4) >> 8);
    KitImageNBX copy(ir);
    EXPECT_EQ(copy.GetRawScan().samples.get(), ir.GetRawScan().samples.get());
}

TEST_F(KitImageNBXTest, FailuresBecomeTheLastErrorText) {
    const struct {
        const char* name;
        std::string fileName;
        const char* text;
    } cases[] = {
        {"empty_name", "", "Error encountered while opening NBX file"},
        {"no_folder", "vs.txt", "Error encountered while opening NBX file"},
        {"plain_image", (temp_.path() / "photo.tif").string(),
         "Error encountered while opening NBX file"},
    };
    for (const auto& c : cases) {
        KitImage image(KIT_FORMAT_NBX);
        image.GetRawScan().fileName = c.fileName;
        EXPECT_FALSE(nbxDecode(image)) << c.name;
        EXPECT_STREQ(image.GetLastError(), c.text) << c.name;
    }
    KitImage cancelled(KIT_FORMAT_NBX);
    cancelled.GetRawScan().fileName = files_.visibleTxt.string();
    cancelled.SetEscape(1);
    EXPECT_FALSE(nbxDecode(cancelled));
    EXPECT_STREQ(cancelled.GetLastError(), "Cancelled");
    // Steps on an image without a raw scan report instead of crashing.
    KitImage plain;
    EXPECT_FALSE(nbxConvertTo8BitImage(plain));
    EXPECT_FALSE(nbxSaveAsTiff(plain));
    EXPECT_FALSE(nbxCrop(plain, KitRect{0, 1, 1, 0}));
    EXPECT_FALSE(nbxRestartAndAllign(plain, plain));
    EXPECT_FALSE(nbxApplyGamma(plain));
    EXPECT_FALSE(nbxNeg2Pos(plain, 1));
    EXPECT_TRUE(nbxInpaint(plain));  // nothing marked, nothing to do
}

TEST(RawInpaintTest, FillsOnlyMarkedPixelsWithMultiplesOf256) {
    RawScanState s;
    s.width = 9;
    s.height = 9;
    s.samples = allocateRawSamples(9 * 9 * 3, "no memory");
    for (size_t i = 0; i < 81; ++i) {
        s.samples[3 * i] = 0x5A12;
        s.samples[3 * i + 1] = 0x3C34;
        s.samples[3 * i + 2] = 0x1E56;
    }
    EXPECT_EQ(inpaintRawScan(s), 0);  // nothing marked: unchanged
    EXPECT_EQ(s.samples[0], 0x5A12);

    auto setPixel = [&](int x, int y, uint16_t r, uint16_t g, uint16_t b) {
        uint16_t* p = s.samples.get() + 3 * (y * 9 + x);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    setPixel(4, 4, 65535, 200, 0);    // marked
    setPixel(5, 4, 65280, 255, 255);  // marked
    setPixel(2, 2, 65279, 0, 0);      // not marked
    EXPECT_EQ(inpaintRawScan(s), 2);
    for (const int x : {4, 5}) {
        const uint16_t* p = s.samples.get() + 3 * (4 * 9 + x);
        EXPECT_EQ(p[0], 0x5A00);
        EXPECT_EQ(p[1], 0x3C00);
        EXPECT_EQ(p[2], 0x1E00);
    }
    EXPECT_EQ(s.samples[3 * (2 * 9 + 2)], 65279);
    EXPECT_EQ(s.samples[3 * (4 * 9 + 3)], 0x5A12);
}

}  // namespace

TEST_F(KitImageNBXTest, ScratchDetectRunsTheInfraredDetectionThroughItsMember) {
    KitImageNBX ir, vis;
    ir.GetRawScan().fileName = files_.infraredTxt.string();
    vis.GetRawScan().fileName = files_.visibleTxt.string();
    ASSERT_TRUE(ir.Decode(static_cast<KitFile*>(nullptr))) << ir.GetLastError();
    ASSERT_TRUE(vis.Decode(static_cast<KitFile*>(nullptr))) << vis.GetLastError();
    EXPECT_FALSE(ir.ScratchDetect(nullptr));
    EXPECT_STREQ(ir.GetLastError(), "Scratch and dust detection needs the visible image");
    EXPECT_TRUE(vis.ScratchDetect(nullptr)) << vis.GetLastError();  // only its 8-bit view
    EXPECT_TRUE(ir.ScratchDetect(&vis)) << ir.GetLastError();
    EXPECT_FALSE(ir.ScratchDetect(&ir));  // a pair of two infrared pictures is refused
}

// The 8-bit view takes its block from the reused large blocks; a conversion stopped before its
// rows are rendered leaves them black, as a fresh picture, not holding bytes of an earlier one.
TEST(KitImageNBXStop, AStoppedConversionLeavesItsUnrenderedRowsBlack) {
    constexpr int32_t w = 1500, h = 1000;  // over 4 MiB: a large block
    KitImage image(KIT_FORMAT_NBX);
    RawScanState& s = image.GetRawScan();
    s.width = w;
    s.height = h;
    s.samples = allocateRawSamples(size_t(w) * h * 3, "mem fail");
    std::fill(s.samples.get(), s.samples.get() + size_t(w) * h * 3, uint16_t{0x8000});
    {
        // As many as are kept, so every kept block of this size has been written over.
        std::vector<KitImage> used(KitPixelBlock::kKeptBlocks);
        for (KitImage& u : used) {
            ASSERT_NE(u.Create(w, h, 24), nullptr);
            std::memset(u.GetBits(0), 0xA5, size_t{u.GetEffWidth()} * h);
        }
    }
    image.SetEscape(1);
    EXPECT_FALSE(nbxConvertTo8BitImage(image));
    EXPECT_STREQ(image.GetLastError(), "Cancelled");
    ASSERT_TRUE(image.IsValid());
    const uint8_t* bits = image.GetBits(0);
    const size_t size = size_t{image.GetEffWidth()} * h;
    EXPECT_EQ(size_t(std::count(bits, bits + size, uint8_t{0})), size);
    // Without the stop every row is rendered over the same kind of block.
    image.SetEscape(0);
    ASSERT_TRUE(nbxConvertTo8BitImage(image)) << image.GetLastError();
    EXPECT_EQ(image.GetPixelColor(w - 1, h - 1, false).red, 0x80);
}
