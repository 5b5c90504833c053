// RLE8 encoding of rows, the colour table behind the palette writers, and RLE8 files checked
// against PIL's decoder.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "inpaint/model/files/AnImageReader.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/files/ColorPaletteEvaluator.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/tests/support/FileFixtures.h"

namespace {

using namespace filefixtures;
using Bytes = std::vector<unsigned char>;

// encodeRle8Row writes from offset 0 of a 4096-byte buffer and returns the end offset, and the
// buffer is trimmed to that length.
Bytes encodeRow(Bytes row) {
    Bytes buffer(4096, 0);
    const int end = AnImageWriter().encodeRle8Row(buffer.data(), 4096, 0, row.data(),
                                                  static_cast<int>(row.size()));
    buffer.resize(static_cast<std::size_t>(end));
    return buffer;
}

// A run is encoded as a (count, value) pair. A literal block is 0, n, then n bytes padded to an
// even length. Each row ends with 0, 0. Fewer than 3 unequal bytes become runs of 1, so the
// literal in {1, 2, 2, 2, 2} takes 1, 2, 2 to reach three bytes, and the last two 2s form a run.
TEST(Rle8Encoding, RowsEncodeAsDocumented) {
    const struct {
        Bytes row;
        Bytes items;
    } cases[] = {
        {{7, 7, 7, 7, 7}, {5, 7, 0, 0}},
        {{1, 2, 3, 4}, {0, 4, 1, 2, 3, 4, 0, 0}},
        {{1, 2, 3}, {0, 3, 1, 2, 3, 0, 0, 0}},
        {{1, 2}, {1, 1, 1, 2, 0, 0}},
        {{5}, {1, 5, 0, 0}},
        {{1, 2, 2, 2, 2}, {0, 3, 1, 2, 2, 0, 2, 2, 0, 0}},
        {{4, 4, 9}, {2, 4, 1, 9, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeRow(c.row), c.items) << "row of " << c.row.size();
    }
    // 300 equal bytes split into a run of 255 and a run of 45.
    EXPECT_EQ(encodeRow(Bytes(300, 6)), (Bytes{255, 6, 45, 6, 0, 0}));
}

// Decodes one encoded row the plain way, checking item limits on the way.
Bytes decodeRow(const Bytes& items) {
    Bytes out;
    std::size_t p = 0;
    while (p + 1 < items.size()) {
        const int a = items[p], b = items[p + 1];
        p += 2;
        if (a > 0) {
            // A positive first byte means a run: repeat the second byte that many times.
            out.insert(out.end(), static_cast<std::size_t>(a), static_cast<unsigned char>(b));
        } else if (b == 0) {
            // The pair 0, 0 ends the row.
            break;
        } else {
            EXPECT_GE(b, 3);
            out.insert(out.end(), items.begin() + static_cast<long>(p),
                       items.begin() + static_cast<long>(p) + b);
            // An odd-length literal block is followed by one padding byte, which is skipped.
            p += static_cast<std::size_t>(b + (b & 1));
        }
    }
    return out;
}

TEST(Rle8Encoding, RandomRowsDecodeToThemselves) {
    // The fixed seed makes the rows repeatable. Every third row draws only values 0..2, so it
    // contains runs.
    std::mt19937 rng(3);
    for (int n = 0; n < 400; ++n) {
        Bytes row(1 + rng() % 600);
        for (auto& v : row) {
            v = static_cast<unsigned char>(rng() % (n % 3 == 0 ? 3 : 256));  // runs and noise
        }
        EXPECT_EQ(decodeRow(encodeRow(row)), row);
    }
}

// The 8 base colours fill slots 0..7. New colours follow in the order they are met with x outer
// and y inner, so (0, 1) takes slot 8 before (1, 0) takes slot 9. Black is already a base colour,
// and a colour that was never added gives -1.
TEST(ColorPaletteEvaluator, BaseColoursFirstThenOrderOfMeeting) {
    RGBImage image(2, 2, static_cast<unsigned char>(0));
    image.setRGB(1, 0, 0x010203);  // column 1, row 0
    image.setRGB(0, 1, 0x040506);  // column 0, row 1: met first
    ColorPaletteEvaluator evaluator(256);
    ASSERT_TRUE(evaluator.evaluate(&image));
    const int base[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                         0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(evaluator.getValue(i), base[i]);
    }
    EXPECT_EQ(evaluator.getPaletteIndex(4, 5, 6), 8);
    EXPECT_EQ(evaluator.getPaletteIndex(1, 2, 3), 9);
    EXPECT_EQ(evaluator.getPaletteIndex(9, 9, 9), -1);
    // Channels outside 0..255 keep their low 8 bits; no negative slot.
    EXPECT_TRUE(evaluator.addEntry(-1, 256, 3));
    EXPECT_EQ(evaluator.getPaletteIndex(255, 0, 3), 10);
    // Even a negative input gives a non-negative key.
    EXPECT_GE(evaluator.getKey(-12345), 0);
}

TEST(ColorPaletteEvaluator, CollidingKeysAndFullTableEnd) {
    ColorPaletteEvaluator evaluator(256);
    evaluator.init();
    // 248 keys with the same first slot: the probe sequence cycles and falls back to a scan.
    for (int k = 1; k <= 248; ++k) {
        ASSERT_TRUE(
            evaluator.addEntry((k * 517) >> 16 & 0xFF, (k * 517) >> 8 & 0xFF, k * 517 & 0xFF));
    }
    for (int k = 1; k <= 248; ++k) {
        ASSERT_EQ(evaluator.getPaletteIndex((k * 517) >> 16 & 0xFF, (k * 517) >> 8 & 0xFF,
                                            k * 517 & 0xFF),
                  7 + k);
    }
    EXPECT_EQ(evaluator.getEntryCount(), 256);
    EXPECT_TRUE(evaluator.addEntry(255, 255, 255));  // present: accepted even when full
    EXPECT_FALSE(evaluator.addEntry(1, 1, 1));       // a 257th colour is refused
}

// 300 distinct colours exceed a 256-entry palette, so both palette writers leave the directory
// empty.
TEST(PaletteWriters, RefusedImagesAndFallback) {
    ScratchDir dir;
    RGBImage many(20, 15);
    for (int x = 0; x < 20; ++x) {
        for (int y = 0; y < 15; ++y) {
            many.setRGB(x, y, x * 15 + y + 100);  // 300 distinct colours
        }
    }
    AnImageWriter writer;
    writer.writeBitmap8Color(dir.file("many.bmp").c_str(), &many);
    writer.writeBitmap8ColorRLE8(dir.file("many2.bmp").c_str(), &many);
    EXPECT_TRUE(dir.entries().empty());
    // Noise does not compress: the RLE8 writer writes the uncompressed file.
    ByteImage noise(64, 16);
    std::mt19937 rng(1);
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 16; ++y) {
            noise.setGrey(x, y, static_cast<int>(rng() & 0xFF));
        }
    }
    writer.writeBitmapGreyRLE8(dir.file("noise.bmp").c_str(), &noise);
    const Bytes b = readBytes(dir.file("noise.bmp"));
    ASSERT_GT(b.size(), 30u);
    // A compression field of 0 marks the uncompressed fallback.
    EXPECT_EQ(b[30], 0);
    // An image of base colours only: palette 0..7 as listed, greys after them.
    RGBImage base(4, 2, static_cast<unsigned char>(0));
    base.setRGB(3, 1, 0xFFFF00);
    writer.writeBitmap8Color(dir.file("base.bmp").c_str(), &base);
    const Bytes p = readBytes(dir.file("base.bmp"));
    // Offset 54 + 28 is palette entry 7, the yellow in blue, green, red order 0, 255, 255,
    // followed by entries 8 and 9.
    EXPECT_EQ(Bytes(p.begin() + 54 + 28, p.begin() + 54 + 40),
              (Bytes{0, 255, 255, 0, 8, 8, 8, 0, 9, 9, 9, 0}));
    EXPECT_EQ(p[1078 + 3], 7);  // bottom row first: pixel (3, 1) is yellow
}

TEST(PaletteWriters, Rle8DecodingAgreesWithPil) {
    ScratchDir dir;
    // The first 280 columns hold runs 40 pixels long and compress well, while the last 20 are
    // noisy. Both our decoder and PIL must reproduce all 300 × 9 = 2700 bytes.
    ByteImage grey(300, 9);
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y < 9; ++y) {
            grey.setGrey(x, y, x < 280 ? (y * 20 + x / 40 * 3) : (x * 7 + y) & 0xFF);
        }
    }
    AnImageWriter().writeBitmapGreyRLE8(dir.file("r.bmp").c_str(), &grey);
    ASSERT_EQ(readBytes(dir.file("r.bmp")).at(30), 1);
    std::unique_ptr<AnImage> ours(AnImageReader().readBitmapPaletteRLE8(dir.file("r.bmp").c_str()));
    ASSERT_TRUE(ours);
    writeBytes(dir.file("ours.raw"), Bytes(ours->getData(), ours->getData() + 2700));
    writeBytes(dir.file("want.raw"), Bytes(grey.getData(), grey.getData() + 2700));
    const char* script = R"(
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
im = Image.open(f"{d}/r.bmp"); im.load()
pil = np.asarray(im.convert("L"), dtype=np.uint8)
ours = np.fromfile(f"{d}/ours.raw", dtype=np.uint8).reshape(9, 300)
want = np.fromfile(f"{d}/want.raw", dtype=np.uint8).reshape(9, 300)
sys.exit(0 if np.array_equal(pil, ours) and np.array_equal(pil, want) else 1)
)";
    EXPECT_EQ(runPython(dir, script, dir.path().string()), 0);
}

}  // namespace
