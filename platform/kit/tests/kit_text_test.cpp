// Text drawing: glyph coverage against PIL's ImageDraw.text with the same font file and size,
// the background's exact opacity blend, the three alignments and text past the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kit/ops/KitFontFace.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// Every canvas here is kW by kH, and the masks are flat rows of kW pixels, so boxOf must be given
// kW as its width to turn an index back into x and y.
constexpr uint32_t kW = 220, kH = 70;

// Starts from the InitTextInfo defaults, then sets white text with opaque 0 so no background block
// is drawn; align 0, 1 and 2 are used below as left, centre and right. The text must fit the fixed
// info.text buffer.
tagKitTextInfo textInfo(const char* text, int height, int align = 0) {
    tagKitTextInfo info;
    KitImage::InitTextInfo(&info);
    std::strcpy(info.text, text);
    std::strcpy(info.lfont.lfFaceName, "DejaVu Sans");
    info.lfont.lfHeight = height;
    info.fcolor = 0x00FFFFFF;
    info.opaque = 0;
    info.align = static_cast<uint8_t>(align);
    return info;
}

// All zeros on three channels, so any pixel the text touches rises above black.
Pixels blackCanvas() { return Pixels{kW, kH, 3, std::vector<uint8_t>(kW * kH * 3, 0)}; }

// Pixels at or above 128 in the first channel, as a 0/1 mask.
std::vector<uint8_t> maskOf(const Pixels& p) {
    std::vector<uint8_t> m;
    // Stepping by p.channels keeps one entry per pixel whatever the channel count, so the kit's
    // and PIL's pictures give masks of equal length.
    for (size_t i = 0; i < p.data.size(); i += p.channels) {
        m.push_back(p.data[i] >= 128 ? 1 : 0);
    }
    return m;
}

struct Box {
    // Left and top start huge and right and bottom at -1, so the first set pixel fixes all four;
    // an empty mask leaves right below left.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Box boxOf(const std::vector<uint8_t>& m, uint32_t w) {
    Box b;
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i] != 0) {
            // For example, with w = 220, index 445 is x = 5, y = 2.
            const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

// A failed draw is recorded as a test failure, but the black canvas is still returned so the
// comparisons can run.
Pixels drawn(const tagKitTextInfo& info, int x, int y) {
    KitImage image = ops_test::imageFrom(blackCanvas());
    EXPECT_TRUE(image.DrawStringEx(nullptr, x, y, &info)) << image.GetLastError();
    return ops_test::colorsOf(image);
}

TEST(KitText, CoverageMatchesPil) {
    int index = 0;
    // PIL is handed the very font file the kit resolves for this face, so the two renderings
    // differ only in how they rasterise.
    const std::string font = kitops::fontFileFor("DejaVu Sans", 0, false, &index);
    ASSERT_FALSE(font.empty());
    for (const int height : {18, 32}) {
        const tagKitTextInfo info = textInfo("Hello, World! AVAT", height);
        const Pixels ours = drawn(info, 6, 9);
        Pixels pil = ops_test::runPixels(
            "from PIL import ImageDraw, ImageFont\n"
            "im = Image.new('L', (a.shape[1], a.shape[0]), 0)\n"
            "ImageDraw.Draw(im).text((6, 9), 'Hello, World! AVAT', fill=255, font=ImageFont.truetype('" +
                font + "', " + std::to_string(height) + "))\n"
            "out = im",
            blackCanvas());
        const std::vector<uint8_t> a = maskOf(ours), b = maskOf(pil);
        size_t both = 0, na = 0, nb = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            both += a[i] & b[i];
            na += a[i];
            nb += b[i];
        }
        // An empty or nearly empty drawing would otherwise make the overlap and box checks
        // meaningless.
        ASSERT_GT(na, 50u);
        // Dividing by the larger count means extra pixels on either side lower the score: na =
        // 1000, nb = 1050, both = 960 gives 0.914, which passes.
        EXPECT_GE(static_cast<double>(both) / std::max(na, nb), 0.9) << height;
        const Box ba = boxOf(a, kW), bb = boxOf(b, kW);
        EXPECT_NEAR(ba.left, bb.left, 1) << height;
        EXPECT_NEAR(ba.right, bb.right, 1) << height;
        EXPECT_NEAR(ba.top, bb.top, 1) << height;
        EXPECT_NEAR(ba.bottom, bb.bottom, 1) << height;
    }
}

TEST(KitText, ThreeAlignmentsShiftTheSameLine) {
    const std::vector<uint8_t> left = maskOf(drawn(textInfo("Align me", 20, 0), 110, 20));
    const std::vector<uint8_t> centre = maskOf(drawn(textInfo("Align me", 20, 1), 110, 20));
    const std::vector<uint8_t> right = maskOf(drawn(textInfo("Align me", 20, 2), 110, 20));
    const Box l = boxOf(left, kW), c = boxOf(centre, kW), r = boxOf(right, kW);
    // Left alignment starts the line at x = 110 and right alignment ends it there, so their left
    // edges differ by the line's width.
    const int width = l.left - r.left;  // the line's advance width
    EXPECT_GT(width, 40);
    EXPECT_NEAR(r.right, 110, 3);
    // Centre alignment shifts the line by half that width, with integer division: a width of 81
    // expects a shift of 40.
    EXPECT_EQ(l.left - c.left, width / 2);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.bottom, r.bottom);
    // The same glyphs, shifted.
    for (uint32_t y = 0; y < kH; ++y) {
        // The bound keeps x + width inside the row being compared.
        for (int x = 0; x + width < static_cast<int>(kW); ++x) {
            ASSERT_EQ(right[y * kW + x], left[y * kW + x + width]) << x << "," << y;
        }
    }
    // A second line lies below the first.
    const Box two = boxOf(maskOf(drawn(textInfo("Align me\nAlign me", 20, 0), 110, 5)), kW);
    EXPECT_GT(two.bottom - two.top, 2 * (l.bottom - l.top));
}

TEST(KitText, BackgroundBlendsByOpacityExactly) {
    Pixels grey{kW, kH, 3, std::vector<uint8_t>(kW * kH * 3, 101)};
    KitImage image = ops_test::imageFrom(grey);
    tagKitTextInfo info = textInfo("Hi", 30);
    info.opaque = 1;
    info.b_opacity = 0.5f;
    info.bcolor = 0x00C85A10;  // red 16, green 90, blue 200
    info.b_round = 0;
    ASSERT_TRUE(image.DrawStringEx(nullptr, 40, 20, &info));
    // Just inside the block's margin (a sixth of the height, 5 pixels): background only.
    const KitRGBQuad c = image.GetPixelColor(37, static_cast<int32_t>(kH - 1 - 17), false);
    EXPECT_EQ(c.red, (16 + 101 + 1) / 2);
    EXPECT_EQ(c.green, (90 + 101 + 1) / 2);
    EXPECT_EQ(c.blue, (200 + 101 + 1) / 2);
    // Outside the block nothing changes.
    EXPECT_EQ(image.GetPixelColor(30, static_cast<int32_t>(kH - 1 - 10), false).red, 101);
    // A frame in the text colour.
    KitImage framed = ops_test::imageFrom(grey);
    info.b_outline = 2;
    ASSERT_TRUE(framed.DrawStringEx(nullptr, 40, 20, &info));
    // Column 35 is the block's left edge, where the 2-pixel frame is drawn in white.
    EXPECT_EQ(framed.GetPixelColor(35, static_cast<int32_t>(kH - 1 - 30), false).red, 255);
}

TEST(KitText, DefaultsEdgesAndAlpha) {
    tagKitTextInfo info;
    KitImage::InitTextInfo(&info);
    EXPECT_STREQ(info.text, "Text");
    EXPECT_EQ(info.lfont.lfHeight, 36);
    EXPECT_STREQ(info.lfont.lfFaceName, "Arial");
    EXPECT_EQ(info.fcolor, 0x00A0FFFFu);
    EXPECT_EQ(info.bcolor, 0x00006020u);
    EXPECT_EQ(info.b_round, 25);
    EXPECT_EQ(info.opaque, 1);

    // Past every edge: clipped; a face that is missing falls back to a present one.
    std::strcpy(info.lfont.lfFaceName, "No Such Face Anywhere");
    info.lfont.lfWeight = 700;
    info.lfont.lfItalic = 1;
    info.lfont.lfUnderline = 1;
    info.b_opacity = 1.0f;
    // The text mixes a UTF-8 é with a lone 0xFF byte, which is never valid UTF-8, yet every draw
    // must still succeed.
    std::strcpy(info.text, "Edge\nof the\xC3\xA9 image \xFF");
    KitImage image = ops_test::makeColorImage(40, 30);
    // Partly past the top left, partly past the bottom right, and wholly off the image.
    for (const auto& at : {std::pair{-30, -20}, std::pair{30, 25}, std::pair{-5000, 5000}}) {
        EXPECT_TRUE(image.DrawStringEx(nullptr, at.first, at.second, &info)) << image.GetLastError();
    }
    // setAlpha makes the drawn pixels opaque.
    KitImage alpha = ops_test::makeColorImage(60, 40);
    alpha.AlphaCreate();
    // With alpha cleared to 0, any 255 below can only come from drawing with setAlpha true.
    std::memset(alpha.AlphaGetPointer(0, 0), 0, 60 * 40);
    tagKitTextInfo small = textInfo("il", 12);
    ASSERT_TRUE(alpha.DrawStringEx(nullptr, 2, 2, &small, true));
    const KitImage drawnOnly = [&] {
        KitImage plain = ops_test::makeColorImage(60, 40);
        plain.DrawStringEx(nullptr, 2, 2, &small, false);
        return plain;
    }();
    const KitImage before = ops_test::makeColorImage(60, 40);
    int opaque = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            // A pixel whose colour changed when the same text was drawn without alpha is a drawn
            // pixel, and only those must become opaque.
            const bool changed = drawnOnly.GetPixelColor(x, y, false) != before.GetPixelColor(x, y, false);
            EXPECT_EQ(alpha.AlphaGet(x, y), changed ? 255 : 0) << x << "," << y;
            opaque += changed ? 1 : 0;
        }
    }
    EXPECT_GT(opaque, 10);

    info.lfont.lfHeight = 0;
    // A zero font height and a null info both make the draw report failure.
    EXPECT_FALSE(image.DrawStringEx(nullptr, 0, 0, &info));
    EXPECT_FALSE(image.DrawStringEx(nullptr, 0, 0, nullptr));
}

}  // namespace
