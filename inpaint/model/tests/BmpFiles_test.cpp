// BMP reading and writing: the layout we write, round trips, name rules, and the files
// outside tools (PIL) read from us and write for us.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "inpaint/model/files/AnImageReader.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/tests/support/FileFixtures.h"
#include "inpaint/model/tests/support/ImagePatterns.h"

namespace {

using namespace filefixtures;
using Bytes = std::vector<unsigned char>;

// Two images match when their sizes and channel counts are equal and their packed getRGB values
// agree at every pixel.
bool sameImage(AnImage* a, AnImage* b) {
    if (a->width != b->width || a->height != b->height || a->channels != b->channels) {
        return false;
    }
    for (int x = 0; x < a->width; ++x) {
        for (int y = 0; y < a->height; ++y) {
            if (a->getRGB(x, y) != b->getRGB(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// For an 8-bit file the pixels start after a 14-byte file header, a 40-byte info header and 256
// palette entries of 4 bytes: 14 + 40 + 1024 = 1078. Rows of 5 pixels are padded to 8 bytes, so 3
// rows bring the file to 1078 + 24 = 1102. Offsets 38 and 42 are the horizontal and vertical
// resolution fields.
TEST(BmpFiles, Grey8LayoutAsWritten) {
    ScratchDir dir;
    auto image = patternImage(false, 5, 3);
    image->setGrey(0, 2, 200);
    AnImageWriter().writeImage(dir.file("a.bmp").c_str(), image.get());
    const Bytes b = readBytes(dir.file("a.bmp"));
    ASSERT_EQ(b.size(), 1102u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 1102u);
    EXPECT_EQ(le32(b, 10), 1078u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 38), 2176u);
    EXPECT_EQ(le32(b, 42), 1632u);
    // Palette entry 200 starts at 54 + 200 × 4. It holds blue, green and red equal to 200, then a
    // zero byte.
    EXPECT_EQ(Bytes(b.begin() + 54 + 800, b.begin() + 54 + 804), (Bytes{200, 200, 200, 0}));
    // Bottom row first, rows of 8 bytes: 5 pixels and 3 zero bytes.
    EXPECT_EQ(b[1078], 200);
    EXPECT_EQ(Bytes(b.begin() + 1083, b.begin() + 1086), (Bytes{0, 0, 0}));
    // Offset 1078 + 16 is the third stored row, which is image row 0; the extra + 1 picks column
    // 1.
    EXPECT_EQ(b[1078 + 16 + 1], image->getGrey(1, 0));
}

// A 24-bit row of 5 pixels takes 15 bytes and is padded to 16, so the file is 54 + 2 × 16 = 86
// bytes. With no palette the pixels start at 54. The bottom row comes first, so pixel (0, 1)
// appears at the start in blue, green, red order, and byte 54 + 15 is that row's padding.
TEST(BmpFiles, Colour24LayoutAsWritten) {
    ScratchDir dir;
    RGBImage image(5, 2);
    image.setRGB(0, 1, 0x112233);
    AnImageWriter().writeImage(dir.file("a.bmp").c_str(), &image);
    const Bytes b = readBytes(dir.file("a.bmp"));
    ASSERT_EQ(b.size(), 86u);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 57), (Bytes{0x33, 0x22, 0x11}));
    EXPECT_EQ(b[54 + 15], 0);
}

TEST(BmpFiles, NameRulesAndWhatIsNotWritten) {
    AnImageReader reader;
    EXPECT_TRUE(reader.isJpeg("PHOTO.JPG"));
    EXPECT_TRUE(reader.isJpeg("scan.jpg.bmp"));
    EXPECT_FALSE(reader.isJpeg("a.Jpg"));
    EXPECT_FALSE(reader.isBmp("a.Bmp"));
    ScratchDir dir;
    auto grey = patternImage(false, 4, 4);
    auto colour = patternImage(true, 4, 4);
    AnImageWriter writer;
    writer.writeImage(dir.file("g.png").c_str(), grey.get());
    EXPECT_FALSE(fs::exists(dir.file("g.png")));
    writer.writeImage(dir.file("c.png").c_str(), colour.get());
    EXPECT_EQ(readBytes(dir.file("c.png")).at(28), 24);
    EXPECT_EQ(reader.readImage(dir.file("c.png").c_str()), nullptr);
}

TEST(BmpFiles, RoundTripsOfEveryWriter) {
    ScratchDir dir;
    AnImageReader reader;
    AnImageWriter writer;
    // None of these widths is a multiple of 4, so every row needs 1 to 3 bytes of padding.
    for (int w : {1, 2, 3, 5, 17}) {
        auto grey = patternImage(false, w, 3);
        writer.writeBitmap8(dir.file("g.bmp").c_str(), grey.get());
        std::unique_ptr<AnImage> g(reader.readImage(dir.file("g.bmp").c_str()));
        ASSERT_TRUE(g && sameImage(g.get(), grey.get())) << w;
        writer.writeBitmapGreyRLE8(dir.file("r.bmp").c_str(), grey.get());
        std::unique_ptr<AnImage> r(reader.readBitmapPaletteRLE8(dir.file("r.bmp").c_str()));
        if (!r) {  // the writer fell back to the uncompressed file
            r.reset(reader.readBitmapPalette8(dir.file("r.bmp").c_str()));
        }
        ASSERT_TRUE(r && sameImage(r.get(), grey.get())) << w;
    }
}

// This 2x4 file has a negative height of -4, so its rows run top to bottom, and 16 palette entries
// (offset 46) holding greys i × 10. Because entry 15 is not grey, the image is read with 3
// channels. Entry 3 reads as 30 = 0x1E, and an index beyond the palette reads as black.
TEST(BmpFiles, ReaderRulesForPalettesAndRowOrder) {
    ScratchDir dir;
    // 2 x 4 file with 16 palette entries, one of them coloured, stored top row first.
    Bytes b(54 + 64 + 4 * 4, 0);
    b[0] = 'B', b[1] = 'M';
    // The pixels start after the 54-byte header and 16 palette entries of 4 bytes: 54 + 64 = 118.
    b[10] = 54 + 64;
    b[14] = 40;
    b[18] = 2;
    const int negFour = -4;
    std::memcpy(&b[22], &negFour, 4);
    b[26] = 1, b[28] = 8, b[46] = 16;
    for (int i = 0; i < 16; ++i) {
        b[54 + 4 * i] = b[54 + 4 * i + 1] = b[54 + 4 * i + 2] = static_cast<unsigned char>(i * 10);
    }
    b[54 + 4 * 15 + 2] = 255;  // entry 15: red differs from blue
    b[118] = 3;                // first file row, first pixel: entry 3
    b[119] = 200;              // index beyond the palette: black
    writeBytes(dir.file("p.bmp"), b);
    std::unique_ptr<AnImage> image(AnImageReader().readImage(dir.file("p.bmp").c_str()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels, 3);
    EXPECT_EQ(image->height, 4);
    // The mask drops the top byte, which the grey image test shows set to 0xFF.
    EXPECT_EQ(image->getRGB(0, 0) & 0xFFFFFF, 0x1E1E1E);
    EXPECT_EQ(image->getRGB(1, 0) & 0xFFFFFF, 0);
    int w = 0, h = 0, c = 0, xr = 0, yr = 0;
    // readParams reports header values as stored: the negative height, and 1 channel for 8 bits
    // per pixel.
    ASSERT_EQ(AnImageReader().readParams(dir.file("p.bmp").c_str(), &w, &h, &c, &xr, &yr), 1);
    EXPECT_EQ(h, -4);
    EXPECT_EQ(c, 1);
    // Offset 30 is the compression field.
    b[30] = 1;  // compression RLE8: not for the uncompressed reader
    writeBytes(dir.file("p.bmp"), b);
    EXPECT_EQ(AnImageReader().readImage(dir.file("p.bmp").c_str()), nullptr);
}

TEST(BmpFiles, FilesAreCreatedWithUmaskMode) {
    ScratchDir dir;
    // With umask 022 the new file must come out as mode 0644. The old mask is restored before any
    // assertion can end the test.
    const mode_t old = ::umask(022);
    auto grey = patternImage(false, 3, 3);
    AnImageWriter().writeBitmap8(dir.file("m.bmp").c_str(), grey.get());
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("m.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(BmpFiles, PilReadsWhatWeWrite) {
    ScratchDir dir;
    AnImageWriter writer;
    auto grey = patternImage(false, 13, 7);
    auto colour = patternImage(true, 13, 7);
    // These three colours fit a palette, so both palette writers accept the image.
    RGBImage few(13, 7, static_cast<unsigned char>(0));
    for (int x = 0; x < 13; ++x) {
        for (int y = 0; y < 7; ++y) {
            few.setRGB(x, y, x < 6 ? 0x123456 : (y < 3 ? 0xFF0000 : 0x00FF00));
        }
    }
    writer.writeBitmap8(dir.file("g8.bmp").c_str(), grey.get());
    writer.writeBitmap24(dir.file("c24.bmp").c_str(), colour.get());
    writer.writeBitmap8Color(dir.file("p8.bmp").c_str(), &few);
    writer.writeBitmap8ColorRLE8(dir.file("pr.bmp").c_str(), &few);
    // Expected pixels written beside the files as raw RGB bytes.
    for (auto [name, image] : {std::pair<const char*, AnImage*>{"g8", grey.get()},
                               {"c24", colour.get()},
                               {"p8", &few},
                               {"pr", &few}}) {
        Bytes raw;
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 13; ++x) {
                raw.push_back(static_cast<unsigned char>(image->getRed(x, y)));
                raw.push_back(static_cast<unsigned char>(image->getGreen(x, y)));
                raw.push_back(static_cast<unsigned char>(image->getBlue(x, y)));
            }
        }
        writeBytes(dir.file(std::string(name) + ".rgb"), raw);
    }
    EXPECT_EQ(readBytes(dir.file("pr.bmp")).at(30), 1);  // really RLE8
    const char* script = R"(
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
for name in ("g8", "c24", "p8", "pr"):
    im = Image.open(f"{d}/{name}.bmp")
    im.load()
    got = np.asarray(im.convert("RGB"), dtype=np.uint8)
    want = np.fromfile(f"{d}/{name}.rgb", dtype=np.uint8).reshape(7, 13, 3)
    if not np.array_equal(got, want):
        print(name, "differs"); sys.exit(1)
)";
    EXPECT_EQ(runPython(dir, script, dir.path().string()), 0);
}

// The palette list pads 5 colours to 768 values, which is 256 entries of 3.
TEST(BmpFiles, WeReadWhatPilWrites) {
    ScratchDir dir;
    const char* script = R"(
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
a = (np.arange(11 * 6, dtype=np.uint32).reshape(6, 11) * 37 % 256).astype(np.uint8)
Image.fromarray(a, "L").save(f"{d}/grey.bmp")
a.tofile(f"{d}/grey.raw")
p = Image.fromarray((a % 5).astype(np.uint8), "P")
p.putpalette([10, 20, 30, 200, 0, 0, 0, 200, 0, 0, 0, 200, 90, 90, 90] + [0] * 753)
p.save(f"{d}/pal.bmp")
np.asarray(p.convert("RGB"), dtype=np.uint8).tofile(f"{d}/pal.rgb")
)";
    ASSERT_EQ(runPython(dir, script, dir.path().string()), 0);
    AnImageReader reader;
    std::unique_ptr<AnImage> grey(reader.readImage(dir.file("grey.bmp").c_str()));
    std::unique_ptr<AnImage> pal(reader.readImage(dir.file("pal.bmp").c_str()));
    ASSERT_TRUE(grey && pal);
    // The grey file is read with one channel and the palette file with three.
    ASSERT_EQ(grey->channels, 1);
    ASSERT_EQ(pal->channels, 3);
    // 66 = 11 × 6 and 198 = 66 × 3, so the buffers read back hold the pixels with no row padding.
    EXPECT_EQ(Bytes(grey->getData(), grey->getData() + 66), readBytes(dir.file("grey.raw")));
    EXPECT_EQ(Bytes(pal->getData(), pal->getData() + 198), readBytes(dir.file("pal.rgb")));
}

}  // namespace
