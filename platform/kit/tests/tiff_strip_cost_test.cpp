// A colour TIFF's strips cost about the picture's memory, however tall or damaged: a tall
// deflate strip damaged near its end is read once, keeping the bands of rows before the damage,
// in less than twice the picture's memory; a strip of many wide samples is read a band of rows
// at a time, never into a buffer of the whole strip; and a JPEG strip whose data libjpeg finds
// corrupt is refused in libjpeg's words, as the kit's JPEG reader refuses the same stream.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/codec_support.h"
#include "tests/support/ForkedChild.h"

using namespace codec_test;

namespace {

using TiffPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

struct StripLayout {
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 8, photometric = PHOTOMETRIC_MINISBLACK;
    std::vector<uint16_t> extras;  // the kinds of the samples beyond the colour's
    uint16_t block = 1;            // YCbCr: the side of the blocks of pixels sharing their chroma
};

// A TIFF of one strip of deflate data `raw` (as stored, written by libtiff unchanged).
bool writeDeflateStripTiff(const std::string& path, const StripLayout& l,
                           const std::vector<uint8_t>& raw) {
    TiffPtr tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tif) {
        return false;
    }
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, l.height);
    if (!l.extras.empty()) {
        TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, uint16_t(l.extras.size()), l.extras.data());
    }
    if (l.block > 1) {
        TIFFSetField(tif.get(), TIFFTAG_YCBCRSUBSAMPLING, l.block, l.block);
    }
    return TIFFWriteRawStrip(tif.get(), 0, const_cast<uint8_t*>(raw.data()),
                             tmsize_t(raw.size())) >= 0 &&
           TIFFFlush(tif.get()) != 0;
}

// A zlib stream of `count` copies of `period`, compressed once: after a full flush zlib's
// history starts anew, so each copy's blocks are the first's, and the stream ends with an empty
// last block and the checksum of the whole.
std::vector<uint8_t> deflateRepeated(const std::vector<uint8_t>& period, uint32_t count) {
    z_stream z{};
    deflateInit(&z, 1);
    std::vector<uint8_t> block(deflateBound(&z, uLong(period.size())) + 64);
    z.next_in = const_cast<Bytef*>(period.data());
    z.avail_in = uInt(period.size());
    z.next_out = block.data();
    z.avail_out = uInt(block.size());
    deflate(&z, Z_FULL_FLUSH);
    block.resize(block.size() - z.avail_out);
    deflateEnd(&z);
    std::vector<uint8_t> out(block.begin(), block.end());  // the zlib header, the first copy
    for (uint32_t i = 1; i < count; ++i) {
        out.insert(out.end(), block.begin() + 2, block.end());
    }
    const uLong one = adler32(1, period.data(), uInt(period.size()));
    uLong whole = one;
    for (uint32_t i = 1; i < count; ++i) {
        whole = adler32_combine(whole, one, z_off_t(period.size()));
    }
    out.insert(out.end(), {0x03, 0x00});  // an empty last block of fixed codes
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(whole >> shift));
    }
    return out;
}

// The bytes zlib gives of `raw` before it meets the damage, fed a byte at a time.
uint64_t inflatableBytes(const std::vector<uint8_t>& raw) {
    z_stream z{};
    inflateInit(&z);
    std::vector<uint8_t> sink(1 << 20);
    int status = Z_OK;
    for (size_t i = 0; i < raw.size() && status == Z_OK; ++i) {
        z.next_in = const_cast<Bytef*>(raw.data() + i);
        z.avail_in = 1;
        do {
            z.next_out = sink.data();
            z.avail_out = uInt(sink.size());
            status = inflate(&z, Z_NO_FLUSH);
        } while (status == Z_OK && z.avail_out == 0);
        if (status == Z_BUF_ERROR) {
            status = Z_OK;
        }
    }
    const uint64_t out = z.total_out;
    inflateEnd(&z);
    return out;
}

long peakResidentKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In a child of its own: 0 when `read` succeeds and the peak resident memory grows by less than
// `boundKb` meanwhile, 1 when it grows more, 2 when `read` fails.
template <typename Read>
int readWithinMemory(Read read, long boundKb) {
    return runInForkedChild([&] {
        const long before = peakResidentKb();
        if (!read()) {
            return 2;
        }
        const long grown = peakResidentKb() - before;
        std::fprintf(stderr, "the peak resident memory grew by %ld KB (bound %ld KB)\n", grown,
                     boundKb);
        return grown < boundKb ? 0 : 1;
    });
}

// The colour of the picture's row `y` (from the top) at column `x`.
KitRGBQuad colourAt(const KitImage& image, uint32_t x, uint32_t y) {
    return image.GetPixelColor(int32_t(x), int32_t(image.GetHeight() - 1 - y), false);
}

}  // namespace

// A flat CMYK picture of 2000 x 2000 (cyan 40, black 20) in one deflate strip whose last 64
// bytes are damaged, as the sample from outside: refused in zlib's words, and with escape -1
// the bands of 64 rows before the first row zlib cannot give are kept, the rest black. Read
// once, beside the picture only a band of rows: the peak memory grows by less than twice the
// picture's 12 MB (a whole-strip buffer is 16 MB, and each read of its first rows again one more).
TEST(TiffStripCost, ADamagedTallStripIsReadOnceInAboutThePicturesMemory) {
    const uint32_t side = 2000;
    std::vector<uint8_t> samples(size_t{side} * side * 4, 0);
    for (size_t i = 0; i < samples.size(); i += 4) {
        samples[i] = 40;
        samples[i + 3] = 20;
    }
    std::vector<uint8_t> raw(compressBound(uLong(samples.size())));
    uLongf size = uLongf(raw.size());
    ASSERT_EQ(compress(raw.data(), &size, samples.data(), uLong(samples.size())), Z_OK);
    raw.resize(size);
    for (size_t i = 0; i < 64; ++i) {
        raw[raw.size() - 64 + i] = uint8_t(0xA5 ^ i);
    }
    const uint64_t readable = inflatableBytes(raw) / (side * 4);
    ASSERT_LT(readable, side);
    ASSERT_GE(readable, 64u);
    TempDir dir;
    const std::string path = dir.file("damaged.tif");
    ASSERT_TRUE(writeDeflateStripTiff(path, {side, side, 4, 8, PHOTOMETRIC_SEPARATED, {}}, raw));
    const std::vector<uint8_t> bytes = readBytes(path);

    KitImage refused;
    EXPECT_FALSE(decode(kitDecodeTIF, bytes, refused));
    EXPECT_EQ(
        std::string(refused.GetLastError()).rfind("TIFF: cannot read the pixels (ZIPDecode: ", 0),
        0u)
        << refused.GetLastError();
    KitImage kept;
    kept.SetEscape(-1);
    ASSERT_TRUE(kept.Decode(bytes.data(), bytes.size(), KIT_FORMAT_TIF));
    EXPECT_STREQ(kept.GetLastError(), refused.GetLastError());
    const uint32_t keptRows = uint32_t(readable / 64 * 64);
    for (const uint32_t y : {0u, keptRows - 1, keptRows, side - 1}) {
        const KitRGBQuad c = colourAt(kept, side / 2, y);
        const bool inKept = y < keptRows;
        EXPECT_EQ(c.red, inKept ? 198 : 0) << y;
        EXPECT_EQ(c.green, inKept ? 235 : 0) << y;
        EXPECT_EQ(c.blue, inKept ? 235 : 0) << y;
    }

    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    const long pictureKb = long(side) * side * 3 / 1024;
    EXPECT_EQ(readWithinMemory(
                  [&] {
                      KitImage image;
                      image.SetEscape(-1);
                      return image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_TIF);
                  },
                  2 * pictureKb),
              0)
        << "1: more memory than twice the picture, 2: nothing kept";
}

namespace {

// 1400 x 1400 pixels of R, G, B and 60 more samples (the first an unassociated alpha, opaque),
// 16 bits each, in one deflate strip of 247 MB for a picture of 7.8 MB (with its alpha plane),
// rows repeating every 56. A sample's high byte is what the kit keeps.
constexpr uint32_t kWideSide = 1400, kWidePeriod = 56, kWideSamples = 63;

uint8_t wideRed(uint32_t x, uint32_t y) {
    return uint8_t(x * 3 + (y % kWidePeriod) * 5);
}
uint8_t wideGreen(uint32_t x, uint32_t y) {
    return uint8_t(x ^ ((y % kWidePeriod) * 4));
}
uint8_t wideBlue(uint32_t x, uint32_t) {
    return uint8_t(255 - x);
}

bool writeWideSampleTiff(const std::string& path) {
    std::vector<uint8_t> period(size_t{kWidePeriod} * kWideSide * kWideSamples * 2, 0);
    for (uint32_t y = 0; y < kWidePeriod; ++y) {
        for (uint32_t x = 0; x < kWideSide; ++x) {
            uint8_t* p = period.data() + (size_t{y} * kWideSide + x) * kWideSamples * 2;
            const uint8_t colour[] = {wideRed(x, y), wideGreen(x, y), wideBlue(x, y)};
            for (int c = 0; c < 3; ++c) {  // v * 257, little-endian as the file's order
                p[2 * c] = p[2 * c + 1] = colour[c];
            }
            p[6] = p[7] = 0xFF;                    // alpha
            p[8] = uint8_t(x), p[9] = uint8_t(y);  // the other samples mostly zero
        }
    }
    std::vector<uint16_t> extras(kWideSamples - 3, EXTRASAMPLE_UNSPECIFIED);
    extras[0] = EXTRASAMPLE_UNASSALPHA;
    return writeDeflateStripTiff(path,
                                 {kWideSide, kWideSide, kWideSamples, 16, PHOTOMETRIC_RGB, extras},
                                 deflateRepeated(period, kWideSide / kWidePeriod));
}

// The picture is the one written, rows 0, 55, 56, 700 and the last checked whole.
bool isWidePicture(const KitImage& image) {
    if (image.GetWidth() != kWideSide || image.GetHeight() != kWideSide || !image.AlphaIsValid()) {
        return false;
    }
    for (const uint32_t y : {0u, 55u, 56u, 700u, kWideSide - 1}) {
        for (uint32_t x = 0; x < kWideSide; ++x) {
            const KitRGBQuad c = colourAt(image, x, y);
            if (c.red != wideRed(x, y) || c.green != wideGreen(x, y) || c.blue != wideBlue(x, y) ||
                image.AlphaGet(int32_t(x), int32_t(kWideSide - 1 - y)) != 255) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// The strip of many wide samples is read, in this process with the peak memory grown by less
// than 64 MB (a quarter of the strip), and through the helper held to 160 MB.
TEST(TiffStripCost, AStripOfManyWideSamplesIsReadABandAtATime) {
    TempDir dir;
    const std::string path = dir.file("wide.tif");
    ASSERT_TRUE(writeWideSampleTiff(path));
    std::string info;
    ASSERT_EQ(runCommand({"tiffinfo", path}, info), 0) << info;
    EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
    EXPECT_NE(info.find("Extra Samples: 60<unassoc-alpha,"), std::string::npos) << info;
    EXPECT_NE(info.find("Rows/Strip: 1400"), std::string::npos) << info;

    KitDecodeLimits limits;
    limits.memoryCapBytes = uint64_t{160} << 20;
    kitSetDecodeLimits(limits);
    KitImage outside;
    const bool read = kitDecodeOutside(outside, path, KIT_FORMAT_TIF);
    kitSetDecodeLimits(KitDecodeLimits());
    ASSERT_TRUE(read) << outside.GetLastError();
    EXPECT_TRUE(isWidePicture(outside));

    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    EXPECT_EQ(readWithinMemory(
                  [&] {
                      KitImage image;
                      return image.Load(path.c_str(), KIT_FORMAT_TIF) && isWidePicture(image);
                  },
                  64 * 1024),
              0)
        << "1: more memory than a band at a time, 2: not read as written";
}

namespace {

struct JpegCase {
    const char* name;
    bool grey;
    bool tiled;  // in tiles of 128 x 128, else in one strip
};

constexpr uint32_t kJpegSide = 512, kJpegTile = 128;

// A 512 x 512 photo-like picture (smooth waves and grain) as JPEG in a TIFF, quality 90: YCbCr
// with 2 x 2 chroma, or grey. Each strip or tile holds its tables, so that it is a JPEG file of
// its own.
bool writeJpegTiff(const std::string& path, const JpegCase& c) {
    const uint32_t side = kJpegSide;
    TiffPtr tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tif) {
        return false;
    }
    const uint16_t samples = c.grey ? 1 : 3;
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (c.tiled) {
        TIFFSetField(tif.get(), TIFFTAG_TILEWIDTH, kJpegTile);
        TIFFSetField(tif.get(), TIFFTAG_TILELENGTH, kJpegTile);
    } else {
        TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, side);
    }
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif.get(), TIFFTAG_JPEGTABLESMODE, 0);
    TIFFSetField(tif.get(), TIFFTAG_JPEGQUALITY, 90);
    if (c.grey) {
        TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
        TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif.get(), TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    std::vector<uint8_t> pixels(size_t{side} * side * samples);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            for (uint16_t s = 0; s < samples; ++s) {
                noise = noise * 1103515245u + 12345u;
                const double wave =
                    128 + 90 * std::sin((x + 40.0 * s) / 31.0) * std::cos((y + 25.0 * s) / 27.0);
                pixels[(size_t{y} * side + x) * samples + s] =
                    uint8_t(std::fmin(255.0, std::fmax(0.0, wave + double(noise >> 28))));
            }
        }
    }
    if (!c.tiled) {
        return TIFFWriteEncodedStrip(tif.get(), 0, pixels.data(), tmsize_t(pixels.size())) >= 0 &&
               TIFFFlush(tif.get()) != 0;
    }
    const size_t tileRow = size_t{kJpegTile} * samples;
    std::vector<uint8_t> tile(tileRow * kJpegTile);
    for (uint32_t top = 0; top < side; top += kJpegTile) {
        for (uint32_t left = 0; left < side; left += kJpegTile) {
            for (uint32_t r = 0; r < kJpegTile; ++r) {
                std::copy_n(pixels.begin() + ptrdiff_t((size_t{top + r} * side + left) * samples),
                            tileRow, tile.begin() + ptrdiff_t(r * tileRow));
            }
            if (TIFFWriteEncodedTile(tif.get(), TIFFComputeTile(tif.get(), left, top, 0, 0),
                                     tile.data(), tmsize_t(tile.size())) < 0) {
                return false;
            }
        }
    }
    return TIFFFlush(tif.get()) != 0;
}

// The start and length of the file's last strip or tile.
bool lastStrileOf(const std::string& path, uint64_t& offset, uint64_t& bytes) {
    TiffPtr tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tif) {
        return false;
    }
    const uint32_t last =
        (TIFFIsTiled(tif.get()) ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get())) - 1;
    offset = TIFFGetStrileOffset(tif.get(), last);
    bytes = TIFFGetStrileByteCount(tif.get(), last);
    return bytes > 400;
}

// `text` with each run of decimal digits in it as "N".
std::string withoutNumbers(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (!digit) {
            out += text[i];
        } else if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9') {
            out += 'N';
        }
    }
    return out;
}

}  // namespace

// Bytes changed near the end of a JPEG strip or tile (the last): djpeg warns of corrupt data in
// its stream, the kit's JPEG reader refuses the stream alone in libjpeg's words, and the TIFF
// reader refuses the file in the same words, whichever reader takes the layout (grey strips
// and tiles by rows, YCbCr through libtiff's RGBA interface). With escape -1 the YCbCr picture
// keeps the bands of 64 rows before the damage, as the intact file reads them, the rest black.
TEST(TiffStripCost, AJpegStripWithCorruptDataIsRefusedInTheJpegReadersWords) {
    TempDir dir;
    const JpegCase cases[] = {{"ycbcr_strip", false, false},
                              {"grey_strip", true, false},
                              {"ycbcr_tiles", false, true},
                              {"grey_tiles", true, true}};
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".tif");
        ASSERT_TRUE(writeJpegTiff(path, c));
        KitImage intact;
        ASSERT_TRUE(intact.Load(path.c_str(), KIT_FORMAT_TIF)) << intact.GetLastError();
        uint64_t offset = 0, count = 0;
        ASSERT_TRUE(lastStrileOf(path, offset, count));
        std::vector<uint8_t> bytes = readBytes(path);
        for (uint64_t i = 0; i < 16; ++i) {
            bytes[offset + count - 400 + i] ^= 0x5A;
        }
        const std::vector<uint8_t> stream(bytes.begin() + ptrdiff_t(offset),
                                          bytes.begin() + ptrdiff_t(offset + count));
        const std::string jpeg = dir.file("stream.jpg");
        writeBytes(jpeg, stream);
        std::string warned;
        runCommand({"djpeg", "-outfile", "/dev/null", jpeg}, warned);
        EXPECT_NE(warned.find("Corrupt JPEG data"), std::string::npos) << warned;
        KitImage alone;
        EXPECT_FALSE(decode(kitDecodeJPG, stream, alone));
        const std::string words = alone.GetLastError();
        ASSERT_EQ(words.rfind("JPEG: Corrupt JPEG data: ", 0), 0u) << words;

        KitImage refused;
        EXPECT_FALSE(decode(kitDecodeTIF, bytes, refused));
        // libjpeg reads ahead of its decoding by what its source hands it at once (the kit's
        // JPEG reader 4 KB, libtiff the whole strip): the count of bytes it steps over may differ.
        EXPECT_EQ(
            withoutNumbers(refused.GetLastError()),
            withoutNumbers("TIFF: cannot read the pixels (JPEGLib: " + words.substr(6) + ")"));
        KitImage kept;
        kept.SetEscape(-1);
        ASSERT_TRUE(kept.Decode(bytes.data(), bytes.size(), KIT_FORMAT_TIF));
        EXPECT_STREQ(kept.GetLastError(), refused.GetLastError());
        if (!c.grey) {
            const std::vector<uint8_t> got = topDownRgb(kept), whole = topDownRgb(intact);
            const size_t row = 512 * 3;
            uint32_t keptRows = 0;
            while (keptRows < 512 && std::equal(got.begin() + ptrdiff_t(keptRows * row),
                                                got.begin() + ptrdiff_t((keptRows + 1) * row),
                                                whole.begin() + ptrdiff_t(keptRows * row))) {
                ++keptRows;
            }
            EXPECT_EQ(keptRows % 64, 0u);
            EXPECT_GE(keptRows, 256u);
            EXPECT_LT(keptRows, 512u);
            EXPECT_TRUE(std::all_of(got.begin() + ptrdiff_t(keptRows * row), got.end(),
                                    [](uint8_t v) { return v == 0; }));
        }
    }
}

// YCbCr in blocks of 4 x 4 pixels, one deflate strip of 64 rows, 1 or 37 blocks across: a
// block row of 18 or 666 bytes, of which libtiff's row is the quarter rounded down, so that 64
// of its rows hold 32 bytes less than the 16 block rows the conversion to RGBA reads. Such a
// picture is read as libtiff's own read of the whole picture gives it, never from beyond the
// rows decoded (which gave another picture from one run to the next).
TEST(TiffStripCost, YcbcrBlockRowsThatLibtiffsRowsDoNotDivideReadAsLibtiffReadsThem) {
    constexpr uint32_t kRows = 64, kBlock = 4;
    TempDir dir;
    for (const uint32_t width : {4u, 148u}) {
        SCOPED_TRACE(width);
        std::vector<uint8_t> blocks;  // each block its 16 luma samples, then Cb and Cr
        for (uint32_t by = 0; by < kRows; by += kBlock) {
            for (uint32_t bx = 0; bx < width; bx += kBlock) {
                for (uint32_t i = 0; i < kBlock * kBlock; ++i) {
                    blocks.push_back(
                        uint8_t(16 + ((bx + i % kBlock) * 3 + (by + i / kBlock) * 2) % 220));
                }
                blocks.insert(blocks.end(), {uint8_t(100 + bx % 50), uint8_t(150 - by)});
            }
        }
        std::vector<uint8_t> raw(compressBound(uLong(blocks.size())));
        uLongf size = uLongf(raw.size());
        ASSERT_EQ(compress(raw.data(), &size, blocks.data(), uLong(blocks.size())), Z_OK);
        raw.resize(size);
        const std::string path = dir.file("ycbcr44_" + std::to_string(width) + ".tif");
        ASSERT_TRUE(writeDeflateStripTiff(
            path, {width, kRows, 3, 8, PHOTOMETRIC_YCBCR, {}, uint16_t(kBlock)}, raw));

        std::vector<uint32_t> abgr(size_t{width} * kRows);
        {
            TiffPtr tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
            ASSERT_TRUE(tif);
            ASSERT_TRUE(TIFFReadRGBAImageOriented(tif.get(), width, kRows, abgr.data(),
                                                  ORIENTATION_TOPLEFT, 1));
        }
        std::vector<uint8_t> expected;
        for (const uint32_t v : abgr) {
            expected.insert(expected.end(),
                            {uint8_t(TIFFGetR(v)), uint8_t(TIFFGetG(v)), uint8_t(TIFFGetB(v))});
        }
        KitImage image;
        ASSERT_TRUE(decode(kitDecodeTIF, readBytes(path), image)) << image.GetLastError();
        ASSERT_EQ(image.GetWidth(), width);
        EXPECT_EQ(maxDifference(topDownRgb(image), expected), 0);
    }
}
