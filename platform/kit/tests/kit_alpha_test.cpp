// Alpha operations: the opacity maximum seen by every reader, inversion, splitting, stripping
// onto the transparent colour, and the palette's alpha flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitTestFiles.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

// A 24-bit image with an alpha ramp: alpha (x, y) = (x * 37 + y * 11) % 256.
KitImage withAlpha(uint32_t w = 8, uint32_t h = 6) {
    // Attaches a plane to a colour picture and fills it with the ramp; for example (1, 0) holds 37
    // and (2, 1) holds 85.
    KitImage image = ops_test::makeColorImage(w, h);
    image.AlphaCreate();
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            image.AlphaSet(static_cast<int32_t>(x), static_cast<int32_t>(y),
                           static_cast<uint8_t>((x * 37 + y * 11) % 256));
        }
    }
    return image;
}

// Gives the alpha a reader should see under a maximum of 128, rounded to nearest: 37 gives (4736 +
// 127) / 255 = 19, and 255 gives 128.
uint8_t half(uint8_t a) { return static_cast<uint8_t>((a * 128 + 127) / 255); }

// AlphaSetMax leaves the stored plane as it was, but pixel colours, exported rows and the split
// plane all come out scaled by it.
TEST(KitAlpha, MaximumScalesEveryReader) {
    KitImage image = withAlpha();
    image.AlphaSetMax(128);
    EXPECT_EQ(image.AlphaGetMax(), 128);
    // 8 × 6 pixels of 4 bytes each make 32-byte rows with no padding, and alpha is byte 3 of each
    // pixel.
    std::vector<uint8_t> rows(8 * 6 * 4);
    ASSERT_TRUE(image.ExportToArray(rows.data(), rows.size(), 32, 32, false));
    KitImage split;
    ASSERT_TRUE(image.AlphaSplit(&split));
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const uint8_t expected = half(image.AlphaGet(x, y));
            EXPECT_EQ(image.GetPixelColor(x, y).alpha, expected);
            EXPECT_EQ(rows[static_cast<size_t>(y) * 32 + 4 * x + 3], expected);
            EXPECT_EQ(split.GetPixelIndex(x, y), expected);
        }
    }
    // The maximum travels with copies; a new image starts at 255.
    EXPECT_EQ(KitImage(image).AlphaGetMax(), 128);
    EXPECT_EQ(KitImage().AlphaGetMax(), 255);
}

TEST(KitAlpha, PngSavedAfterHalvingHasHalfTheAlpha) {
    kittest::TempDir dir;
    KitImage image = withAlpha(16, 4);
    image.AlphaSetMax(128);
    const std::string path = dir.file("half.png");
    ASSERT_TRUE(image.Save(path.c_str(), KIT_FORMAT_PNG)) << image.GetLastError();
    EXPECT_EQ(image.AlphaGet(1, 0), 37);  // the plane itself is untouched
    std::string answer;
    // The script reverses the row order so that entry y * 16 + x lines up with AlphaGet(x, y): the
    // kit's row 0 is the last row of the PNG.
    ASSERT_EQ(kittest::runPython("import sys\nimport numpy as np\nfrom PIL import Image\n"
                                 "a = np.asarray(Image.open(sys.argv[1]).convert('RGBA'))[::-1, :, 3]\n"
                                 "print(' '.join(str(int(v)) for v in a.ravel()))\n",
                                 {path}, &answer),
              0);
    std::vector<int> read;
    // Reads the printed numbers one by one, with stoi reporting how many characters it used, then
    // skips spaces and the final newline; 16 × 4 gives 64 values.
    for (size_t pos = 0; pos < answer.size();) {
        size_t used = 0;
        read.push_back(std::stoi(answer.substr(pos), &used));
        pos += used;
        while (pos < answer.size() && (answer[pos] == ' ' || answer[pos] == '\n')) {
            ++pos;
        }
    }
    ASSERT_EQ(read.size(), 64u);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(read[static_cast<size_t>(y) * 16 + x], half(image.AlphaGet(x, y)));
        }
    }
}

TEST(KitAlpha, InvertStripAndSetFrom) {
    KitImage image = withAlpha();
    const KitImage source(image);
    // Inversion maps each a to 255 − a: at (2, 1) the ramp's 85 becomes 170.
    ASSERT_TRUE(image.AlphaInvert());
    EXPECT_EQ(image.AlphaGet(2, 1), 255 - source.AlphaGet(2, 1));

    KitImage strip(source);
    // Stripping scales alpha by the maximum, blends each colour over the white transparent colour,
    // and drops the plane. At (1, 0), alpha 37 becomes (7400 + 127) / 255 = 29, so 226/255 of
    // white is mixed in.
    strip.AlphaSetMax(200);
    strip.SetTransColor(KitRGBQuad{255, 255, 255, 0});
    ASSERT_TRUE(strip.AlphaStrip());
    EXPECT_FALSE(strip.AlphaIsValid());
    EXPECT_EQ(strip.AlphaGetMax(), 255);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const uint32_t a = (source.AlphaGet(x, y) * 200u + 127) / 255;
            const KitRGBQuad c = source.GetPixelColor(x, y, false);
            const KitRGBQuad s = strip.GetPixelColor(x, y, false);
            EXPECT_EQ(s.red, (c.red * a + 255 * (255 - a) + 127) / 255);
            EXPECT_EQ(s.blue, (c.blue * a + 255 * (255 - a) + 127) / 255);
        }
    }

    // "Create from lightness": a grey image of the same size becomes the plane.
    KitImage lightness(source, true, true, false);
    // AlphaSetFrom takes the grey image's indices as alpha only when the sizes match; the 3 × 3
    // image below is refused.
    KitImage grey(source);
    grey.GrayScale();
    ASSERT_TRUE(lightness.AlphaSetFrom(grey));
    EXPECT_EQ(lightness.AlphaGet(5, 3), grey.GetPixelIndex(5, 3));
    KitImage other = ops_test::makeGreyImage(3, 3);
    EXPECT_FALSE(lightness.AlphaSetFrom(other));
    // Without a plane, inversion and splitting both fail.
    KitImage none = ops_test::makeColorImage(4, 4);
    EXPECT_FALSE(none.AlphaInvert());
    KitImage out;
    EXPECT_FALSE(none.AlphaSplit(&out));
}

TEST(KitAlpha, PaletteAlphaFlagsAndStrip) {
    KitImage image = ops_test::makeColorImage(6, 4);
    ASSERT_TRUE(image.DecreaseBpp(8, false));
    EXPECT_FALSE(image.AlphaPaletteIsValid());
    image.SetPaletteColor(image.GetPixelIndex(0, 0), 10, 20, 30, 0);
    KitRGBQuad* pal = image.GetPalette();
    // All entries are made opaque first, so only the entry set to 51 differs. That is enough for
    // the palette to count as holding alpha, while its use stays off until enabled.
    for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
        pal[i].alpha = 255;
    }
    const uint8_t idx = image.GetPixelIndex(0, 0);
    pal[idx].alpha = 51;  // 20 %
    EXPECT_TRUE(image.AlphaPaletteIsValid());
    EXPECT_FALSE(image.AlphaPaletteIsEnabled());
    image.AlphaPaletteEnable(true);
    EXPECT_TRUE(image.AlphaPaletteIsEnabled());
    // The enable flag travels with copies.
    EXPECT_TRUE(KitImage(image).AlphaPaletteIsEnabled());

    image.SetTransColor(KitRGBQuad{255, 255, 255, 0});
    // The strip blends the palette colours while the image stays 8-bit: red becomes (510 + 52020 +
    // 127) / 255 = 206 and blue 210.
    ASSERT_TRUE(image.AlphaStrip());
    EXPECT_EQ(image.GetBpp(), 8u);
    EXPECT_FALSE(image.AlphaPaletteIsValid());
    const KitRGBQuad c = image.GetPixelColor(0, 0, false);
    EXPECT_EQ(c.red, (10 * 51 + 255 * 204 + 127) / 255);
    EXPECT_EQ(c.blue, (30 * 51 + 255 * 204 + 127) / 255);

    // A palette image with a plane becomes 24-bit.
    KitImage planed = ops_test::makeColorImage(6, 4);
    // An 8-bit image that also has a plane is widened to 24 bits by the strip; the pixel with
    // alpha 0 takes the black transparent colour whole.
    planed.DecreaseBpp(8, false);
    planed.AlphaCreate();
    planed.AlphaSet(1, 1, 0);
    planed.SetTransColor(KitRGBQuad{0, 0, 0, 0});
    ASSERT_TRUE(planed.AlphaStrip());
    EXPECT_EQ(planed.GetBpp(), 24u);
    EXPECT_EQ(planed.GetPixelColor(1, 1, false), (KitRGBQuad{0, 0, 0, 0}));

    KitImage wide = ops_test::makeColorImage(4, 4);
    EXPECT_FALSE(wide.AlphaPaletteIsValid());
}

TEST(KitAlpha, DecodingPaletteAlphasEnablesThem) {
    kittest::TempDir dir;
    const std::string withAlphas = dir.file("trns.png"), without = dir.file("plain.png");
    // PIL writes a palette picture filled with index 1 twice, once with per-entry alphas 0, 128
    // and 255 and once without.
    ASSERT_EQ(kittest::runPython("import sys\nfrom PIL import Image\n"
                                 "im = Image.new('P', (4, 4), 1)\n"
                                 "im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0])\n"
                                 "im.save(sys.argv[1], transparency=bytes([0, 128, 255]))\n"
                                 "im.save(sys.argv[2])\n",
                                 {withAlphas, without}),
              0);
    KitImage image;
    image.AlphaSetMax(40);
    ASSERT_TRUE(image.Load(withAlphas.c_str(), KIT_FORMAT_PNG)) << image.GetLastError();
    EXPECT_TRUE(image.AlphaPaletteIsValid());
    EXPECT_TRUE(image.AlphaPaletteIsEnabled());
    EXPECT_EQ(image.AlphaGetMax(), 255);  // a decoded picture starts opaque
    // Loading the plain file into the same object turns the flag off again, so it does not linger
    // from the previous picture.
    ASSERT_TRUE(image.Load(without.c_str(), KIT_FORMAT_PNG));
    EXPECT_FALSE(image.AlphaPaletteIsEnabled());
}

}  // namespace
