// WMF (through libwmf) and EMF (our own player): small files made by a record writer; known
// points show the drawn colours and the rest stays white. Damaged or truncated EMF files are
// refused, bitmaps libwmf cannot read are refused before it reads them, and writing a metafile
// fails with a text.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitMetafileBytes.h"
#include "tests/support/ForkedChild.h"

namespace {

using kittest::EmfBytes;
using kittest::WmfBytes;

struct Probe {
    int32_t x, y;  // top-down pixel
    uint8_t red, green, blue;
};

constexpr Probe kRed{20, 20, 255, 0, 0};
constexpr Probe kBlue{70, 30, 0, 0, 255};
constexpr Probe kGreen{50, 60, 0, 255, 0};
const Probe kDib[] = {
    {15, 40, 255, 255, 0}, {25, 40, 0, 255, 255}, {15, 50, 255, 0, 255}, {25, 50, 0, 0, 0}};
const Probe kWhite[] = {{95, 5, 255, 255, 255},
                        {5, 75, 255, 255, 255},
                        {45, 33, 255, 255, 255},
                        {52, 12, 255, 255, 255},
                        {50, 66, 255, 255, 255}};

// 10 × 10 in four blocks: yellow, cyan over magenta, black (blocks, so that a player that
// smooths stretched bitmaps still shows pure colours in their middles).
std::vector<uint8_t> quadrants() {
    const uint8_t colours[4][3] = {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {0, 0, 0}};
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint8_t* c = colours[(y / 5) * 2 + x / 5];
            rgb.insert(rgb.end(), c, c + 3);
        }
    return kittest::packedDib24(10, 10, rgb);
}

void expectColours(const KitImage& image, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) {
        const KitRGBQuad c = image.GetPixelColor(p.x, int32_t(image.GetHeight()) - 1 - p.y, false);
        EXPECT_EQ(int(c.red), p.red) << p.x << "," << p.y;
        EXPECT_EQ(int(c.green), p.green) << p.x << "," << p.y;
        EXPECT_EQ(int(c.blue), p.blue) << p.x << "," << p.y;
    }
}

// `filledEllipse`: libwmf strokes ellipses but leaves them unfilled.
void expectPicture(const KitImage& image, bool filledEllipse = true) {
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 100u);
    EXPECT_EQ(image.GetHeight(), 80u);
    expectColours(image, {kRed, kGreen});
    if (filledEllipse)
        expectColours(image, {kBlue});
    for (const Probe& p : kDib)
        expectColours(image, {p});
    for (const Probe& p : kWhite)
        expectColours(image, {p});
}

std::vector<uint8_t> stretchDibRecord(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    const std::vector<uint8_t> dib = quadrants();
    const uint32_t bmiSize = 40, offBmi = 80;
    std::vector<uint8_t> body;
    auto put = [&body](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            body.push_back(uint8_t(v >> (8 * i)));
    };
    for (int32_t v : {x, y, x + cx, y + cy})
        put(uint32_t(v));  // bounds
    for (int32_t v : {x, y, 0, 0, 10, 10})
        put(uint32_t(v));  // dest, source rectangle
    put(offBmi);
    put(bmiSize);
    put(offBmi + bmiSize);
    put(uint32_t(dib.size() - bmiSize));
    put(0);           // colours are RGB
    put(0x00CC0020);  // source copy
    put(uint32_t(cx));
    put(uint32_t(cy));
    body.insert(body.end(), dib.begin(), dib.end());
    return body;
}

// logical = 2 × pixels when `halved`, through the window and viewport extents.
std::vector<uint8_t> emfPicture(bool halved) {
    const int32_t k = halved ? 2 : 1;
    EmfBytes emf(0, 0, 99, 79, 4);
    if (halved) {
        emf.record(17, {8}).record(9, {200, 160}).record(11, {100, 80});
    }
    emf.record(39, {1, 0, 0x0000FF, 0}).record(37, {1}).record(37, {int32_t(0x80000008)});
    emf.record(43, {10 * k, 10 * k, 40 * k, 30 * k});
    emf.record(39, {2, 0, 0xFF0000, 0})
        .record(37, {2})
        .record(42, {50 * k, 10 * k, 90 * k, 50 * k});
    emf.record(38, {3, 0, 3 * k, 0, 0x00FF00}).record(37, {3});
    emf.record(4, {0, 0, 0, 0, 2, 10 * k, 60 * k, 90 * k, 60 * k});  // polyline, 32-bit points
    emf.raw(81, stretchDibRecord(10 * k, 35 * k, 20 * k, 20 * k));
    return emf.finish();
}

TEST(Emf, DrawsShapesPolylineAndStretchedBitmap) {
    for (bool halved : {false, true}) {
        const std::vector<uint8_t> bytes = emfPicture(halved);
        for (uint32_t type : {uint32_t(KIT_FORMAT_WMF), uint32_t(KIT_FORMAT_UNKNOWN)}) {
            KitImage image;
            ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), type)) << image.GetLastError();
            EXPECT_EQ(image.GetType(), uint32_t(KIT_FORMAT_WMF));
            expectPicture(image);
        }
    }
}

TEST(Emf, SixteenBitPolygonWithWindingAndStockBrush) {
    EmfBytes emf(0, 0, 49, 49, 1);
    emf.record(19, {2}).record(37, {int32_t(0x80000004)});  // winding, black brush
    // A square drawn twice round: winding fills it, alternate would leave it empty.
    std::vector<uint8_t> body(16, 0);
    auto put16 = [&body](int v) {
        body.push_back(uint8_t(v));
        body.push_back(uint8_t(v >> 8));
    };
    body.insert(body.end(), {8, 0, 0, 0});
    for (int round = 0; round < 2; ++round)
        for (auto [x, y] : {std::pair{10, 10}, {40, 10}, {40, 40}, {10, 40}})
            put16(x), put16(y);
    emf.raw(86, body);
    const std::vector<uint8_t> bytes = emf.finish();
    KitImage image;
    ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF)) << image.GetLastError();
    expectColours(image, {{25, 25, 0, 0, 0}, {5, 5, 255, 255, 255}});
}

TEST(Emf, DamagedRecordsAndAMissingEndRecordAreRefused) {
    std::vector<uint8_t> good = emfPicture(false);
    const size_t firstRecord = 88;
    struct Damage {
        const char* name;
        size_t at;
        uint32_t size;
    };
    // The rectangle record follows the header, brush and two selections (88 + 24 + 12 + 12).
    const size_t rectangle = firstRecord + 24 + 12 + 12;
    ASSERT_EQ(good[rectangle], 43);
    const Damage damages[] = {{"short", rectangle + 4, 4},
                              {"unaligned", rectangle + 4, 26},
                              {"past_the_end", rectangle + 4, 0x7FFFFFF0}};
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[d.at + i] = uint8_t(d.size >> (8 * i));
        KitImage image;
        EXPECT_FALSE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF)) << d.name;
        EXPECT_STREQ(image.GetLastError(), "EMF: the file is truncated or a record is damaged");
    }
    // Cut anywhere before its end record, the file is refused.
    for (size_t size : {good.size() - 20, good.size() - 8, firstRecord + 20}) {
        KitImage image;
        EXPECT_FALSE(image.Decode(good.data(), size, KIT_FORMAT_WMF)) << size;
    }
    // Object indices beyond the header's count are ignored.
    EmfBytes emf(0, 0, 9, 9, 1);
    emf.record(39, {5, 0, 0x0000FF, 0}).record(37, {5}).record(37, {int32_t(0x7FFFFFFF)});
    emf.record(40, {99999}).record(43, {0, 0, 10, 10});
    const std::vector<uint8_t> bytes = emf.finish();
    KitImage image;
    ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF));
    expectColours(image, {{5, 5, 255, 255, 255}});  // the default white brush
}

TEST(Wmf, PlaceableFileThroughLibwmf) {
    const std::vector<uint8_t> dib = quadrants();
    std::vector<int16_t> stretch = {0x0020, 0x00CC, 0, 10, 10, 0, 0, 20, 20, 35, 10};
    std::vector<uint8_t> body;
    for (int16_t w : stretch)
        body.insert(body.end(), {uint8_t(w), uint8_t(uint16_t(w) >> 8)});
    body.insert(body.end(), dib.begin(), dib.end());
    WmfBytes wmf(true, 100, 80, 96, 5);
    wmf.record(0x020B, {0, 0}).record(0x020C, {80, 100});
    wmf.record(0x02FC, {0, 0x00FF, 0, 0}).record(0x012D, {0});              // red brush: object 0
    wmf.record(0x02FA, {5, 0, 0, 0, 0}).record(0x012D, {1});                // null pen: object 1
    wmf.record(0x041B, {30, 40, 10, 10});                                   // rectangle
    wmf.record(0x02FC, {0, 0, 0x00FF, 0}).record(0x012D, {2});              // blue brush: object 2
    wmf.record(0x02FA, {0, 1, 0, 0, 0}).record(0x012D, {3});                // black pen: object 3
    wmf.record(0x0418, {50, 90, 10, 50});                                   // ellipse
    wmf.raw(0x0F43, body);                                                  // stretched bitmap
    wmf.record(0x02FA, {0, 3, 0, int16_t(0xFF00), 0}).record(0x012D, {4});  // green pen
    wmf.record(0x0325, {2, 10, 60, 90, 60});                                // polyline
    const std::vector<uint8_t> bytes = wmf.finish();
    for (uint32_t type : {uint32_t(KIT_FORMAT_WMF), uint32_t(KIT_FORMAT_UNKNOWN)}) {
        KitImage image;
        ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), type)) << image.GetLastError();
        EXPECT_EQ(image.GetType(), uint32_t(KIT_FORMAT_WMF));
        expectPicture(image, false);
        // The ellipse's outline (default black pen) on its left edge.
        const KitRGBQuad edge = image.GetPixelColor(50, 79 - 30, false);
        const KitRGBQuad near = image.GetPixelColor(49, 79 - 30, false);
        EXPECT_TRUE(edge.red < 128 || near.red < 128);
    }
}

TEST(Wmf, FileWithoutPlaceableHeaderShowsWhatItDraws) {
    WmfBytes wmf(false, 0, 0, 0, 1);
    wmf.record(0x020B, {0, 0}).record(0x020C, {1000, 1000});
    wmf.record(0x02FC, {0, 0x00FF, 0, 0}).record(0x012D, {0});  // red brush
    wmf.record(0x041B, {800, 800, 200, 200});                   // rectangle
    const std::vector<uint8_t> bytes = wmf.finish();
    KitImage image;
    ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_UNKNOWN))
        << image.GetLastError();
    EXPECT_EQ(image.GetType(), uint32_t(KIT_FORMAT_WMF));
    const KitRGBQuad middle =
        image.GetPixelColor(int32_t(image.GetWidth() / 2), int32_t(image.GetHeight() / 2), false);
    EXPECT_EQ(middle, (KitRGBQuad{0, 0, 255, 0}));
}

// A 4 x 4 bitmap of 8 bits, its 256 colours a grey ramp, every pixel colour 200.
std::vector<uint8_t> greyDib8() {
    std::vector<uint8_t> dib = kittest::packedDib24(4, 4, std::vector<uint8_t>(48, 0));
    dib.resize(40);
    kittest::set16(dib, 14, 8);
    kittest::set32(dib, 20, 16);   // image size
    kittest::set32(dib, 32, 256);  // colours (libwmf reads no colour table where this is 0)
    for (uint32_t i = 0; i < 256; ++i)
        dib.insert(dib.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    dib.insert(dib.end(), 16, 200);
    return dib;
}

// The records that hand libwmf a packed bitmap, and the parameters before it (in file order):
// a DIB pattern brush, selected and filling a box, or a picture drawn from (10, 10), stretched
// over 40 x 40 pixels or as it is.
struct BitmapRecord {
    const char* name;
    uint16_t function;
    std::vector<int16_t> words;
};

const BitmapRecord kBitmapRecords[] = {
    {"dib_pattern_brush", 0x0142, {5, 0}},
    {"stretch_dib", 0x0F43, {0x0020, 0x00CC, 0, 4, 4, 0, 0, 40, 40, 10, 10}},
    {"dib_stretch_blt", 0x0B41, {0x0020, 0x00CC, 4, 4, 0, 0, 40, 40, 10, 10}},
    {"dib_bit_blt", 0x0940, {0x0020, 0x00CC, 0, 0, 4, 4, 10, 10}},
    {"set_dib_to_device", 0x0D33, {0, 4, 0, 0, 0, 4, 4, 10, 10}},
};

// A placeable page of 100 x 80 pixels whose one record hands libwmf `dib`: a brush fills a box.
std::vector<uint8_t> wmfWithBitmap(const BitmapRecord& record, const std::vector<uint8_t>& dib) {
    std::vector<uint8_t> body;
    for (int16_t w : record.words)
        body.insert(body.end(), {uint8_t(w), uint8_t(uint16_t(w) >> 8)});
    body.insert(body.end(), dib.begin(), dib.end());
    kittest::WmfBytes wmf(true, 100, 80, 96, 1);
    wmf.record(0x020B, {0, 0}).record(0x020C, {80, 100});
    wmf.raw(record.function, body);
    if (record.function == 0x0142)
        wmf.record(0x012D, {0}).record(0x041B, {50, 50, 10, 10});
    return wmf.finish();
}

// Sound bitmaps in every record that hands one to libwmf are drawn, the pattern brush's too:
// the corner of the box shows the bitmap's grey.
TEST(Wmf, SoundBitmapsAreDrawnInEveryRecordThatHoldsOne) {
    for (const BitmapRecord& record : kBitmapRecords) {
        const std::vector<uint8_t> bytes = wmfWithBitmap(record, greyDib8());
        KitImage image;
        ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF))
            << record.name << ": " << image.GetLastError();
        expectColours(image, {{12, 12, 200, 200, 200}, {90, 70, 255, 255, 255}});
    }
}

// An 8 x 8 packed bitmap of `bits` whose record holds exactly what it needs: a header of
// `headerSize` bytes (12: the core header), the three masks after a 40-byte header of bit fields,
// a colour table of `colours` entries (of every entry the depth allows where 0) and `data`, or
// rows of zeros. A negative `height` stores the rows top-down.
std::vector<uint8_t> exactDib(uint32_t headerSize, int bits, uint32_t compression, uint32_t colours,
                              int32_t height = 8, const std::vector<uint8_t>& data = {}) {
    std::vector<uint8_t> dib(headerSize, 0);
    kittest::set32(dib, 0, headerSize);
    const bool core = headerSize == 12;
    if (core) {
        const uint32_t fields[] = {8, uint32_t(height), 1, uint32_t(bits)};  // 16 bits each
        for (size_t i = 0; i < 4; ++i)
            kittest::set16(dib, 4 + 2 * i, fields[i]);
    } else {
        kittest::set32(dib, 4, 8);
        kittest::set32(dib, 8, uint32_t(height));
        kittest::set16(dib, 12, 1);
        kittest::set16(dib, 14, uint32_t(bits));
        kittest::set32(dib, 16, compression);
        kittest::set32(dib, 32, colours);
    }
    if (compression == 3) {  // 5-6-5 or 8-8-8 masks, in the header from 52 bytes on
        if (headerSize == 40)
            dib.resize(52, 0);
        const uint32_t masks[] = {bits == 16 ? 0xF800u : 0xFF0000u, bits == 16 ? 0x07E0u : 0xFF00u,
                                  bits == 16 ? 0x001Fu : 0xFFu};
        for (int i = 0; i < 3; ++i)
            kittest::set32(dib, 40 + 4 * size_t(i), masks[i]);
    }
    const size_t entries = colours != 0 ? colours : bits <= 8 ? size_t{1} << bits : 0;
    dib.resize(dib.size() + entries * (core ? 3 : 4), 90);
    const size_t rows = size_t((8 * bits + 31) / 32 * 4) * 8;
    dib.insert(dib.end(), data.begin(), data.end());
    dib.resize(dib.size() + (data.empty() ? rows : 0), 0);
    return dib;
}

// Bitmaps of every depth, compression and header the reader knows, held in records of exactly
// their size, are read in every record: the check counts their masks, colour tables and rows as
// libwmf reads them, and a run-length bitmap's data whatever their length.
TEST(Wmf, BitmapsOfEveryShapeAreReadFromRecordsOfTheirExactSize) {
    std::vector<uint8_t> runs8, runs4;  // each row one run of colour 1, then the end
    for (int row = 0; row < 8; ++row) {
        runs8.insert(runs8.end(), {8, 1, 0, 0});
        runs4.insert(runs4.end(), {8, 0x11, 0, 0});
    }
    runs8.back() = 1, runs4.back() = 1;
    const struct {
        const char* name;
        std::vector<uint8_t> dib;
    } shapes[] = {
        {"1 bit", exactDib(40, 1, 0, 0)},
        {"4 bits, 3 colours", exactDib(40, 4, 0, 3)},
        {"8 bits", exactDib(40, 8, 0, 0)},
        {"16 bits", exactDib(40, 16, 0, 0)},
        {"16 bits of fields", exactDib(40, 16, 3, 0)},
        {"16 bits of fields, 56-byte header", exactDib(56, 16, 3, 0)},
        {"24 bits, top-down", exactDib(40, 24, 0, 0, -8)},
        {"24 bits, 108-byte header", exactDib(108, 24, 0, 0)},
        {"32 bits", exactDib(40, 32, 0, 0)},
        {"32 bits of fields, 124-byte header", exactDib(124, 32, 3, 0)},
        {"8 bits, top-down", exactDib(40, 8, 0, 0, -8)},
        {"8 bits run-length", exactDib(40, 8, 1, 2, 8, runs8)},
        {"4 bits run-length", exactDib(40, 4, 2, 0, 8, runs4)},
        {"core header, 8 bits", exactDib(12, 8, 0, 0)},
        {"core header, 24 bits", exactDib(12, 24, 0, 0)},
    };
    for (const auto& shape : shapes) {
        for (const BitmapRecord& record : kBitmapRecords) {
            const std::vector<uint8_t> bytes = wmfWithBitmap(record, shape.dib);
            KitImage image;
            EXPECT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF))
                << shape.name << " in " << record.name << ": " << image.GetLastError();
        }
    }
}

// Decodes `bytes` and returns 0 when refused with `words` in the error text, 1 otherwise. In a
// child held to a bound where forking is safe, so that a decoder that hangs or dies fails the
// test: 128 + the signal that ended it, -1 when it still ran after the bound.
int refusedWith(const std::vector<uint8_t>& bytes, const std::string& words) {
    const auto decode = [&] {
        KitImage image;
        if (image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF))
            return 1;
        return std::string(image.GetLastError()).find(words) != std::string::npos ? 0 : 1;
    };
#if defined(__SANITIZE_ADDRESS__)
    return decode();
#else
    return runInForkedChild(decode, 20);
#endif
}

struct BadBitmap {
    const char* name;
    std::vector<uint8_t> dib;
    const char* words;
};

// `dib` with the 16- or 32-bit field at `at` set to `value`.
std::vector<uint8_t> with(std::vector<uint8_t> dib, size_t at, uint32_t value, int bits = 32) {
    if (bits == 16)
        kittest::set16(dib, at, value);
    else
        kittest::set32(dib, at, value);
    return dib;
}

// A header whose size field and width are garbage and whose other fields are zero, 1066 bytes.
std::vector<uint8_t> garbageHeader() {
    std::vector<uint8_t> dib(1066, 0);
    kittest::set32(dib, 0, 0x20000000);
    kittest::set32(dib, 4, 0x3F00);
    dib.back() = 1;
    return dib;
}

// Bitmap headers libwmf's reader cannot take: it reads for ever from a header size of 0, and
// its pattern fill divides by a width or height of 0. The others it reads from bytes the record
// does not hold, or takes at a depth, plane count or palette no bitmap has. Each is refused
// before libwmf reads it, in the BMP reader's words.
TEST(Wmf, BitmapsLibwmfCannotReadAreRefusedBeforeItReadsThem) {
    const std::vector<uint8_t> good = greyDib8();
    const BadBitmap bad[] = {
        {"forty_zero_bytes", std::vector<uint8_t>(40, 0), "unsupported header size 0"},
        {"garbage", garbageHeader(), "unsupported header size 536870912"},
        {"header_size_200", with(good, 0, 200), "unsupported header size 200"},
        {"header_cut_short", std::vector<uint8_t>(good.begin(), good.begin() + 24),
         "the bitmap is truncated: its record holds 24 bytes of its 40-byte header"},
        {"width_0", with(good, 4, 0), "image size 0x4 is out of range"},
        {"height_0", with(good, 8, 0), "image size 4x0 is out of range"},
        {"width_negative", with(good, 4, uint32_t(-4)), "image size -4x4 is out of range"},
        {"planes_0", with(good, 12, 0, 16), "unsupported plane count 0"},
        {"bits_0", with(good, 14, 0, 16), "unsupported bit depth 0"},
        {"bits_3", with(good, 14, 3, 16), "unsupported bit depth 3"},
        {"compression_9", with(good, 16, 9), "unsupported compression 9 at 8 bits"},
        {"run_length_at_24_bits", with(with(good, 14, 24, 16), 16, 1),
         "unsupported compression 1 at 24 bits"},
        {"colours_1000", with(good, 32, 1000), "bad palette count 1000"},
        {"rows_cut_short", std::vector<uint8_t>(good.begin(), good.end() - 4),
         "the bitmap is truncated: its record holds 1076 of its 1080 bytes"},
        {"colour_table_cut_short", std::vector<uint8_t>(good.begin(), good.begin() + 100),
         "the bitmap is truncated: its record holds 100 of its 1080 bytes"},
    };
    for (const BadBitmap& b : bad) {
        for (const BitmapRecord& record : kBitmapRecords) {
            const int code =
                refusedWith(wmfWithBitmap(record, b.dib),
                            std::string("WMF: a bitmap in the metafile is damaged (") + b.words);
            EXPECT_EQ(code, 0) << b.name << " in " << record.name
                               << " (1: another outcome, 136: SIGFPE, -1: hung)";
        }
    }
    // The two shapes as they came from outside: a pattern brush of another style and colour use
    // whose bitmap header is garbage, and one whose header is 40 zero bytes.
    std::vector<uint8_t> brush = {0x61, 0x63, 0x74, 0x69};
    const std::vector<uint8_t> garbage = garbageHeader();
    brush.insert(brush.end(), garbage.begin(), garbage.end());
    kittest::WmfBytes wmf(true, 1440, 1440, 1440, 1);
    wmf.record(0x020B, {0, 0}).record(0x020C, {1440, 1440});
    wmf.raw(0x0142, brush).record(0x012D, {0}).record(0x041B, {500, 500, 0, 0});
    EXPECT_EQ(refusedWith(wmf.finish(), "unsupported header size 536870912"), 0);
}

// A letter page (8.5 x 11 inches, 816 x 1056 pixels) with one line of `text` in a 12-point font,
// from an inch down and across.
std::vector<uint8_t> letterWithOneLine(const std::string& text) {
    kittest::WmfBytes wmf(true, 12240, 15840, 1440, 1);
    wmf.record(0x020B, {0, 0}).record(0x020C, {15840, 12240});
    wmf.font(-240, 0).text(720, 720, text);
    return wmf.finish();
}

std::string repeated(const std::string& piece, size_t size) {
    std::string text;
    while (text.size() < size)
        text += piece;
    return text.substr(0, size);
}

// A text is paid for what libwmf's measuring of it costs: it loads the glyph of each character
// again for every character after it, at a cost that grows with the glyph's curves. A line of a
// letter, 800 characters that take libwmf about a second, is read, and so are 800 letters 'a',
// 1000 spaces and 800 characters the font has no glyph for (its empty missing-glyph shape, under
// half a second); 800 percent signs (over two seconds) are refused.
TEST(Wmf, TextsArePaidForWhatLibwmfsMeasuringCosts) {
    const std::string line =
        "Dear Sir or Madam, we write about the account number 0000 of last "
        "year; regards. ";
    const struct {
        const char* name;
        std::string text;
        bool read;
        bool inked;
    } texts[] = {
        {"a letter's line of 800 characters", repeated(line, 800), true, true},
        {"800 letters a", std::string(800, 'a'), true, true},
        {"1000 spaces", std::string(1000, ' '), true, false},
        {"800 characters without a glyph", std::string(800, '\x01'), true, false},
        {"800 percent signs", std::string(800, '%'), false, false},
    };
    for (const auto& t : texts) {
        const std::vector<uint8_t> bytes = letterWithOneLine(t.text);
        KitImage image;
        ASSERT_EQ(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF), t.read)
            << t.name << ": " << image.GetLastError();
        if (!t.read) {
            EXPECT_STREQ(image.GetLastError(), "WMF: the picture needs too much drawing work");
            continue;
        }
        EXPECT_EQ(image.GetWidth(), 816u);
        EXPECT_EQ(image.GetHeight(), 1056u);
        // The line's first letters stand an inch down and across.
        uint32_t dark = 0;
        for (int32_t y = 30; y < 60; ++y)
            for (int32_t x = 96; x < 300; ++x)
                dark += image.GetPixelColor(x, int32_t(image.GetHeight()) - 1 - y, false).red < 128;
        EXPECT_EQ(dark > 0, t.inked) << t.name;
    }
}

TEST(Wmf, OnlyMetafileHeadersReachThePlayersAndNothingIsWritten) {
    const std::vector<uint8_t> notWmf = {1, 0, 8, 0, 0, 3, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    KitImage image;
    EXPECT_FALSE(image.Decode(notWmf.data(), notWmf.size(), KIT_FORMAT_WMF));
    EXPECT_STRNE(image.GetLastError(), "");
    image.Create(4, 4, 24);
    std::vector<uint8_t> out;
    EXPECT_FALSE(image.Encode(out, KIT_FORMAT_WMF));
    EXPECT_STRNE(image.GetLastError(), "");
}

}  // namespace
