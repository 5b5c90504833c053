// The camera record of JPEG files: fields written by PIL, coding process, damaged markers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/jpeg/KitImageJPG.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

// Wraps the bytes in a KitMemFile and runs DecodeExif on the caller's decoder, so each test then
// reads HasExif, GetExifInfo and GetLastError from that same object.
bool readExif(const std::vector<uint8_t>& bytes, KitImageJPG& jpg) {
    KitMemFile file(bytes.data(), bytes.size());
    return jpg.DecodeExif(&file);
}

}  // namespace

// PIL writes the picture from a Python script that gets the output path as its one argument; a
// non-zero exit fails the test and prints what the script wrote.
TEST(JpegExif, ReadsTheFieldsPilWrote) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image, TiffImagePlugin
R = TiffImagePlugin.IFDRational
ex = Image.Exif()
ex[0x010f] = 'TestMake'; ex[0x0110] = 'Model 7'; ex[0x0112] = 6
ex[0x0132] = '2024:01:02 03:04:05'; ex[0x011a] = R(300, 1); ex[0x011b] = R(300, 1)
ex[0x0128] = 3
ex[0x8769] = {0x829a: R(1, 250), 0x829d: R(28, 10), 0x8827: 200, 0x9209: 0x19,
              0x920a: R(50, 1), 0x9208: 2, 0x9207: 5, 0x8822: 3, 0x9000: b'0230',
              0x9204: R(-2, 3), 0x9203: R(45, 10), 0x9102: R(4, 1),
              0x9206: R(0xFFFFFFFF, 1), 0xa20e: R(4000, 1), 0xa210: 2, 0xa002: 2000}
Image.new('RGB', (40, 30), (10, 200, 30)).save(sys.argv[1], exif=ex, comment=b'one\ntwo',
                                               progressive=True)
)",
                        {dir.file("e.jpg")}, out),
              0)
        << out;
    // DecodeExif is given an open stdio stream here instead of a KitMemFile, so the file-reading
    // path is exercised as well.
    FILE* stream = std::fopen(dir.file("e.jpg").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    KitImageJPG jpg;
    ASSERT_TRUE(jpg.DecodeExif(stream)) << jpg.GetLastError();
    std::fclose(stream);

    const KitExifInfo& e = jpg.GetExifInfo();
    EXPECT_TRUE(jpg.HasExif());
    EXPECT_EQ(e.cameraMake, "TestMake");
    EXPECT_EQ(e.cameraModel, "Model 7");
    EXPECT_EQ(e.dateTime, "2024:01:02 03:04:05");
    EXPECT_EQ(e.version, "0230");
    EXPECT_EQ(e.width, 40);
    EXPECT_EQ(e.height, 30);
    EXPECT_TRUE(e.isColor);
    EXPECT_EQ(e.process, 0xC2);  // progressive
    EXPECT_EQ(e.orientation, 6);
    // Resolution unit code 3 is centimetres, so the quotient turns 300 per centimetre into 300 ×
    // 2.54 = 762 per inch.
    EXPECT_FLOAT_EQ(e.xResolution / e.resolutionUnit, 762.0f);  // 300 per cm
    // The flash tag 0x19 is odd, and only bit 0 decides this field, so it reads 1.
    EXPECT_EQ(e.flashUsed, 1);
    EXPECT_FLOAT_EQ(e.exposureTime, 0.004f);
    EXPECT_FLOAT_EQ(e.apertureFNumber, 2.8f);
    EXPECT_EQ(e.isoEquivalent, 200);
    EXPECT_FLOAT_EQ(e.focalLength, 50.0f);
    EXPECT_FLOAT_EQ(e.exposureBias, -2.0f / 3.0f);
    EXPECT_FLOAT_EQ(e.brightness, 4.5f);
    EXPECT_EQ(e.whitebalance, 2);
    EXPECT_EQ(e.meteringMode, 5);
    EXPECT_EQ(e.exposureProgram, 3);
    EXPECT_EQ(e.compressionLevel, 4);
    // The subject distance was stored as 0xFFFFFFFF/1, which the record turns into a negative
    // value instead of about 4.3 billion.
    EXPECT_LT(e.distance, 0.0f);  // infinity
    // The width comes from the focal-plane tags: 2000 pixels across at 4000 per inch (unit code 2)
    // is half an inch, so 2000 × 25.4 / 4000 = 12.7 mm.
    EXPECT_FLOAT_EQ(e.ccdWidth, 2000 * 25.4f / 4000);
    EXPECT_EQ(e.comment, "one\ntwo");
}

// A JPEG from the kit's own encoder carries no APP1 block, yet the frame header and comment still
// fill the record. EXIF-only fields keep their unset values, such as −1 for the flash.
TEST(JpegExif, FileWithoutExifStillGivesSizeAndProcess) {
    KitImage image;
    fillPattern(image, 33, 21, 8, true);
    image.SetComment("plain");
    KitImageJPG jpg;
    ASSERT_TRUE(readExif(encode(kitEncodeJPG, image), jpg)) << jpg.GetLastError();
    EXPECT_FALSE(jpg.HasExif());
    EXPECT_EQ(jpg.GetExifInfo().width, 33);
    EXPECT_EQ(jpg.GetExifInfo().height, 21);
    EXPECT_FALSE(jpg.GetExifInfo().isColor);
    // 0xC0 is the baseline frame marker, against 0xC2 for the progressive file above.
    EXPECT_EQ(jpg.GetExifInfo().process, 0xC0);
    EXPECT_EQ(jpg.GetExifInfo().comment, "plain");
    EXPECT_EQ(jpg.GetExifInfo().flashUsed, -1);
}

TEST(JpegExif, DamagedMarkersFailOrAreIgnored) {
    const std::vector<uint8_t> soi = {0xFF, 0xD8};
    // Builds SOI, an APP1 marker, the payload, then EOI. The big-endian length counts its own two
    // bytes plus the payload plus declaredExtra: an empty payload with −1 declares 1, and the
    // 18-byte junk with 100 declares 120 with only 18 present.
    auto app1 = [&](std::vector<uint8_t> payload, int declaredExtra) {
        std::vector<uint8_t> bytes = soi;
        size_t length = payload.size() + 2 + size_t(declaredExtra);
        bytes.insert(bytes.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        bytes.insert(bytes.end(), {0xFF, 0xD9});
        return bytes;
    };
    // Holds the Exif header, a little-endian TIFF header, an IFD0 offset of 0x7FFFFFFF far past
    // these 18 bytes, then four filler bytes.
    const std::vector<uint8_t> exifJunk = {'E', 'x',  'i',  'f',  0,    0, 'I', 'I', 42,
                                           0,   0xFF, 0xFF, 0xFF, 0x7F, 1, 2,   3,   4};
    KitImageJPG jpg;
    EXPECT_FALSE(readExif({}, jpg));
    EXPECT_FALSE(readExif({'G', 'I', 'F', '8'}, jpg));
    EXPECT_FALSE(readExif({0xFF, 0xD8, 0xFF, 0xE1, 0x00}, jpg));  // length cut off
    EXPECT_FALSE(readExif(app1(exifJunk, 100), jpg));             // runs past the end
    EXPECT_FALSE(readExif(app1({}, -1), jpg));                    // length below 2
    EXPECT_STRNE(jpg.GetLastError(), "");
    // A well-formed segment whose IFD offset points outside it is not an error: decoding succeeds
    // and the block is just not taken as EXIF.
    ASSERT_TRUE(readExif(app1(exifJunk, 0), jpg));  // bad IFD offset
    EXPECT_FALSE(jpg.HasExif());
}

// A hand-made EXIF block whose small codes are stored as LONGs far beyond their range: the
// record takes them limited to its fields, not wrapped to other values.
TEST(JpegExif, HugeNumbersAreLimitedToTheirFields) {
    // Each entry is 12 little-endian bytes: tag, type, count and the value stored inline, since
    // four bytes fit in the entry.
    auto entry = [](uint16_t tag, uint32_t value) {  // one LONG: tag, type 4, count 1, value
        std::vector<uint8_t> bytes = {uint8_t(tag), uint8_t(tag >> 8), 4, 0, 1, 0, 0, 0};
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(uint8_t(value >> shift));
        }
        return bytes;
    };
    // Offsets count from the start of this TIFF block. IFD0 holds a 2-byte count and two 12-byte
    // entries from 8 to 34, and the 4-byte next-IFD link then ends at 38.
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};  // IFD0 at 8, two entries
    for (const auto& e : {entry(0x0112, 0xFFFFFFFFu), entry(0x8769, 38)}) {  // orientation, EXIF
        tiff.insert(tiff.end(), e.begin(), e.end());
    }
    tiff.insert(tiff.end(), {0, 0, 0, 0, 2, 0});  // no next IFD; the EXIF IFD at 38
    for (const auto& e : {entry(0x8827, 0x80000000u), entry(0x9209, 0xFFFFFFFFu)}) {  // ISO, flash
        tiff.insert(tiff.end(), e.begin(), e.end());
    }
    tiff.insert(tiff.end(), {0, 0, 0, 0});
    // The APP1 length fits in its low byte: 68 TIFF bytes + 6 for the Exif header + 2 for the
    // length itself = 76.
    std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xE1, 0, uint8_t(tiff.size() + 8),
                                  'E',  'x',  'i',  'f',  0, 0};
    bytes.insert(bytes.end(), tiff.begin(), tiff.end());
    bytes.insert(bytes.end(), {0xFF, 0xD9});

    KitImageJPG jpg;
    ASSERT_TRUE(readExif(bytes, jpg)) << jpg.GetLastError();
    ASSERT_TRUE(jpg.HasExif());
    // 0xFFFFFFFF would wrap to −1 in a signed 32-bit field; the record holds the largest positive
    // value instead, and 0x80000000 below likewise gives INT32_MAX rather than INT32_MIN.
    EXPECT_EQ(jpg.GetExifInfo().orientation, INT32_MAX);
    EXPECT_EQ(jpg.GetExifInfo().isoEquivalent, INT32_MAX);
    EXPECT_EQ(jpg.GetExifInfo().flashUsed, 1);  // bit 0 of the stored value
}
