// The container: layout, pixel access, copies and the raw-scan record they carry.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace {

// Each row is padded to a multiple of 4 bytes. For example, 33 pixels at 1 bit are 5 bytes, padded
// to 8, and 5 pixels at 24 bits are 15 bytes, padded to 16.
TEST(KitImage, RowsArePaddedToFourBytes) {
    struct Case {
        uint32_t width, bpp, rowBytes;
    } cases[] = {{1, 1, 4}, {33, 1, 8}, {9, 4, 8}, {5, 8, 8}, {3, 24, 12}, {5, 24, 16}};
    for (const Case& c : cases) {
        KitImage image;
        ASSERT_NE(image.Create(c.width, 3, c.bpp), nullptr);
        EXPECT_EQ(image.GetEffWidth(), c.rowBytes) << c.width << "x" << c.bpp;
        EXPECT_EQ(image.GetSize(), 3u * c.rowBytes);
        EXPECT_EQ(image.GetNumColors(), c.bpp <= 8 ? (1u << c.bpp) : 0u);
        // With 3 rows, row index 3 is out of range and gives null.
        EXPECT_EQ(image.GetBits(3), nullptr);
    }
}

// The values (x * 5 + 1) & mask are written to row 1 only. For example, at 1 bit, x = 1 gives 6 &
// 1 = 0. Row 0 staying 0 shows that no write spills into the next row.
TEST(KitImage, PackedIndicesStayInTheirBits) {
    for (uint32_t bpp : {1u, 4u, 8u}) {
        KitImage image;
        image.Create(13, 2, bpp);
        uint32_t mask = (1u << bpp) - 1;
        for (int32_t x = 0; x < 13; ++x) {
            image.SetPixelIndex(x, 1, static_cast<uint8_t>((x * 5 + 1) & mask));
        }
        for (int32_t x = 0; x < 13; ++x) {
            EXPECT_EQ(image.GetPixelIndex(x, 1), (x * 5 + 1) & mask) << "bpp " << bpp;
            EXPECT_EQ(image.GetPixelIndex(x, 0), 0) << "row 0 untouched";
        }
    }
    KitImage image;
    image.Create(8, 1, 1);
    image.SetPixelIndex(0, 0, 1);
    EXPECT_EQ(image.GetBits()[0], 0x80) << "leftmost pixel in the high bit";
}

TEST(KitImage, TwentyFourBitPixelsAreBlueGreenRed) {
    KitImage image;
    image.Create(2, 2, 24);
    image.SetPixelColor(1, 1, KitRGBQuad{10, 20, 30, 0});
    // Pixel x = 1 starts 3 bytes into its row, since one pixel is 3 bytes.
    const uint8_t* p = image.GetBits(1) + 3;
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 30);
    EXPECT_EQ(image.GetPixelColor(5, 5).red, 0) << "outside reads as black";
}

// Refused are a zero width, a width of 70000, a 60000 x 60000 picture (each side is allowed alone,
// but not the area) and a depth of 16. The error text is checked after the last refusal.
TEST(KitImage, RefusesInsaneSizes) {
    KitImage image;
    EXPECT_EQ(image.Create(0, 10, 24), nullptr);
    EXPECT_EQ(image.Create(70000, 10, 24), nullptr);
    EXPECT_EQ(image.Create(60000, 60000, 24), nullptr);
    EXPECT_EQ(image.Create(10, 10, 16), nullptr);
    EXPECT_NE(std::string(image.GetLastError()), "");
    EXPECT_FALSE(image.IsValid());
}

// Assignment and the copy constructor share the sample buffer: a write through one copy shows in
// all of them, and the buffer outlives the source. Transfer then moves the samples and leaves the
// other image invalid, with no buffer.
TEST(KitImage, CopiesShareRawSamplesThatOutliveTheSource) {
    auto copy = std::make_unique<KitImage>();
    {
        KitImage source;
        source.Create(4, 4, 24, KIT_FORMAT_NBX);
        RawScanState& raw = source.GetRawScan();
        raw.samples = makeRawSampleBuffer(48);
        raw.samples[5] = 4242;
        raw.fileName = "/scans/f1/vs.txt";
        raw.irRowLevels = {1, 2, 3};
        *copy = source;
        KitImage undo(source);
        EXPECT_EQ(undo.GetRawScan().samples.get(), raw.samples.get());
        undo.GetRawScan().samples[6] = 7;  // changed in place, seen by every copy
        EXPECT_EQ(raw.samples[6], 7);
    }
    // The source and the other copy are gone; the samples are still there.
    EXPECT_EQ(copy->GetRawScan().samples[5], 4242);
    EXPECT_EQ(copy->GetRawScan().fileName, "/scans/f1/vs.txt");
    EXPECT_EQ(copy->GetRawScan().irRowLevels.size(), 3u);

    KitImage moved;
    moved.Transfer(*copy);
    EXPECT_EQ(moved.GetRawScan().samples[5], 4242);
    EXPECT_FALSE(copy->IsValid());
    EXPECT_EQ(copy->GetRawScan().samples, nullptr);
}

TEST(KitImage, CopyCanLeaveOutPixelsSelectionAndAlpha) {
    KitImage source = kittest::makePatternImage(6, 5, 24);
    source.AlphaCreate();
    source.SelectionAddRect(KitRect{1, 3, 4, 1});
    // With all three flags false the size is kept, but the pixels read as zero and there is no
    // alpha or selection.
    KitImage bare(source, false, false, false);
    EXPECT_EQ(bare.GetWidth(), 6u);
    EXPECT_FALSE(bare.AlphaIsValid());
    EXPECT_FALSE(bare.SelectionIsValid());
    EXPECT_EQ(bare.GetPixelColor(2, 2, false), KitRGBQuad{});
    KitImage full(source);
    EXPECT_TRUE(kittest::samePixels(full, source));
    EXPECT_TRUE(full.AlphaIsValid());
    EXPECT_EQ(full.SelectionGetBox(), source.SelectionGetBox());
}

TEST(KitImage, FreshImageHasAnEmptyRecord) {
    KitImage image;
    const RawScanState& raw = image.GetRawScan();
    EXPECT_EQ(raw.samples, nullptr);
    EXPECT_EQ(raw.reloadBuffer, nullptr);
    EXPECT_EQ(raw.isInfrared, 0);
    EXPECT_EQ(raw.width, 0);
    EXPECT_TRUE(raw.fileName.empty());
    EXPECT_EQ(image.GetTransIndex(), -1);
}

// Without a format, SetCodecOption uses the image's own format, here NBX. Formats never set read
// 0, and format 99 is refused.
TEST(KitImage, CodecOptionsAreKeptPerFormat) {
    KitImage image(KIT_FORMAT_NBX);
    image.SetCodecOption(1);
    image.SetCodecOption(5, KIT_FORMAT_TIF);
    EXPECT_EQ(image.GetCodecOption(KIT_FORMAT_NBX), 1u);
    EXPECT_EQ(image.GetCodecOption(KIT_FORMAT_TIF), 5u);
    EXPECT_EQ(image.GetCodecOption(KIT_FORMAT_PNG), 0u);
    EXPECT_FALSE(image.SetCodecOption(1, 99));
}

TEST(KitImageSelection, RectangleAndPolygonBoxes) {
    KitImage image;
    image.Create(20, 10, 8);
    // The right and top bounds are exclusive, so (6,4) and (5,5) fall outside.
    image.SelectionAddRect(KitRect{2, 5, 6, 1});  // columns 2..5, rows 1..4
    EXPECT_EQ(image.SelectionGetBox(), (KitRect{2, 5, 6, 1}));
    EXPECT_TRUE(image.SelectionIsInside(5, 4));
    EXPECT_FALSE(image.SelectionIsInside(6, 4));
    EXPECT_FALSE(image.SelectionIsInside(5, 5));

    // A right triangle with legs of 8: the pixels whose centres lie inside it.
    KitPoint triangle[] = {{10, 0}, {18, 0}, {10, 8}};
    image.SelectionAddPolygon(triangle, 3);
    // A pixel is inside when x + y < 17, since its centre is inside when x + 0.5 + y + 0.5 < 18.
    // The box therefore reaches column 16 (right bound 17) and row 6 (top bound 7): (15,1) and
    // (12,4) are in, while (16,1), (13,4) and (10,7) are out.
    EXPECT_EQ(image.SelectionGetBox(), (KitRect{2, 7, 17, 0}));
    EXPECT_TRUE(image.SelectionIsInside(10, 0));
    EXPECT_TRUE(image.SelectionIsInside(15, 1));
    EXPECT_FALSE(image.SelectionIsInside(16, 1));
    EXPECT_FALSE(image.SelectionIsInside(13, 4));
    EXPECT_TRUE(image.SelectionIsInside(12, 4));
    EXPECT_FALSE(image.SelectionIsInside(10, 7));

    // Clearing keeps a selection that holds nothing; only SelectionDelete removes it.
    image.SelectionClear();
    EXPECT_TRUE(image.SelectionIsValid());
    EXPECT_FALSE(image.SelectionIsInside(3, 3));
    image.SelectionDelete();
    EXPECT_FALSE(image.SelectionIsValid());
}

TEST(KitImageSelection, ClipsToTheImage) {
    KitImage image;
    image.Create(4, 4, 24);
    // A rectangle beyond every edge is clipped to the whole 4 x 4 image.
    image.SelectionAddRect(KitRect{-5, 100, 100, -5});
    EXPECT_EQ(image.SelectionGetBox(), (KitRect{0, 4, 4, 0}));
    KitPoint far[] = {{-1000000, -1000000}, {1000000, -1000000}, {0, 1000000}};
    // Coordinates a million pixels out are still accepted, while a polygon of two points is
    // refused.
    EXPECT_TRUE(image.SelectionAddPolygon(far, 3));
    EXPECT_FALSE(image.SelectionAddPolygon(far, 2));
}

}  // namespace
