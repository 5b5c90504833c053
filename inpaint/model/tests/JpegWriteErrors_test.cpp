// libjpeg errors while encoding come back to the writer (they must not end the process): no
// file is left, an earlier file of the same name stays as it was.
#include <gtest/gtest.h>

#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/files/OpenJpegInterface.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/tests/support/FileFixtures.h"

namespace {

using namespace filefixtures;
using Bytes = std::vector<unsigned char>;

TEST(JpegWriteErrors, EncoderErrorsReturnAndLeaveNoFile) {
    ScratchDir dir;
    const std::string kept = dir.file("kept.jpg");
    writeBytes(kept, Bytes{'o', 'l', 'd'});
    // Wider than libjpeg's largest dimension (65500): jpeg_start_compress fails.
    ByteImage wide(70000, 1);
    RGBImage tall(1, 70000);
    AnImageWriter writer;
    writer.writeImage(kept.c_str(), &wide);
    writer.writeImage(dir.file("tall.jpg").c_str(), &tall);
    EXPECT_EQ(
        OpenJpegInterface::save(dir.file("direct.jpg").c_str(), wide.getData(), 70000, 1, 0, 1, 75),
        0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.jpg"});
    EXPECT_EQ(readBytes(kept), (Bytes{'o', 'l', 'd'}));
    // The same writer goes on working after the errors.
    ByteImage small(8, 8, static_cast<unsigned char>(90));
    writer.writeImage(dir.file("ok.jpg").c_str(), &small);
    const Bytes ok = readBytes(dir.file("ok.jpg"));
    ASSERT_GT(ok.size(), 2u);
    EXPECT_EQ(ok[0], 0xFF);
    EXPECT_EQ(ok[1], 0xD8);
}

}  // namespace
