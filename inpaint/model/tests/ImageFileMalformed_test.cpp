// Damaged and hostile image files: every reader returns NULL (or, where the damage is only in
// the pixel data, an image) without reading outside its buffers or leaking; writers that
// cannot finish leave no file behind. Run under the sanitizer build as well.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include "inpaint/model/files/AnImageReader.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/images/ByteImage.h"
#include "tests/support/ManyScanJpeg.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/tests/support/FileFixtures.h"
#include "inpaint/model/tests/support/ImagePatterns.h"

namespace {

using namespace filefixtures;
using Bytes = std::vector<unsigned char>;

// Stores v little-endian, as BMP header fields are. b must already hold at + 4 bytes, since
// indexing is unchecked.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// The callback chooses which writer method runs. The file goes into a scratch directory and only
// its bytes are returned.
Bytes writtenFile(const std::function<void(AnImageWriter&, const char*)>& write, const char* name) {
    ScratchDir dir;
    AnImageWriter writer;
    write(writer, dir.file(name).c_str());
    return readBytes(dir.file(name));
}

// 16 x 5 grey image of runs (so the RLE8 writer really compresses) with a short literal.
Bytes validBmp8(bool rle) {
    // Each row is one value, 20y + 30, so every row of 16 is a run. Row 0 starts with 9, 1, 2, the
    // short literal.
    ByteImage image(16, 5);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 5; ++y) {
            image.setGrey(x, y, 20 * y + 30);
        }
    }
    image.setGrey(0, 0, 9);
    image.setGrey(1, 0, 1);
    image.setGrey(2, 0, 2);
    const Bytes file = writtenFile(
        [&](AnImageWriter& w, const char* p) {
            rle ? w.writeBitmapGreyRLE8(p, &image) : w.writeBitmap8(p, &image);
        },
        "v.bmp");
    // Offset 30 is the BMP compression field: 1 for RLE8, 0 for uncompressed.
    EXPECT_EQ(file.at(30), rle ? 1 : 0);
    return file;
}

struct Case {
    const char* fault;
    Bytes file;
    bool imageExpected;  // damage confined to pixel data still gives an image
};

std::vector<Case> bmpCases() {
    const Bytes plain = validBmp8(false);
    const Bytes rle = validBmp8(true);
    std::vector<Case> cases;
    // Copies base and overwrites one 32-bit header field. ok defaults to false, meaning no image
    // is expected.
    const auto mutate = [&](const char* fault, const Bytes& base, std::size_t at, std::uint32_t v,
                            bool ok = false) {
        Bytes b = base;
        put32(b, at, v);
        cases.push_back({fault, b, ok});
    };
    // Cuts around BMP landmarks: the 14-byte file header, 54 at the end of the 40-byte info
    // header, and 1078 = 54 + 256·4 palette bytes, where pixel data start.
    for (std::size_t n : {0, 1, 2, 13, 14, 30, 53, 54, 100, 1077, 1078, 1080}) {
        cases.push_back({"bmp_truncated", Bytes(plain.begin(), plain.begin() + n), false});
        // Cut after the palette, an RLE8 file is an image no item reaches (all 0).
        cases.push_back({"rle8_truncated", Bytes(rle.begin(), rle.begin() + n), n >= 1078});
    }
    // Losing even the last byte of uncompressed pixel data is expected to fail. For RLE8, missing
    // items leave zeros instead.
    cases.push_back({"bmp_pixel_data_short", Bytes(plain.begin(), plain.end() - 1), false});
    // Offsets used below: 2 file size, 10 pixel-data offset, 14 info-header size, 18 width, 22
    // height, 26 planes (low 16 bits) with bit count (high 16 bits), 46 colours used. 0x00180001
    // means one plane and 24 bits.
    mutate("bmp_header_size_12", plain, 14, 12);
    mutate("bmp_header_size_huge", plain, 14, 0xFFFFFFF0u);
    mutate("bmp_zero_width", plain, 18, 0);
    mutate("bmp_negative_width", plain, 18, static_cast<std::uint32_t>(-7));
    mutate("bmp_zero_height", plain, 22, 0);
    mutate("bmp_height_int_min", plain, 22, 0x80000000u);
    mutate("bmp_huge_width", plain, 18, 0x7FFFFFFFu);
    mutate("bmp_huge_area", plain, 18, 0x08000000u);  // 640 MiB of pixels
    mutate("bmp_colours_used_257", plain, 46, 257);
    mutate("bmp_colours_used_huge", plain, 46, 0xFFFFFFFFu);
    mutate("bmp_data_offset_past_end", plain, 10, 0x7FFFFFFFu);
    mutate("bmp_24_bits_for_palette_reader", plain, 26, 0x00180001u);
    mutate("bmp_colours_used_2", plain, 46, 2, true);  // indices >= 2 read as black
    // All three file-size values are expected to still give an image, so the RLE8 reader is not
    // expected to depend on that field.
    mutate("rle8_file_size_zero", rle, 2, 0, true);
    mutate("rle8_file_size_too_small", rle, 2, 10, true);
    mutate("rle8_file_size_past_end", rle, 2, 0x7FFFFFFFu, true);
    mutate("rle8_data_offset_past_end", rle, 10, 0x7FFFFFFFu);
    mutate("rle8_huge_area", rle, 18, 0x08000000u);
    // 20000 x 20000 (400 MB) from a few items: 255 pixels per 2 bytes at most.
    Bytes promising = rle;
    put32(promising, 18, 20000);
    put32(promising, 22, 20000);
    cases.push_back({"rle8_header_promises_more_than_the_data_hold", promising, false});
    // 300 x 300 needs at least 706 bytes of items: 700 bytes are too few, 706 are enough.
    for (std::size_t items : {700, 706}) {
        Bytes sized = Bytes(rle.begin(), rle.begin() + 1078);
        // The file-size field is zeroed, so only the bytes present decide. All the item bytes are
        // zeros.
        put32(sized, 2, 0);
        put32(sized, 18, 300);
        put32(sized, 22, 300);
        sized.resize(1078 + items, 0);
        cases.push_back({items == 700 ? "rle8_items_too_few" : "rle8_items_just_enough", sized,
                         items == 706});
    }
    Bytes cut = rle;
    // Three bytes of items cut a two-byte item in half; an image is still expected.
    cut.resize(1078 + 3);  // items cut in the middle
    cases.push_back({"rle8_items_cut", cut, true});
    Bytes absolute = Bytes(rle.begin(), rle.begin() + 1078);
    // Escape 0 with count 255 opens an absolute run of 255 literal bytes, but only 7 and 200
    // follow.
    for (unsigned char v : {0, 255, 7, 200}) {  // absolute run longer than the data
        absolute.push_back(v);
    }
    cases.push_back({"rle8_absolute_run_past_end", absolute, true});
    Bytes wide = Bytes(rle.begin(), rle.begin() + 1078);
    for (int i = 0; i < 200; ++i) {  // deltas far right and up, then pixels off the image
        // 0, 2, 255, 1 is a delta escape moving 255 columns and one row. 255, 3 is an encoded run
        // of 255 pixels of value 3. Two hundred repeats take the position far outside the 16×5
        // image.
        for (unsigned char v : {0, 2, 255, 1, 255, 3}) {
            wide.push_back(v);
        }
    }
    cases.push_back({"rle8_delta_off_image", wide, true});
    return cases;
}

// Each file goes through three readers and readParams. The reader that matches the fault's prefix
// must give an image exactly when imageExpected, and the other must give none. readImage may give
// one only when an image is expected. readParams is only called, so the sanitizer build sees its
// reads.
TEST(ImageFileMalformed, BmpTable) {
    ScratchDir dir;
    AnImageReader reader;
    for (const Case& c : bmpCases()) {
        const std::string path = dir.file(std::string(c.fault) + ".bmp");
        writeBytes(path, c.file);
        std::unique_ptr<AnImage> a(reader.readImage(path.c_str()));
        std::unique_ptr<AnImage> b(reader.readBitmapPalette8(path.c_str()));
        std::unique_ptr<AnImage> r(reader.readBitmapPaletteRLE8(path.c_str()));
        int w = 0, h = 0, ch = 0;
        reader.readParams(path.c_str(), &w, &h, &ch);
        const bool rle = std::strncmp(c.fault, "rle8", 4) == 0;
        EXPECT_EQ(static_cast<bool>(rle ? r : b), c.imageExpected) << c.fault;
        EXPECT_FALSE(rle ? b : r) << c.fault;
        EXPECT_FALSE(a && c.imageExpected == false) << c.fault;
    }
}

TEST(ImageFileMalformed, PaletteIndexBeyondCountIsBlack) {
    ScratchDir dir;
    Bytes b = validBmp8(false);
    put32(b, 46, 2);
    const std::string path = dir.file("two.bmp");
    writeBytes(path, b);
    std::unique_ptr<AnImage> image(AnImageReader().readBitmapPalette8(path.c_str()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getGrey(0, 0), 0);  // index 9: beyond the two entries
}

std::vector<Case> jpegCases() {
    auto image = patternImage(true, 40, 24);
    const Bytes jpeg = writtenFile(
        [&](AnImageWriter& w, const char* p) { w.writeImage(p, image.get()); }, "v.jpg");
    std::size_t sof = 0;
    std::size_t sos = 0;
    // Scans from past SOI for the first SOF0 (FF C0) and SOS (FF DA) markers. Truncations and
    // edits are placed relative to them.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0 && sof == 0) {
            sof = i;
        }
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && sos == 0) {
            sos = i;
        }
    }
    std::vector<Case> cases;
    // Cuts: empty, SOI only, mid-header, at SOF, inside SOF, and at SOS.
    for (std::size_t n : {std::size_t{0}, std::size_t{2}, std::size_t{20}, sof, sof + 6, sos}) {
        cases.push_back({"jpeg_truncated_header", Bytes(jpeg.begin(), jpeg.begin() + n), false});
    }
    // Data that end early, or that libjpeg warns about, are a failure: no damaged picture.
    cases.push_back({"jpeg_truncated_data", Bytes(jpeg.begin(), jpeg.begin() + sos + 40), false});
    Bytes extraneous = jpeg;
    // Two stray bytes before SOS produce libjpeg's "extraneous bytes before marker" warning, which
    // JpegTable looks for.
    extraneous.insert(extraneous.begin() + long(sos), {0x12, 0x34});
    cases.push_back({"jpeg_extraneous_bytes_before_scan", extraneous, false});
    Bytes huge = jpeg;
    // In SOF0, after the marker, the length and the precision byte, height sits at sof+5..6 and
    // width at sof+7..8, both big-endian.
    huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = 0xFD;  // 65021 x 65021
    cases.push_back({"jpeg_huge_size", huge, false});
    Bytes zero = jpeg;
    zero[sof + 7] = zero[sof + 8] = 0;
    cases.push_back({"jpeg_zero_width", zero, false});
    Bytes garbage = Bytes(jpeg.begin(), jpeg.begin() + 2);
    for (int i = 0; i < 300; ++i) {
        // i·151 truncated to a byte gives a fixed, varied byte sequence after the SOI marker.
        garbage.push_back(static_cast<unsigned char>(i * 151));
    }
    cases.push_back({"jpeg_garbage_after_soi", garbage, false});
    return cases;
}

// Both read paths must agree with imageExpected for every case. stderr is captured across the
// whole loop, and both warnings must appear in it.
TEST(ImageFileMalformed, JpegTable) {
    ScratchDir dir;
    AnImageReader reader;
    testing::internal::CaptureStderr();  // libjpeg's warnings
    for (const Case& c : jpegCases()) {
        const std::string path = dir.file(std::string(c.fault) + ".jpg");
        writeBytes(path, c.file);
        std::unique_ptr<AnImage> a(reader.readImage(path.c_str()));
        std::unique_ptr<AnImage> g(reader.readByteImage(path.c_str()));
        EXPECT_EQ(static_cast<bool>(a), c.imageExpected) << c.fault;
        EXPECT_EQ(static_cast<bool>(g), c.imageExpected) << c.fault;
    }
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("Premature end of JPEG file"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("extraneous bytes before marker"), std::string::npos) << warnings;
}

// The same reader is expected to accept the 127-scan grey file and refuse the 379-scan colour
// file, naming a 300-scan limit on stderr.
TEST(ImageFileMalformed, ProgressiveFilesOfTooManyScansFail) {
    ScratchDir dir;
    const std::string grey = dir.file("grey.jpg");
    const std::string colour = dir.file("colour.jpg");
    writeBytes(grey, manyscan::progressiveJpeg(40, 24, 1));    // 127 scans
    writeBytes(colour, manyscan::progressiveJpeg(40, 24, 3));  // 379 scans
    AnImageReader reader;
    testing::internal::CaptureStderr();
    std::unique_ptr<AnImage> fine(reader.readImage(grey.c_str()));
    std::unique_ptr<AnImage> many(reader.readImage(colour.c_str()));
    const std::string text = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->width, 40);
    EXPECT_FALSE(many);
    EXPECT_NE(text.find("more than 300 scans"), std::string::npos) << text;
}

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
  public:
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. Only the soft limit changes, and the old limit and handler are kept for the
    // destructor.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit is restored first, so the default SIGXFSZ action only returns once writes are
    // unlimited again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// Each of the five writes is expected to fail under the 4096-byte limit and leave no file.
// kept.bmp must keep its old three bytes, so a failed write must not replace or truncate an
// existing file.
TEST(ImageFileMalformed, FailedWritesLeaveNoPartialFile) {
    ScratchDir dir;
    auto image = patternImage(true, 300, 200);
    auto grey = patternImage(false, 300, 200);
    const std::string kept = dir.file("kept.bmp");
    writeBytes(kept, Bytes{'o', 'l', 'd'});
    {
        FileSizeLimit limit(4096);
        AnImageWriter writer;
        writer.writeImage(dir.file("c.bmp").c_str(), image.get());
        writer.writeImage(dir.file("c.jpg").c_str(), image.get());
        writer.writeBitmap8(kept.c_str(), grey.get());
        writer.writeBitmapGreyRLE8(dir.file("r.bmp").c_str(), grey.get());
        writer.writeBitmap8Color(dir.file("p.bmp").c_str(), grey.get());
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.bmp"});
    EXPECT_EQ(readBytes(kept), (Bytes{'o', 'l', 'd'}));
    // The directory does not exist, so neither write can open its file and no entry may appear.
    AnImageWriter().writeImage((dir.path() / "missing" / "x.bmp").c_str(), image.get());
    AnImageWriter().writeImage((dir.path() / "missing" / "x.jpg").c_str(), image.get());
    EXPECT_EQ(dir.entries().size(), 1u);
}

}  // namespace
