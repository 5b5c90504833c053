// JPEG reading and writing through libjpeg, checked against djpeg and PIL.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "inpaint/model/files/AnImageReader.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/files/OpenJpegInterface.h"
#include "inpaint/model/tests/support/FileFixtures.h"
#include "inpaint/model/tests/support/ImagePatterns.h"

namespace {

using namespace filefixtures;
using Bytes = std::vector<unsigned char>;

// Pixels of a binary PGM or PPM as djpeg writes it.
Bytes pnmPixels(const std::string& path, int* width, int* height) {
    // Parses magic, width, height and maxval from the first 64 bytes. Pixels start one byte after
    // maxval, at the single whitespace PNM requires, which assumes no header comments and one byte
    // per sample.
    const Bytes file = readBytes(path);
    std::string head(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 64));
    std::istringstream in(head);
    std::string magic;
    int maxval = 0;
    in >> magic >> *width >> *height >> maxval;
    const auto offset = static_cast<std::size_t>(in.tellg()) + 1;
    return Bytes(file.begin() + static_cast<long>(offset), file.end());
}

Bytes djpeg(const ScratchDir& dir, const std::string& jpeg, bool grey, int* w, int* h) {
    const std::string out = dir.file("djpeg.pnm");
    // djpeg -pnm writes PGM for grey and PPM for colour. "-grayscale" goes right after the program
    // name to force a luminance decode.
    std::vector<std::string> command = {"djpeg", "-pnm", "-outfile", out, jpeg};
    if (grey)
        command.insert(command.begin() + 1, "-grayscale");
    EXPECT_EQ(runprogram::run(command), 0);
    return pnmPixels(out, w, h);
}

// Takes width·height·channels bytes, so the image is expected row-packed with no padding.
Bytes pixels(AnImage* image) {
    return Bytes(image->getData(),
                 image->getData() + image->width * image->height * image->channels);
}

TEST(JpegFiles, WhatWeWriteDecodesLikeDjpeg) {
    ScratchDir dir;
    for (bool colour : {false, true}) {
        auto image = patternImage(colour, 37, 21);
        // The grey file uses an upper-case ".JPG", which is still expected to be written as JPEG.
        const std::string path = dir.file(colour ? "c.jpg" : "g.JPG");
        AnImageWriter().writeImage(path.c_str(), image.get());
        int w = 0, h = 0;
        const Bytes reference = djpeg(dir, path, false, &w, &h);
        std::unique_ptr<AnImage> ours(AnImageReader().readImage(path.c_str()));
        ASSERT_TRUE(ours);
        EXPECT_EQ(ours->channels, colour ? 3 : 1);
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 21);
        EXPECT_EQ(pixels(ours.get()), reference);
    }
}

TEST(JpegFiles, WhatPilWritesDecodesLikeDjpeg) {
    ScratchDir dir;
    const char* script = R"(
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
y, x = np.mgrid[0:40, 0:57]
rgb = np.stack([(x * 4) % 256, (y * 6) % 256, ((x + y) * 3) % 256], -1).astype(np.uint8)
Image.fromarray(rgb, "RGB").save(f"{d}/pil.jpg", quality=90)
Image.fromarray(rgb[:, :, 1], "L").save(f"{d}/pilgrey.jpg")
Image.fromarray(rgb, "RGB").convert("CMYK").save(f"{d}/cmyk.jpg")
)";
    ASSERT_EQ(runPython(dir, script, dir.path().string()), 0);
    AnImageReader reader;
    int w = 0, h = 0;
    const std::string colour = dir.file("pil.jpg");
    std::unique_ptr<AnImage> rgb(reader.readImage(colour.c_str()));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(pixels(rgb.get()), djpeg(dir, colour, false, &w, &h));
    // A byte-image read of a colour file decodes its luminance.
    std::unique_ptr<AnImage> luma(reader.readByteImage(colour.c_str()));
    ASSERT_TRUE(luma);
    EXPECT_EQ(pixels(luma.get()), djpeg(dir, colour, true, &w, &h));
    const std::string grey = dir.file("pilgrey.jpg");
    std::unique_ptr<AnImage> g(reader.readImage(grey.c_str()));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->channels, 1);
    EXPECT_EQ(pixels(g.get()), djpeg(dir, grey, false, &w, &h));
    // Four components: the reader gives no image; the decoder a zero buffer of 4 components.
    const std::string cmyk = dir.file("cmyk.jpg");
    EXPECT_EQ(reader.readImage(cmyk.c_str()), nullptr);
    int comps = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    // The decoder's buffer belongs to the caller and is held as an array, so it is released with
    // delete[].
    std::unique_ptr<unsigned char[]> zero(
        OpenJpegInterface::read(cmyk.c_str(), &w, &h, &comps, &space));
    ASSERT_TRUE(zero);
    EXPECT_EQ(comps, 4);
    EXPECT_EQ(Bytes(zero.get(), zero.get() + w * h * 4),
              Bytes(static_cast<std::size_t>(w * h * 4), 0));
}

TEST(JpegFiles, HeaderOutputsAndFailures) {
    ScratchDir dir;
    auto image = patternImage(true, 8, 6);
    const std::string path = dir.file("p.jpg");
    AnImageWriter().writeImage(path.c_str(), image.get());
    // zero starts at 7 and hundred at 0, so the checks show readImageParams writes them. It
    // returns 1 on success and 0 for a non-JPEG file.
    int w = 0, zero = 7, h = 0, comps = 0, hundred = 0, xr = 0, yr = 0, c = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    ASSERT_EQ(
        OpenJpegInterface::readImageParams(path.c_str(), &w, &zero, &h, &comps, &space, &hundred),
        1);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(hundred, 100);
    EXPECT_EQ(space, JCS_YCbCr);
    ASSERT_EQ(AnImageReader().readParams(path.c_str(), &w, &h, &c, &xr, &yr), 1);
    EXPECT_EQ(xr, 2176);
    EXPECT_EQ(yr, 1632);
    const std::string missing = dir.file("none.jpg");
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenJpegInterface::read(missing.c_str(), &w, &h, &comps, &space), nullptr);
    // A missing file gives nullptr and exactly one "Cannot open" line naming the path on stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open " + missing + "\n");
    writeBytes(dir.file("text.jpg"), Bytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(OpenJpegInterface::readImageParams(dir.file("text.jpg").c_str(), &w, &zero, &h,
                                                 &comps, &space, &hundred),
              0);
    EXPECT_EQ(AnImageReader().readImage(dir.file("text.jpg").c_str()), nullptr);
}

}  // namespace
