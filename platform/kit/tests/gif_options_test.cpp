// GIF codec options 1 ("None") and 2 ("RLE"): the files stay plain LZW that PIL and our own
// reader decode to the option-0 pixels; option 1 holds at least (bits + 1) bits per pixel.
#include <gtest/gtest.h>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

// PIL script that loads both files and compares their RGB bytes and sizes. It prints both sizes
// and exits 1 when they differ, and exits 0 otherwise, which is what the test expects.
const char* kPilIndexes = R"(
import sys
from PIL import Image
a = Image.open(sys.argv[1]); a.load()
b = Image.open(sys.argv[2]); b.load()
if a.size != b.size or a.convert('RGB').tobytes() != b.convert('RGB').tobytes():
    print('differ', a.size, b.size)
    sys.exit(1)
)";

struct Case {
    uint32_t bpp;
    uint32_t width, height;
    bool runs;  // long runs of one index, so that option 2 reuses its table
};

// With runs set, index ((x / 40) + (y / 7)) mod 2^bpp gives each row runs of 40 equal pixels. For
// example, bpp 1 at x 45, y 3 gives (1 + 0) % 2 = 1.
KitImage picture(const Case& c) {
    KitImage image;
    fillPattern(image, c.width, c.height, c.bpp, false);
    if (c.runs) {
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                image.SetPixelIndex(int32_t(x), int32_t(y),
                                    uint8_t(((x / 40) + (y / 7)) % (1u << c.bpp)));
    }
    return image;
}

TEST(GifOptions, NoneAndRleDecodeToTheSamePixels) {
    const Case cases[] = {{1, 37, 21, false}, {4, 41, 29, false}, {8, 97, 61, false},
                          {8, 600, 80, true}, {4, 300, 40, true}, {1, 1000, 9, true}};
    for (const Case& c : cases) {
        TempDir dir;
        KitImage image = picture(c);
        const std::string plain = dir.file("lzw.gif");
        ASSERT_TRUE(image.Save(plain.c_str(), KIT_FORMAT_GIF)) << image.GetLastError();
        for (uint32_t option : {1u, 2u}) {
            // The option stays set on image for later saves; plain was saved before any option was
            // set.
            image.SetCodecOption(option, KIT_FORMAT_GIF);
            const std::string path = dir.file("option" + std::to_string(option) + ".gif");
            ASSERT_TRUE(image.Save(path.c_str(), KIT_FORMAT_GIF)) << image.GetLastError();
            std::string output;
            EXPECT_EQ(runPython(kPilIndexes, {plain, path}, output), 0)
                << "bpp " << c.bpp << " option " << option << " " << output;
            KitImage back;
            ASSERT_TRUE(back.Load(path.c_str(), KIT_FORMAT_GIF)) << back.GetLastError();
            EXPECT_EQ(maxDifference(image, back), 0) << "bpp " << c.bpp << " option " << option;
            if (option == 1) {
                // A bpp below 2 counts as 2, plus one bit per pixel. For example, 37 x 21 at bpp 1
                // needs 777 * 3 / 8 = 291 bytes.
                const size_t minimum = size_t(c.width) * c.height * (std::max(c.bpp, 2u) + 1) / 8;
                EXPECT_GE(readBytes(path).size(), minimum) << "bpp " << c.bpp;
            }
            // option1.gif was written earlier in this case's directory, because the option loop
            // runs 1 before 2.
            if (option == 2 && c.runs) {
                EXPECT_LT(readBytes(path).size(), readBytes(dir.file("option1.gif")).size() / 4)
                    << "runs reuse their table entries";
            }
        }
    }
}

}  // namespace
